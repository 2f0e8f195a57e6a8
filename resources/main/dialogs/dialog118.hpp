// Named ids of dialog 118, the instrument import of SD-card (*.trn) and stream (*.ndx) files:
// the dialog and its controls. Plain constants.
#pragma once

namespace trx::tarn_import_ids {

inline constexpr int dialog = 118;
inline constexpr int import_all = 1;       // "&Import All Data"
inline constexpr int close = 2;            // closes without importing
inline constexpr int file_list = 1167;     // "count @ name" per chosen file
inline constexpr int file_button = 1168;   // choose the files (once per opening)
inline constexpr int gps_radio = 1169;     // time from the GPS mark (first of the pair)
inline constexpr int preview_grid = 1170;  // readings of the previewed file
inline constexpr int system_radio = 1171;  // time from the instrument's clock
inline constexpr int enter_button = 1172;  // hidden default: Enter and list double clicks
inline constexpr int zone_label = 1175;    // "TimeZone:"
inline constexpr int time_zone = 1176;     // hours, -24..24
inline constexpr int ellipsoid_list = 1177;
inline constexpr int meridian_label = 1178;  // "Central meridian:"
inline constexpr int ellipsoid_label = 1179;
inline constexpr int coordinate_box = 1180;  // group box "Coordinate"
inline constexpr int three_degree = 1181;    // 3-degree zones (first of the pair)
inline constexpr int six_degree = 1182;
inline constexpr int auto_meridian = 1183;  // zone and meridian from each longitude
inline constexpr int meridian = 1184;       // central meridian, degrees
inline constexpr int dms_button = 1185;     // "..." degree entry for 1184
inline constexpr int datetime_box = 1186;   // group box "DateTime"

inline constexpr int grid_columns = 13;
inline constexpr int grid_max_rows = 99999;

}  // namespace trx::tarn_import_ids
