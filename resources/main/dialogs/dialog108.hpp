// Named ids of dialog 108, the save-as dialog: the dialog and its controls. Plain constants.
#pragma once

namespace trx::save_as_ids {

inline constexpr int dialog = 108;
inline constexpr int save = 1;
inline constexpr int cancel = 2;
inline constexpr int output_group = 11;
inline constexpr int time_format_label = 12;
inline constexpr int survey_box = 1065;  // "Single Data"
inline constexpr int base_box = 1066;    // "Basis Data"
inline constexpr int survey_list = 1200;
inline constexpr int base_list = 1201;
inline constexpr int corrd_box = 1202;
inline constexpr int survey_none = 1203;  // select none of survey_list (unchecks itself)
inline constexpr int survey_all = 1204;   // select all of survey_list (stays checked)
inline constexpr int base_none = 1205;
inline constexpr int base_all = 1206;
inline constexpr int text_radio = 1188;    // format group: 1 Text
inline constexpr int binary_radio = 1189;  // 2 Binary
inline constexpr int msec_column_radio = 1242;
inline constexpr int msec_after_radio = 1243;

}  // namespace trx::save_as_ids
