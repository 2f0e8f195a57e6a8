// Named ids of dialog 122, the statistics tool, and of the controls that the four range tools
// (dialogs 122, 124, 125 and 126) share: range, channel, run and cancel. Plain constants.
#pragma once

namespace trx::range_ids {

inline constexpr int run = 1;  // "Statistic", "Filter", "Remove" or "Fill"
inline constexpr int cancel = 2;
inline constexpr int from_to_label = 10;
inline constexpr int range_group = 11;    // "Data Range"
inline constexpr int channel_group = 12;  // "Data Channel"
inline constexpr int all_radio = 1228;    // range radios: 1 "All"
inline constexpr int range_radio = 1229;  //   2 "Range"
inline constexpr int from_field = 1230;
inline constexpr int to_field = 1231;
// Channel radios in their group's order (index 1..6, the first names the group).
inline constexpr int field_radio = 1233;
inline constexpr int gradient_radio = 1234;
inline constexpr int corrdur_radio = 1238;
inline constexpr int gpsx_radio = 1235;
inline constexpr int gpsy_radio = 1236;
inline constexpr int gpsz_radio = 1237;
inline constexpr int channel_radios[] = {field_radio, gradient_radio, corrdur_radio,
                                         gpsx_radio,  gpsy_radio,     gpsz_radio};
// Limits of the from and to fields.
inline constexpr int first_record = 1;
inline constexpr int last_record = 9999999;

}  // namespace trx::range_ids

namespace trx::statistic_ids {

inline constexpr int dialog = 122;
inline constexpr int result_grid = 1232;  // one column, a row per figure
inline constexpr int result_rows = 7;     // min, max, sum, mean, median, peak-peak, std. error

}  // namespace trx::statistic_ids
