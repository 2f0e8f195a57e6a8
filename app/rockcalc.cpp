// The susceptibility calculation through libKappacalc.
#include "app/rockcalc.hpp"

#include <numbers>

#include "frame/freeform.hpp"
#include "kappacalc/kappacalc.h"

namespace trx {

double susceptibility_factor(int item) {
  constexpr double four_pi = 4.0 * std::numbers::pi;
  static constexpr std::array<double, 5> f = {1.0, 0.001, 0.000001, four_pi, four_pi * 0.000001};
  // Item k indexes k - 1 of the table, so item 4 gives 4 pi (about 12.566); anything outside 1 to
  // 5 gives 1.
  return item >= 1 && item <= 5 ? f[static_cast<std::size_t>(item - 1)] : 1.0;
}

double remanence_factor(int item) { return item == 2 ? 0.001 : 1.0; }

double angle_factor(int item) { return item == 2 ? std::numbers::pi / 180.0 : 1.0; }

bool read_t0_text(std::string_view text, double& t0) {
  double value = 0.0;
  // t0 is written only when the text reads as a number; substr also accepts a text shorter than 20
  // characters.
  if (!read_free(text.substr(0, 20), {&value})) return false;
  t0 = value;
  return true;
}

int calculate_rocks(std::span<ST_ROCK> rocks, const RockCalcSettings& s) {
  // The library takes the inverse flag: 1 means no demagnetisation correction.
  const std::int32_t no_demag = s.demagnetisation ? 0 : 1;
  const double fs = susceptibility_factor(s.units[0]);
  const double fr = remanence_factor(s.units[1]);
  const double fa = angle_factor(s.units[2]);
  // Called once before the loop, because the library keeps these settings for every later
  // CalcMagSusc call.
  Initialization(&no_demag, &s.inclination, &s.coefficient, &fs, &fr, &fa);
  int done = 0;
  for (ST_ROCK& rock : rocks) {
    if (!rock.complete) continue;
    // The float readings are widened into a double array for the library.
    std::array<double, rock_reading_count> readings{};
    for (std::size_t k = 0; k < readings.size(); ++k) readings[k] = rock.readings[k];
    const double volume = rock.V;
    const double t0 = s.t0_from_table ? double{rock.readings[0]} : s.t0;
    const double r = rock.R;
    // The library takes the cube of the distance, for example R = 10 cm gives 1000.
    const double r_cubed = r * r * r;
    CalcMagSusc(readings.data(), &volume, &t0, &r_cubed, &rock.MagSusc, &rock.RemtMagntz,
                &rock.Direction, &rock.Incidence);
    // Only complete rocks are counted, so the return value can be less than rocks.size().
    ++done;
  }
  return done;
}

}  // namespace trx
