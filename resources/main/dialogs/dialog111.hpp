// Named ids of dialog 111, the magnetic susceptibility of rock samples: the dialog, its
// controls and the export pop-up menu. Plain constants.
#pragma once

namespace trx::magsusc_ids {

inline constexpr int dialog = 111;
inline constexpr int cancel = 2;
// Rock list.
inline constexpr int total_label = 1106;
inline constexpr int total_field = 1105;
inline constexpr int import_file = 1165;
inline constexpr int import_line_toggle = 1086;
inline constexpr int new_rock = 1107;
inline constexpr int rock_grid = 1082;
// Right panel: the readings of the current rock.
inline constexpr int reading_grid = 1089;
inline constexpr int save_readings = 1098;
inline constexpr int hide = 1104;
// Import panel.
inline constexpr int import_box = 1083;
inline constexpr int line_label = 1096;
inline constexpr int line_list = 1084;
inline constexpr int points_label = 1101;
inline constexpr int points_field = 1100;
inline constexpr int from_label = 1087;
inline constexpr int from_spinner = 1097;
inline constexpr int every_label = 1088;
inline constexpr int every_spinner = 1085;
inline constexpr int split_label = 1103;
inline constexpr int split_field = 1102;
inline constexpr int gradient_check = 1160;
inline constexpr int sensor1_radio = 1161;  // first radio of its group
inline constexpr int sensor2_radio = 1162;
inline constexpr int plus_radio = 1163;  // first radio of its group
inline constexpr int minus_radio = 1164;
inline constexpr int import_ok = 1090;
// Calculation parameters.
inline constexpr int calc_box = 1115;
inline constexpr int t0_label = 1109;
inline constexpr int t0_combo = 1091;
inline constexpr int inclination_label = 1099;
inline constexpr int inclination_field = 1114;
inline constexpr int wmm = 1092;
inline constexpr int demag_check = 1116;
inline constexpr int coefficient_label = 1121;
inline constexpr int coefficient_field = 1120;
// Units.
inline constexpr int unit_box = 1148;
inline constexpr int susc_unit_label = 1117;
inline constexpr int susc_unit_list = 1093;
inline constexpr int rem_unit_label = 1118;
inline constexpr int rem_unit_list = 1159;
inline constexpr int angle_unit_label = 1119;
inline constexpr int angle_unit_list = 1156;
// Actions.
inline constexpr int calc = 1094;
inline constexpr int export_csv = 1095;
inline constexpr int save_file = 1166;
// The export pop-up menu below "&Export" and its items.
inline constexpr int export_menu = 900;
inline constexpr int export_t0 = 901;
inline constexpr int export_readings = 902;
inline constexpr int export_ok = 903;
// Widths in dialog units: without and with the right panel.
inline constexpr int narrow_width = 379;
inline constexpr int full_width = 477;

}  // namespace trx::magsusc_ids
