// Named ids of dialog 106, the degree entry: the dialog and its controls. Plain constants.
#pragma once

namespace trx::dms_ids {

inline constexpr int dialog = 106;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int degrees_label = 1048;
inline constexpr int sign_box = 1187;
inline constexpr int degrees_field = 1043;
inline constexpr int degree_sign = 1049;
inline constexpr int minutes_field = 1044;
inline constexpr int minute_sign = 1050;
inline constexpr int seconds_field = 1047;
inline constexpr int second_sign = 1051;

}  // namespace trx::dms_ids
