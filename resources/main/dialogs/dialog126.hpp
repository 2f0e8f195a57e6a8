// Named ids of dialog 126, the range fill (a range tool: dialog122.hpp holds the controls it
// shares with the others). Plain constants.
#pragma once

#include "resources/main/dialogs/dialog122.hpp"

namespace trx::fill_ids {

inline constexpr int dialog = 126;
inline constexpr int mode_group = 101;     // "Fill mode"
inline constexpr int linear_radio = 1245;  // fill modes: 1 linear
inline constexpr int cosine_radio = 1246;  //   2 cosine

}  // namespace trx::fill_ids
