// Special functions against independent reference values: golden tables computed offline with
// mpmath at 50 digits (tools/gen_sf_tables.py), values from Abramowitz and Stegun, identities,
// and a cross-check against Boost.Math.

#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/ellint_1.hpp>
#include <boost/math/special_functions/ellint_2.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/expint.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formula/sf_detail.hpp"
#include "formula/special_functions.hpp"

namespace {

namespace sf = trx::sf;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
// Computed at run time from std::acos because it is not constexpr; the Wronskian, the reflection
// identity and the exact sini and elle expectations all use this value of pi.
const double pi = std::acos(-1.0);

// One parsed data line of a golden CSV table; order stays text so the Bessel test can run
// std::stoi on it, and line keeps the physical line number for failure messages.
struct GoldenRow {
  std::string name;
  std::string order;  // Bessel order, or the second argument
  // The envelope is the fifth cell: the Bessel test scales its absolute slack by it, while the
  // other golden test reads it but never uses it.
  double a = 0, b = 0, value = 0, envelope = 0;
  int line = 0;
};

// std::from_chars ignores the locale, so '.' is always the decimal point; an empty cell, a leading
// space or a leading '+' fails, records a non-fatal failure and leaves the returned 0.
double to_double(const std::string& s) {
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << "bad number in golden table: " << s;
  return v;
}

// A failed open is only a non-fatal expectation: the loop then reads nothing and returns an empty
// vector, and the caller's row-count assertion stops the test.
std::vector<GoldenRow> read_golden(const std::string& file) {
  std::ifstream in(std::string(TRX_FORMULA_DATA_DIR) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::vector<GoldenRow> rows;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // The counter goes up before the skip below, so blank and '#' lines are counted and reported
    // line numbers match the file.
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) cells.push_back(cell);
    // getline drops a trailing empty field, so "a,b,c,d," yields four cells and is rejected, while
    // an empty middle cell as in "gamma,5,,24,0" still gives five.
    if (cells.size() != 5) {
      ADD_FAILURE() << file << ":" << n << " has " << cells.size() << " cells";
      continue;
    }
    GoldenRow r;
    r.name = cells[0];
    r.order = cells[1];
    r.line = n;
    // Value and envelope are parsed before the push; the arguments are filled in afterwards
    // through rows.back(), depending on the table.
    r.value = to_double(cells[3]);
    r.envelope = to_double(cells[4]);
    rows.push_back(r);
    // Bessel rows: name, order, x; the others: name, a, b (b may be empty).
    if (file.rfind("bessel", 0) == 0) {
      // rfind with position 0 is a prefix test, so any file whose name starts with "bessel" takes
      // x from the third cell and keeps the order only as text.
      rows.back().a = to_double(cells[2]);
    } else {
      // The second cell is parsed twice: as text in order and here as a; an empty third cell gives
      // b = 0, so a row "ielle,0.5,1.2,v,e" yields a = 0.5, b = 1.2.
      rows.back().a = to_double(cells[1]);
      rows.back().b = cells[2].empty() ? 0.0 : to_double(cells[2]);
    }
  }
  return rows;
}

// Gap from |v| to the next larger double, for example 2^-52 ≈ 2.2e-16 at 1.0 and 2^-51 ≈ 4.4e-16
// at 2.0; at zero it is the smallest subnormal.
double ulp(double v) {
  const double a = std::fabs(v);
  return std::nextafter(a, inf) - a;
}

// ------------------------------------------------------------------------------ Bessel

TEST(BesselGolden, EveryRegionRowAndBoundAgreesWithMpmath) {
  const auto rows = read_golden("bessel_golden.csv");
  // More than a thousand rows are required so that a missing or truncated table cannot pass with
  // few or no rows.
  ASSERT_GT(rows.size(), 1000u);
  // Every entry takes (order, x); the order-0 and order-1 kernels ignore the int, and fn.at throws
  // std::out_of_range for a name missing here, which fails the test.
  const std::map<std::string, std::function<double(int, double)>> fn = {
      {"j0", [](int, double x) { return sf::bessel_j0(x); }},
      {"j1", [](int, double x) { return sf::bessel_j1(x); }},
      {"y0", [](int, double x) { return sf::bessel_y0(x); }},
      {"y1", [](int, double x) { return sf::bessel_y1(x); }},
      {"i0", [](int, double x) { return sf::bessel_i0(x); }},
      {"i1", [](int, double x) { return sf::bessel_i1(x); }},
      {"k0", [](int, double x) { return sf::bessel_k0(x); }},
      {"k1", [](int, double x) { return sf::bessel_k1(x); }},
      {"jn", [](int n, double x) { return sf::bessel_jn(n, x); }},
      {"yn", [](int n, double x) { return sf::bessel_yn(n, x); }},
      {"in", [](int n, double x) { return sf::bessel_in(n, x); }},
      {"kn", [](int n, double x) { return sf::bessel_kn(n, x); }},
  };
  for (const auto& r : rows) {
    // stoi runs on every row, so even j0 rows need an integer in the order cell; a non-number
    // throws.
    const int n = std::stoi(r.order);
    // Each row names one entry of the map above, and the result is checked against the table value
    // with the tolerance built next.
    const double got = fn.at(r.name)(n, r.a);
    // Kernels: 5e-15 relative plus 5e-16 of the envelope (absolute near the zeros of J and Y).
    // Orders above 1 add the rounding of their recurrences: 2e-14 relative plus 2e-15 of it.
    const bool order = r.name.size() == 2 && r.name[1] == 'n';
    // Only two-letter names ending in 'n' (jn, yn, in, kn) take the wider recurrence tolerances.
    const double rel = order ? 2e-14 : 5e-15, env = order ? 2e-15 : 5e-16;
    // Example: a j0 row with value 0.5 and envelope 1 allows 5e-15*0.5 + 5e-16*1 = 3e-15; at a
    // zero of J the relative term vanishes and the envelope term alone remains.
    const double tol = rel * std::fabs(r.value) + env * r.envelope;
    EXPECT_LE(std::fabs(got - r.value), tol)
        << r.name << "(" << n << ", " << r.a << ") line " << r.line << ": expected " << r.value
        << ", got " << got;
  }
}

TEST(BesselIdentities, WronskiansAndRecurrenceHoldWithoutData) {
  // About 270 points from 0.05 to just under 100; rounding piles up in x, but each x is used
  // exactly as it is.
  for (double x = 0.05; x <= 100.0; x += 0.37) {
    const double j0 = sf::bessel_j0(x), j1 = sf::bessel_j1(x);
    const double y0 = sf::bessel_y0(x), y1 = sf::bessel_y1(x);
    const double i0 = sf::bessel_i0(x), i1 = sf::bessel_i1(x);
    const double k0 = sf::bessel_k0(x), k1 = sf::bessel_k1(x);
    // 2/(pi x) is the value that J1 Y0 − J0 Y1 must equal; the tolerance adds a share of both
    // products because they cancel.
    const double w1 = 2.0 / (pi * x);
    EXPECT_NEAR(j1 * y0 - j0 * y1, w1,
                1e-14 * w1 + 1e-15 * (std::fabs(j1 * y0) + std::fabs(j0 * y1)))
        << x;
    // I0 K1 + I1 K0 equals 1/x, so multiplying by x lets one absolute bound of 4e-15 serve every
    // x.
    EXPECT_NEAR((i0 * k1 + i1 * k0) * x, 1.0, 4e-15) << x;
    for (int n = 1; n <= 5; ++n) {
      // Three-term recurrence J(n−1) + J(n+1) = (2n/x) J(n) for n = 1..5; n = 1 also brings in the
      // order-0 value through bessel_jn.
      const double lhs = sf::bessel_jn(n - 1, x) + sf::bessel_jn(n + 1, x);
      const double rhs = 2.0 * n / x * sf::bessel_jn(n, x);
      EXPECT_NEAR(lhs, rhs, 1e-13 * (1.0 + std::fabs(rhs))) << "n=" << n << " x=" << x;
    }
  }
}

TEST(BesselOrders, RecurrencesSignsAndMendedStarts) {
  EXPECT_NEAR(sf::bessel_jn(2, 1.0), 0.11490348493190048, 1e-15);
  const double j2_10 = boost::math::cyl_bessel_j(2, 10.0);
  EXPECT_NEAR(sf::bessel_jn(2, 10.0), j2_10, 1e-15);
  // EXPECT_EQ needs bit-equal results: J(n, −x) must be exactly (−1)^n J(n, x), odd for n = 3 and
  // even for n = 2.
  EXPECT_EQ(sf::bessel_jn(3, -2.0), -sf::bessel_jn(3, 2.0));
  EXPECT_EQ(sf::bessel_jn(2, -2.0), sf::bessel_jn(2, 2.0));
  // (x/2)^5/120 at x = 1e-160 is far below the smallest subnormal, so the result must be exactly
  // zero and not a tiny or NaN value.
  EXPECT_EQ(sf::bessel_jn(5, 1e-160), 0.0);
  // The start of the downward recurrence follows the argument as well as the order.
  EXPECT_NEAR(sf::bessel_in(2, 100.0), 1.0523843193243106e+42, 1e-14 * 1.0523843193243106e+42);
  // I(2, 700) lies near 1.5e302, a few powers of ten below overflow, and must keep 1e-14 relative
  // accuracy there.
  EXPECT_NEAR(sf::bessel_in(2, 700.0), 1.5252262036997769e+302, 1e-14 * 1.5252262036997769e+302);
  // The true I(3, 800) exceeds the double range; the odd order gives −inf for −800, and the even
  // order 2 gives +inf.
  EXPECT_EQ(sf::bessel_in(3, 800.0), inf);
  EXPECT_EQ(sf::bessel_in(3, -800.0), -inf);
  EXPECT_EQ(sf::bessel_in(2, -800.0), inf);
  // Worst case of the old start, n = 3 near x = 3.
  EXPECT_NEAR(sf::bessel_jn(3, 2.99), boost::math::cyl_bessel_j(3, 2.99), 3e-16);
  // Negative orders: J(-n) = (-1)^n J(n), Y likewise, I and K even in n.
  for (int n : {2, 3, 7}) {
    // s is (−1)^n: +1 for n = 2 and −1 for 3 and 7; all four symmetry checks are exact equalities.
    const double s = n % 2 ? -1.0 : 1.0;
    EXPECT_EQ(sf::bessel_jn(-n, 1.7), s * sf::bessel_jn(n, 1.7)) << n;
    EXPECT_EQ(sf::bessel_yn(-n, 1.7), s * sf::bessel_yn(n, 1.7)) << n;
    EXPECT_EQ(sf::bessel_in(-n, 1.7), sf::bessel_in(n, 1.7)) << n;
    EXPECT_EQ(sf::bessel_kn(-n, 1.7), sf::bessel_kn(n, 1.7)) << n;
  }
  // Order −1 must reproduce the order-1 kernel with its sign flipped, bit for bit.
  EXPECT_EQ(sf::bessel_jn(-1, 0.5), -sf::bessel_j1(0.5));
}

TEST(BesselEdges, ZeroNanAndInfinityIntoEveryFunction) {
  EXPECT_EQ(sf::bessel_j0(0.0), 1.0);
  EXPECT_EQ(sf::bessel_j1(0.0), 0.0);
  EXPECT_EQ(sf::bessel_j1(-3.3), -sf::bessel_j1(3.3));
  EXPECT_EQ(sf::bessel_i1(-3.3), -sf::bessel_i1(3.3));
  EXPECT_EQ(sf::bessel_i0(0.0), 1.0);
  EXPECT_EQ(sf::bessel_y0(0.0), -inf);
  EXPECT_EQ(sf::bessel_k0(0.0), inf);
  // The order-1 forms meet inf * 0 at 0: the IEEE value of their formula, unchecked.
  EXPECT_TRUE(std::isnan(sf::bessel_y1(0.0)));
  EXPECT_TRUE(std::isnan(sf::bessel_k1(0.0)));
  // Negative arguments to Y and K give NaN, like their limits at −inf below.
  EXPECT_TRUE(std::isnan(sf::bessel_y0(-1.0)));
  EXPECT_TRUE(std::isnan(sf::bessel_k1(-1.0)));
  const std::vector<std::function<double(double)>> all = {
      sf::bessel_j0,
      sf::bessel_j1,
      sf::bessel_y0,
      sf::bessel_y1,
      sf::bessel_i0,
      sf::bessel_i1,
      sf::bessel_k0,
      sf::bessel_k1,
      [](double x) { return sf::bessel_jn(4, x); },
      [](double x) { return sf::bessel_yn(4, x); },
      [](double x) { return sf::bessel_in(4, x); },
      [](double x) { return sf::bessel_kn(4, x); }};
  // Limits at +inf: J, Y, K -> 0, I -> +inf; at -inf: J -> 0, I0 and even orders +inf,
  // I1 -inf, Y and K NaN (their arguments must be positive).
  const double at_plus[] = {0, 0, 0, 0, inf, inf, 0, 0, 0, 0, inf, 0};
  // NaN entries stand for "NaN expected"; the loop branches on them because EXPECT_EQ would always
  // fail on NaN.
  const double at_minus[] = {0,         0,         nan_value, nan_value, inf, -inf,
                             nan_value, nan_value, 0,         nan_value, inf, nan_value};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_TRUE(std::isnan(all[i](nan_value))) << i;
    EXPECT_EQ(all[i](inf), at_plus[i]) << i;
    // The NaN input is checked for every function first; the limits at both infinities follow.
    if (std::isnan(at_minus[i])) {
      EXPECT_TRUE(std::isnan(all[i](-inf))) << i;
    } else {
      EXPECT_EQ(all[i](-inf), at_minus[i]) << i;
    }
  }
}

TEST(BesselTables, HoldThePublishedSmallArgumentRowAndAsymptoticConstants) {
  namespace tb = trx::sf::detail::tables;
  const double j0_small[8] = {
      -2.3655394e-12,         4.70889868e-10,      -6.78167892231e-08,   6.7816840038636e-06,
      -0.0004340277777716935, 0.01562499999999924, -0.24999999999999997, 1.0};
  // Exact comparison: any change to the first row of tables::j0_small must match these literals
  // digit for digit.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tb::j0_small[0][i], j0_small[i]) << i;
  // One amplitude and one phase coefficient are spot-checked to 1e-15 and not bit for bit.
  EXPECT_NEAR(tb::j0_amp[0][6], 0.16286750396763996, 1e-15);
  EXPECT_NEAR(tb::j0_phase[0][5], -1.0 / 192.0, 1e-15);
}

// ------------------------------------------------------------------------------ the others

TEST(SpecialGolden, EveryFunctionAgreesWithMpmath) {
  const auto rows = read_golden("sf_golden.csv");
  // Fewer than about four hundred rows means the table is missing or cut short.
  ASSERT_GT(rows.size(), 400u);
  // Three bounds per function; a zero field switches that bound off.
  struct Tol {
    double rel, abs, ulps;
  };
  // Stated tolerances: relative, absolute and in units of the last place of the reference.
  const std::map<std::string, Tol> tol = {
      {"gamma", {1e-14, 0, 0}},
      // 4 ulp, and 2.5e-16 absolute beside the zeros at 1 and 2.
      {"lgamma", {0, 2.5e-16, 4}},
      {"erf", {1e-14, 0, 0}},
      // 1 - erf below 2.2: one rounding of erf, 1.2e-16 absolute, comes on top.
      {"erfc", {1e-14, 1.2e-16, 0}},
      {"ierf", {2e-15, 0, 0}},
      {"ierfc", {2e-15, 0, 0}},
      {"fresc", {0, 1e-13, 0}},
      {"fress", {0, 1e-13, 0}},
      {"expi", {5e-14, 0, 0}},
      {"sini", {0, 2e-11, 0}},
      {"cosi", {0, 2e-11, 0}},
      {"logi", {5e-14, 0, 0}},
      {"elle", {0, 2e-8, 0}},
      {"ellk", {0, 2e-8, 0}},
      {"ielle", {1e-13, 0, 0}},
      {"iellf", {1e-13, 0, 0}},
      {"cbrt", {0, 0, 2}},
  };
  // Only ielle and iellf use the second argument; tol and fn must name the same functions, since
  // at() throws for a name missing from either.
  const std::map<std::string, std::function<double(double, double)>> fn = {
      {"gamma", [](double a, double) { return sf::gamma(a); }},
      {"lgamma", [](double a, double) { return sf::lgamma(a); }},
      {"erf", [](double a, double) { return sf::erf(a); }},
      {"erfc", [](double a, double) { return sf::erfc(a); }},
      {"ierf", [](double a, double) { return sf::ierf(a); }},
      {"ierfc", [](double a, double) { return sf::ierfc(a); }},
      {"fresc", [](double a, double) { return sf::fresnel_c(a); }},
      {"fress", [](double a, double) { return sf::fresnel_s(a); }},
      {"expi", [](double a, double) { return sf::expi(a); }},
      {"sini", [](double a, double) { return sf::sini(a); }},
      {"cosi", [](double a, double) { return sf::cosi(a); }},
      {"logi", [](double a, double) { return sf::logi(a); }},
      {"elle", [](double a, double) { return sf::elle(a); }},
      {"ellk", [](double a, double) { return sf::ellk(a); }},
      {"ielle", [](double a, double b) { return sf::ielle(a, b); }},
      {"iellf", [](double a, double b) { return sf::iellf(a, b); }},
      {"cbrt", [](double a, double) { return sf::cbrt(a); }},
  };
  for (const auto& r : rows) {
    const Tol t = tol.at(r.name);
    const double got = fn.at(r.name)(r.a, r.b);
    // The largest of the three bounds wins: for lgamma at a value of 2.0, 4 ulp ≈ 1.78e-15 beats
    // the 2.5e-16 absolute bound.
    const double allowed = std::max({t.rel * std::fabs(r.value), t.abs, t.ulps * ulp(r.value)});
    EXPECT_LE(std::fabs(got - r.value), allowed)
        << r.name << "(" << r.a << (r.order.empty() ? "" : ", ") << r.b << ") line " << r.line
        << ": expected " << r.value << ", got " << got;
  }
}

TEST(SpecialValues, HandbookValuesAndPublishedSpecialCases) {
  const double sqrt_pi = std::sqrt(pi);
  // got is computed while the array is built, so every call below runs before the first check.
  struct Row {
    const char* what;
    double got, expected, tolerance;  // tolerance 0: exact
  };
  const Row rows[] = {
      {"gamma(5)", sf::gamma(5.0), 24.0, 1e-14 * 24},
      {"gamma(0.5)", sf::gamma(0.5), sqrt_pi, 1e-14 * sqrt_pi},
      {"gamma(-0.5)", sf::gamma(-0.5), -2 * sqrt_pi, 2e-14 * sqrt_pi},
      {"gamma(1.5) A&S 6.1", sf::gamma(1.5), 0.886226925452758, 1e-15},
      {"lgamma(1)", sf::lgamma(1.0), 0.0, 2.5e-16},
      {"lgamma(2)", sf::lgamma(2.0), 0.0, 2.5e-16},
      {"lgamma(10)", sf::lgamma(10.0), std::log(362880.0), 4 * ulp(std::log(362880.0))},
      {"erf(0)", sf::erf(0.0), 0.0, 0},
      {"erf(7)", sf::erf(7.0), 1.0, 0},
      {"erf(-0.7)", sf::erf(-0.7), -sf::erf(0.7), 0},
      {"erf(0.5) A&S 7.1", sf::erf(0.5), 0.520499877813047, 1e-15},
      {"erfc(1) = 1 - erf(1)", sf::erfc(1.0), 1.0 - sf::erf(1.0), 0},
      {"ierfc(1)", sf::ierfc(1.0), 0.0, 0},
      {"ierf(0)", sf::ierf(0.0), 0.0, 0},
      {"ierf(erf(0.3))", sf::ierf(sf::erf(0.3)), 0.3, 2e-15 * 0.3},
      {"cbrt(-27)", sf::cbrt(-27.0), -3.0, 0},
      {"cbrt(1e300)", sf::cbrt(1e300), 1e100, 2 * ulp(1e100)},
      {"cbrt(0)", sf::cbrt(0.0), 0.0, 0},
      {"fresc(1) A&S 7.3", sf::fresnel_c(1.0), 0.779893400376823, 1e-15},
      {"fress(1) A&S 7.3", sf::fresnel_s(1.0), 0.438259147390355, 1e-15},
      {"fresc(-3)", sf::fresnel_c(-3.0), -sf::fresnel_c(3.0), 0},
      {"fress(1e7)", sf::fresnel_s(1e7), 0.5, 1e-7},
      {"expi(0)", sf::expi(0.0), -DBL_MAX, 0},
      {"expi(-2) = -E1(2), A&S 5.1", sf::expi(-2.0), -0.04890051070806112, 1e-16},
      {"sini(1) A&S 5.2", sf::sini(1.0), 0.946083070367183, 1e-15},
      {"cosi(1) A&S 5.2", sf::cosi(1.0), 0.337403922900968, 1e-15},
      {"cosi(0)", sf::cosi(0.0), -DBL_MAX, 0},
      {"logi(1)", sf::logi(1.0), -DBL_MAX, 0},
      {"logi(2)", sf::logi(2.0), 1.045163780117493, 0},
      {"logi(1.451369234883381)", sf::logi(1.451369234883381), 0.0, 0},
      {"ellk(0.5)", sf::ellk(0.5), 1.685750354812596, 0},
      {"elle(0)", sf::elle(0.0), pi / 2, 0},
      {"ellk(0)", sf::ellk(0.0), pi / 2, 0},
      {"iellf(0, 1)", sf::iellf(0.0, 1.0), 1.0, 0},
      {"ielle(0, 1)", sf::ielle(0.0, 1.0), 1.0, 0},
      {"iellf(0.5, 0)", sf::iellf(0.5, 0.0), 0.0, 0},
      {"besj0(1) A&S 9.1", sf::bessel_j0(1.0), 0.765197686557967, 1e-15},
      {"besy0(1) A&S 9.1", sf::bessel_y0(1.0), 0.088256964215677, 1e-15},
      {"besi0(1) A&S 9.8", sf::bessel_i0(1.0), 1.266065877752008, 2e-15},
      {"besk0(1) A&S 9.8", sf::bessel_k0(1.0), 0.421024438240708, 1e-15},
      // Mended behaviour.
      {"sini(-50)", sf::sini(-50.0), -1.5516170724859359, 2e-11},
      {"erfc(6)", sf::erfc(6.0), 2.1519736712498913e-17, 1e-14 * 2.1519736712498913e-17},
      {"ierf(1e-17)", sf::ierf(1e-17), 8.8622692545275808e-18, 2e-15 * 8.8622692545275808e-18},
      {"ierf(1e-10)", sf::ierf(1e-10), 8.8622692545275801e-11, 2e-15 * 8.8622692545275801e-11},
      {"iellf(0.5, -0.5)", sf::iellf(0.5, -0.5), -0.50508872757864808, 1e-13 * 0.505},
      {"cbrt(inf)", sf::cbrt(inf), inf, 0},
      {"gamma(1e9)", sf::gamma(1e9), inf, 0},
      {"gamma(-200.5)", sf::gamma(-200.5), 0.0, 0},
      {"gamma(-201)", sf::gamma(-201.0), -inf, 0},
      {"gamma(-3)", sf::gamma(-3.0), -inf, 0},
      // Poles where the product would overflow before its zero factor: the sign rule holds.
      {"gamma(-170)", sf::gamma(-170.0), inf, 0},
      {"gamma(-171)", sf::gamma(-171.0), -inf, 0},
      {"gamma(-180)", sf::gamma(-180.0), inf, 0},
      {"gamma(-190)", sf::gamma(-190.0), inf, 0},
      {"gamma(-191)", sf::gamma(-191.0), -inf, 0},
      // erfc beyond the underflow, where x*x overflows.
      {"erfc(27.2)", sf::erfc(27.2), 9.8813129168249309e-324, 0},
      {"erfc(1e10)", sf::erfc(1e10), 0.0, 0},
      {"erfc(1.35e154)", sf::erfc(1.35e154), 0.0, 0},
      {"erfc(1e200)", sf::erfc(1e200), 0.0, 0},
      {"erfc(DBL_MAX)", sf::erfc(1.7976931348623157e308), 0.0, 0},
      // ierfc of the smallest arguments (reference: Boost's erfc_inv).
      {"ierfc(1e-17)", sf::ierfc(1e-17), 6.0626939981635681, 2e-15 * 6.06},
      {"ierfc(1e-300)", sf::ierfc(1e-300), 26.209469960516124, 2e-15 * 26.2},
      {"ierfc(1e-310)", sf::ierfc(1e-310), 26.644806559364763, 1e-13 * 26.6},
      {"ierfc(5e-324)", sf::ierfc(4.9406564584124654e-324), 27.213293210812949, 1e-13 * 27.2},
      {"fresc(inf)", sf::fresnel_c(inf), 0.5, 0},
      {"fresc(-inf)", sf::fresnel_c(-inf), -0.5, 0},
      // Near the top of the range: overflow only where the true value overflows.
      {"besi0(710)", sf::bessel_i0(710.0), 3.3453345586196560e+306,
       5e-15 * 3.3453345586196560e+306},
      {"besi0(713.9)", sf::bessel_i0(713.9), 1.6481551866951378e+308,
       5e-15 * 1.6481551866951378e+308},
      {"besi1(-712)", sf::bessel_i1(-712.0), -2.4666770135246152e+307,
       5e-15 * 2.4666770135246152e+307},
      {"besin(3, 711)", sf::bessel_in(3, 711.0), 9.0297904944944188e+306,
       2e-14 * 9.0297904944944188e+306},
      {"gamma(171.61)", sf::gamma(171.61), 1.6695813546313736e+308,
       1e-14 * 1.6695813546313736e+308},
      {"gamma(171.62)", sf::gamma(171.62), 1.7576826789978127e+308,
       1e-14 * 1.7576826789978127e+308},
      {"besyn(250, 10)", sf::bessel_yn(250, 10.0), -inf, 0},
      // Tiny arguments: the downward recurrences rescale before a step can overflow.
      {"besjn(50, 5e-154)", sf::bessel_jn(50, 5e-154), 0.0, 0},
      {"besin(1000, 1e-152)", sf::bessel_in(1000, 1e-152), 0.0, 0},
      {"besjn(2, 5e-154)", sf::bessel_jn(2, 5e-154), 3.1250000000000002e-308, 2e-14 * 3.125e-308},
      {"besin(2, 5e-154)", sf::bessel_in(2, 5e-154), 3.1250000000000002e-308, 2e-14 * 3.125e-308},
  };
  // A tolerance of exactly zero switches to EXPECT_EQ; any nonzero tolerance is an absolute bound.
  for (const Row& r : rows) {
    if (r.tolerance == 0) {
      // Zero rows require exact equality, and the pole rows expect +inf at even and −inf at odd
      // negative integers: −170 gives inf, −171 gives −inf.
      EXPECT_EQ(r.got, r.expected) << r.what;
    } else {
      EXPECT_NEAR(r.got, r.expected, r.tolerance) << r.what;
    }
  }
  // Far below the small poles: the sign of gamma between the poles, as zero.
  EXPECT_TRUE(std::signbit(sf::gamma(-200.5)));
  EXPECT_FALSE(std::signbit(sf::gamma(-201.5)));
}

TEST(SpecialValues, NanAndInfinityIntoEveryFunction) {
  struct Row {
    const char* name;
    std::function<double(double)> f;
    // Each row checks NaN in, then the result at +inf and at −inf.
    double at_plus, at_minus;  // NaN: NaN expected
  };
  const Row rows[] = {
      {"gamma", sf::gamma, inf, nan_value},
      {"lgamma", sf::lgamma, inf, inf},
      {"erf", sf::erf, 1, -1},
      {"erfc", sf::erfc, 0, 2},
      {"ierf", sf::ierf, nan_value, nan_value},
      {"ierfc", sf::ierfc, nan_value, nan_value},
      {"cbrt", sf::cbrt, inf, -inf},
      {"fresc", sf::fresnel_c, 0.5, -0.5},
      {"fress", sf::fresnel_s, 0.5, -0.5},
      {"expi", sf::expi, inf, 0},
      {"sini", sf::sini, pi / 2, -pi / 2},
      {"cosi", sf::cosi, 0, nan_value},
      {"logi", sf::logi, inf, nan_value},
      {"elle", sf::elle, nan_value, nan_value},
      {"ellk", sf::ellk, nan_value, nan_value},
      {"ielle", [](double x) { return sf::ielle(0.5, x); }, nan_value, nan_value},
      {"iellf", [](double x) { return sf::iellf(x, 0.5); }, nan_value, nan_value},
  };
  // Equality that treats NaN as matching NaN, since == alone never would.
  auto same = [](double got, double want) {
    return std::isnan(want) ? std::isnan(got) : got == want;
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(std::isnan(r.f(nan_value))) << r.name;
    // The failure message calls the function again to show what it returned.
    EXPECT_TRUE(same(r.f(inf), r.at_plus)) << r.name << "(+inf) = " << r.f(inf);
    EXPECT_TRUE(same(r.f(-inf), r.at_minus)) << r.name << "(-inf) = " << r.f(-inf);
  }
}

// Each row compares a function at its bound with its value one double below it, so a jump at that
// point fails.
TEST(SpecialValues, ContinuousWhereTheMethodChanges) {
  struct Row {
    const char* name;
    std::function<double(double)> f;
    double bound, tolerance;  // relative, or absolute when abs_tol
    bool absolute;
  };
  const Row rows[] = {
      {"erf", sf::erf, 2.2, 1e-15, false},        {"erf", sf::erf, 6.9, 1e-15, false},
      {"erfc", sf::erfc, 2.2, 6e-14, false},      {"erfc", sf::erfc, 6.9, 2e-14, false},
      {"lgamma", sf::lgamma, 0.5, 1e-15, false},  {"lgamma", sf::lgamma, 3.5, 1e-15, false},
      {"lgamma", sf::lgamma, 8.0, 1e-15, false},  {"fresc", sf::fresnel_c, 2.5, 1e-13, true},
      {"fresc", sf::fresnel_c, 4.5, 1e-13, true}, {"fress", sf::fresnel_s, 2.5, 1e-13, true},
      {"fress", sf::fresnel_s, 4.5, 1e-13, true}, {"expi", sf::expi, -1.0, 5e-14, false},
      {"expi", sf::expi, 40.0, 5e-14, false},     {"sini", sf::sini, 16.0, 2e-11, true},
      {"sini", sf::sini, 32.0, 2e-11, true},      {"cosi", sf::cosi, 16.0, 2e-11, true},
      {"cosi", sf::cosi, 32.0, 2e-11, true},
  };
  for (const Row& r : rows) {
    // nextafter toward −inf gives the double just below the bound, e.g. 2.1999999999999997 for
    // 2.2.
    const double below = r.f(std::nextafter(r.bound, -inf)), at = r.f(r.bound);
    // Relative rows scale by the value at the bound; absolute rows use the tolerance as it stands.
    const double allowed = r.absolute ? r.tolerance : r.tolerance * std::fabs(at);
    EXPECT_NEAR(below, at, allowed) << r.name << " at " << r.bound;
  }
}

TEST(SpecialValues, Identities) {
  for (double x : {-2.7, -1.5, -0.3, 0.1, 0.25, 0.5, 0.77, 0.99, 1.5, 3.2}) {
    // Reflection Γ(x)Γ(1−x) = π / sin(πx); all sample points avoid integers, where sin(πx) is
    // zero.
    const double lhs = sf::gamma(x) * sf::gamma(1 - x);
    const double rhs = pi / std::sin(pi * x);
    EXPECT_NEAR(lhs, rhs, 3e-14 * std::fabs(rhs)) << x;
  }
  // Steps of 0.0373 from −0.999 to just under 1; each round trip through ierf and erf must land
  // within 4e-16 absolute.
  for (double y = -0.999; y < 1.0; y += 0.0373) {
    EXPECT_NEAR(sf::erf(sf::ierf(y)), y, 4e-16) << y;
  }
}

TEST(SpecialValues, AgreeWithBoostMath) {
  namespace bm = boost::math;
  // Geometric steps of 1.13 from 0.03 to 60 give roughly forty points spread evenly on a log
  // scale.
  for (double x = 0.03; x < 60.0; x *= 1.13) {
    // The moduli of the order-0 and order-1 (J, Y) pairs keep the tolerance nonzero at the zeros
    // of J and Y.
    const double env = std::hypot(bm::cyl_bessel_j(0, x), bm::cyl_neumann(0, x)) +
                       std::hypot(bm::cyl_bessel_j(1, x), bm::cyl_neumann(1, x));
    EXPECT_NEAR(sf::bessel_j0(x), bm::cyl_bessel_j(0, x), 1e-14 * env) << x;
    EXPECT_NEAR(sf::bessel_j1(x), bm::cyl_bessel_j(1, x), 1e-14 * env) << x;
    EXPECT_NEAR(sf::bessel_y0(x), bm::cyl_neumann(0, x), 1e-14 * env) << x;
    EXPECT_NEAR(sf::bessel_y1(x), bm::cyl_neumann(1, x), 1e-14 * env) << x;
    for (auto [mine, ref] :
         {std::pair{sf::bessel_i0(x), bm::cyl_bessel_i(0, x)},
          std::pair{sf::bessel_i1(x), bm::cyl_bessel_i(1, x)},
          std::pair{sf::bessel_k0(x), bm::cyl_bessel_k(0, x)},
          std::pair{sf::bessel_k1(x), bm::cyl_bessel_k(1, x)},
          std::pair{sf::bessel_in(3, x), bm::cyl_bessel_i(3, x)},
          std::pair{sf::bessel_kn(3, x), bm::cyl_bessel_k(3, x)}, std::pair{sf::erf(x), bm::erf(x)},
          std::pair{sf::erfc(x), bm::erfc(x)}, std::pair{sf::expi(x), bm::expint(x)},
          std::pair{sf::lgamma(x), bm::lgamma(x)}}) {
      // The 1e-15 absolute term covers references near zero, such as lgamma near 1 and 2, where a
      // relative bound alone would shrink to nothing.
      EXPECT_NEAR(mine, ref, 2e-14 * std::fabs(ref) + 1e-15) << x;
    }
    if (x < 170) {
      // The relative tolerance is taken from Boost's value, which is positive for these x.
      EXPECT_NEAR(sf::gamma(x), bm::tgamma(x), 1e-14 * bm::tgamma(x)) << x;
    }
  }
  // Same argument order as ours: modulus first; both odd in the amplitude.
  for (double k : {0.2, 0.6, 0.95}) {
    // Negative amplitudes check that both integrals are odd in phi, the same as Boost's.
    for (double phi : {-1.4, -0.6, 0.3, 1.2}) {
      EXPECT_NEAR(sf::iellf(k, phi), bm::ellint_1(k, phi), 1e-13 * std::fabs(bm::ellint_1(k, phi)))
          << k << " " << phi;
      EXPECT_NEAR(sf::ielle(k, phi), bm::ellint_2(k, phi), 1e-13 * std::fabs(bm::ellint_2(k, phi)))
          << k << " " << phi;
    }
  }
}

}  // namespace
