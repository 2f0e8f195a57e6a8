// Named ids of dialog 125, the spike removal (a range tool: dialog122.hpp holds the controls it
// shares with the others). Plain constants.
#pragma once

#include "resources/main/dialogs/dialog122.hpp"

namespace trx::spike_ids {

inline constexpr int dialog = 125;
inline constexpr int parameters_group = 101;  // "Spike parameters"
inline constexpr int width_label = 17;
inline constexpr int threshold_label = 18;
inline constexpr int unit_label = 19;   // "nT", or "m " for GPS Z
inline constexpr int width = 1239;      // spinner 3..9999, step 2
inline constexpr int threshold = 1244;  // real spinner 0.1..900000
inline constexpr int progress = 1247;   // share of a running removal done, 0..100

}  // namespace trx::spike_ids
