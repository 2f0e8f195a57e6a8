// Control ids of dialog 115, the text import ("Import ASCII file").
#pragma once

namespace trx::dlg115 {

inline constexpr int dialog = 115;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int channel_name = 1003;    // name of the channel on show; red when rejected
inline constexpr int hint = 1136;            // "Select a column and set the Data format"
inline constexpr int channel_box = 1137;     // group box "Channels Format"
inline constexpr int report_list = 1138;     // skipped lines, or the report of the last import
inline constexpr int skip_label = 1139;      // "Skip first"
inline constexpr int skip_list = 1140;       // rows to skip "0".."59"
inline constexpr int rows_label = 1141;      // "rows"
inline constexpr int constant_box = 1142;    // constant of a constant channel
inline constexpr int channel_list = 1143;    // the eleven channels
inline constexpr int column_radio = 1144;    // value from a column (first of the pair)
inline constexpr int constant_radio = 1145;  // value is a constant
inline constexpr int column_box = 1146;      // column of a column channel
inline constexpr int format_box = 1147;      // layout of a column channel
inline constexpr int set_button = 1149;      // "&set"
inline constexpr int format_label = 1150;    // "format"
inline constexpr int preview_grid = 1151;    // the first data lines
inline constexpr int header_hint = 1152;     // "Double click on the single line ..."
inline constexpr int progress = 1153;        // import progress
inline constexpr int enter_button = 1154;    // hidden default: Enter and list double clicks
inline constexpr int load_button = 1157;     // "&Load format"
inline constexpr int save_button = 1158;     // "&Save format"

}  // namespace trx::dlg115
