// Formula table, compiler (tokenizer, syntax checks, precedence climbing) and stack evaluator.

#include "formula/formulaeval.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "formula/number_literal.hpp"
#include "frame/util.hpp"
#include "formula/special_functions.hpp"

namespace trx {

namespace {

namespace fc = formula_code;

constexpr int32_t max_priority = std::numeric_limits<int32_t>::max();
constexpr std::size_t initial_program_length = 10;
constexpr std::size_t initial_table_capacity = 10;
constexpr std::size_t table_growth = 11;
// Brackets and function calls nest at most this deep; deeper input would only exhaust the
// call stack (the formula dialog's 1024 characters nest at most 512 deep).
constexpr int max_nesting = 1000;

struct OperatorEntry {
  std::string_view text;
  int32_t priority;
};

// Operator n (1-based) has code 499 + n; longest match wins, the earlier entry on a tie.
constexpr std::array<OperatorEntry, 17> operators = {{
    {"!=", 10},
    {"==", 10},
    {">=", 10},
    {"=>", 10},
    {"<=", 10},
    {"=<", 10},
    {"=", 10},
    {">", 10},
    {"<", 10},
    {"**", 10000},
    {"^", 10000},
    {"*", 1000},
    {"/", 1000},
    {"+", 100},
    {"-", 100},
    {"&&", 9},
    {"||", 9},
}};

struct FunctionEntry {
  std::string_view name;  // with its opening bracket
  int32_t arguments;
};

// Function n (1-based) has code 99 + n.
constexpr std::array<FunctionEntry, 58> functions = {{
    {"anint(", 1},  {"log10(", 1}, {"sqrt(", 1},  {"acos(", 1},  {"asin(", 1},  {"atan(", 1},
    {"cosh(", 1},   {"sinh(", 1},  {"tanh(", 1},  {"aint(", 1},  {"cos(", 1},   {"sin(", 1},
    {"tan(", 1},    {"exp(", 1},   {"log(", 1},   {"abs(", 1},   {"delta(", 1}, {"step(", 1},
    {"hat(", 1},    {"max(", 2},   {"min(", 2},   {"besj0(", 1}, {"besj1(", 1}, {"besjn(", 2},
    {"besy0(", 1},  {"besy1(", 1}, {"besyn(", 2}, {"logn(", 2},  {"erf(", 1},   {"erfc(", 1},
    {"lgamma(", 1}, {"gamma(", 1}, {"csch(", 1},  {"sech(", 1},  {"coth(", 1},  {"if(", 3},
    {"gauss(", 1},  {"sinc(", 1},  {"besi0(", 1}, {"besi1(", 1}, {"besk0(", 1}, {"besk1(", 1},
    {"ierfc(", 1},  {"besin(", 2}, {"beskn(", 2}, {"cbrt(", 1},  {"fresc(", 1}, {"fress(", 1},
    {"expi(", 1},   {"sini(", 1},  {"cosi(", 1},  {"logi(", 1},  {"ierf(", 1},  {"elle(", 1},
    {"ellk(", 1},   {"ielle(", 2}, {"iellf(", 2}, {"mod(", 2},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_operator_char(char c) {
  return c == '+' || c == '-' || c == '/' || c == '*' || c == '^' || c == '>' || c == '!' ||
         c == '<' || c == '=' || c == '&' || c == '|';
}
bool is_comparison(int32_t c) { return c >= 500 && c <= 508; }
bool is_arithmetic_or_logic(int32_t c) { return c >= 509 && c <= 516; }
bool is_operator(int32_t c) { return c >= fc::first_operator && c <= fc::last_operator; }
bool is_function(int32_t c) { return c >= fc::first_function && c <= fc::last_function; }
bool is_push(int32_t c) { return c == fc::push_value || c >= fc::first_variable; }
bool is_sign(int32_t c) { return c == 513 || c == 514; }

struct Token {
  int32_t cls = fc::no_token;
  double value = 0.0;
  int32_t priority = max_priority;
};

// Compiles one normalised formula text into a program slot.
class Compiler {
public:
  Compiler(FormulaModule& module, const std::vector<std::string>& names,
           ST_FORMULA_PROGRAM& program)
      : module_(module), names_(names), program_(program) {}

  void compile(std::string_view text) {
    int32_t arguments = 0;
    compile_loop(text, arguments);
  }

  // True when a comma was met without a value before or after it.
  bool operand_missing() const { return operand_missing_; }

  // The words of a name list: names in lower case, a bracket suffix checked and dropped.
  static std::vector<std::string> read_names(FormulaModule& module, std::string_view list);

  // Reads a number literal from the front of `rest` (also used for bracket suffixes).
  static double parse_number(FormulaModule& module, std::string_view& rest);

private:
  void fail(std::string_view prefix, std::string_view text = {}) {
    if (module_.last_message() != "OK") return;  // the first error wins: build no text
    std::string m;
    m.reserve(prefix.size() + text.size());
    m.append(prefix).append(text);
    module_.set_last_message(m);
  }

  void emit(int32_t code, double value) {
    ++position_;
    if (position_ >= program_.codes.size()) {
      program_.codes.resize(position_ + 5, fc::end);
      program_.values.resize(position_ + 5, 0.0);
    }
    program_.codes[position_ - 1] = code;
    program_.values[position_ - 1] = value;
  }

  Token next_token(std::string_view& rest) {
    Token t;
    if (rest.empty()) {
      t.cls = fc::end;
      return t;
    }
    const char c = rest.front();
    if (is_digit(c) || c == '.') {
      t.value = parse_number(module_, rest);
      t.cls = fc::push_value;
      return t;
    }
    if (is_operator_char(c)) {
      std::size_t best = 0, best_length = 0;
      for (std::size_t i = 0; i < operators.size(); ++i) {
        const auto& op = operators[i];
        if (op.text.size() > best_length && rest.substr(0, op.text.size()) == op.text) {
          best = i + 1;
          best_length = op.text.size();
        }
      }
      if (best == 0) {
        fail("Unknown operator: ", rest);
        rest = {};
        return t;
      }
      t.cls = static_cast<int32_t>(499 + best);
      t.priority = operators[best - 1].priority;
      rest.remove_prefix(best_length);
      return t;
    }
    if (is_letter(c)) {
      std::size_t best = 0, best_length = 0;
      for (std::size_t i = 0; i < functions.size(); ++i) {
        const auto name = functions[i].name;
        if (name.size() < rest.size() && name.size() > best_length &&
            rest.substr(0, name.size()) == name) {
          best = i + 1;
          best_length = name.size();
        }
      }
      if (best != 0) {
        t.cls = static_cast<int32_t>(99 + best);
        rest.remove_prefix(best_length - 1);  // the opening bracket stays
        return t;
      }
      for (std::size_t k = 0; k < names_.size(); ++k) {
        const std::string& name = names_[k];
        if (name.size() > best_length && rest.substr(0, name.size()) == name) {
          best = k + 1;
          best_length = name.size();
        }
      }
      if (best != 0) {
        t.cls = static_cast<int32_t>(fc::first_variable + best);
        rest.remove_prefix(best_length);
        return t;
      }
      fail("Unknown text: ", rest);
      rest = {};
      return t;
    }
    if (c == '(' || c == '[' || c == '{') {
      t.cls = fc::open_bracket;
      return t;
    }
    if (c == ',') {
      t.cls = fc::comma;
      t.priority = 0;
      rest.remove_prefix(1);
      return t;
    }
    // Anything else ends the text; a single stray last character passes silently.
    if (rest.size() >= 2) fail("Unknown input: ", rest);
    rest = {};
    t.cls = fc::end;
    return t;
  }

  // Tokenizes a copy: the text stays, errors are reported as by a real read.
  Token peek_token(std::string_view rest) { return next_token(rest); }

  // An operator that is no sign stands where a value is expected: the stack check reports it
  // as a missing operand even where a surplus value elsewhere would balance the count.
  void check_operand_expected(int32_t next) {
    if (is_operator(next) && !is_sign(next)) operand_missing_ = true;
  }

  void check_token_sequence(int32_t previous, int32_t next, std::string_view rest) {
    if (previous == fc::comma) {
      check_operand_expected(next);
    } else if (is_comparison(previous)) {
      if (next >= 500 && next <= 512)
        fail("Operator following operator: ", rest);
      else if (next == fc::end)
        fail("Premature end of function");
      else
        check_operand_expected(next);
    } else if (is_arithmetic_or_logic(previous)) {
      if (is_operator(next))
        fail("Operator following operator: ", rest);
      else if (next == fc::end)
        fail("Premature end of function");
    }
  }

  // The contents of the bracket that opens `rest`; the bracket is removed from `rest`.
  std::string_view check_brackets(std::string_view& rest) {
    int round = 0, square = 0, curly = 0;
    const char open = rest.front();
    std::size_t i = 0;
    bool closed = false;
    for (; i < rest.size(); ++i) {
      switch (rest[i]) {
        case '(':
          ++round;
          break;
        case ')':
          --round;
          break;
        case '[':
          ++square;
          break;
        case ']':
          --square;
          break;
        case '{':
          ++curly;
          break;
        case '}':
          --curly;
          break;
        default:
          break;
      }
      const int own = open == '(' ? round : (open == '[' ? square : curly);
      if (own == 0) {
        closed = true;
        break;
      }
    }
    const std::string_view contents = closed ? rest.substr(1, i - 1) : rest.substr(1);
    if (round != 0 || square != 0 || curly != 0) {
      fail("Unbalanced brackets: ", rest);
      rest = {};
    } else if (contents.empty()) {
      fail("Empty brackets encountered: ", rest);
      rest = {};
    } else {
      rest.remove_prefix(i + 1);
    }
    return contents;
  }

  void compile_loop(std::string_view rest, int32_t& arguments) {
    if (nesting_ >= max_nesting) {
      fail("Formula nested too deeply: ", rest);
      return;
    }
    ++nesting_;
    Token t = next_token(rest);
    if (is_sign(t.cls)) emit(fc::push_value, 0.0);
    check_operand_expected(t.cls);
    // A comma needs a value on both sides; the stack check cannot see a missing one at the
    // top level, where no function takes the values.
    std::size_t argument_start = position_;
    while (t.cls != fc::end) {
      if (t.cls == fc::comma) {
        if (position_ == argument_start) operand_missing_ = true;
        argument_start = position_;
        parse_expression(t, rest, arguments);
        if (position_ == argument_start) operand_missing_ = true;
      } else {
        parse_expression(t, rest, arguments);
      }
      t = next_token(rest);
    }
    --nesting_;
  }

  void parse_expression(const Token& t, std::string_view& rest, int32_t& arguments) {
    if (t.cls == fc::push_value || t.cls >= fc::first_variable) {
      emit(t.cls, t.value);
    } else if (t.cls == fc::comma) {
      parse_operator_level(rest, t.cls, t.priority, arguments);
      ++arguments;
    } else if (t.cls == fc::open_bracket) {
      const std::string_view contents = check_brackets(rest);
      compile_loop(contents, arguments);
    } else if (is_operator(t.cls)) {
      parse_operator_level(rest, t.cls, t.priority, arguments);
      emit(t.cls, 0.0);
    } else if (is_function(t.cls)) {
      const Token open = next_token(rest);
      check_token_sequence(t.cls, open.cls, rest);
      int32_t count = 1;
      parse_expression(open, rest, count);
      const FunctionEntry& f = functions[static_cast<std::size_t>(t.cls - 100)];
      if (count != f.arguments) fail("Incorrect components for: ", f.name);
      emit(t.cls, 0.0);
    }
    // no token (12) and end (14) emit nothing
  }

  void parse_operator_level(std::string_view& rest, int32_t op, int32_t priority,
                            int32_t& arguments) {
    Token peek = peek_token(rest);
    check_token_sequence(op, peek.cls, rest);
    if ((op == fc::comma || is_comparison(op)) && is_sign(peek.cls)) emit(fc::push_value, 0.0);
    while (peek.cls != fc::end && priority < peek.priority) {
      const Token t = next_token(rest);
      parse_expression(t, rest, arguments);
      peek = peek_token(rest);
    }
  }

  FormulaModule& module_;
  const std::vector<std::string>& names_;
  ST_FORMULA_PROGRAM& program_;
  std::size_t position_ = 0;
  int nesting_ = 0;
  bool operand_missing_ = false;
};

double Compiler::parse_number(FormulaModule& module, std::string_view& rest) {
  bool letter_seen = false, exponent_begun = false;
  std::size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (is_digit(c)) {
      if (letter_seen) {
        letter_seen = false;
        exponent_begun = true;
      }
    } else if (c == 'd' || c == 'e' || c == 'D' || c == 'E') {
      if (letter_seen || exponent_begun) break;
      letter_seen = true;
    } else if (c == '.') {
      if (letter_seen || exponent_begun) break;
    } else if (c == '+' || c == '-') {
      if (!letter_seen) break;
      letter_seen = false;
      exponent_begun = true;
    } else {
      break;
    }
  }
  const std::string_view literal = rest.substr(0, i);
  rest.remove_prefix(i);
  double value = 0.0;
  if (!literal.empty() && !parse_real_literal(literal, value) && module.last_message() == "OK") {
    module.set_last_message(std::string("Not a number: ").append(literal));
  }
  return value;
}

std::vector<std::string> Compiler::read_names(FormulaModule& module, std::string_view list) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && (list[i] == ' ' || list[i] == ',')) ++i;
    const std::size_t start = i;
    while (i < list.size() && list[i] != ' ' && list[i] != ',') ++i;
    if (i == start) break;
    std::string word(list.substr(start, i - start));
    std::transform(word.begin(), word.end(), word.begin(), to_lower);
    const std::size_t bracket = word.find('[');
    if (bracket != std::string::npos) {
      // A suffix "[number]" is checked and plays no part in evaluation.
      const std::string_view suffix = std::string_view(word).substr(bracket);
      if (suffix.size() < 2 || suffix.back() != ']') {
        if (module.last_message() == "OK")
          module.set_last_message(std::string("Not a correct error: ").append(suffix));
      } else {
        std::string_view inner = suffix.substr(1, suffix.size() - 2);
        if (!inner.empty() && (is_digit(inner.front()) || inner.front() == '.'))
          parse_number(module, inner);
        if (!inner.empty() && module.last_message() == "OK") {
          module.set_last_message(std::string("Not correct error format: ").append(inner));
        }
      }
      word.resize(bracket);
    }
    // Variable codes run from 1001 to 9999.
    if (names.size() < static_cast<std::size_t>(fc::last_variable - fc::first_variable))
      names.push_back(std::move(word));
  }
  return names;
}

constexpr int32_t step_push_variable = fc::first_variable;  // index = value position
constexpr int32_t step_square = 20;                         // acc * acc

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
          (codes[i + 1] == 509 || codes[i + 1] == 510)) {
        step.op = step_square;  // x^2: the same correctly rounded result as pow
        ++i;
      }
    }
    program.steps.push_back(step);
  }
  program.steps.push_back({});  // end
}

// Checks that every operator and function finds its operands and that one value remains;
// records the deepest stack and the highest variable. Returns false with a message otherwise.
bool check_stack(FormulaModule& module, ST_FORMULA_PROGRAM& program, std::string_view normalised,
                 bool operand_missing) {
  int32_t depth = 0, deepest = 0, highest = 0;
  bool shortfall = operand_missing;
  for (const int32_t code : program.codes) {
    if (code == fc::end || shortfall) break;
    if (is_push(code)) {
      ++depth;
      if (code >= fc::first_variable) highest = std::max(highest, code - fc::first_variable);
    } else {
      const int32_t needs =
          is_operator(code) ? 2 : functions[static_cast<std::size_t>(code - 100)].arguments;
      if (depth < needs) {
        shortfall = true;
        break;
      }
      depth -= needs - 1;
    }
    deepest = std::max(deepest, depth);
  }
  if (shortfall) {
    module.set_last_message(std::string("Operand missing: ").append(normalised));
    return false;
  }
  if (depth > 1) {
    module.set_last_message(std::string("Operator missing: ").append(normalised));
    return false;
  }
  program.highest_variable = highest;
  program.stack_depth = deepest;
  program.stack.assign(static_cast<std::size_t>(deepest) + 1, 0.0);
  build_steps(program);
  return true;
}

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

double run_stack_machine(const ST_FORMULA_PROGRAM& program, std::span<const double> values,
                         double* stack, FormulaStatus& status) {
  double acc = 0.0;
  int32_t depth = 0;
  auto fail = [&status](FormulaStatus s) {
    if (status == FormulaStatus::ok) status = s;
  };
  // Earlier arguments come from the stack. Programs come only from the compiler, whose stack
  // check guarantees every operand, so a pop never goes below position 1.
  auto pop = [&]() -> double {
    assert(depth >= 1);
    return stack[depth--];
  };
  // besjn, besin, beskn: the order comes from the stack; a fractional or too large one keeps x.
  auto whole_order = [&](double (*f)(int, double), FormulaStatus not_whole,
                         FormulaStatus too_large) {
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
  };
  // The steps end with code 14, so the loop needs no length check.
  const double* variables = values.data();
  for (const ST_FORMULA_PROGRAM::Step* step = program.steps.data();; ++step) {
    const int32_t code = step->op;
    if (code == step_push_variable) {
      stack[++depth] = acc;
      acc = variables[step->index];
      continue;
    }
    if (code == fc::push_value) {
      stack[++depth] = acc;
      acc = step->value;
      continue;
    }
    if (code == step_square) {
      acc *= acc;
      continue;
    }
    if (code == fc::end) break;
    const double x = acc;
    switch (code) {
      case 500:
        acc = truth(pop() != x);
        break;
      case 501:
      case 506:
        acc = truth(pop() == x);
        break;
      case 502:
      case 503:
        acc = truth(pop() >= x);
        break;
      case 504:
      case 505:
        acc = truth(pop() <= x);
        break;
      case 507:
        acc = truth(pop() > x);
        break;
      case 508:
        acc = truth(pop() < x);
        break;
      case 515: {
        const double a = pop();
        acc = truth((a > 0.5) & (x > 0.5));
        break;
      }
      case 516: {
        const double a = pop();
        acc = truth((a > 0.5) | (x > 0.5));
        break;
      }
      case 511:
        acc = pop() * x;
        break;
      case 512: {
        const double a = pop();
        if (x == 0.0)
          fail(FormulaStatus::division_by_zero);  // keeps the 0
        else
          acc = a / x;
        break;
      }
      case 513:
        acc = pop() + x;
        break;
      case 514:
        acc = pop() - x;
        break;
      case 509:
      case 510: {
        const double a = pop();
        if (x == 2.0) {
          acc = a * a;  // the same correctly rounded square as pow, for every a
        } else if (a > 0.0) {
          acc = std::pow(a, x);
        } else if (a < 0.0) {
          if (!(x == std::trunc(x)))
            fail(FormulaStatus::power_negative_base);  // keeps b
          else
            acc = std::pow(a, x);
        } else if (std::isnan(a)) {
          acc = a;
        } else if (x == 0.0) {
          fail(FormulaStatus::power_zero_zero);  // keeps 0
        } else if (x < 0.0) {
          fail(FormulaStatus::power_zero_negative);  // keeps b
        } else {
          acc = 0.0;
        }
        break;
      }
      case 100:
        acc = std::round(x);
        break;
      case 101:
        if (x <= 0.0)
          fail(FormulaStatus::log10_domain);
        else
          acc = std::log10(x);
        break;
      case 102:
        if (x < 0.0)
          fail(FormulaStatus::sqrt_domain);
        else
          acc = std::sqrt(x);
        break;
      case 103:
        if (std::fabs(x) > 1.0)
          fail(FormulaStatus::acos_domain);
        else
          acc = std::acos(x);
        break;
      case 104:
        if (std::fabs(x) > 1.0)
          fail(FormulaStatus::asin_domain);
        else
          acc = std::asin(x);
        break;
      case 105:
        acc = std::atan(x);
        break;
      case 106:
        acc = std::cosh(x);
        break;
      case 107:
        acc = std::sinh(x);
        break;
      case 108:
        acc = std::tanh(x);
        break;
      case 109:
        acc = std::trunc(x);
        break;
      case 110:
        acc = std::cos(x);
        break;
      case 111:
        acc = std::sin(x);
        break;
      case 112:
        acc = std::tan(x);
        break;
      case 113:
        acc = std::exp(x);
        break;
      case 114:
        if (x <= 0.0)
          fail(FormulaStatus::log_domain);
        else
          acc = std::log(x);
        break;
      case 115:
        acc = std::fabs(x);
        break;
      case 116:
        acc = x == 0.0 ? 1.0 : 0.0;
        break;
      case 117:
        acc = x < 0.0 ? 0.0 : 1.0;
        break;
      case 118:
        acc = (x >= -0.5 && x <= 0.5) ? 1.0 : 0.0;
        break;
      case 119: {
        const double a = pop();
        acc = a < x ? x : a;
        break;
      }
      case 120: {
        const double a = pop();
        acc = a > x ? x : a;
        break;
      }
      case 121:
        acc = sf::bessel_j0(x);
        break;
      case 122:
        acc = sf::bessel_j1(x);
        break;
      case 123:
        whole_order(sf::bessel_jn, FormulaStatus::besjn_order,
                    FormulaStatus::besjn_order_too_large);
        break;
      case 124:
        acc = sf::bessel_y0(x);
        break;
      case 125:
        acc = sf::bessel_y1(x);
        break;
      case 126: {
        int n = 0;
        const Order o = check_order(pop(), n);
        if (o == Order::not_whole || x <= 0.0)
          fail(FormulaStatus::besyn_domain);
        else if (o == Order::too_large)
          fail(FormulaStatus::besyn_order_too_large);
        else
          acc = sf::bessel_yn(n, x);
        break;
      }
      case 127: {
        const double b = pop();
        if (b <= 0.0 || x <= 0.0)
          fail(FormulaStatus::logn_domain);
        else
          acc = std::log(x) / std::log(b);
        break;
      }
      case 128:
        acc = sf::erf(x);
        break;
      case 129:
        acc = sf::erfc(x);
        break;
      case 130:
        if (x <= 0.0)
          fail(FormulaStatus::lgamma_domain);
        else
          acc = sf::lgamma(x);
        break;
      case 131:
        acc = sf::gamma(x);
        break;
      case 132: {
        const double s = std::sinh(x);
        if (s == 0.0) {
          fail(FormulaStatus::csch_pole);
          acc = s;
        } else
          acc = 1.0 / s;
        break;
      }
      case 133:
        acc = 1.0 / std::cosh(x);
        break;
      case 134: {
        const double t = std::tanh(x);
        if (t == 0.0) {
          fail(FormulaStatus::coth_pole);
          acc = t;
        } else
          acc = 1.0 / t;
        break;
      }
      case 135: {
        const double a = pop();
        const double c = pop();
        acc = c != 0.0 ? a : x;  // NaN counts as true
        break;
      }
      case 136:
        acc = std::exp(-x * x);
        break;
      case 137:
        acc = x == 0.0 ? 1.0 : std::sin(x) / x;
        break;
      case 138:
        acc = sf::bessel_i0(x);
        break;
      case 139:
        acc = sf::bessel_i1(x);
        break;
      case 140:
        acc = sf::bessel_k0(x);
        break;
      case 141:
        acc = sf::bessel_k1(x);
        break;
      case 142:
        if (std::fabs(x - 1.0) >= 1.0)
          fail(FormulaStatus::ierfc_domain);
        else
          acc = sf::ierfc(x);
        break;
      case 143:
        whole_order(sf::bessel_in, FormulaStatus::besin_order,
                    FormulaStatus::besin_order_too_large);
        break;
      case 144:
        whole_order(sf::bessel_kn, FormulaStatus::beskn_order,
                    FormulaStatus::beskn_order_too_large);
        break;
      case 145:
        acc = sf::cbrt(x);
        break;
      case 146:
        acc = sf::fresnel_c(x);
        break;
      case 147:
        acc = sf::fresnel_s(x);
        break;
      case 148:
        acc = sf::expi(x);
        break;
      case 149:
        acc = sf::sini(x);
        break;
      case 150:
        acc = sf::cosi(x);
        break;
      case 151:
        if (x <= 0.0)
          fail(FormulaStatus::logi_domain);
        else
          acc = sf::logi(x);
        break;
      case 152:
        if (std::fabs(x) >= 1.0)
          fail(FormulaStatus::ierf_domain);
        else
          acc = sf::ierf(x);
        break;
      case 153:
        if (std::fabs(x) >= 1.0)
          fail(FormulaStatus::elle_domain);
        else
          acc = sf::elle(x);
        break;
      case 154:
        if (std::fabs(x) >= 1.0)
          fail(FormulaStatus::ellk_domain);
        else
          acc = sf::ellk(x);
        break;
      case 155:
      case 156: {
        const double k = pop();
        if (std::fabs(k) >= 1.0 || std::fabs(x) >= half_pi) {
          fail(code == 155 ? FormulaStatus::ielle_domain : FormulaStatus::iellf_domain);
        } else {
          acc = code == 155 ? sf::ielle(k, x) : sf::iellf(k, x);
        }
        break;
      }
      case 157:
        acc = std::fmod(pop(), x);
        break;
      default:
        assert(false && "unknown instruction");
        break;
    }
  }
  if (depth > 1) fail(FormulaStatus::stack_not_empty);
  return acc;
}

void normalise(std::string_view text, std::string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  for (; i < text.size(); ++i) {
    if (text[i] != ' ') out.push_back(to_lower(text[i]));
  }
}

}  // namespace

std::string_view evaluation_message_text(FormulaStatus status) {
  switch (status) {
    case FormulaStatus::ok:
      return "OK";
    case FormulaStatus::function_does_not_exist:
      return "Function does not exist";
    case FormulaStatus::too_few_values:
      return "Too few values";
    case FormulaStatus::stack_not_empty:
      return "Evaluation stack not empty";
    case FormulaStatus::division_by_zero:
      return "x/y, y=0";
    case FormulaStatus::power_negative_base:
      return "x**y, x<0 and y not integer";
    case FormulaStatus::power_zero_zero:
      return "Undefined result 0**0";
    case FormulaStatus::power_zero_negative:
      return "x**y, x=0 and y<0";
    case FormulaStatus::log10_domain:
      return "log10(x), x<=0";
    case FormulaStatus::sqrt_domain:
      return "sqrt(x), x<0";
    case FormulaStatus::acos_domain:
      return "acos(x), |x|>1";
    case FormulaStatus::asin_domain:
      return "asin(x), |x|>1";
    case FormulaStatus::log_domain:
      return "log(x), x<=0";
    case FormulaStatus::besjn_order:
      return "besjn(n, x), n not integer";
    case FormulaStatus::besjn_order_too_large:
      return "besjn(n, x), |n| > 10000";
    case FormulaStatus::besyn_domain:
      return "besyn(n, x), n not integer or x/>0";
    case FormulaStatus::besyn_order_too_large:
      return "besyn(n, x), |n| > 10000";
    case FormulaStatus::logn_domain:
      return "logn(x, y), x/>0 or y/>0";
    case FormulaStatus::lgamma_domain:
      return "lgamma(x), x<=0";
    case FormulaStatus::csch_pole:
      return "1/sinh(x), sinh(x) = 0";
    case FormulaStatus::coth_pole:
      return "1/tanh(x), tanh(x) = 0";
    case FormulaStatus::ierfc_domain:
      return "ierfc(x), 0 < x < 2";
    case FormulaStatus::besin_order:
      return "besin(n, x), n not integer";
    case FormulaStatus::besin_order_too_large:
      return "besin(n, x), |n| > 10000";
    case FormulaStatus::beskn_order:
      return "besjk(n, x), n not integer";
    case FormulaStatus::beskn_order_too_large:
      return "beskn(n, x), |n| > 10000";
    case FormulaStatus::logi_domain:
      return "logi(x), x > 0";
    case FormulaStatus::ierf_domain:
      return "ierf(x), -1 < x < 1";
    case FormulaStatus::elle_domain:
      return "elle(x), -1 < x < 1";
    case FormulaStatus::ellk_domain:
      return "ellk(x), -1 < x < 1";
    case FormulaStatus::ielle_domain:
      return "ielle(x, phi), -1 < x < 1, -pi/2 < phi < pi/2";
    case FormulaStatus::iellf_domain:
      return "iellf(x, phi), -1 < x < 1, -pi/2 < phi < pi/2";
  }
  return "OK";
}

// ------------------------------------------------------------------------------ FormulaModule

FormulaModule& FormulaModule::process_instance() {
  static FormulaModule module;
  return module;
}

void FormulaModule::init_formula_table() {
  if (table_.empty()) table_.resize(initial_table_capacity);
}

std::string_view FormulaModule::last_message() const {
  if (last_was_evaluation_) return evaluation_message_text(status_);
  return message_;
}

void FormulaModule::set_last_message(std::string_view text) {
  if (last_was_evaluation_ || compile_failed_) return;
  if (text.find_first_not_of(' ') == std::string_view::npos) return;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  message_.assign(text);
  compile_failed_ = true;
}

const ST_FORMULA_PROGRAM* FormulaModule::program(int32_t handle) const {
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size()) return nullptr;
  const ST_FORMULA_PROGRAM& p = table_[static_cast<std::size_t>(handle) - 1];
  return p.in_use ? &p : nullptr;
}

void FormulaModule::free_formula(int32_t handle) {
  init_formula_table();
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size() ||
      !table_[static_cast<std::size_t>(handle) - 1].in_use) {
    if (last_was_evaluation_) {
      if (status_ == FormulaStatus::ok) status_ = FormulaStatus::function_does_not_exist;
    } else {
      set_last_message("Function does not exist");
    }
    return;
  }
  table_[static_cast<std::size_t>(handle) - 1] = ST_FORMULA_PROGRAM{};
}

const std::string& FormulaModule::parse_formula(std::string_view formula, std::string_view names,
                                                int32_t& handle) {
  handle = 0;
  last_was_evaluation_ = false;
  compile_failed_ = false;
  status_ = FormulaStatus::ok;
  message_ = "OK";
  init_formula_table();
  const std::vector<std::string> store = Compiler::read_names(*this, names);
  if (compile_failed_) return message_;

  auto free_slot = std::find_if(table_.begin(), table_.end(),
                                [](const ST_FORMULA_PROGRAM& p) { return !p.in_use; });
  if (free_slot == table_.end()) {
    const std::size_t old = table_.size();
    table_.resize(old + table_growth);
    free_slot = table_.begin() + static_cast<std::ptrdiff_t>(old);
  }
  ST_FORMULA_PROGRAM& program = *free_slot;
  program = ST_FORMULA_PROGRAM{};
  program.in_use = true;
  program.codes.assign(initial_program_length, formula_code::end);
  program.values.assign(initial_program_length, 0.0);

  std::string normalised;
  normalise(formula, normalised);
  Compiler compiler(*this, store, program);
  compiler.compile(normalised);
  if (!compile_failed_) check_stack(*this, program, normalised, compiler.operand_missing());
  if (compile_failed_) {
    program = ST_FORMULA_PROGRAM{};  // a failed compile holds no slot
    return message_;
  }
  handle = static_cast<int32_t>(free_slot - table_.begin()) + 1;
  return message_;
}

FormulaValue FormulaModule::evaluate_program(int32_t handle, std::span<const double> values) {
  last_was_evaluation_ = true;
  compile_failed_ = false;
  status_ = FormulaStatus::ok;
  init_formula_table();
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size() ||
      !table_[static_cast<std::size_t>(handle) - 1].in_use) {
    status_ = FormulaStatus::function_does_not_exist;
    return {0.0, status_};
  }
  ST_FORMULA_PROGRAM& program = table_[static_cast<std::size_t>(handle) - 1];
  if (values.size() < static_cast<std::size_t>(program.highest_variable)) {
    status_ = FormulaStatus::too_few_values;
    return {0.0, status_};
  }
  const double value = run_stack_machine(program, values, program.stack.data(), status_);
  return {value, status_};
}

// ------------------------------------------------------------------------------ T_FORMULAEVALCLASS

T_FORMULAEVALCLASS::T_FORMULAEVALCLASS(FormulaModule& module) : module_(&module) {}

T_FORMULAEVALCLASS::~T_FORMULAEVALCLASS() { release_formula(); }

void T_FORMULAEVALCLASS::set_variable_names(std::string_view names) {
  release_formula();
  const auto first = names.find_first_not_of(' ');
  names = first == std::string_view::npos ? std::string_view{} : names.substr(first);
  while (!names.empty() && names.back() == ' ') names.remove_suffix(1);
  names_.assign(names);
  name_count_ = count_fields(names_);  // kept for the caller; the compile splits the names itself
}

int32_t T_FORMULAEVALCLASS::compile_formula(std::string_view formula, std::string& message) {
  release_formula();
  message = module_->parse_formula(formula, names_, handle_);
  return message.starts_with("OK") ? handle_ : 0;
}

FormulaValue T_FORMULAEVALCLASS::evaluate_formula(std::span<const double> values) {
  return module_->evaluate_program(handle_, values);
}

double T_FORMULAEVALCLASS::evaluate_formula(std::span<const double> values, std::string& message) {
  const FormulaValue v = module_->evaluate_program(handle_, values);
  message.assign(evaluation_message_text(v.status));
  return v.value;
}

void T_FORMULAEVALCLASS::release_formula() {
  if (handle_ != 0) {
    module_->free_formula(handle_);
    handle_ = 0;
  }
}

}  // namespace trx
