#pragma once
// Special functions of the formula language: Bessel functions, gamma, error function and its
// inverse, cube root, Fresnel, exponential, sine, cosine and logarithmic integrals, elliptic
// integrals.
//
// Pure functions of their arguments: thread-safe, no allocation, no error reporting. Argument
// checks with messages belong to the stack evaluator; outside those checks the functions give
// the IEEE value of their formulas (an infinity or NaN at poles). NaN in gives NaN out; an
// infinite argument gives the function's limit where one exists (stated per function).
//
// They live in trx::sf because the C library already declares gamma, lgamma, erf, cbrt, j0, ...
// in the global namespace: always call them qualified.
//
// All arguments are plain numbers (no units); angles in radians.

namespace trx::sf {

// --- Bessel functions of whole order -----------------------------------------------------
// J0, J1: any x (J0 even, J1 odd); +-inf give 0.
double bessel_j0(double x);
double bessel_j1(double x);
// Y0, Y1: x > 0; x = 0 gives -inf, x < 0 NaN (not checked); +inf gives 0, -inf NaN.
double bessel_y0(double x);
double bessel_y1(double x);
// I0 (even), I1 (odd): any x; overflow to +-inf above |x| ~ 713.98.
double bessel_i0(double x);
double bessel_i1(double x);
// K0, K1: x > 0; x = 0 gives +inf, x < 0 NaN (not checked); +inf gives 0, -inf NaN.
double bessel_k0(double x);
double bessel_k1(double x);

// Whole orders n with |n| <= max_bessel_order (the evaluator checks the order; larger orders
// are clamped here so that the recurrences stay bounded). Negative orders:
// J(-n) = (-1)^n J(n), Y(-n) = (-1)^n Y(n), I(-n) = I(n), K(-n) = K(n).
inline constexpr int max_bessel_order = 10000;
double bessel_jn(int n, double x);
double bessel_yn(int n, double x);  // x > 0
double bessel_in(int n, double x);
double bessel_kn(int n, double x);  // x > 0

// --- gamma and error functions ------------------------------------------------------------
// Gamma function; poles give +inf at +0 and the even negative whole numbers, -inf at -0 and
// the odd ones; x > 171.7 gives +inf; other x < -190 give +-0; -inf gives NaN.
double gamma(double x);
// ln(gamma(x)) for x > 0 (x <= 0 is not checked); +-inf give +inf.
double lgamma(double x);
// Error function (odd, +-1 at +-inf) and complementary error function (0 at +inf and beyond
// 27.3, where it underflows; 2 at -inf).
double erf(double x);
double erfc(double x);
// Inverse of erf on -1 < x < 1 and of erfc on 0 < y < 2 (ierfc(0) = DBL_MAX); outside: NaN.
double ierf(double x);
double ierfc(double y);
// Cube root; 0, +-inf and NaN are returned unchanged.
double cbrt(double x);

// --- integrals ------------------------------------------------------------------------------
// Fresnel integrals C and S with the kernel cos, sin of (pi t^2 / 2); odd; +-inf give +-0.5.
double fresnel_c(double x);
double fresnel_s(double x);
// Exponential integral Ei; Ei(0) = -DBL_MAX; Ei(+inf) = +inf, Ei(-inf) = 0.
double expi(double x);
// Sine integral Si (odd; +-pi/2 at +-inf) and cosine integral Ci (Ci(0) = -DBL_MAX,
// Ci(+inf) = 0; x < 0 gives NaN, not checked).
double sini(double x);
double cosi(double x);
// Logarithmic integral li for x > 0; li(1) = -DBL_MAX; li(+inf) = +inf.
double logi(double x);

// --- elliptic integrals (modulus k, |k| < 1; amplitude phi in radians, |phi| < pi/2) --------
// Complete integrals E(k), K(k) by the Handbook's polynomial forms (about 2e-8 absolute).
double elle(double k);
double ellk(double k);
// Incomplete integrals E(phi, k), F(phi, k) (arithmetic-geometric mean); odd in phi.
double ielle(double k, double phi);
double iellf(double k, double phi);

}  // namespace trx::sf
