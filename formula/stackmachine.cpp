// Formula stack machine: the steps of a compiled program and their evaluation.

#include "formula/stackmachine.hpp"

#include <cassert>
#include <cmath>

#include "formula/opcodes.hpp"
#include "formula/special_functions.hpp"

namespace trx {

namespace {

namespace fc = formula_code;

constexpr int32_t step_push_variable = fc::first_variable;  // index = value position
constexpr int32_t step_square = 20;                         // acc * acc

// Whole order of besjn, besyn, besin, beskn.
enum class Order { ok, not_whole, too_large };
Order check_order(double n, int& order) {
  if (!(n == std::trunc(n))) return Order::not_whole;  // NaN fails too
  if (std::fabs(n) > sf::max_bessel_order) return Order::too_large;
  order = static_cast<int>(n);
  return Order::ok;
}

constexpr double half_pi = 1.5707963267948966;

// 1 for true, 0 for false, read from a table: the compiler turns a plain conversion into a
// branch, which data with random outcomes mispredicts half of the time.
inline double truth(bool b) {
  static constexpr double values[2] = {0.0, 1.0};
  return values[static_cast<int>(b)];
}

// The machine's registers: the top of the stack in acc, the values below it in stack[1..depth].
struct Machine {
  double acc = 0.0;
  int32_t depth = 0;
  double* stack;
  FormulaStatus& status;

  // The first error of a run wins.
  void fail(FormulaStatus s) {
    if (status == FormulaStatus::ok) status = s;
  }
  void push(double v) {
    stack[++depth] = acc;
    acc = v;
  }
  // Earlier arguments come from the stack. Programs come only from the compiler, whose stack
  // check guarantees every operand, so a pop never goes below position 1.
  double pop() {
    assert(depth >= 1);
    return stack[depth--];
  }
  // besjn, besin, beskn: the order comes from the stack; a fractional or too large one keeps x.
  void whole_order(double (*f)(int, double), FormulaStatus not_whole, FormulaStatus too_large) {
    int n = 0;
    switch (check_order(pop(), n)) {
      case Order::not_whole:
        fail(not_whole);
        break;
      case Order::too_large:
        fail(too_large);
        break;
      case Order::ok:
        acc = f(n, acc);
        break;
    }
  }
};

// a ** x (and a ^ x), with the stack's a and the top x.
void apply_power(Machine& m) {
  const double x = m.acc;
  const double a = m.pop();
  if (x == 2.0) {
    m.acc = a * a;  // the same correctly rounded square as pow, for every a
  } else if (a > 0.0) {
    m.acc = std::pow(a, x);
  } else if (a < 0.0) {
    if (!(x == std::trunc(x)))
      m.fail(FormulaStatus::power_negative_base);  // keeps b
    else
      m.acc = std::pow(a, x);
  } else if (std::isnan(a)) {
    m.acc = a;  // no number stays no number, rather than passing for a zero base
  } else if (x == 0.0) {
    m.fail(FormulaStatus::power_zero_zero);  // keeps 0
  } else if (x < 0.0) {
    // 0 to a negative power is infinite, not 0: refused with a message, as x/0 is.
    m.fail(FormulaStatus::power_zero_negative);  // keeps b
  } else {
    m.acc = 0.0;
  }
}

// The binary operators: comparisons and logic give 1 or 0; arithmetic.
void apply_operator(Machine& m, FormulaOp op) {
  const double x = m.acc;
  switch (op) {
    case FormulaOp::not_equal:
      m.acc = truth(m.pop() != x);
      break;
    case FormulaOp::equal:
    case FormulaOp::equal_single:
      m.acc = truth(m.pop() == x);
      break;
    case FormulaOp::greater_equal:
    case FormulaOp::greater_equal_alt:
      m.acc = truth(m.pop() >= x);
      break;
    case FormulaOp::less_equal:
    case FormulaOp::less_equal_alt:
      m.acc = truth(m.pop() <= x);
      break;
    case FormulaOp::greater:
      m.acc = truth(m.pop() > x);
      break;
    case FormulaOp::less:
      m.acc = truth(m.pop() < x);
      break;
    case FormulaOp::logical_and: {
      const double a = m.pop();
      m.acc = truth((a > 0.5) & (x > 0.5));
      break;
    }
    case FormulaOp::logical_or: {
      const double a = m.pop();
      m.acc = truth((a > 0.5) | (x > 0.5));
      break;
    }
    case FormulaOp::multiply:
      m.acc = m.pop() * x;
      break;
    case FormulaOp::divide: {
      const double a = m.pop();
      if (x == 0.0)
        m.fail(FormulaStatus::division_by_zero);  // keeps the 0
      else
        m.acc = a / x;
      break;
    }
    case FormulaOp::add:
      m.acc = m.pop() + x;
      break;
    case FormulaOp::subtract:
      m.acc = m.pop() - x;
      break;
    case FormulaOp::power:
    case FormulaOp::power_caret:
      apply_power(m);
      break;
    default:
      assert(false && "not an operator");
      break;
  }
}

// The elementary functions of one argument, and max and min (codes 100 to 120).
void apply_elementary(Machine& m, FormulaOp op) {
  const double x = m.acc;
  double& acc = m.acc;
  switch (op) {
    case FormulaOp::anint:
      acc = std::round(x);
      break;
    case FormulaOp::log10:
      if (x <= 0.0)
        m.fail(FormulaStatus::log10_domain);
      else
        acc = std::log10(x);
      break;
    case FormulaOp::sqrt:
      if (x < 0.0)
        m.fail(FormulaStatus::sqrt_domain);
      else
        acc = std::sqrt(x);
      break;
    case FormulaOp::acos:
      if (std::fabs(x) > 1.0)
        m.fail(FormulaStatus::acos_domain);
      else
        acc = std::acos(x);
      break;
    case FormulaOp::asin:
      if (std::fabs(x) > 1.0)
        m.fail(FormulaStatus::asin_domain);
      else
        acc = std::asin(x);
      break;
    case FormulaOp::atan:
      acc = std::atan(x);
      break;
    case FormulaOp::cosh:
      acc = std::cosh(x);
      break;
    case FormulaOp::sinh:
      acc = std::sinh(x);
      break;
    case FormulaOp::tanh:
      acc = std::tanh(x);
      break;
    case FormulaOp::aint:
      acc = std::trunc(x);
      break;
    case FormulaOp::cos:
      acc = std::cos(x);
      break;
    case FormulaOp::sin:
      acc = std::sin(x);
      break;
    case FormulaOp::tan:
      acc = std::tan(x);
      break;
    case FormulaOp::exp:
      acc = std::exp(x);
      break;
    case FormulaOp::log:
      if (x <= 0.0)
        m.fail(FormulaStatus::log_domain);
      else
        acc = std::log(x);
      break;
    case FormulaOp::abs:
      acc = std::fabs(x);
      break;
    case FormulaOp::delta:
      acc = x == 0.0 ? 1.0 : 0.0;
      break;
    case FormulaOp::step:
      acc = x < 0.0 ? 0.0 : 1.0;
      break;
    case FormulaOp::hat:
      acc = (x >= -0.5 && x <= 0.5) ? 1.0 : 0.0;
      break;
    case FormulaOp::max: {
      const double a = m.pop();
      acc = a < x ? x : a;
      break;
    }
    case FormulaOp::min: {
      const double a = m.pop();
      acc = a > x ? x : a;
      break;
    }
    default:
      assert(false && "not an elementary function");
      break;
  }
}

// The Bessel functions.
void apply_bessel(Machine& m, FormulaOp op) {
  const double x = m.acc;
  double& acc = m.acc;
  switch (op) {
    case FormulaOp::besj0:
      acc = sf::bessel_j0(x);
      break;
    case FormulaOp::besj1:
      acc = sf::bessel_j1(x);
      break;
    case FormulaOp::besjn:
      m.whole_order(sf::bessel_jn, FormulaStatus::besjn_order,
                    FormulaStatus::besjn_order_too_large);
      break;
    case FormulaOp::besy0:
      acc = sf::bessel_y0(x);
      break;
    case FormulaOp::besy1:
      acc = sf::bessel_y1(x);
      break;
    case FormulaOp::besyn: {
      int n = 0;
      const Order o = check_order(m.pop(), n);
      if (o == Order::not_whole || x <= 0.0)
        m.fail(FormulaStatus::besyn_domain);
      else if (o == Order::too_large)
        m.fail(FormulaStatus::besyn_order_too_large);
      else
        acc = sf::bessel_yn(n, x);
      break;
    }
    case FormulaOp::besi0:
      acc = sf::bessel_i0(x);
      break;
    case FormulaOp::besi1:
      acc = sf::bessel_i1(x);
      break;
    case FormulaOp::besk0:
      acc = sf::bessel_k0(x);
      break;
    case FormulaOp::besk1:
      acc = sf::bessel_k1(x);
      break;
    case FormulaOp::besin:
      m.whole_order(sf::bessel_in, FormulaStatus::besin_order,
                    FormulaStatus::besin_order_too_large);
      break;
    case FormulaOp::beskn:
      m.whole_order(sf::bessel_kn, FormulaStatus::beskn_order,
                    FormulaStatus::beskn_order_too_large);
      break;
    default:
      assert(false && "not a Bessel function");
      break;
  }
}

// Hyperbolic reciprocals, if, gauss, sinc, logn and mod.
void apply_other(Machine& m, FormulaOp op) {
  const double x = m.acc;
  double& acc = m.acc;
  switch (op) {
    case FormulaOp::logn: {
      const double b = m.pop();
      if (b <= 0.0 || x <= 0.0)
        m.fail(FormulaStatus::logn_domain);
      else
        acc = std::log(x) / std::log(b);
      break;
    }
    case FormulaOp::csch: {
      const double s = std::sinh(x);
      if (s == 0.0) {
        m.fail(FormulaStatus::csch_pole);
        acc = s;
      } else
        acc = 1.0 / s;
      break;
    }
    case FormulaOp::sech:
      acc = 1.0 / std::cosh(x);
      break;
    case FormulaOp::coth: {
      const double t = std::tanh(x);
      if (t == 0.0) {
        m.fail(FormulaStatus::coth_pole);
        acc = t;
      } else
        acc = 1.0 / t;
      break;
    }
    case FormulaOp::if_then_else: {
      const double a = m.pop();
      const double c = m.pop();
      acc = c != 0.0 ? a : x;  // NaN counts as true
      break;
    }
    case FormulaOp::gauss:
      acc = std::exp(-x * x);
      break;
    case FormulaOp::sinc:
      acc = x == 0.0 ? 1.0 : std::sin(x) / x;
      break;
    case FormulaOp::mod:
      acc = std::fmod(m.pop(), x);
      break;
    default:
      assert(false && "not a function of this group");
      break;
  }
}

// Gamma, error, integral and elliptic functions, and the cube root.
void apply_special(Machine& m, FormulaOp op) {
  const double x = m.acc;
  double& acc = m.acc;
  switch (op) {
    case FormulaOp::erf:
      acc = sf::erf(x);
      break;
    case FormulaOp::erfc:
      acc = sf::erfc(x);
      break;
    case FormulaOp::lgamma:
      if (x <= 0.0)
        m.fail(FormulaStatus::lgamma_domain);
      else
        acc = sf::lgamma(x);
      break;
    case FormulaOp::gamma:
      acc = sf::gamma(x);
      break;
    case FormulaOp::ierfc:
      // The open interval (0, 2); x - 1 would round the smallest arguments onto the edge.
      if (x <= 0.0 || x >= 2.0)
        m.fail(FormulaStatus::ierfc_domain);
      else
        acc = sf::ierfc(x);
      break;
    case FormulaOp::cbrt:
      acc = sf::cbrt(x);
      break;
    case FormulaOp::fresc:
      acc = sf::fresnel_c(x);
      break;
    case FormulaOp::fress:
      acc = sf::fresnel_s(x);
      break;
    case FormulaOp::expi:
      acc = sf::expi(x);
      break;
    case FormulaOp::sini:
      acc = sf::sini(x);
      break;
    case FormulaOp::cosi:
      acc = sf::cosi(x);
      break;
    case FormulaOp::logi:
      if (x <= 0.0)
        m.fail(FormulaStatus::logi_domain);
      else
        acc = sf::logi(x);
      break;
    case FormulaOp::ierf:
      if (std::fabs(x) >= 1.0)
        m.fail(FormulaStatus::ierf_domain);
      else
        acc = sf::ierf(x);
      break;
    case FormulaOp::elle:
      if (std::fabs(x) >= 1.0)
        m.fail(FormulaStatus::elle_domain);
      else
        acc = sf::elle(x);
      break;
    case FormulaOp::ellk:
      if (std::fabs(x) >= 1.0)
        m.fail(FormulaStatus::ellk_domain);
      else
        acc = sf::ellk(x);
      break;
    case FormulaOp::ielle:
    case FormulaOp::iellf: {
      const double k = m.pop();
      const bool e = op == FormulaOp::ielle;
      if (std::fabs(k) >= 1.0 || std::fabs(x) >= half_pi) {
        m.fail(e ? FormulaStatus::ielle_domain : FormulaStatus::iellf_domain);
      } else {
        acc = e ? sf::ielle(k, x) : sf::iellf(k, x);
      }
      break;
    }
    default:
      assert(false && "not a special function");
      break;
  }
}

// One function call: the group of its code decides which step applies it.
void apply_function(Machine& m, FormulaOp op) {
  switch (op) {
    case FormulaOp::besj0:
    case FormulaOp::besj1:
    case FormulaOp::besjn:
    case FormulaOp::besy0:
    case FormulaOp::besy1:
    case FormulaOp::besyn:
    case FormulaOp::besi0:
    case FormulaOp::besi1:
    case FormulaOp::besk0:
    case FormulaOp::besk1:
    case FormulaOp::besin:
    case FormulaOp::beskn:
      apply_bessel(m, op);
      break;
    case FormulaOp::logn:
    case FormulaOp::csch:
    case FormulaOp::sech:
    case FormulaOp::coth:
    case FormulaOp::if_then_else:
    case FormulaOp::gauss:
    case FormulaOp::sinc:
    case FormulaOp::mod:
      apply_other(m, op);
      break;
    default:
      if (op_code(op) <= op_code(FormulaOp::min))
        apply_elementary(m, op);
      else
        apply_special(m, op);
      break;
  }
}

}  // namespace

void build_steps(ST_FORMULA_PROGRAM& program) {
  program.steps.clear();
  const auto& codes = program.codes;
  for (std::size_t i = 0; i < codes.size() && codes[i] != fc::end; ++i) {
    ST_FORMULA_PROGRAM::Step step;
    step.op = codes[i];
    if (codes[i] >= fc::first_variable) {
      step.op = step_push_variable;
      step.index = codes[i] - fc::first_variable - 1;
    } else if (codes[i] == fc::push_value) {
      step.value = program.values[i];
      if (step.value == 2.0 && i + 1 < codes.size() &&
          (codes[i + 1] == op_code(FormulaOp::power) ||
           codes[i + 1] == op_code(FormulaOp::power_caret))) {
        step.op = step_square;  // x^2: the same correctly rounded result as pow
        ++i;
      }
    }
    program.steps.push_back(step);
  }
  program.steps.push_back({});  // end
}

double run_stack_machine(const ST_FORMULA_PROGRAM& program, std::span<const double> values,
                         double* stack, FormulaStatus& status) {
  Machine m{0.0, 0, stack, status};
  // The steps end with code 14, so the loop needs no length check.
  const double* variables = values.data();
  for (const ST_FORMULA_PROGRAM::Step* step = program.steps.data();; ++step) {
    const int32_t code = step->op;
    if (code == step_push_variable) {
      m.push(variables[step->index]);
    } else if (code == fc::push_value) {
      m.push(step->value);
    } else if (code == step_square) {
      m.acc *= m.acc;
    } else if (code == fc::end) {
      break;
    } else if (code >= fc::first_operator) {
      apply_operator(m, static_cast<FormulaOp>(code));
    } else {
      apply_function(m, static_cast<FormulaOp>(code));
    }
  }
  if (m.depth > 1) m.fail(FormulaStatus::stack_not_empty);
  return m.acc;
}

}  // namespace trx
