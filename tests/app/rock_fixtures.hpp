// A rock file with more digits than the susceptibility dialog shows, and what "&Calc" must give
// for it, shared by the dialog's tests on the offscreen kit and on the screen.
#pragma once

#include <cstddef>
#include <vector>

#include "app/rock.hpp"
#include "app/rockcalc.hpp"
#include "app/rockfile.hpp"

namespace trx::test {

// A rock file as an earlier run saved it: T0, inclination and coefficient, R, V and readings with
// more digits than the dialog shows, a name with leading blanks, computed results, and a second
// rock that is incomplete.
inline RockFile unrounded_rock_file() {
  RockFile file;
  file.settings = {
      .t0 = 47123.457f, .inclination = 57.123455f, .coefficient = 0.33333331f, .units = {1, 2, 1}};
  ST_ROCK lead;
  lead.RockName = "  Lead";
  lead.complete = true;
  lead.R = 10.123f;
  lead.V = 300.456f;
  for (std::size_t k = 0; k < lead.readings.size(); ++k)
    lead.readings[k] = 47123.457f + 3.3333f * static_cast<float>(k % 7) - 1.23456f * (k % 3);
  lead.MagSusc = -1.9397971234e-2;
  lead.RemtMagntz = 0.123456789012;
  lead.Direction = 123.45679f;
  lead.Incidence = -12.345678f;
  ST_ROCK granite = lead;
  granite.RockName = "Granite 2";
  granite.complete = false;
  granite.readings[5] = 0.0f;
  granite.clear_results();
  file.rocks = {lead, granite};
  return file;
}

// What "&Calc" must give for the file's rocks: the calculation with the stored values.
inline std::vector<ST_ROCK> computed_from_the_stored_values(const RockFile& file) {
  std::vector<ST_ROCK> rocks = file.rocks;
  RockCalcSettings s;
  s.demagnetisation = true;
  s.coefficient = file.settings.coefficient;
  s.inclination = file.settings.inclination;
  s.units = file.settings.units;
  s.t0 = file.settings.t0;
  (void)calculate_rocks(rocks, s);
  return rocks;
}

}  // namespace trx::test
