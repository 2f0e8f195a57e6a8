// Named ids of dialog 109, the geomagnetic model ("WMM Calc"): the dialog and its controls.
// Plain constants.
#pragma once

namespace trx::wmm_ids {

inline constexpr int dialog = 109;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int parameter_box = 1027;
inline constexpr int model_list = 1247;  // item 1: automatic choice by date, then one per file
inline constexpr int load_from = 1071;
inline constexpr int longitude_label = 1033;
inline constexpr int longitude_field = 1038;
inline constexpr int longitude_dms = 1039;
inline constexpr int latitude_label = 1035;
inline constexpr int latitude_field = 1042;
inline constexpr int latitude_dms = 1041;
inline constexpr int elevation_label = 1034;
inline constexpr int elevation_field = 1040;
inline constexpr int date_label = 1036;
inline constexpr int date_placeholder = 1052;  // "DATEANDTIME": replaced by the date picker
inline constexpr int calc = 1045;
inline constexpr int result_box = 1037;
inline constexpr int total_label = 1113;
inline constexpr int total_field = 1046;
inline constexpr int inclination_label = 1108;
inline constexpr int inclination_field = 1111;
inline constexpr int declination_label = 1110;
inline constexpr int declination_field = 1112;

}  // namespace trx::wmm_ids
