// Formula evaluator: handle table, compiler (programs and messages), stack evaluator and the
// condition-deletion use with its preset formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formula/formulaeval.hpp"
#include "formula/number_literal.hpp"

namespace {

using trx::FormulaModule;
using trx::FormulaStatus;
using trx::T_FORMULAEVALCLASS;

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_value = std::numeric_limits<double>::quiet_NaN();
// The twelve names of the condition tool in value order; ID is the first value and time the
// twelfth.
constexpr const char* dialog_names = "ID pos field gradient corrD err lat long GPSX GPSY GPSZ time";

// Result of one compile: the handle, 0 on failure, and the message, OK on success.
struct Compiled {
  int32_t handle = 0;
  std::string message;
};

Compiled compile(T_FORMULAEVALCLASS& f, const std::string& formula) {
  Compiled c;
  c.handle = f.compile_formula(formula, c.message);
  return c;
}

// ------------------------------------------------------------------------------ handle table

TEST(FormulaTable, HandlesStartAtOneGrowByElevenAndReuseTheLowestFreeSlot) {
  // Each object compiled here takes a new slot: handles 1..11 in turn, with the capacity at 10
  // until the eleventh handle grows it to 21.
  FormulaModule module;
  std::vector<std::unique_ptr<T_FORMULAEVALCLASS>> objects;
  for (int i = 1; i <= 11; ++i) {
    objects.push_back(std::make_unique<T_FORMULAEVALCLASS>(module));
    objects.back()->set_variable_names("x");
    EXPECT_EQ(compile(*objects.back(), "x+1").handle, i);
    EXPECT_EQ(module.capacity(), i <= 10 ? 10u : 21u) << i;
  }
  // Releasing zeroes the object's handle and frees slot 3, which the next compile takes as the
  // lowest free slot without growing the table.
  objects[2]->release_formula();
  EXPECT_EQ(objects[2]->handle(), 0);
  T_FORMULAEVALCLASS next(module);
  EXPECT_EQ(compile(next, "1").handle, 3);
  EXPECT_EQ(module.capacity(), 21u);
}

TEST(FormulaTable, RepeatedOpeningsAndFailedCompilesHoldNoSlot) {
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  // Compiling again on the same object reuses its own slot, so 100 rounds still give handle 1 and
  // capacity 10; the name list splits into 12 names.
  for (int i = 0; i < 100; ++i) {
    f.set_variable_names(dialog_names);
    EXPECT_EQ(compile(f, "mod(ID,2)==0").handle, 1);
  }
  EXPECT_EQ(module.capacity(), 10u);
  EXPECT_EQ(f.name_count(), 12);

  // A failed compile frees its slot: handle 0 and nothing to run.
  const Compiled bad = compile(f, "field>");
  EXPECT_EQ(bad.handle, 0);
  EXPECT_EQ(bad.message, "Premature end of function");
  EXPECT_EQ(f.handle(), 0);
  EXPECT_EQ(module.program(1), nullptr);
  const std::vector<double> values(12, 1.0);
  std::string message;
  // Evaluating with no program returns 0 with this message, or with the status in the struct form
  // of evaluate_formula.
  EXPECT_EQ(f.evaluate_formula(values, message), 0.0);
  EXPECT_EQ(message, "Function does not exist");
  T_FORMULAEVALCLASS never_compiled(module);
  const auto v = never_compiled.evaluate_formula(values);
  EXPECT_EQ(v.value, 0.0);
  EXPECT_EQ(v.status, FormulaStatus::function_does_not_exist);
  {
    // This object gets slot 1, free again after the failed compile.
    T_FORMULAEVALCLASS scoped(module);
    EXPECT_EQ(compile(scoped, "1").handle, 1);
  }
  EXPECT_EQ(module.program(1), nullptr);  // the destructor released it
}

TEST(FormulaMessages, FirstErrorWinsAndLongTextsComeBackWhole) {
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names("a b");
  // Only the first error is reported, quoting the formula from that point: the ! comes before foo
  // here, foo before ! in the next; a 998-character tail comes back uncut, and the module keeps
  // the same text as its last message.
  EXPECT_EQ(compile(f, "!a+foo").message, "Unknown operator: !a+foo");
  EXPECT_EQ(compile(f, "a+foo+!b").message, "Unknown text: foo+!b");
  const std::string tail(998, 'b');
  const Compiled c = compile(f, "a;" + tail);
  EXPECT_EQ(c.message, "Unknown input: ;" + tail);
  EXPECT_EQ(module.last_message(), c.message);
}

TEST(FormulaNames, CaseBlankListsSuffixesAndShortValueArrays) {
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names(dialog_names);
  const std::vector<double> values = {0, 0, 0, 0, 0, 0, 0, 0, 150, 0, 0, 9.5};
  // Names match regardless of case and blanks in the formula are skipped; GPSX is the ninth name
  // and reads 150.
  for (const char* formula : {"GPSX>100", "gpsx>100", "GpSx > 100"}) {
    ASSERT_NE(compile(f, formula).handle, 0) << formula;
    EXPECT_EQ(f.evaluate_formula(values).value, 1.0) << formula;
  }
  // 11 values for a formula that reads the 12th name.
  ASSERT_NE(compile(f, "time>8").handle, 0);
  std::string message;
  // first(11) drops the time value the formula reads: result 0 and Too few values.
  EXPECT_EQ(f.evaluate_formula(std::span(values).first(11), message), 0.0);
  EXPECT_EQ(message, "Too few values");
  EXPECT_EQ(f.evaluate_formula(values, message), 1.0);
  EXPECT_EQ(message, "OK");

  struct Row {
    const char* names;
    const char* formula;
    const char* message;
  };
  // An empty list knows no names, a blank one is fine, a bracketed suffix such as [3] and commas
  // between names are accepted, malformed suffixes get their own messages, and latx matches the
  // second name rather than lat.
  const Row rows[] = {
      {"", "field>1", "Unknown text: field>1"},
      {"  ", "1+1", "OK"},
      {"a[3]", "a*2", "OK"},
      {"a[3] b,c", "a+b+c", "OK"},
      {"a[3", "a", "Not a correct error: [3"},
      {"a[3x]", "a", "Not correct error format: x"},
      {"lat latx", "latx", "OK"},
  };
  for (const Row& r : rows) {
    f.set_variable_names(r.names);
    EXPECT_EQ(compile(f, r.formula).message, r.message) << r.names << " / " << r.formula;
  }
}

// ------------------------------------------------------------------------------ compiler

struct Instruction {
  // Value matters only for code 10, which pushes a constant.
  int32_t code;
  double value;
  bool operator==(const Instruction&) const = default;
};

// Output for failures: the value is shown only for code 10.
std::ostream& operator<<(std::ostream& os, const Instruction& i) {
  return os << i.code << (i.code == 10 ? "(" + std::to_string(i.value) + ")" : "");
}

// Reads the program in slot handle up to the first end code 14, taking the value only where code
// 10 pushes a constant; a missing program gives an empty list.
std::vector<Instruction> program_of(FormulaModule& module, int32_t handle) {
  std::vector<Instruction> out;
  const trx::ST_FORMULA_PROGRAM* p = module.program(handle);
  if (p == nullptr) return out;
  for (std::size_t i = 0; i < p->codes.size() && p->codes[i] != 14; ++i) {
    out.push_back({p->codes[i], p->codes[i] == 10 ? p->values[i] : 0.0});
  }
  return out;
}

TEST(FormulaCompiler, ProgramsInEvaluationOrder) {
  struct Row {
    const char* names;
    const char* formula;
    std::vector<Instruction> program;
  };
  // Programs are postfix; 1000 + n reads the nth name, as FIELD giving 1003 and latx 1002 show. A
  // sign minus compiles as 0 minus its operand after ^, so -x^2 is 0-(x^2); ^ and the || && pair
  // run left to right, so 2^3^2 is (2^3)^2 and a||b&&c is (a||b)&&c; blanks vanish, so 1 2 is 12;
  // d serves as an exponent letter; a final closing bracket is dropped.
  const Row rows[] = {
      {dialog_names, "mod(ID,2)==0", {{1001, 0}, {10, 2}, {157, 0}, {10, 0}, {501, 0}}},
      {"x", "-x^2", {{10, 0}, {1001, 0}, {10, 2}, {510, 0}, {514, 0}}},
      {"x", "x<-1", {{1001, 0}, {10, 0}, {10, 1}, {514, 0}, {508, 0}}},
      {dialog_names, "FIELD > 1000", {{1003, 0}, {10, 1000}, {507, 0}}},
      {"lat latx", "latx", {{1002, 0}}},
      {"x", "2.5e-3*x", {{10, 0.0025}, {1001, 0}, {511, 0}}},
      {"x", "1d3+x", {{10, 1000}, {1001, 0}, {513, 0}}},
      {"", "1e5-2", {{10, 1e5}, {10, 2}, {514, 0}}},
      {"a b c", "a||b&&c", {{1001, 0}, {1002, 0}, {516, 0}, {1003, 0}, {515, 0}}},
      {"", "2^3^2", {{10, 2}, {10, 3}, {510, 0}, {10, 2}, {510, 0}}},
      {"", "1 2", {{10, 12}}},
      {"a", "a)", {{1001, 0}}},
      {"", "   ", {}},
  };
  for (const Row& r : rows) {
    FormulaModule module;
    T_FORMULAEVALCLASS f(module);
    f.set_variable_names(r.names);
    const Compiled c = compile(f, r.formula);
    ASSERT_EQ(c.message, "OK") << r.formula;
    EXPECT_EQ(program_of(module, c.handle), r.program) << r.formula;
  }
  // A blank formula leaves only end codes in the slot.
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  // An empty formula still compiles and takes slot 1.
  const Compiled c = compile(f, "");
  ASSERT_EQ(c.handle, 1);
  for (int32_t code : module.program(1)->codes) EXPECT_EQ(code, 14);
  // The arrays grow to position + 5 at the 10th and 15th instruction.
  compile(f, "1+1+1+1+1+1+1+1");  // 15 instructions
  EXPECT_EQ(module.program(1)->codes.size(), 20u);
}

TEST(FormulaCompiler, SyntaxMessages) {
  struct Row {
    const char* formula;
    const char* message;
  };
  // Each malformed formula fails with handle 0 and a message quoting it from where reading
  // stopped; a number is read as far as it can form one, so 2err reports 2e, and 1e999, which
  // overflows, is refused.
  const Row rows[] = {
      {"2*-3", "Operator following operator: -3"},
      {"a>0&&-b<0", "Operator following operator: -b<0"},
      {"a>*b", "Operator following operator: *b"},
      {"a+", "Premature end of function"},
      {"a<", "Premature end of function"},
      {"max(1)", "Incorrect components for: max("},
      {"max((1,2),3)", "Incorrect components for: max("},
      {"if(a,b)", "Incorrect components for: if("},
      {"sin()", "Empty brackets encountered: ()"},
      {"(a+b", "Unbalanced brackets: (a+b"},
      {"(a]", "Unbalanced brackets: (a]"},
      {"a+(b", "Unbalanced brackets: (b"},
      {"a)+b", "Unknown input: )+b"},
      {"!x", "Unknown operator: !x"},
      {"a&b", "Unknown operator: &b"},
      {"foo+1", "Unknown text: foo+1"},
      {"sin(", "Unknown text: sin("},
      {"mod(ID;2)==0", "Unknown input: ;2"},
      {"1.2.3", "Not a number: 1.2.3"},
      {".", "Not a number: ."},
      {"2e", "Not a number: 2e"},
      {"2err", "Not a number: 2e"},
      {"1e999", "Not a number: 1e999"},
  };
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names("a b x id");
  for (const Row& r : rows) {
    const Compiled c = compile(f, r.formula);
    EXPECT_EQ(c.message, r.message) << r.formula;
    EXPECT_EQ(c.handle, 0) << r.formula;
  }
}

TEST(FormulaCompiler, StackCheckFindsMissingOperandsAndOperators) {
  struct Row {
    const char* formula;
    const char* message;
  };
  // Messages quote the formula with blanks removed and names lower-cased, as id,&&1 and
  // field>1000field<2000 show; two values with nothing between them, a comma outside a function
  // included, give Operator missing.
  const Row rows[] = {
      {"<5", "Operand missing: <5"},
      {"*2", "Operand missing: *2"},
      {"&&x", "Operand missing: &&x"},
      {"a<&&b", "Operand missing: a<&&b"},
      {"max(,1)", "Operand missing: max(,1)"},
      {"max(1,)", "Operand missing: max(1,)"},
      {"if(,,1)", "Operand missing: if(,,1)"},
      {"a,", "Operand missing: a,"},
      {",a", "Operand missing: ,a"},
      // An operator other than a sign right after a comma, a comparison or an opening bracket
      // lacks its left operand even where a surplus value balances the count.
      {"field>1000,<2000", "Operand missing: field>1000,<2000"},
      {"1,*2", "Operand missing: 1,*2"},
      {"ID,&&1", "Operand missing: id,&&1"},
      {"ID,^2", "Operand missing: id,^2"},
      {"max(a,*b)", "Operand missing: max(a,*b)"},
      {"a b<&&x", "Operand missing: ab<&&x"},
      {"a b*(&&x)", "Operand missing: ab*(&&x)"},
      {"Field > 1000 field<2000", "Operator missing: field>1000field<2000"},
      {"2x", "Operator missing: 2x"},
      {"(a)(b)", "Operator missing: (a)(b)"},
      {"1,2", "Operator missing: 1,2"},
      // These still compile.
      {"if(a,-1,2)", "OK"},
      {"-(a)", "OK"},
      {"x<-1", "OK"},
      {"max(a,-b)", "OK"},
      {"max(a,+b)", "OK"},
      {"", "OK"},
  };
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names("a b x field id");
  for (const Row& r : rows) {
    const Compiled c = compile(f, r.formula);
    EXPECT_EQ(c.message, r.message) << r.formula;
    EXPECT_EQ(c.handle != 0, std::string(r.message) == "OK") << r.formula;
  }
}

TEST(FormulaCompiler, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  // 512 nested brackets still compile; 5000 are refused with a message rather than by running out
  // of stack, and only the message's first 40 characters print on failure.
  const std::string ok_depth = std::string(512, '(') + "1" + std::string(512, ')');
  EXPECT_EQ(compile(f, ok_depth).message, "OK");
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  const Compiled c = compile(f, deep);
  EXPECT_EQ(c.handle, 0);
  EXPECT_TRUE(c.message.starts_with("Formula nested too deeply: ")) << c.message.substr(0, 40);
}

// ------------------------------------------------------------------------------ evaluator

struct EvalRow {
  // One evaluation: formula, values in name order, expected result and expected message.
  const char* formula;
  std::vector<double> values;
  double result;
  const char* message;
};

// Compiles each row on one object, so every compile reuses its slot; NaN is matched by isnan,
// infinities and zero exactly, other results within a relative 4e-16.
void run_rows(const std::vector<EvalRow>& rows, const char* names) {
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names(names);
  for (const EvalRow& r : rows) {
    const Compiled c = compile(f, r.formula);
    ASSERT_EQ(c.message, "OK") << r.formula;
    std::string message;
    const double got = f.evaluate_formula(r.values, message);
    if (std::isnan(r.result)) {
      EXPECT_TRUE(std::isnan(got)) << r.formula << " gave " << got;
    } else if (std::isinf(r.result) || r.result == 0.0) {
      EXPECT_EQ(got, r.result) << r.formula;
    } else {
      EXPECT_NEAR(got, r.result, 4e-16 * std::fabs(r.result)) << r.formula;
    }
    EXPECT_EQ(message, r.message) << r.formula;
  }
}

// Failing operations return a value and a message instead of stopping, often the offending
// argument: sqrt(-4) gives -4, acos(2) 2, (-8)^(1/3) the exponent 1/3. Evaluation goes on, so
// sqrt(-1)+log(0) gives -1 + 0 with the first message kept. mod takes the dividend's sign, anint
// rounds halves away from zero, aint cuts toward zero.
TEST(FormulaEvaluator, OperatorsFunctionsAndEveryMessage) {
  run_rows(
      {
          {"mod(ID,2)==0", {7}, 0, "OK"},
          {"mod(ID,2)==0", {8}, 1, "OK"},
          {"field<10000 || field>80000", {0, 0, 5000}, 1, "OK"},
          {"field<10000 || field>80000", {0, 0, 90000}, 1, "OK"},
          {"field<10000 || field>80000", {0, 0, 50000}, 0, "OK"},
          {"1||1&&0", {}, 0, "OK"},
          {"2^3^2", {}, 64, "OK"},
          {"2**10", {}, 1024, "OK"},
          {"1-2-3", {}, -4, "OK"},
          {"1 2", {}, 12, "OK"},
          {"", {}, 0, "OK"},
          {"5/0", {}, 0, "x/y, y=0"},
          {"(-8)^(1/3)", {}, 1.0 / 3.0, "x**y, x<0 and y not integer"},
          {"(-2)^3", {}, -8, "OK"},
          {"0^0", {}, 0, "Undefined result 0**0"},
          {"0^(-1)", {}, -1, "x**y, x=0 and y<0"},
          {"0^2", {}, 0, "OK"},
          {"logn(2,8)", {}, 3, "OK"},
          {"logn(0,8)", {}, 8, "logn(x, y), x/>0 or y/>0"},
          {"if(0,1,2)", {}, 2, "OK"},
          {"if(3,1,2)", {}, 1, "OK"},
          {"anint(2.5)", {}, 3, "OK"},
          {"anint(-2.5)", {}, -3, "OK"},
          {"aint(-2.7)", {}, -2, "OK"},
          {"hat(0.5)+hat(-0.5)+step(0)+delta(0)", {}, 4, "OK"},
          {"hat(0.51)+step(-1e-300)+delta(1e-300)", {}, 0, "OK"},
          {"mod(-7,3)", {}, -1, "OK"},
          {"mod(7,-3)", {}, 1, "OK"},
          {"log(0)+1", {}, 1, "log(x), x<=0"},
          {"log10(1000)", {}, 3, "OK"},
          {"log10(-1)", {}, -1, "log10(x), x<=0"},
          {"sqrt(-4)", {}, -4, "sqrt(x), x<0"},
          {"acos(2)", {}, 2, "acos(x), |x|>1"},
          {"asin(-2)", {}, -2, "asin(x), |x|>1"},
          {"max(1,2)+min(1,2)", {}, 3, "OK"},
          {"2=>1", {}, 1, "OK"},
          {"1=<2", {}, 1, "OK"},
          {"1=1", {}, 1, "OK"},
          {"1!=1", {}, 0, "OK"},
          {"besjn(1.5,1)", {}, 1, "besjn(n, x), n not integer"},
          {"besjn(20000,1)", {}, 1, "besjn(n, x), |n| > 10000"},
          {"besyn(2,0)", {}, 0, "besyn(n, x), n not integer or x/>0"},
          {"besyn(2.5,1)", {}, 1, "besyn(n, x), n not integer or x/>0"},
          {"besyn(-20000,1)", {}, 1, "besyn(n, x), |n| > 10000"},
          {"besin(0.5,1)", {}, 1, "besin(n, x), n not integer"},
          {"besin(1e5,1)", {}, 1, "besin(n, x), |n| > 10000"},
          {"beskn(0.5,1)", {}, 1, "besjk(n, x), n not integer"},
          {"beskn(-20000,1)", {}, 1, "beskn(n, x), |n| > 10000"},
          {"lgamma(0)", {}, 0, "lgamma(x), x<=0"},
          {"csch(0)", {}, 0, "1/sinh(x), sinh(x) = 0"},
          {"coth(0)", {}, 0, "1/tanh(x), tanh(x) = 0"},
          {"ierfc(2)", {}, 2, "ierfc(x), 0 < x < 2"},
          {"ierfc(0)", {}, 0, "ierfc(x), 0 < x < 2"},
          {"ierfc(1e-17)", {}, 6.0626939981635681, "OK"},
          {"erfc(1e200)", {}, 0, "OK"},
          {"gamma(-180)", {}, inf, "OK"},
          {"gamma(-171)", {}, -inf, "OK"},
          {"logi(0)", {}, 0, "logi(x), x > 0"},
          {"ierf(1)", {}, 1, "ierf(x), -1 < x < 1"},
          {"elle(1)", {}, 1, "elle(x), -1 < x < 1"},
          {"ellk(-1)", {}, -1, "ellk(x), -1 < x < 1"},
          {"ielle(0.5,2)", {}, 2, "ielle(x, phi), -1 < x < 1, -pi/2 < phi < pi/2"},
          {"iellf(1,0.5)", {}, 0.5, "iellf(x, phi), -1 < x < 1, -pi/2 < phi < pi/2"},
          {"sqrt(-1)+log(0)", {}, -1, "sqrt(x), x<0"},
          {"gamma(5)", {}, 24, "OK"},
          {"besjn(2,1)", {}, 0.11490348493190048, "OK"},
          {"sinc(0)+gauss(0)", {}, 2, "OK"},
      },
      dialog_names);
}

// mod(1,0) yields a NaN with no message; comparisons with it are false except !=, if takes it as
// true, and max returns NaN when it comes first but 1 when it comes second.
TEST(FormulaEvaluator, NotANumberRules) {
  run_rows(
      {
          {"mod(1,0)!=mod(1,0)", {}, 1, "OK"},
          {"mod(1,0)==mod(1,0)", {}, 0, "OK"},
          {"mod(1,0)<1", {}, 0, "OK"},
          {"if(mod(1,0),1,2)", {}, 1, "OK"},
          {"max(mod(1,0),1)", {}, nan_value, "OK"},
          {"max(1,mod(1,0))", {}, 1, "OK"},
          {"mod(1,0)^2", {}, nan_value, "OK"},
          {"2^mod(1,0)", {}, nan_value, "OK"},
          {"gamma(0)", {}, inf, "OK"},
      },
      "");
}

// Huge arguments must give a limit or a message quickly: powers of -2 go to inf or 0, orders past
// 10000 for besjn and besyn are refused, gamma of huge values gives inf, and NaN passes through
// besj0 and expi.
TEST(FormulaEvaluator, ExtremeArgumentsEndPromptly) {
  run_rows(
      {
          {"(-2)^1e10", {}, inf, "OK"},
          {"(-2)^exp(1000)", {}, inf, "OK"},
          {"(-2)^(-exp(1000))", {}, 0, "OK"},
          {"besjn(1e12,1)", {}, 1, "besjn(n, x), |n| > 10000"},
          {"besyn(1e9,2)", {}, 2, "besyn(n, x), |n| > 10000"},
          {"besjn(10000,3)", {}, 0, "OK"},
          {"gamma(1e9)", {}, inf, "OK"},
          {"gamma(1e300)", {}, inf, "OK"},
          {"gamma(-1e300)", {}, inf, "OK"},
          {"cbrt(exp(1000))", {}, inf, "OK"},
          {"besj0(mod(1,0))", {}, nan_value, "OK"},
          {"expi(mod(1,0))", {}, nan_value, "OK"},
          {"anint(1e300)+aint(-exp(1000))", {}, -inf, "OK"},
      },
      "");
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  // Compiled with no names set, since the formula reads none, and evaluated with an empty value
  // list.
  compile(f, "fresc(1e6)");
  EXPECT_NEAR(f.evaluate_formula({}).value, 0.5, 1e-12);
}

// ------------------------------------------------------------------------------ condition tool

// One survey line of 10 records in the order of the condition tool's names.
struct Record {
  // ID is not stored; matching_ids gives record i the ID i+1.
  double pos, field, gradient, corr_d, err, lat, lon, gps_x, gps_y, gps_z, time;
};
// Values sit on both sides of the preset limits: Field 9999 and 10000, 80000 and 80001; GPSZ 0,
// 200 and 201; time 8.49 and 8.5, 18.75 and 18.76; so each preset shows whether its bound is
// strict.
const Record line[10] = {
    {1, 5000, 1, 5000, 1, 45, 10, 10, 10, 100, 8.5},
    {2, 20000, 1, 20000, 6, 9, 10, 20, 20, 0, 8.49},
    {3, 90000, 1, 90000, 2, 45, 4.9, 30, 30, 250, 12},
    {4, 50000, 1, 50000, 7, 45, 10, 40, 40, 50, 18.75},
    {5, 85000, 1, 85000, 3, 45, 10, 50, 50, -5, 18.76},
    {6, 9999, 1, 9999, 8, 45, 10, 60, 60, 200, 10},
    {7, 10000, 1, 10000, 4, 45, 10, 70, 70, 201, 7},
    {8, 80000, 1, 80000, 5, 45, 10, 80, 80, 10, 19},
    {9, 80001, 1, 80001, 5.5, 45, 10, 90, 90, 150, 9},
    {10, 30000, 1, 30000, 0, -1, 10, 100, 100, 199, 8.5},
};

// Builds the 12 values in dialog_names order for each record and keeps the IDs whose result
// exceeds 0.5, so a condition is met when it evaluates to 1.
std::vector<int> matching_ids(T_FORMULAEVALCLASS& f) {
  std::vector<int> ids;
  for (int i = 0; i < 10; ++i) {
    const Record& r = line[i];
    const double values[12] = {static_cast<double>(i + 1),
                               r.pos,
                               r.field,
                               r.gradient,
                               r.corr_d,
                               r.err,
                               r.lat,
                               r.lon,
                               r.gps_x,
                               r.gps_y,
                               r.gps_z,
                               r.time};
    const auto v = f.evaluate_formula(values);
    EXPECT_TRUE(v.ok());
    if (v.value > 0.5) ids.push_back(i + 1);
  }
  return ids;
}

// Each preset compiles on the same object and keeps handle 1. In the last, record 8 gives
// sqrt(80^2+80^2) = 113.1 and matches, while record 7 gives sqrt(2*70^2) = 99.0 and does not.
TEST(FormulaConditionTool, PresetFormulasSelectTheExpectedRecords) {
  struct Row {
    const char* formula;
    std::vector<int> ids;
  };
  const Row rows[] = {
      {"field<10000 || field>80000", {1, 3, 5, 6, 9}},
      {"GPSZ<=0 || GPSZ>200", {2, 3, 5, 7}},
      {"err>5", {2, 4, 6, 9}},
      {"lat<10||long<5", {2, 3, 10}},
      {"time<8.5||time>18.75", {2, 5, 7, 8}},
      {"mod(ID,2)==0", {2, 4, 6, 8, 10}},
      {"sqrt(GPSX^2+GPSY^2)>100", {8, 9, 10}},
  };
  FormulaModule module;
  T_FORMULAEVALCLASS f(module);
  f.set_variable_names(dialog_names);
  for (const Row& r : rows) {
    std::string message;
    ASSERT_EQ(f.compile_formula(r.formula, message), 1) << r.formula << ": " << message;
    EXPECT_EQ(matching_ids(f), r.ids) << r.formula;
  }
}

// ------------------------------------------------------------------------------ literals

TEST(NumberLiteral, AcceptsFreeFormNumbersOnly) {
  // parse_real_literal takes an optional sign, digits with at most one dot and an e, E, d or D
  // exponent with its own sign; it refuses leading blanks, commas, hex, trailing text and
  // overflow, while underflow gives zero.
  struct Row {
    const char* text;
    bool ok;
    double value;
  };
  const Row rows[] = {
      {"1", true, 1},
      {"2.5e-3", true, 0.0025},
      {"1d3", true, 1000},
      {"1D-2", true, 0.01},
      {".5", true, 0.5},
      {"5.", true, 5},
      {"-2", true, -2},
      {"+3E+1", true, 30},
      {"1.2.3", false, 0},
      {".", false, 0},
      {"2e", false, 0},
      {"2e+", false, 0},
      {"", false, 0},
      {"e5", false, 0},
      {"1e999", false, 0},
      {"0x10", false, 0},
      {"1e5x", false, 0},
      {"1e-999", true, 0},
      {"-1e-99999", true, -0.0},
      {"1e99999", false, 0},
      {"--1", false, 0},
      {" 1", false, 0},
      {"1,5", false, 0},
  };
  for (const Row& r : rows) {
    // Preset so the check below shows that a refused literal leaves v unchanged.
    double v = -99.0;
    EXPECT_EQ(trx::parse_real_literal(r.text, v), r.ok) << r.text;
    // -0.0 compares equal to 0, so the sign of the -1e-99999 result is not tested here.
    EXPECT_EQ(v, r.ok ? r.value : -99.0) << r.text;
  }
}

}  // namespace
