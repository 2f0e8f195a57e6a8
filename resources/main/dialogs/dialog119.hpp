// Named ids of dialog 119, the conversion to single data: the dialog and its controls. Plain
// constants.
#pragma once

namespace trx::single_ids {

inline constexpr int dialog = 119;
inline constexpr int ok = 1;
inline constexpr int cancel = 2;
inline constexpr int count_label = 1199;  // "Number of Pos: " and the record count
inline constexpr int line = 1191;         // line number spinner
inline constexpr int line_label = 1192;
inline constexpr int from_label = 1193;
inline constexpr int from = 1194;  // first position spinner
inline constexpr int step_label = 1195;
inline constexpr int step = 1196;  // position step spinner
inline constexpr int to_label = 1197;
inline constexpr int to = 1198;  // last position, computed (read-only)

}  // namespace trx::single_ids
