// Condition formulas and the conversion to single data, without the dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/removecondition.hpp"
#include "app/singledata.hpp"
#include "app/trxprocess.hpp"
#include "formula/formulaeval.hpp"
#include "survey/trxdata.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/survey/survey_fixtures.hpp"

namespace trx {
namespace {

using test::make_line;
using test::make_records;

TEST(ConditionFormula, LineBreaksReadAsBlanksAndBlankFormulasCompileNothing) {
  // Each of the two line-break characters becomes one blank, so "\r\n" turns into two blanks
  // between "field>1" and "&& err<2".
  EXPECT_EQ(condition_formula_text("field>1\r\n&& err<2"), "field>1  && err<2");
  FormulaModule module;
  T_FORMULAEVALCLASS eval(module);
  EXPECT_TRUE(compile_condition(eval, "field>1\r\n&& err<2").compiled);
  // Blank or whitespace-only formulas give compiled false with an empty message, so no error is
  // reported for them.
  for (const char* blank : {"", "   ", "\r\n \t"}) {
    const ConditionCompile c = compile_condition(eval, blank);
    EXPECT_FALSE(c.compiled) << '"' << blank << '"';
    EXPECT_EQ(c.message, "") << '"' << blank << '"';
  }
}

// Every preset and the decimation formula must compile. Failing formulas must return a message
// that starts with the given text, with no trailing blank and no evaluator handle left open.
TEST(ConditionFormula, EveryPresetCompilesAndErrorsComeBackWithTheEvaluatorsText) {
  FormulaModule module;
  T_FORMULAEVALCLASS eval(module);
  for (std::string_view preset : condition_presets)
    EXPECT_TRUE(compile_condition(eval, preset).compiled) << preset;
  EXPECT_TRUE(compile_condition(eval, decimate_formula).compiled);
  struct Case {
    const char* formula;
    const char* message_start;
  };
  // The misspelt "feild" expects an empty prefix: any non-empty message passes, since every string
  // starts with "".
  const Case cases[] = {{"feild>1", ""}, {"field>1000,<2000", "Operand missing"}};
  for (const Case& c : cases) {
    const ConditionCompile r = compile_condition(eval, c.formula);
    EXPECT_FALSE(r.compiled) << c.formula;
    EXPECT_FALSE(r.message.empty()) << c.formula;
    // rfind from position 0 checks for a prefix: it returns 0 only when the message starts with
    // message_start.
    EXPECT_EQ(r.message.rfind(c.message_start, 0), 0U) << c.formula << ": " << r.message;
    EXPECT_NE(r.message.back(), ' ') << c.formula;
    EXPECT_EQ(eval.handle(), 0) << c.formula;
  }
}

// The compiled condition drives the engine: decimation removes the even record numbers.
TEST(ConditionFormula, DecimationRemovesEveryEvenRecordNumber) {
  FormulaModule module;
  T_FORMULAEVALCLASS eval(module);
  ST_TRX_LINE line = make_line(10, LINE_KIND_SURVEY);
  ST_PROCESS process;
  ASSERT_TRUE(process.load_line(line));
  ASSERT_TRUE(compile_condition(eval, decimate_formula).compiled);
  // With mode 0 the matching records are only counted; with mode 1 they are removed.
  EXPECT_EQ(process.remove_by_condition(eval, 0), 5);  // counting leaves the line
  EXPECT_EQ(process.count(), 10);
  EXPECT_EQ(process.remove_by_condition(eval, 1), 5);
  EXPECT_EQ(test::positions_of(process.records()), (std::vector<std::int32_t>{1, 3, 5, 7, 9}));
}

// to is from + (n - 1) * step, worked out in 64 bits, and ok holds only when to stays within
// -99999..99999. For example, 1000 readings from 99001 with step 1 give 100000, which fails.
TEST(SinglePositionEnd, LastPositionIn64BitsAndItsRange) {
  struct Case {
    std::int32_t n, from, step;
    std::int64_t to;
    bool ok;
  };
  const Case cases[] = {
      {1000, 99000, 1, 99999, true},
      {1000, 99001, 1, 100000, false},
      {500, 100, -2, -898, true},
      {5, 7, 0, 7, true},
      {500, 100, 2, 1098, true},
      {1000, -99000, -1, -99999, true},
      {1000, -99001, -1, -100000, false},
      {1, 99999, 100, 99999, true},
      {30'000'000, 0, 100, 2'999'999'900, false},
      {2'147'483'647, 99999, -100, 99999 - 214'748'364'600LL, false},
  };
  for (const Case& c : cases) {
    const SinglePositionEnd e = single_position_end(c.n, c.from, c.step);
    EXPECT_EQ(e.to, c.to) << c.n << " " << c.from << " " << c.step;
    EXPECT_EQ(e.ok, c.ok) << c.n << " " << c.from << " " << c.step;
  }
}

// As tested, 'A' and 'S' become 'S', while 'Z' and 'G' become 'G'; line and position are
// reassigned and every other field is kept.
TEST(SingleRecords, ModesAutoBecomeSurveyAndEveryOtherFieldStays) {
  std::vector<ST_TRX_RECORD> in = make_records(6, LINE_KIND_BASE);
  const char modes[] = {'A', 'Z', 'S', 'G', 'A', 'Z'};
  const char want[] = {'S', 'G', 'S', 'G', 'S', 'G'};
  for (std::size_t i = 0; i < in.size(); ++i) {
    in[i].M = modes[i];
    in[i].flags = 1;
    in[i].mSec = static_cast<std::int16_t>(100 + i);
  }
  const std::vector<ST_TRX_RECORD> out = single_records(in, 7, 100, -3);
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i].M, want[i]);
    EXPECT_EQ(out[i].Line, 7);
    EXPECT_EQ(out[i].Pos, 100 - 3 * static_cast<std::int32_t>(i));
    // Every byte but mode, line and position is the source record's.
    ST_TRX_RECORD same = out[i];
    same.M = in[i].M;
    same.Line = in[i].Line;
    same.Pos = in[i].Pos;
    EXPECT_EQ(std::memcmp(&same, &in[i], sizeof same), 0);
  }
}

// A second conversion with the same number appends to the existing survey line instead of adding a
// new one; the tree gets only one insert in total.
TEST(ConvertToSingleLine, AddsOneSurveyLineAndAppendsOnASecondRun) {
  test::RecordingSink sink;
  T_TRXDATA data(&sink);
  ASSERT_TRUE(data.add_records(make_records(500, LINE_KIND_BASE)));
  const ST_TRX_LINE& base = *data.base_lines().front();
  const std::vector<ST_TRX_RECORD> before = *base.records;
  sink.calls.clear();

  // 500 records from position 100 in steps of 2 end at 100 + 499 * 2 = 1098.
  ASSERT_TRUE(convert_to_single_line(data, *base.records, 7, 100, 2));
  ASSERT_EQ(data.survey_count(), 1);
  const ST_TRX_LINE& single = *data.survey_lines().front();
  EXPECT_EQ(single.line_number, 7);
  EXPECT_EQ(single.kind, LINE_KIND_SURVEY);
  ASSERT_EQ(single.record_count(), 500);
  EXPECT_EQ(single.records->front().Pos, 100);
  EXPECT_EQ(single.records->back().Pos, 1098);
  const auto inserts = [&sink] {
    return std::count_if(sink.calls.begin(), sink.calls.end(),
                         [](const std::string& c) { return c.rfind("insert", 0) == 0; });
  };
  ASSERT_EQ(inserts(), 1);
  EXPECT_EQ(sink.calls[0].rfind("insert survey ", 0), 0U) << sink.calls[0];

  ASSERT_TRUE(convert_to_single_line(data, *base.records, 7, 100, 2));
  EXPECT_EQ(data.survey_count(), 1);
  EXPECT_EQ(single.record_count(), 1000);
  // The appended block starts its positions again at 100, at index 500.
  EXPECT_EQ((*single.records)[500].Pos, 100);
  EXPECT_EQ(inserts(), 1);
  // The base-station line is untouched.
  ASSERT_EQ(base.record_count(), 500);
  EXPECT_EQ(std::memcmp(base.records->data(), before.data(), before.size() * sizeof before[0]), 0);
}

}  // namespace
}  // namespace trx
