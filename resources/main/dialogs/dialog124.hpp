// Named ids of dialog 124, the moving-average filter (a range tool: dialog122.hpp holds the
// controls it shares with the others). Plain constants.
#pragma once

#include "resources/main/dialogs/dialog122.hpp"

namespace trx::moving_average_ids {

inline constexpr int dialog = 124;
inline constexpr int parameters_group = 13;  // "Filter parameters"
inline constexpr int width_label = 17;
inline constexpr int passes_label = 18;
inline constexpr int width = 1239;   // spinner 3..9999, step 2
inline constexpr int passes = 1240;  // spinner 1..9999
inline constexpr int boundary = 1241;
inline constexpr int progress = 1247;  // share of a running filter done, 0..100

}  // namespace trx::moving_average_ids
