// Named ids of dialog 114, the DVX *.fpc import: the dialog and its controls. Plain constants.
#pragma once

namespace trx::dvx_import_ids {

inline constexpr int dialog = 114;
inline constexpr int import = 1;           // "&Import"
inline constexpr int cancel = 2;           // "&Cancel"
inline constexpr int browse = 1123;        // "&Browse": choose the folder
inline constexpr int folder_list = 1124;   // *.fpc files of the folder not chosen
inline constexpr int add_one = 1125;       // ">"
inline constexpr int add_all = 1126;       // ">>"
inline constexpr int remove_one = 1127;    // "<"
inline constexpr int import_list = 1128;   // files to import, in import order
inline constexpr int line_box = 1129;      // receiving line number (editable)
inline constexpr int remove_all = 1130;    // "<<"
inline constexpr int folder_field = 1131;  // the chosen folder (read-only)
inline constexpr int line_label = 1132;    // "Add to line:"
inline constexpr int folder_count = 1133;  // "n file(s) in the folder:"
inline constexpr int import_count = 1134;  // "n file(s) to be import:"
inline constexpr int status = 1135;        // progress and result of the import
inline constexpr int enter_button = 1155;  // hidden default: Enter and list double clicks

}  // namespace trx::dvx_import_ids
