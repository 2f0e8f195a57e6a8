/*
 * Tests the trx::math angle helpers against exact tables. Wrapping must give a remainder that is
 * exact, inside a half-open range, with the right sign on zero, and NaN for non-finite input.
 * Degree conversions must map rounded constants exactly, degree sine and cosine must be exact on
 * axes and close elsewhere, atan2_deg must take its branch from the signs of zero, and two_sum
 * must return the exact rounding error. Double and float overloads are checked against the same
 * expected values where float can hold them.
 */
#include "frame/trxmath.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace m = trx::math;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Expected values are exact remainders worked out with rational arithmetic.
struct WrapCase {
  // The input angle; the two fields after it hold the results wanted from the two degree wrappers.
  double x;
  double to_180;  // wrap_180
  double to_360;  // wrap_360
};

// wrap_180 must land in [-180, 180) and wrap_360 in [0, 360), so 180 goes to -180 but stays 180
// under wrap_360. A zero remainder keeps the sign of the input in wrap_180, which is why -360
// expects -0.
TEST(Wrap, DegreesTable) {
  const WrapCase cases[] = {
      {0.0, 0.0, 0.0},
      {-0.0, -0.0, 0.0},
      {180.0, -180.0, 180.0},
      {-180.0, -180.0, 180.0},
      {360.0, 0.0, 0.0},
      {-360.0, -0.0, 0.0},
      {540.0, -180.0, 180.0},
      {-540.0, -180.0, 180.0},
      {179.99999999999997, 179.99999999999997, 179.99999999999997},
      {-179.99999999999997, -179.99999999999997, 180.00000000000003},
      {359.99999999999994, -5.6843418860808015e-14, 359.99999999999994},
      {725.5, 5.5, 5.5},
      {-725.5, -5.5, 354.5},
      {1e20, -80.0, 280.0},  // large multiples reduce exactly
      {1e300, 0.0, 0.0},
      {-7.5e15, -120.0, 240.0},
      {123456789.123, -170.87700000405312, 189.12299999594688},
      {-1e-20, -1e-20, 0.0},  // 360 - 1e-20 rounds to 360: the nearest value inside is 0
  };
  for (const auto& c : cases) {
    const double w180 = m::wrap_180(c.x);
    const double w360 = m::wrap_360(c.x);
    EXPECT_EQ(w180, c.to_180) << "wrap_180(" << c.x << ")";
    // EXPECT_EQ treats -0 and +0 as equal, so the sign bit is compared on its own.
    EXPECT_EQ(std::signbit(w180), std::signbit(c.to_180)) << "sign of wrap_180(" << c.x << ")";
    EXPECT_EQ(w360, c.to_360) << "wrap_360(" << c.x << ")";
    EXPECT_FALSE(std::signbit(w360)) << "wrap_360(" << c.x << ") is never -0";
    // Both bounds are checked on every case, which catches a result that sits exactly on the
    // excluded end.
    EXPECT_TRUE(w180 >= -180.0 && w180 < 180.0) << c.x;
    EXPECT_TRUE(w360 >= 0.0 && w360 < 360.0) << c.x;
  }
}

// Float inputs are reduced exactly as well. For example, -3.0e9 is 8333333 turns plus 120 degrees
// below zero, giving -120 and 240.
TEST(Wrap, FloatDegreesStayExact) {
  const float cases[][3] = {
      {180.0f, -180.0f, 180.0f},
      {-180.0f, -180.0f, 180.0f},
      {-3.0e9f, -120.0f, 240.0f},
      {1e20f, 272.0f - 360.0f, 272.0f},  // 1e20f is 100000002004087734272
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m::wrap_180(c[0]), c[1]) << c[0];
    EXPECT_EQ(m::wrap_360(c[0]), c[2]) << c[0];
  }
}

// Radian wrapping uses the same half-open rule, so pi and 3 pi both give -pi.
TEST(Wrap, Radians) {
  const double pi = m::kPi<double>;
  EXPECT_EQ(m::wrap_pi(pi), -pi);
  EXPECT_EQ(m::wrap_pi(-pi), -pi);
  EXPECT_EQ(m::wrap_pi(3 * pi), -pi);
  EXPECT_EQ(m::wrap_pi(0.5), 0.5);
  // Adding 2 pi rounds, so only closeness can be checked here.
  EXPECT_NEAR(m::wrap_pi(2 * pi + 0.5), 0.5, 1e-15);
  EXPECT_NEAR(m::wrap_pi(-7.0), -7.0 + 2 * pi, 1e-15);
  EXPECT_EQ(m::wrap_2pi(-0.0), 0.0);
  EXPECT_FALSE(std::signbit(m::wrap_2pi(-0.0)));
  EXPECT_EQ(m::wrap_2pi(2 * pi), 0.0);
  EXPECT_NEAR(m::wrap_2pi(-0.5), 2 * pi - 0.5, 1e-15);
  EXPECT_EQ(m::wrap_2pi(-1e-300), 0.0);  // rounds up to 2 pi: nearest value inside
  const float pif = m::kPi<float>;
  EXPECT_EQ(m::wrap_pi(pif), -pif);
  EXPECT_NEAR(m::wrap_2pi(-1.0f), 2 * pif - 1.0f, 1e-6f);
  // kPi is itself rounded, so large inputs are judged by the direction they give: same sine,
  // result inside [-pi, pi).
  for (double big : {1e6, -1e6, 123456.789}) {
    const double w = m::wrap_pi(big);
    EXPECT_TRUE(w >= -pi && w < pi) << big;
    EXPECT_NEAR(std::sin(w), std::sin(big), 1e-9) << big;  // same direction
  }
}

// Every non-finite input must give NaN, for both overloads and for both parts of sincos_deg.
TEST(Wrap, NotFiniteGivesNaN) {
  for (double x : {kNaN, kInf, -kInf}) {
    EXPECT_TRUE(std::isnan(m::wrap_180(x))) << x;
    EXPECT_TRUE(std::isnan(m::wrap_360(x))) << x;
    EXPECT_TRUE(std::isnan(m::wrap_pi(x))) << x;
    EXPECT_TRUE(std::isnan(m::wrap_2pi(x))) << x;
    EXPECT_TRUE(std::isnan(m::wrap_180(static_cast<float>(x)))) << x;
    EXPECT_TRUE(std::isnan(m::wrap_360(static_cast<float>(x)))) << x;
    const auto sc = m::sincos_deg(x);
    EXPECT_TRUE(std::isnan(sc.sin) && std::isnan(sc.cos)) << x;
  }
  EXPECT_TRUE(std::isnan(m::atan2_deg(kNaN, 1.0)));
  EXPECT_TRUE(std::isnan(m::atan2_deg(1.0, kNaN)));
  EXPECT_TRUE(std::isnan(m::deg_to_rad(kNaN)));
  // Conversion is a plain scaling, so infinity stays infinity rather than becoming NaN.
  EXPECT_EQ(m::rad_to_deg(kInf), kInf);
}

// The conversions must hit the rounded constant exactly, so that 180 degrees compares equal to kPi
// and back.
TEST(Convert, RoundedConstantsMapExactly) {
  EXPECT_EQ(m::deg_to_rad(180.0), m::kPi<double>);
  EXPECT_EQ(m::deg_to_rad(90.0), m::kPi<double> / 2);
  EXPECT_EQ(m::rad_to_deg(m::kPi<double>), 180.0);
  EXPECT_EQ(m::rad_to_deg(m::kPi<double> / 4), 45.0);
  EXPECT_EQ(m::deg_to_rad(90.0f), m::kPi<float> / 2);
  EXPECT_EQ(m::rad_to_deg(m::kPi<float>), 180.0f);
  // The sign of zero must survive conversion.
  EXPECT_EQ(m::deg_to_rad(-0.0), -0.0);
  EXPECT_TRUE(std::signbit(m::deg_to_rad(-0.0)));
}

// Reference sines and cosines from 40-digit arithmetic; tolerance two units in the last place.
struct SinCosCase {
  double deg;
  double sin;
  double cos;
};

// Each case is checked as double and, where the angle fits, as float with a tolerance fitting
// float precision.
TEST(SinCosDeg, AgainstReferenceValues) {
  const SinCosCase cases[] = {
      {30.0, 0.5, 0.8660254037844386467637},
      {45.0, 0.7071067811865475244008, 0.7071067811865475244008},
      {60.0, 0.8660254037844386467637, 0.5},
      {-150.0, -0.5, -0.8660254037844386467637},
      {1000030.0, -0.7660444431189780352024, 0.6427876096865393263226},
      {1e20, -0.9848077530122080593667, 0.1736481776669303488517},
  };
  for (const auto& c : cases) {
    const auto d = m::sincos_deg(c.deg);
    EXPECT_NEAR(d.sin, c.sin, 4.5e-16) << "sin " << c.deg;
    EXPECT_NEAR(d.cos, c.cos, 4.5e-16) << "cos " << c.deg;
    const auto f = m::sincos_deg(static_cast<float>(c.deg));
    if (c.deg < 1e6) {  // float cannot hold the large ones exactly
      EXPECT_NEAR(f.sin, c.sin, 1.2e-7) << "float sin " << c.deg;
      EXPECT_NEAR(f.cos, c.cos, 1.2e-7) << "float cos " << c.deg;
    }
  }
  // A whole number of turns added changes nothing.
  const auto a = m::sincos_deg(30.0);
  // 30 + 3.6e11 is a whole number below 2^53, so it is exact in double, and reduction must then
  // give bit-identical results.
  const auto b = m::sincos_deg(30.0 + 360.0 * 1e9);
  EXPECT_EQ(a.sin, b.sin);
  EXPECT_EQ(a.cos, b.cos);
}

// Multiples of 90 degrees must give exact 0 and plus or minus 1, and every zero result must be +0.
TEST(SinCosDeg, QuadrantsExactWithSignedZeros) {
  const SinCosCase cases[] = {
      {0.0, 0.0, 1.0},     {90.0, 1.0, 0.0},   {180.0, 0.0, -1.0},
      {270.0, -1.0, 0.0},  {360.0, 0.0, 1.0},  {-90.0, -1.0, 0.0},
      {-180.0, 0.0, -1.0}, {-270.0, 1.0, 0.0}, {450.0, 1.0, 0.0},
  };
  for (const auto& c : cases) {
    const auto d = m::sincos_deg(c.deg);
    EXPECT_EQ(d.sin, c.sin) << c.deg;
    EXPECT_EQ(d.cos, c.cos) << c.deg;
    // The sign check is only made where the expected value is zero, since EXPECT_EQ cannot see it.
    if (c.sin == 0.0) {
      EXPECT_FALSE(std::signbit(d.sin)) << "sin " << c.deg << " is +0";
    }
    if (c.cos == 0.0) {
      EXPECT_FALSE(std::signbit(d.cos)) << "cos " << c.deg << " is +0";
    }
    const auto f = m::sincos_deg(static_cast<float>(c.deg));
    EXPECT_EQ(f.sin, static_cast<float>(c.sin)) << c.deg;
    EXPECT_EQ(f.cos, static_cast<float>(c.cos)) << c.deg;
  }
  // The only -0 result: sin of -0 keeps the input's sign.
  EXPECT_TRUE(std::signbit(m::sincos_deg(-0.0).sin));
}

// On the negative x axis the sign of y picks 180 or -180, so -0 gives -180 and +0 gives 180. A
// tiny positive y still rounds to 180.
TEST(Atan2Deg, AxesExactAndQuadrants) {
  struct Case {
    double y, x, deg;
  };
  const Case cases[] = {
      {0.0, 1.0, 0.0},       {1.0, 0.0, 90.0},     {0.0, -1.0, 180.0}, {-1.0, 0.0, -90.0},
      {-0.0, -1.0, -180.0},  {0.0, 0.0, 0.0},      {0.0, -0.0, 180.0}, {-0.0, -0.0, -180.0},
      {1.0, 1.0, 45.0},      {-1.0, -1.0, -135.0}, {kInf, 1.0, 90.0},  {kInf, kInf, 45.0},
      {1e-300, -1.0, 180.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m::atan2_deg(c.y, c.x), c.deg) << "(" << c.y << ", " << c.x << ")";
    // The float overload must give the same exact answers for every case.
    EXPECT_EQ(m::atan2_deg(static_cast<float>(c.y), static_cast<float>(c.x)),
              static_cast<float>(c.deg))
        << "float (" << c.y << ", " << c.x << ")";
  }
  // sqrt(3) is inexact, so these angles are only near 30 and 120.
  EXPECT_NEAR(m::atan2_deg(1.0, std::sqrt(3.0)), 30.0, 1e-14);
  EXPECT_NEAR(m::atan2_deg(std::sqrt(3.0), -1.0), 120.0, 1e-13);
}

// two_sum gives the rounded sum and the exact amount lost in rounding, so sum plus error equals a
// + b.
TEST(TwoSum, ErrorIsExact) {
  const auto a = m::two_sum(1.0, 1e-17);
  EXPECT_EQ(a.sum, 1.0);
  EXPECT_EQ(a.error, 1e-17);
  const auto b = m::two_sum(1e16, -1.0 + 1e16);  // exact: no error
  EXPECT_EQ(b.sum, 2e16 - 1.0);
  EXPECT_EQ(b.error, 2e16 - 1.0 - b.sum);
  const auto c = m::two_sum(0.1, 0.2);
  EXPECT_EQ(c.sum, 0.30000000000000004);
  EXPECT_EQ(c.error, -2.7755575615628914e-17);
  // With an infinite input there is no finite error, and NaN is expected.
  EXPECT_TRUE(std::isnan(m::two_sum(kInf, 1.0).error));
}

}  // namespace
