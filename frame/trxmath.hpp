// Angle arithmetic shared by the geomagnetic model and the map projections: wrapping angles
// into their principal range, degree/radian conversion, sine and cosine of degrees that are
// exact at multiples of 90 degrees, a two-argument arc tangent in degrees, and an error-free
// sum.
//
// Plain C++ without Qt. Every routine is a pure function: no state, any thread, never throws.
// Each comes for float and for double and computes in the type of its argument (the field
// model runs in float). Not-a-number and infinite arguments are not errors: they give NaN, as
// each routine states, so callers check the result with std::isfinite where it matters.
#pragma once

#include <numbers>

namespace trx::math {

// pi and one degree in radians, rounded to the type.
template <class T>
inline constexpr T kPi = std::numbers::pi_v<T>;
template <class T>
inline constexpr T kDegree = std::numbers::pi_v<T> / T(180);

// ---- Degrees and radians --------------------------------------------------------------------

// Degrees to radians (x * pi / 180), correctly rounded product with the rounded constant;
// NaN and +-Inf pass through. 90 degrees gives the rounded pi/2 of the type.
constexpr float deg_to_rad(float degrees) { return degrees * kDegree<float>; }
constexpr double deg_to_rad(double degrees) { return degrees * kDegree<double>; }

// Radians to degrees (x * 180 / pi); NaN and +-Inf pass through. The rounded pi of the type
// gives exactly 180.
constexpr float rad_to_deg(float radians) { return radians / kDegree<float>; }
constexpr double rad_to_deg(double radians) { return radians / kDegree<double>; }

// ---- Wrapping ---------------------------------------------------------------------------------

// The angle in degrees reduced into [-180, 180): x - 360 k for the integer k that lands there.
// Exact for every finite x (the reduction of a float or double by 360 loses nothing), so
// 180 and -180 give -180, 540 gives -180, 1e20 gives its exact remainder. A zero result
// keeps the sign of the remainder (-360 gives -0). NaN and +-Inf give NaN.
float wrap_180(float degrees);
double wrap_180(double degrees);

// The angle in degrees reduced into [0, 360): the exact remainder, rounded once to the type
// (exact for positive x and for results of 180 and more). A tiny negative x whose remainder
// rounds up to 360 gives 0, the value inside the range nearest to it (error |x|). Zero results
// are +0 (also for -0 and -360). NaN and +-Inf give NaN.
float wrap_360(float degrees);
double wrap_360(double degrees);

// The angle in radians reduced into [-pi, pi) with the rounded 2 pi of the type. 2 pi is not
// a representable number, so the result of a large x carries an error of about
// |x| / 2 pi * ulp(2 pi); for |x| up to a few turns it is within 1 ulp of pi. The rounded pi
// itself gives -pi. NaN and +-Inf give NaN.
float wrap_pi(float radians);
double wrap_pi(double radians);

// The angle in radians reduced into [0, 2 pi) with the rounded 2 pi of the type (same error
// as wrap_pi); zero results are +0. NaN and +-Inf give NaN.
float wrap_2pi(float radians);
double wrap_2pi(double radians);

// ---- Trigonometry in degrees -------------------------------------------------------------------

struct SinCos final {
  double sin = 0;
  double cos = 0;
};
struct SinCosF final {
  float sin = 0;
  float cos = 0;
};

// Sine and cosine of an angle in degrees, any finite size. The angle is first reduced
// exactly to [-45, 45] degrees and a quadrant, so multiples of 90 give exact 0 and +-1
// (sin 180 = +0, cos 90 = +0, sin -0 = -0), and 30 + 360 k degrees gives exactly what 30
// gives for every k. NaN and +-Inf give NaN for both.
SinCos sincos_deg(double degrees);
SinCosF sincos_deg(float degrees);

// The direction of the point (x, y) in degrees, in [-180, 180], counter-clockwise from the
// +x axis (y north, x east gives the azimuth measured from east; for a compass bearing pass
// (north, east) as (x, y)). Points on an axis give exactly 0, 90, 180 or -90; (0, 0) gives 0,
// (-0, +-0) gives +-180 as atan2 does; infinite arguments give atan2's limits (45 for
// (Inf, Inf)). NaN in either gives NaN.
double atan2_deg(double y, double x);
float atan2_deg(float y, float x);

// ---- Error-free sum -----------------------------------------------------------------------------

struct TwoSum final {
  double sum = 0;    // a + b rounded to double
  double error = 0;  // the rounding error: sum + error == a + b exactly
};

// The sum of two doubles and its exact rounding error (without overflow, a + b == sum +
// error in real arithmetic). With an infinite or NaN argument, error is NaN.
TwoSum two_sum(double a, double b);

}  // namespace trx::math
