// The susceptibility calculation of a rock list through libKappacalc's two C entry points, the
// unit factors of the dialog's unit lists, and the reading of the typed T0.
//
// GUI thread only in practice: libKappacalc keeps the settings of the last Initialization for
// the process, so calculations must not run in parallel. Nothing fails: a rock whose input the
// library rejects gets NaN results (shown as not computed).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/rock.hpp"

namespace trx {

struct RockCalcSettings final {
  bool demagnetisation = true;
  float inclination = 0.0f;  // degrees, positive down
  float coefficient = 0.33333f;
  std::array<std::int32_t, 3> units{1, 1,
                                    2};  // 1-based items of the MagSusc, RemtMagntz, angle lists
  bool t0_from_table = false;            // T0 of a rock is its reading 1
  double t0 = 0.0;                       // nT, when not t0_from_table
};

// The factors handed to the library for a 1-based list item: MagSusc 1, 0.001, 1e-6, 4 pi,
// 4 pi * 1e-6; RemtMagntz 1, 0.001; angle 1, pi / 180. An item outside its list gives 1.
double susceptibility_factor(int item);
double remanence_factor(int item);
double angle_factor(int item);

// Reads the typed T0 (its first 20 characters, as list input, never by the locale). False
// when the text does not read as a number: each rock's reading 1 serves as T0 then.
bool read_t0_text(std::string_view text, double& t0);

// Initialises the library once, then computes every complete rock; incomplete rocks keep their
// results. Returns the number of rocks computed.
int calculate_rocks(std::span<ST_ROCK> rocks, const RockCalcSettings& settings);

}  // namespace trx
