// Bessel functions of the first and second kind and modified Bessel functions: piecewise
// polynomial kernels for the orders 0 and 1, recurrences for whole orders.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "formula/sf_detail.hpp"
#include "formula/special_functions.hpp"

namespace trx::sf {

namespace {

using namespace detail;
namespace tb = detail::tables;

constexpr double quarter_pi = 0.7853981633974483;
// The downward recurrences scale their values down by 2^-480 whenever one reaches 2^480. One
// step multiplies by at most j * 2 / w < 2^525 (j <= 21264, w^2 > tiny_square), so a value
// below 2^480 cannot overflow within the next step.
constexpr double rescale_limit = 0x1p480;
constexpr double rescale_factor = 0x1p-480;
constexpr double tiny_square = 8.0 * DBL_MIN;  // below this w^2 the higher orders give 0

// Asymptotic form: A(t) sqrt(v) times cos or sin of (w - pi/4 + B(t) v), v = 24/w, t = v^2.
// The angle is split as w + (B v - pi/4) and the sum formulas are used, so the large part w
// enters cos and sin unrounded (a rounded w - pi/4 would cost w * 1e-16 of phase).
struct Asymptotic {
  double amplitude;  // A(t) sqrt(v)
  double cos_angle;  // cos(w - pi/4 + B v)
  double sin_angle;  // sin(w - pi/4 + B v)
};

template <std::size_t NA, std::size_t NB, std::size_t R>
Asymptotic asymptotic(double w, const double (&amp)[R][NA], const double (&phase)[R][NB]) {
  const double v = 24.0 / w;
  const double t = v * v;
  const int k = static_cast<int>(t);
  const double a = horner(row(amp, k), t);
  const double small = horner(row(phase, k), t) * v - quarter_pi;
  const double cw = std::cos(w), sw = std::sin(w);
  const double cs = std::cos(small), ss = std::sin(small);
  return {a * std::sqrt(v), cw * cs - sw * ss, sw * cs + cw * ss};
}

// factor * exp(w) without the premature overflow of exp between 709.78 and the end of I0's
// range: the small factor is applied before the second half of the exponential, so the
// result overflows only where the true value does.
double scaled_exp(double factor, double w) {
  if (w <= 700.0) return factor * std::exp(w);
  const double h = std::exp(0.5 * w);
  return (factor * h) * h;
}

// The order-0 and order-1 kernels on their regions (w >= 0 for J and I).
double j0_kernel(double w) {
  if (w < 1.0) return horner(tb::j0_small[0], w * w);
  if (w < 8.5) {
    const double t = w * w / 16.0;
    const int k = static_cast<int>(t);
    return horner(row(tb::j0_middle, k), t - k - 0.5);
  }
  if (w < 12.5) {
    const int k = static_cast<int>(w);
    return horner(row(tb::j0_upper, k - 8), w - k - 0.5);
  }
  const Asymptotic a = asymptotic(w, tb::j0_amp, tb::j0_phase);
  return a.amplitude * a.cos_angle;
}

double j1_kernel(double w) {
  if (w < 1.0) return w * horner(tb::j1_small[0], w * w);
  if (w < 8.5) {
    const double t = w * w / 16.0;
    const int k = static_cast<int>(t);
    return w * horner(row(tb::j1_middle, k), t - k - 0.5);
  }
  if (w < 12.5) {
    const int k = static_cast<int>(w);
    return horner(row(tb::j1_upper, k - 8), w - k - 0.5);
  }
  const Asymptotic a = asymptotic(w, tb::j1_amp, tb::j1_phase);
  return a.amplitude * a.sin_angle;
}

double i0_kernel(double w) {
  if (w < 8.5) {
    const double t = w * w / 16.0;
    return horner(row(tb::i0_lower, static_cast<int>(t)), t);
  }
  if (w < 12.5) {
    const int k = static_cast<int>(w);
    return horner(row(tb::i0_middle, k - 8), w - k);
  }
  const double t = 60.0 / w;
  return scaled_exp(horner(row(tb::i0_asym, static_cast<int>(t)), t) * std::sqrt(t), w);
}

double i1_kernel(double w) {
  if (w < 8.5) {
    const double t = w * w / 16.0;
    return w * horner(row(tb::i1_lower, static_cast<int>(t)), t);
  }
  if (w < 12.5) {
    const int k = static_cast<int>(w);
    return horner(row(tb::i1_middle, k - 8), w - k);
  }
  const double t = 60.0 / w;
  return scaled_exp(horner(row(tb::i1_asym, static_cast<int>(t)), t) * std::sqrt(t), w);
}

}  // namespace

double bessel_j0(double x) {
  double r;
  if (nonfinite(x, 0.0, 0.0, r)) return r;
  return j0_kernel(std::fabs(x));
}

double bessel_j1(double x) {
  double r;
  if (nonfinite(x, 0.0, 0.0, r)) return r;
  const double v = j1_kernel(std::fabs(x));
  return x < 0 ? -v : v;
}

double bessel_y0(double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  if (x < 0.85) {
    const double t = x * x;
    return horner(tb::y0_small_p[0], t) + horner(tb::y0_small_q[0], t) * std::log(x);
  }
  if (x < 4.5) {
    const double t = x - 4.0 / x;
    const int k = static_cast<int>(t + 4.0);
    return horner(row(tb::y0_lower, k), t + 3.5 - k);
  }
  if (x < 12.5) {
    const int k = static_cast<int>(x);
    return horner(row(tb::y0_upper, k - 4), x - k - 0.5);
  }
  const Asymptotic a = asymptotic(x, tb::j0_amp, tb::j0_phase);
  return a.amplitude * a.sin_angle;
}

double bessel_y1(double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  if (x < 0.85) {
    const double t = x * x;
    return horner(tb::y1_small_p[0], t) / x + horner(tb::y1_small_q[0], t) * x * std::log(x);
  }
  if (x < 4.15) {
    const double t = x - 4.0 / x;
    const int k = static_cast<int>(t + 4.0);
    return horner(row(tb::y1_lower, k), t + 3.5 - k) * (4.0 / x);
  }
  if (x < 12.5) {
    const int k = static_cast<int>(x);
    return horner(row(tb::y1_upper, k - 4), x - k - 0.5);
  }
  const Asymptotic a = asymptotic(x, tb::j1_amp, tb::j1_phase);
  return -a.amplitude * a.cos_angle;
}

double bessel_i0(double x) {
  double r;
  if (nonfinite(x, inf, inf, r)) return r;
  return i0_kernel(std::fabs(x));
}

double bessel_i1(double x) {
  double r;
  if (nonfinite(x, -inf, inf, r)) return r;
  const double v = i1_kernel(std::fabs(x));
  return x < 0 ? -v : v;
}

double bessel_k0(double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  if (x < 0.86) {
    const double t = x * x;
    return horner(tb::k0_small_p[0], t) - horner(tb::k0_small_q[0], t) * std::log(x);
  }
  if (x < 4.15) {
    const double t = x - 5.0 / x;
    const int k = static_cast<int>(t + 5.0);
    return horner(row(tb::k0_lower, k), k - 4 - t);
  }
  if (x < 12.5) {
    const int k = static_cast<int>(x);
    return horner(row(tb::k0_upper, k - 4), k + 1 - x);
  }
  const double t = 60.0 / x;
  return horner(row(tb::k0_asym, static_cast<int>(t)), t) * std::sqrt(t) * std::exp(-x);
}

double bessel_k1(double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  if (x < 0.8) {
    const double t = x * x;
    return horner(tb::k1_small_p[0], t) / x + horner(tb::k1_small_q[0], t) * x * std::log(x);
  }
  if (x < 5.5) {
    const double t = x - 3.0 / x;
    const int k = static_cast<int>(t + 3.0);
    return horner(row(tb::k1_lower, k), k - 2 - t) * (3.0 / x);
  }
  if (x < 12.5) {
    const int k = static_cast<int>(x);
    return horner(row(tb::k1_upper, k - 5), k + 1 - x);
  }
  const double t = 60.0 / x;
  return horner(row(tb::k1_asym, static_cast<int>(t)), t) * std::sqrt(t) * std::exp(-x);
}

namespace {

int clamp_order(int n) { return std::clamp(n, -max_bessel_order, max_bessel_order); }
bool odd(int n) { return n % 2 != 0; }

double jn_positive(int n, double x) {
  if (n == 0) return bessel_j0(x);
  if (n == 1) return bessel_j1(x);
  const double w = std::fabs(x);
  double result;
  if (w * w <= tiny_square) {
    result = 0.0;
  } else if (w > n) {
    // Upward recurrence is stable while the order stays below the argument.
    const double tox = 2.0 / w;
    double bjm = j0_kernel(w), bj = j1_kernel(w);
    for (int j = 1; j < n; ++j) {
      const double bjp = j * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    result = bj;
  } else {
    // Downward recurrence from an order m well above n, normalised by J0 + 2 (J2 + J4 + ...) = 1.
    // m starts at n + sqrt(160 n), not n + sqrt(50 n): for orders to 200 the lower start leaves
    // relative errors up to 2e-9 (J2 near x = 1.9), this one about 2e-14.
    const int m = 2 * ((n + static_cast<int>(std::sqrt(160.0 * n))) / 2);
    const double tox = 2.0 / w;
    double bjp = 0.0, bj = 1.0, sum = 0.0;
    result = 0.0;
    bool flag = false;
    for (int j = m; j >= 1; --j) {
      const double bjm = j * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      while (std::fabs(bj) >= rescale_limit) {
        bj *= rescale_factor;
        bjp *= rescale_factor;
        result *= rescale_factor;
        sum *= rescale_factor;
      }
      if (flag) sum += bj;
      flag = !flag;
      if (j == n) result = bjp;
    }
    sum = 2.0 * sum - bj;
    result /= sum;
  }
  return (x < 0 && odd(n)) ? -result : result;
}

double in_positive(int n, double x) {
  if (n == 0) return bessel_i0(x);
  if (n == 1) return bessel_i1(x);
  const double w = std::fabs(x);
  const bool negate = x < 0 && odd(n);
  if (w * w <= tiny_square) return 0.0;
  const double i0 = i0_kernel(w);
  if (std::isinf(i0)) return negate ? -inf : inf;
  // Downward recurrence started far enough above both the order and the argument: started
  // from the order alone it is off by up to half the value once x is far above n (I3(676)).
  const int big = std::max(n, static_cast<int>(std::ceil(w)));
  const int m = 2 * (big + static_cast<int>(std::sqrt(40.0 * big)));
  const double tox = 2.0 / w;
  double bip = 0.0, bi = 1.0, result = 0.0;
  for (int j = m; j >= 1; --j) {
    const double bim = bip + j * tox * bi;
    bip = bi;
    bi = bim;
    while (std::fabs(bi) >= rescale_limit) {
      result *= rescale_factor;
      bi *= rescale_factor;
      bip *= rescale_factor;
    }
    if (j == n) result = bip;
  }
  const double value = i0 * (result / bi);
  return negate ? -value : value;
}

}  // namespace

double bessel_jn(int n, double x) {
  double r;
  if (nonfinite(x, 0.0, 0.0, r)) return r;
  n = clamp_order(n);
  if (n < 0) {
    const double v = jn_positive(-n, x);
    return odd(n) ? -v : v;
  }
  return jn_positive(n, x);
}

double bessel_yn(int n, double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  n = clamp_order(n);
  const int a = n < 0 ? -n : n;
  double value;
  if (a == 0) {
    value = bessel_y0(x);
  } else {
    double bym = bessel_y0(x), by = bessel_y1(x);
    const double tox = 2.0 / x;
    // Once the value has overflowed it stays infinite; a further step would give inf - inf.
    for (int j = 1; j < a && !std::isinf(by); ++j) {
      const double byp = j * tox * by - bym;
      bym = by;
      by = byp;
    }
    value = by;
  }
  return (n < 0 && odd(n)) ? -value : value;
}

double bessel_in(int n, double x) {
  double r;
  n = clamp_order(n);
  if (n < 0) n = -n;
  const bool odd_order = odd(n);
  if (nonfinite(x, odd_order ? -inf : inf, inf, r)) return r;
  return in_positive(n, x);
}

double bessel_kn(int n, double x) {
  double r;
  if (nonfinite(x, quiet_nan, 0.0, r)) return r;
  n = clamp_order(n);
  if (n < 0) n = -n;
  if (n == 0) return bessel_k0(x);
  double bkm = bessel_k0(x), bk = bessel_k1(x);
  const double tox = 2.0 / x;
  for (int j = 1; j < n; ++j) {
    const double bkp = bkm + j * tox * bk;
    bkm = bk;
    bk = bkp;
  }
  return bk;
}

}  // namespace trx::sf
