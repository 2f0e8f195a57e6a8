// libKappacalc through its C entry points: the 24 orientations, a known susceptibility, a
// forward-dipole round trip, angles, unit factors and invalid input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "kappacalc/kappacalc.h"
#include "kappacalc/kappamodel.hpp"

namespace {

using kappa::Mat3;
using kappa::Vec3;
constexpr double kPi = std::numbers::pi;

// The outputs of one CalcMagSusc call, kept in double and float as the C entry points write them.
struct Out {
  double chi = 0, rem = 0;
  float dir = 0, inc = 0;
};

// Sends the settings through Initialization and then runs CalcMagSusc, all by pointer. The
// defaults give results in SI with angles in degrees: with fa equal to 1 the angles come back in
// radians instead.
Out calc(const std::vector<double>& readings, double v, double t0, double r3, bool demag,
         float incl, float n = 1.0f / 3.0f, double fs = 1, double fr = 1, double fa = kPi / 180) {
  // Initialization takes the inverse flag: 0 turns the demagnetisation correction on.
  const std::int32_t no_demag = demag ? 0 : 1;
  Initialization(&no_demag, &incl, &n, &fs, &fr, &fa);
  Out o;
  CalcMagSusc(readings.data(), &v, &t0, &r3, &o.chi, &o.rem, &o.dir, &o.inc);
  return o;
}

// Gives the matrix product r·v.
Vec3 rotate(const Mat3& r, const Vec3& v) {
  return {r[0][0] * v[0] + r[0][1] * v[1] + r[0][2] * v[2],
          r[1][0] * v[0] + r[1][1] * v[1] + r[1][2] * v[2],
          r[2][0] * v[0] + r[2][1] * v[1] + r[2][2] * v[2]};
}

TEST(Kappacalc, TwentyFourDistinctProperRotationsMatchTheirFaces) {
  std::set<std::vector<long>> seen;
  for (int k = 0; k < 24; ++k) {
    const Mat3 r = kappa::orientation(k);
    // The cofactor determinant must be exactly 1, so each orientation is a proper rotation with no
    // reflection.
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_EQ(det, 1.0) << k;
    // The entries are rounded to integers and used as a key, so the set holds 24 keys only if all
    // 24 matrices differ.
    std::vector<long> key;
    for (const auto& row : r) {
      for (double x : row) key.push_back(std::lround(x));
    }
    seen.insert(key);
    const auto f = kappa::orientation_faces(k);
    Vec3 n_sensor{0, 0, 0}, n_north{0, 0, 0};
    // Face numbers 1 to 6 map to an axis through (f−1)/2 and a sign by parity. For example, face 3
    // is +y and face 4 is −y.
    n_sensor[(f.toward_sensor - 1) / 2] = f.toward_sensor % 2 ? 1 : -1;
    n_north[(f.toward_north - 1) / 2] = f.toward_north % 2 ? 1 : -1;
    EXPECT_EQ(rotate(r, n_sensor), (Vec3{0, -1, 0})) << "face toward the sensor, " << k;
    EXPECT_EQ(rotate(r, n_north), (Vec3{1, 0, 0})) << "face toward north, " << k;
  }
  EXPECT_EQ(seen.size(), 24u);
}

TEST(Kappacalc, KnownSusceptibilityWithAndWithoutDemagnetisation) {
  // chi 0.01 SI, V 300 cm3, R 10 cm, T0 50000 nT: every orientation reads 11.936621 nT less.
  std::vector<double> readings(25, 50000.0 - 11.936621);
  readings[0] = 50000.0;
  // r3 is the cube of the distance: 10 cm gives 1000. The drop works out as V·chi·T0/(4π·R³) =
  // 300·0.01·50000/(4π·1000).
  const Out off = calc(readings, 300, 50000, 1000, false, 60);
  EXPECT_NEAR(off.chi, 0.01, 1e-9);
  EXPECT_NEAR(off.rem, 0.0, 1e-12);
  const Out on = calc(readings, 300, 50000, 1000, true, 60);
  // The apparent 0.01 is corrected as chi/(1 − N·chi) = 0.01/(1 − 0.01/3) = 0.0100334448.
  EXPECT_NEAR(on.chi, 0.0100334448, 1e-9);
  // The susceptibility comes back divided by fs: 0.01/0.001 gives 10.
  const Out milli = calc(readings, 300, 50000, 1000, false, 60, 1.0f / 3, 0.001);
  EXPECT_NEAR(milli.chi, 10.0, 1e-6);  // x10-3 SI
  const Out cgs = calc(readings, 300, 50000, 1000, false, 60, 1.0f / 3, 4 * kPi);
  EXPECT_NEAR(cgs.chi, 0.01 / (4 * kPi), 1e-10);  // the readings carry 1e-6 nT
}

// Readings of a sample from the full point-dipole field at the sensor, projected on the main
// field (first order of the total-field change), in every orientation.
std::vector<double> forward(double chi, const Vec3& m_sample, double incl_deg, double t0, double v,
                            double r) {
  const double i = incl_deg * kPi / 180;
  // t is the unit main-field direction. It has no y part, so the induced moment along t has no
  // part along rhat.
  const Vec3 t{std::cos(i), 0, std::sin(i)};
  const Vec3 rhat{0, -1, 0};  // from the sample to the sensor (west)
  std::vector<double> out{t0};
  for (int k = 0; k < 24; ++k) {
    // Only the remanence turns with the sample. The induced part stays along t in every
    // orientation.
    const Vec3 mr = rotate(kappa::orientation(k), m_sample);
    Vec3 m;  // V (chi H + M) in A/m cm^3; times mu0 / 4 pi = 100 nT m/A below
    // T0/(400π) turns nT into A/m, since H = B/mu0.
    for (int a = 0; a < 3; ++a) m[a] = v * (chi * t0 / (400.0 * kPi) * t[a] + mr[a]);
    const double mdotr = m[0] * rhat[0] + m[1] * rhat[1] + m[2] * rhat[2];
    double dt = 0;
    for (int a = 0; a < 3; ++a) dt += 100.0 * (3 * mdotr * rhat[a] - m[a]) / (r * r * r) * t[a];
    out.push_back(t0 + dt);
  }
  return out;
}

TEST(Kappacalc, ForwardDipoleRoundTrip) {
  struct Case {
    double chi, incl;
    Vec3 m;
  };
  const Case cases[] = {{0.01, 60, {0.5, -0.2, 0.3}},
                        {0.002, -35, {0, 0, 0}},
                        {0.05, 0, {-1.5, 2.0, 0.25}},
                        {0.0, 89, {0.1, 0.1, -0.9}}};
  for (const auto& c : cases) {
    // A distance of 9 cm gives the 729 passed as r3 below.
    const auto readings = forward(c.chi, c.m, c.incl, 48000, 250, 9);
    const double n = 1.0 / 3.0;
    const Out o =
        calc(readings, 250, 48000, 729, false, static_cast<float>(c.incl), 1.0f / 3, 1, 1, 1);
    EXPECT_NEAR(o.chi, c.chi, 1e-9) << c.incl;
    const double mag = std::sqrt(c.m[0] * c.m[0] + c.m[1] * c.m[1] + c.m[2] * c.m[2]);
    EXPECT_NEAR(o.rem, mag, 1e-9 * (1 + mag)) << c.incl;
    if (mag > 0) {
      // The expected direction is taken in 0 to 2π, because fa = 1 gives the angles in radians.
      double dir = std::atan2(c.m[1], c.m[0]);
      if (dir < 0) dir += 2 * kPi;
      EXPECT_NEAR(o.dir, dir, 1e-6) << c.incl;
      EXPECT_NEAR(o.inc, std::atan2(c.m[2], std::hypot(c.m[0], c.m[1])), 1e-6) << c.incl;
    }
    (void)n;
  }
}

TEST(Kappacalc, RemanenceAlongZIsStraightDownAndUnitsApply) {
  const auto readings = forward(0.0, {0, 0, 2.0}, 50, 50000, 300, 10);
  const Out deg = calc(readings, 300, 50000, 1000, false, 50);
  EXPECT_NEAR(deg.inc, 90.0f, 1e-4);
  EXPECT_NEAR(deg.rem, 2.0, 1e-9);
  // fr multiplies the remanence (2 becomes 0.002). With fa = 1 the inclination of 90 degrees reads
  // as π/2.
  const Out cgs = calc(readings, 300, 50000, 1000, false, 50, 1.0f / 3, 1, 0.001, 1);
  EXPECT_NEAR(cgs.rem, 0.002, 1e-12);
  EXPECT_NEAR(cgs.inc, kPi / 2, 1e-6);
  // Demagnetisation scales the remanence by 1 + N chi.
  const auto with_chi = forward(0.03, {0, 0, 2.0}, 50, 50000, 300, 10);
  const Out demag = calc(with_chi, 300, 50000, 1000, true, 50, 0.25f);
  // forward's chi is the apparent value. The corrected one is 0.03/(1 − 0.25·0.03) ≈ 0.030227.
  const double chi = 0.03 / (1 - 0.25 * 0.03);
  EXPECT_NEAR(demag.chi, chi, 1e-9);
  EXPECT_NEAR(demag.rem, 2.0 * (1 + 0.25 * chi), 1e-9);
}

TEST(Kappacalc, InvalidInputGivesNaN) {
  std::vector<double> readings(25, 49990.0);
  readings[0] = 50000.0;
  // A zero volume, a negative T0, a zero r3 and a zero fs each give a NaN result.
  EXPECT_TRUE(std::isnan(calc(readings, 0, 50000, 1000, false, 60).chi));
  EXPECT_TRUE(std::isnan(calc(readings, 300, -1, 1000, false, 60).chi));
  EXPECT_TRUE(std::isnan(calc(readings, 300, 50000, 0, false, 60).chi));
  EXPECT_TRUE(std::isnan(calc(readings, 300, 50000, 1000, false, 60, 1.0f / 3, 0).chi));
  auto bad = readings;
  bad[7] = std::nan("");
  // One NaN reading makes all four outputs NaN.
  const Out o = calc(bad, 300, 50000, 1000, false, 60);
  EXPECT_TRUE(std::isnan(o.chi) && std::isnan(o.rem) && std::isnan(o.dir) && std::isnan(o.inc));
  // A huge apparent susceptibility with N chi_a >= 1 has no demagnetised value.
  std::vector<double> strong(25, 50000.0 - 5e6);
  strong[0] = 50000.0;
  // A 5e6 nT drop gives an apparent chi of about 5e6·4π·1000/(300·50000) ≈ 4189. With N = 1 that
  // is far above 1.
  EXPECT_TRUE(std::isnan(calc(strong, 300, 50000, 1000, true, 60, 1.0f).chi));
}

}  // namespace
