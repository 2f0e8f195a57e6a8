#include "frame/trxmath.hpp"

#include <cmath>
#include <limits>

namespace trx::math {
namespace {

template <class T>
T wrap_180_t(T x) {
  if (x >= T(-180) && x < T(180)) return x;  // already inside: what remainder gives
  // remainder is exact and lands in [-180, 180]; only +180 lies outside the half-open range.
  T r = std::remainder(x, T(360));
  return r >= T(180) ? r - T(360) : r;
}

template <class T>
T wrap_360_t(T x) {
  if (x >= T(0) && x < T(360)) return x + T(0);  // already inside (-0 becomes +0)
  T r = std::fmod(x, T(360));                    // exact, sign of x, in (-360, 360)
  if (r < T(0)) r += T(360);
  if (r >= T(360)) r = T(0);
  return r + T(0);  // -0 becomes +0
}

template <class T>
T wrap_pi_t(T x) {
  constexpr T two_pi = T(2) * kPi<T>;
  T r = std::remainder(x, two_pi);
  return r >= kPi<T> ? r - two_pi : r;
}

template <class T>
T wrap_2pi_t(T x) {
  constexpr T two_pi = T(2) * kPi<T>;
  T r = std::fmod(x, two_pi);
  if (r < T(0)) r += two_pi;
  if (r >= two_pi) r = T(0);
  return r + T(0);
}

template <class T>
void sincos_deg_t(T x, T& s_out, T& c_out) {
  int quadrant = 0;
  // Exact reduction to [-45, 45]; the low bits of the quotient give the quadrant.
  const T r = std::remquo(x, T(90), &quadrant);
  const T rad = deg_to_rad(r);
  const T s = std::sin(rad);
  const T c = std::cos(rad);
  switch (static_cast<unsigned>(quadrant) & 3u) {
    case 0:
      s_out = s;
      c_out = c;
      break;
    case 1:
      s_out = c;
      c_out = T(0) - s;
      break;
    case 2:
      s_out = T(0) - s;
      c_out = T(0) - c;
      break;
    default:
      s_out = T(0) - c;
      c_out = s + T(0);
      break;
  }
}

template <class T>
T atan2_deg_t(T y, T x) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<T>::quiet_NaN();
  const T ax = std::fabs(x);
  const T ay = std::fabs(y);
  // First-quadrant angle from the octant whose arc tangent is below 45 degrees, so the axes
  // come out exact.
  T a = ay > ax ? T(90) - rad_to_deg(std::atan2(ax, ay)) : rad_to_deg(std::atan2(ay, ax));
  if (std::signbit(x)) a = T(180) - a;
  return std::signbit(y) ? -a : a;
}

}  // namespace

float wrap_180(float degrees) { return wrap_180_t(degrees); }
double wrap_180(double degrees) { return wrap_180_t(degrees); }
float wrap_360(float degrees) { return wrap_360_t(degrees); }
double wrap_360(double degrees) { return wrap_360_t(degrees); }
float wrap_pi(float radians) { return wrap_pi_t(radians); }
double wrap_pi(double radians) { return wrap_pi_t(radians); }
float wrap_2pi(float radians) { return wrap_2pi_t(radians); }
double wrap_2pi(double radians) { return wrap_2pi_t(radians); }

SinCos sincos_deg(double degrees) {
  SinCos out;
  sincos_deg_t(degrees, out.sin, out.cos);
  return out;
}

SinCosF sincos_deg(float degrees) {
  SinCosF out;
  sincos_deg_t(degrees, out.sin, out.cos);
  return out;
}

double atan2_deg(double y, double x) { return atan2_deg_t(y, x); }
float atan2_deg(float y, float x) { return atan2_deg_t(y, x); }

TwoSum two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  const double a_part = s - b_part;
  return {s, (a - a_part) + (b - b_part)};
}

}  // namespace trx::math
