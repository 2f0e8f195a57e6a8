// Rock samples of the susceptibility dialog: one sample's name, size, 25 readings and results,
// and the split of a survey line into samples of 25 readings.
//
// Plain values; any thread. Nothing fails: a line too short for a sample gives no samples.
// Units: R in cm, V in cm^3, readings in nT; results in the units chosen for the calculation.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "survey/typedef.hpp"

namespace trx {

inline constexpr int rock_reading_count = 25;
inline constexpr std::size_t rock_name_bytes = 16;
// A reading below this (nT) is missing or wrong; the rock is then incomplete.
inline constexpr float rock_min_reading = 1000.0f;

// Labels of readings 1 to 25: T0 (the background) and the 24 orientations Cij (face i toward
// the sensor, face j toward magnetic north) in the order the readings are taken.
extern const std::array<std::string_view, rock_reading_count> rock_reading_labels;

struct ST_ROCK final {
  static constexpr double not_computed = std::numeric_limits<double>::quiet_NaN();

  std::string RockName = "New Rock";  // UTF-8, at most rock_name_bytes bytes
  bool complete = false;              // all 25 readings are at least rock_min_reading
  float R = 10.0f;                    // distance sample centre to sensor, cm
  float V = 300.0f;                   // sample volume, cm^3
  std::array<float, rock_reading_count> readings{};  // nT
  // Results of the last calculation; NaN while not computed for the present readings, R, V.
  double MagSusc = not_computed;
  double RemtMagntz = not_computed;
  float Direction = static_cast<float>(not_computed);
  float Incidence = static_cast<float>(not_computed);

  void clear_results();
};

// True when every reading is at least rock_min_reading (NaN counts as missing).
bool readings_complete(std::span<const float, rock_reading_count> readings);

// The first `max_bytes` bytes of a UTF-8 text, cut back to a character boundary; bytes that
// are not UTF-8 become '?'.
std::string cut_utf8(std::string_view text, std::size_t max_bytes);

// How a survey line is split into rocks.
struct LineSplit final {
  std::int32_t from = 1;    // first reading of the first group (1-based)
  std::int32_t every = 25;  // readings from one group start to the next, 25 to 100
  bool use_corrd = false;   // take CorrD instead of Field
  // Gradient mode: sensor 1 is Field, sensor 2 is Field + sign * Grad; the sensor that
  // observes the diurnal variation is `diurnal_sensor` (1 or 2), the other one sees the sample.
  bool gradient = false;
  int diurnal_sensor = 2;
  int sign = -1;
};

// The number of groups build_rocks_from_line makes from n readings: the starts s = from,
// from + every, ... with s + 24 <= n.
std::int32_t rock_group_count(std::int32_t n, std::int32_t from, std::int32_t every);

// True when any reading of the line has CorrD above 1 nT (diurnally corrected data exist).
bool line_has_corrected_field(const ST_TRX_LINE& line);
// True when the line's first reading was taken in gradient mode ('G').
bool line_in_gradient_mode(const ST_TRX_LINE& line);

// One rock per group of the line, named "Line<no>-<k>" with k counting on from `rocks_before`,
// R 10 cm, V 300 cm^3, results not computed. Reading k is the value of reading s + k - 1.
// With every > 25 reading 1 is the mean of the group's first and 26th readings (the first
// alone when the line has no 26th). In gradient mode reading k := mean(d) + o_k - d_k for
// k = 1..25 (d the diurnal sensor's 25 values, o the other sensor's), in 32-bit arithmetic, so
// the sensors' standing difference cancels from the differences to reading 1.
std::vector<ST_ROCK> build_rocks_from_line(const ST_TRX_LINE& line, const LineSplit& split,
                                           std::int32_t rocks_before);

}  // namespace trx
