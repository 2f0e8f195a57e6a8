#pragma once
// Instruction codes of a compiled formula and the tables the compiler reads them from: the
// operators (codes 500 to 516) and the functions (codes 100 to 157), each table in code order.
// The codes are part of what a compiled program holds (ST_FORMULA_PROGRAM::codes) and stay as
// they are. Plain constants: any thread.

#include <array>
#include <cstdint>
#include <string_view>

#include "formula/formulaeval.hpp"

namespace trx {

enum class FormulaOp : int32_t {
  // Functions, in table order (function n of the table has code 99 + n).
  anint = 100,
  log10 = 101,
  sqrt = 102,
  acos = 103,
  asin = 104,
  atan = 105,
  cosh = 106,
  sinh = 107,
  tanh = 108,
  aint = 109,
  cos = 110,
  sin = 111,
  tan = 112,
  exp = 113,
  log = 114,
  abs = 115,
  delta = 116,
  step = 117,
  hat = 118,
  max = 119,
  min = 120,
  besj0 = 121,
  besj1 = 122,
  besjn = 123,
  besy0 = 124,
  besy1 = 125,
  besyn = 126,
  logn = 127,
  erf = 128,
  erfc = 129,
  lgamma = 130,
  gamma = 131,
  csch = 132,
  sech = 133,
  coth = 134,
  if_then_else = 135,  // if(c, a, b)
  gauss = 136,
  sinc = 137,
  besi0 = 138,
  besi1 = 139,
  besk0 = 140,
  besk1 = 141,
  ierfc = 142,
  besin = 143,
  beskn = 144,
  cbrt = 145,
  fresc = 146,
  fress = 147,
  expi = 148,
  sini = 149,
  cosi = 150,
  logi = 151,
  ierf = 152,
  elle = 153,
  ellk = 154,
  ielle = 155,
  iellf = 156,
  mod = 157,
  // Operators, in table order (operator n of the table has code 499 + n).
  not_equal = 500,          // !=
  equal = 501,              // ==
  greater_equal = 502,      // >=
  greater_equal_alt = 503,  // =>
  less_equal = 504,         // <=
  less_equal_alt = 505,     // =<
  equal_single = 506,       // =
  greater = 507,            // >
  less = 508,               // <
  power = 509,              // **
  power_caret = 510,        // ^
  multiply = 511,           // *
  divide = 512,             // /
  add = 513,                // + (also a leading sign)
  subtract = 514,           // - (also a leading sign)
  logical_and = 515,        // &&
  logical_or = 516,         // ||
};

constexpr int32_t op_code(FormulaOp op) { return static_cast<int32_t>(op); }

struct OperatorEntry {
  FormulaOp op;
  std::string_view text;
  int32_t priority;  // higher binds tighter
};

// The longest match wins, the earlier entry on a tie.
inline constexpr std::array<OperatorEntry, 17> formula_operators = {{
    {FormulaOp::not_equal, "!=", 10},
    {FormulaOp::equal, "==", 10},
    {FormulaOp::greater_equal, ">=", 10},
    {FormulaOp::greater_equal_alt, "=>", 10},
    {FormulaOp::less_equal, "<=", 10},
    {FormulaOp::less_equal_alt, "=<", 10},
    {FormulaOp::equal_single, "=", 10},
    {FormulaOp::greater, ">", 10},
    {FormulaOp::less, "<", 10},
    {FormulaOp::power, "**", 10000},
    {FormulaOp::power_caret, "^", 10000},
    {FormulaOp::multiply, "*", 1000},
    {FormulaOp::divide, "/", 1000},
    {FormulaOp::add, "+", 100},
    {FormulaOp::subtract, "-", 100},
    {FormulaOp::logical_and, "&&", 9},
    {FormulaOp::logical_or, "||", 9},
}};

struct FunctionEntry {
  FormulaOp op;
  std::string_view name;  // with its opening bracket
  int32_t arguments;
};

inline constexpr std::array<FunctionEntry, 58> formula_functions = {{
    {FormulaOp::anint, "anint(", 1},   {FormulaOp::log10, "log10(", 1},
    {FormulaOp::sqrt, "sqrt(", 1},     {FormulaOp::acos, "acos(", 1},
    {FormulaOp::asin, "asin(", 1},     {FormulaOp::atan, "atan(", 1},
    {FormulaOp::cosh, "cosh(", 1},     {FormulaOp::sinh, "sinh(", 1},
    {FormulaOp::tanh, "tanh(", 1},     {FormulaOp::aint, "aint(", 1},
    {FormulaOp::cos, "cos(", 1},       {FormulaOp::sin, "sin(", 1},
    {FormulaOp::tan, "tan(", 1},       {FormulaOp::exp, "exp(", 1},
    {FormulaOp::log, "log(", 1},       {FormulaOp::abs, "abs(", 1},
    {FormulaOp::delta, "delta(", 1},   {FormulaOp::step, "step(", 1},
    {FormulaOp::hat, "hat(", 1},       {FormulaOp::max, "max(", 2},
    {FormulaOp::min, "min(", 2},       {FormulaOp::besj0, "besj0(", 1},
    {FormulaOp::besj1, "besj1(", 1},   {FormulaOp::besjn, "besjn(", 2},
    {FormulaOp::besy0, "besy0(", 1},   {FormulaOp::besy1, "besy1(", 1},
    {FormulaOp::besyn, "besyn(", 2},   {FormulaOp::logn, "logn(", 2},
    {FormulaOp::erf, "erf(", 1},       {FormulaOp::erfc, "erfc(", 1},
    {FormulaOp::lgamma, "lgamma(", 1}, {FormulaOp::gamma, "gamma(", 1},
    {FormulaOp::csch, "csch(", 1},     {FormulaOp::sech, "sech(", 1},
    {FormulaOp::coth, "coth(", 1},     {FormulaOp::if_then_else, "if(", 3},
    {FormulaOp::gauss, "gauss(", 1},   {FormulaOp::sinc, "sinc(", 1},
    {FormulaOp::besi0, "besi0(", 1},   {FormulaOp::besi1, "besi1(", 1},
    {FormulaOp::besk0, "besk0(", 1},   {FormulaOp::besk1, "besk1(", 1},
    {FormulaOp::ierfc, "ierfc(", 1},   {FormulaOp::besin, "besin(", 2},
    {FormulaOp::beskn, "beskn(", 2},   {FormulaOp::cbrt, "cbrt(", 1},
    {FormulaOp::fresc, "fresc(", 1},   {FormulaOp::fress, "fress(", 1},
    {FormulaOp::expi, "expi(", 1},     {FormulaOp::sini, "sini(", 1},
    {FormulaOp::cosi, "cosi(", 1},     {FormulaOp::logi, "logi(", 1},
    {FormulaOp::ierf, "ierf(", 1},     {FormulaOp::elle, "elle(", 1},
    {FormulaOp::ellk, "ellk(", 1},     {FormulaOp::ielle, "ielle(", 2},
    {FormulaOp::iellf, "iellf(", 2},   {FormulaOp::mod, "mod(", 2},
}};

// Each table covers its code range exactly, one entry per code in code order.
template <typename Table>
constexpr bool in_code_order(const Table& table, int32_t first) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (op_code(table[i].op) != first + static_cast<int32_t>(i)) return false;
  }
  return true;
}
static_assert(formula_operators.size() ==
              formula_code::last_operator - formula_code::first_operator + 1);
static_assert(formula_functions.size() ==
              formula_code::last_function - formula_code::first_function + 1);
static_assert(in_code_order(formula_operators, formula_code::first_operator));
static_assert(in_code_order(formula_functions, formula_code::first_function));

// The table entry of a function code (first_function to last_function).
constexpr const FunctionEntry& formula_function(int32_t code) {
  return formula_functions[static_cast<std::size_t>(code - formula_code::first_function)];
}

}  // namespace trx
