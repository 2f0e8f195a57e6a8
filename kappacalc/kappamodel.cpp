#include "kappacalc/kappamodel.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace kappa {
namespace {

constexpr double kPi = std::numbers::pi;
// mu0 / (4 pi) in nT per (A/m) for a moment of V cm^3 at R cm: 1e-7 T m/A = 100 nT m/A, and
// V / R^3 is dimensionless, so the field is 100 * V / R^3 * (A/m).
constexpr double kDipoleNt = 100.0;

// Labels C61 ... C16 as (face toward the sensor, face toward north).
constexpr Faces kFaces[24] = {{6, 1}, {6, 2}, {6, 3}, {6, 4}, {5, 1}, {5, 2}, {5, 3}, {5, 4},
                              {4, 1}, {4, 2}, {4, 5}, {4, 6}, {3, 1}, {3, 2}, {3, 5}, {3, 6},
                              {2, 3}, {2, 4}, {2, 5}, {2, 6}, {1, 3}, {1, 4}, {1, 5}, {1, 6}};

// Outward normal of a face in sample coordinates: 1 +x, 2 -x, 3 +y, 4 -y, 5 +z, 6 -z.
Vec3 face_normal(int face) {
  Vec3 v{0, 0, 0};
  v[static_cast<std::size_t>((face - 1) / 2)] = face % 2 == 1 ? 1.0 : -1.0;
  return v;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Result nan_result() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {nan, nan, nan, nan, {nan, nan, nan}};
}

bool valid(const Settings& s, const double* readings, double volume, double t0, double r3) {
  if (!(volume > 0) || !(t0 > 0) || !(r3 > 0) || !std::isfinite(volume) || !std::isfinite(t0) ||
      !std::isfinite(r3)) {
    return false;
  }
  for (double f : {s.susceptibility_factor, s.remanence_factor, s.angle_factor}) {
    if (!std::isfinite(f) || f == 0) return false;
  }
  for (int k = 0; k < 25; ++k) {
    if (!std::isfinite(readings[k])) return false;
  }
  return std::isfinite(s.inclination_deg) && std::isfinite(s.coefficient);
}

}  // namespace

Faces orientation_faces(int k) { return kFaces[k]; }

Mat3 orientation(int k) {
  // Columns: where the sample's axes go. Face i's normal goes to -y (toward the sensor, which
  // is west of the sample), face j's normal to +x (north), and their cross product to
  // (-y) x (+x) = +z.
  const Vec3 a = face_normal(kFaces[k].toward_sensor);
  const Vec3 b = face_normal(kFaces[k].toward_north);
  const Vec3 c = cross(a, b);
  const Vec3 to_a{0, -1, 0}, to_b{1, 0, 0}, to_c{0, 0, 1};
  // R = [to_a to_b to_c] [a b c]^T, the sample basis (a, b, c) being orthonormal.
  Mat3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = to_a[i] * a[j] + to_b[i] * b[j] + to_c[i] * c[j];
    }
  }
  return r;
}

Result solve(const Settings& s, const double* readings, double volume, double t0, double r3) {
  if (!valid(s, readings, volume, t0, r3)) return nan_result();
  const double incl = s.inclination_deg * kPi / 180.0;
  const Vec3 g{-std::cos(incl), 0.0, -std::sin(incl)};  // minus the main-field direction
  double dt[24];
  double mean = 0;
  for (int k = 0; k < 24; ++k) {
    dt[k] = readings[k + 1] - readings[0];
    mean += dt[k];
  }
  mean /= 24.0;
  // Written as (0 - mean) so that a sample without effect gives +0, not -0.
  double chi = 4.0 * kPi * r3 * (0.0 - mean) / (t0 * volume);
  const double scale = kDipoleNt * volume / r3;  // nT per A/m
  Vec3 m{0, 0, 0};
  for (int k = 0; k < 24; ++k) {
    const Mat3 r = orientation(k);
    for (int i = 0; i < 3; ++i) {
      const double a_i = r[0][i] * g[0] + r[1][i] * g[1] + r[2][i] * g[2];  // (R^T g)_i
      m[static_cast<std::size_t>(i)] += a_i * (dt[k] - mean) / (8.0 * scale);
    }
  }
  if (s.demagnetisation) {
    const double n_chi = s.coefficient * chi;
    if (n_chi >= 1.0) return nan_result();
    chi = chi / (1.0 - n_chi);
    const double f = 1.0 + s.coefficient * chi;
    for (double& c : m) c *= f;
  }
  Result out;
  out.moment = m;
  out.susceptibility = chi / s.susceptibility_factor;
  out.remanence = std::sqrt(dot(m, m)) * s.remanence_factor;
  double dir = std::atan2(m[1], m[0]);
  if (dir < 0) dir += 2 * kPi;
  out.direction = dir / s.angle_factor;
  out.incidence = std::atan2(m[2], std::hypot(m[0], m[1])) / s.angle_factor;
  return out;
}

}  // namespace kappa
