// The computation behind libKappacalc: the 24 sample orientations and the least-squares
// solution for susceptibility and remanent magnetisation (see kappacalc.h for the measuring
// procedure, frames and units). Plain C++ without Qt; pure functions, any thread.
#pragma once

#include <array>

namespace kappa {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

// The orientation of reading k + 2 (k = 0..23, label order C61 ... C16): the rotation taking
// sample coordinates to laboratory coordinates (x north, y east, z down).
Mat3 orientation(int k);

// The face numbers (i toward the sensor, j toward north) of orientation k.
struct Faces {
  int toward_sensor = 0;
  int toward_north = 0;
};
Faces orientation_faces(int k);

struct Settings {
  bool demagnetisation = true;
  double inclination_deg = 0.0;
  double coefficient = 1.0 / 3.0;  // demagnetisation factor N
  double susceptibility_factor = 1.0;
  double remanence_factor = 1.0;
  double angle_factor = 1.0;
};

struct Result {
  double susceptibility = 0.0;  // in the unit of the factor
  double remanence = 0.0;       // |M| in the unit of the factor
  double direction = 0.0;       // in the unit of the angle factor
  double incidence = 0.0;
  Vec3 moment{};  // M in the sample frame, A/m (before unit factors)
};

// Solves one sample: readings in nT (25), volume and R^3 in cm^3, t0 in nT. NaN results for
// invalid input (see kappacalc.h).
Result solve(const Settings& s, const double* readings, double volume, double t0, double r_cubed);

}  // namespace kappa
