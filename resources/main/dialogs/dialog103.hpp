// Named ids of dialog 103, the diurnal correction: the dialog and its controls. Plain constants.
#pragma once

namespace trx::correctd_ids {

inline constexpr int dialog = 103;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int info_box = 1016;
inline constexpr int lines_label = 1019;
inline constexpr int lines_field = 1024;
inline constexpr int points_label = 1020;
inline constexpr int points_field = 1025;
inline constexpr int basis_box = 1017;
inline constexpr int average_radio = 1028;  // first radio of the group
inline constexpr int user_radio = 1029;
inline constexpr int model_radio = 1030;
inline constexpr int average_field = 1031;
inline constexpr int user_field = 1032;
inline constexpr int model_field = 1072;
inline constexpr int average_unit = 1026;
inline constexpr int user_unit = 1023;
inline constexpr int model_unit = 1027;
inline constexpr int progress = 1018;

}  // namespace trx::correctd_ids
