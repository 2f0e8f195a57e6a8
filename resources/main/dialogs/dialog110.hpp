// Named ids of dialog 110, the site-location picker: the dialog and its controls. Plain
// constants.
#pragma once

namespace trx::wmmloc_ids {

inline constexpr int dialog = 110;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int area_label = 1081;
inline constexpr int area_list = 1022;
inline constexpr int section_list = 1079;
inline constexpr int place_list = 1080;
inline constexpr int longitude_label = 1073;
inline constexpr int longitude_field = 1076;
inline constexpr int latitude_label = 1074;
inline constexpr int latitude_field = 1077;
inline constexpr int elevation_label = 1075;
inline constexpr int elevation_field = 1078;
inline constexpr int warning_label = 1122;

}  // namespace trx::wmmloc_ids
