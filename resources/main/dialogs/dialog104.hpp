// Named ids of dialog 104, the data-sheet pane: the dialog and its controls. Plain constants.
#pragma once

namespace trx::sheet_ids {

inline constexpr int dialog = 104;
inline constexpr int first_field = 1190;  // header: first - last / total
inline constexpr int dash_label = 1191;
inline constexpr int last_field = 1207;
inline constexpr int slash_label = 1192;
inline constexpr int total_field = 1208;
inline constexpr int prev_button = 1212;
inline constexpr int page_list = 1209;
inline constexpr int next_button = 1213;
inline constexpr int grid = 1002;

}  // namespace trx::sheet_ids
