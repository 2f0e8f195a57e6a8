// Data model: merging of runs into lines, tree calls, ids, searches and the base mean.
#include "survey/trxdata.hpp"
#include "tests/survey/survey_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace trx {
namespace {

using test::reading;
using test::RecordingSink;
using test::summary;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Two consecutive dates. Base lines are keyed by date, so records on these dates fall into two
// separate base lines. Labels show the day first ("07/03/2019"), while the summary strings show
// the year first ("2019/3/7").
constexpr ST_TIME day1{2019, 3, 7};
constexpr ST_TIME day2{2019, 3, 8};

// Builds survey records with an empty date. Each record gets a position counted from 1 in input
// order, so the "pos" column of a summary shows which input record went to which line. For
// example, {{'S',3},{'S',3},{'S',5}} gives positions 1, 2 and 3.
std::vector<ST_TRX_RECORD> survey_run(std::initializer_list<std::pair<char, int>> modes_and_lines) {
  std::vector<ST_TRX_RECORD> out;
  int pos = 1;
  for (const auto& [m, l] : modes_and_lines) out.push_back(reading(m, l, ST_TIME{}, pos++));
  return out;
}

// Each case runs on a fresh model and sink, so ids start at 60001 for survey lines and 50001 for
// base lines. The expected calls show that every insert of an add comes before any label of that
// add, and each line touched gets exactly one label.
TEST(TrxData, AddsMergeIntoLinesWithExactTreeCalls) {
  const struct Case {
    const char* name;
    std::function<void(T_TRXDATA&)> act;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
  } cases[] = {
      {"lines 3,3,5,3 give two lines; the fourth record joins line 3",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_records(survey_run({{'S', 3}, {'S', 3}, {'S', 5}, {'S', 3}})));
       },
       {"insert survey 60001 -", "insert survey 60002 -", "label 60001 L: 00003  - 3 Points",
        "label 60002 L: 00005  - 1 Points"},
       {"1 3 60001 0/0/0 3 pos 1 2 4", "1 5 60002 0/0/0 1 pos 3"}},
      {"a last record of another line gets its own line",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_records(survey_run({{'S', 7}, {'S', 7}, {'S', 8}})));
       },
       {"insert survey 60001 -", "insert survey 60002 -", "label 60001 L: 00007  - 2 Points",
        "label 60002 L: 00008  - 1 Points"},
       {"1 7 60001 0/0/0 2 pos 1 2", "1 8 60002 0/0/0 1 pos 3"}},
      {"interleaved base dates give two base lines",
       [](T_TRXDATA& d) {
         // Records are grouped by date, not by adjacency. Positions 1 and 3 share day1 and merge
         // into 50001 even though a day2 record sits between them.
         ASSERT_TRUE(d.add_records(std::vector{reading('A', 0, day1, 1), reading('A', 0, day2, 2),
                                               reading('A', 0, day1, 3)}));
       },
       {"insert base 50001 -", "insert base 50002 -", "label 50001 07/03/2019 - 2 Points",
        "label 50002 08/03/2019 - 1 Points"},
       {"2 0 50001 2019/3/7 2 pos 1 3", "2 0 50002 2019/3/8 1 pos 2"}},
      {"'S' and 'G' of one line number land in one line; 'Z' joins the 'A' line of its date",
       [](T_TRXDATA& d) {
         // 'S' and 'G' with number 4 merge into one survey line, while 'A' and 'Z' on day1 merge
         // into one base line. The base line also carries number 4 from its first record. Inserts
         // follow the order in which each line first appears.
         ASSERT_TRUE(d.add_records(std::vector{reading('S', 4, {}, 1), reading('G', 4, {}, 2),
                                               reading('S', 4, {}, 3), reading('A', 4, day1, 4),
                                               reading('Z', 4, day1, 5)}));
       },
       {"insert survey 60001 -", "insert base 50001 -", "label 60001 L: 00004  - 3 Points",
        "label 50001 07/03/2019 - 2 Points"},
       {"1 4 60001 0/0/0 3 pos 1 2 3", "2 4 50001 2019/3/7 2 pos 4 5"}},
      {"a deleted id is never given again",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_records(survey_run({{'S', 1}})));
         EXPECT_EQ(d.delete_line(60001), 1);
         ASSERT_TRUE(d.add_records(survey_run({{'S', 1}})));
       },
       {"insert survey 60001 -", "label 60001 L: 00001  - 1 Points", "delete 60001",
        "insert survey 60002 -", "label 60002 L: 00001  - 1 Points"},
       {"1 1 60002 0/0/0 1 pos 1"}},
      {"deleting the only base line empties the list; the next add makes a fresh first line",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_base_line(day1, std::vector{reading('A', 2, day1, 1)}));
         // find_line reports positions from 1 and returns 0 when nothing matches. After the
         // delete, the list is empty, and the next add creates a new line with id 50002 at
         // position 1.
         EXPECT_EQ(d.delete_line(50001), 1);
         EXPECT_EQ(d.base_count(), 0);
         EXPECT_EQ(d.find_line(LIST_BASE, FIND_BY_DATE, 0, day1), 0);
         ASSERT_TRUE(d.add_base_line(day1, std::vector{reading('A', 2, day1, 2)}));
         EXPECT_EQ(d.find_line(LIST_BASE, FIND_BY_DATE, 0, day1), 1);
       },
       {"insert base 50001 -", "label 50001 07/03/2019 - 1 Points", "delete 50001",
        "insert base 50002 -", "label 50002 07/03/2019 - 1 Points"},
       {"2 2 50002 2019/3/7 1 pos 2"}},
      {"a new survey line takes its number from its first record; the argument only searches",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_survey_line(9, survey_run({{'S', 3}, {'S', 3}})));
         ASSERT_TRUE(d.add_survey_line(3, survey_run({{'S', 3}})));
       },
       {"insert survey 60001 -", "label 60001 L: 00003  - 2 Points",
        "label 60001 L: 00003  - 3 Points"},
       {"1 3 60001 0/0/0 3 pos 1 2 1"}},
      {"removing the lines after a mark deletes them last first; the rest stay searchable",
       [](T_TRXDATA& d) {
         ASSERT_TRUE(d.add_records(survey_run({{'S', 1}, {'S', 2}, {'S', 3}})));
         ASSERT_TRUE(
             d.add_records(std::vector{reading('A', 0, day1, 4), reading('A', 0, day2, 5)}));
         // Keeps the first survey line and the first base line and deletes the rest last first:
         // 60003, then 60002, then 50002. The delete calls appear in that order in the expected
         // list.
         d.remove_lines_after(1, 1);
         d.remove_lines_after(5, 5);  // beyond the lists: no change
         EXPECT_EQ(d.find_line(LIST_SURVEY, FIND_BY_NUMBER, 2, ST_TIME{}), 0);
         EXPECT_EQ(d.find_line(LIST_BASE, FIND_BY_DATE, 0, day2), 0);
         EXPECT_EQ(d.find_line(LIST_BASE, FIND_BY_ID, 50002, ST_TIME{}), 0);
         ASSERT_TRUE(d.add_records(survey_run({{'S', 1}, {'S', 2}})));
         EXPECT_EQ(d.find_line(LIST_SURVEY, FIND_BY_ID, 60004, ST_TIME{}), 2);
         EXPECT_EQ(d.find_line(LIST_BASE, FIND_BY_DATE, 0, day1), 1);
       },
       {"insert survey 60001 -", "insert survey 60002 -", "insert survey 60003 -",
        "label 60001 L: 00001  - 1 Points", "label 60002 L: 00002  - 1 Points",
        "label 60003 L: 00003  - 1 Points", "insert base 50001 -", "insert base 50002 -",
        "label 50001 07/03/2019 - 1 Points", "label 50002 08/03/2019 - 1 Points", "delete 60003",
        "delete 60002", "delete 50002", "insert survey 60004 -", "label 60001 L: 00001  - 2 Points",
        "label 60004 L: 00002  - 1 Points"},
       {"1 1 60001 0/0/0 2 pos 1 1", "1 2 60004 0/0/0 1 pos 2", "2 0 50001 2019/3/7 1 pos 4"}},
      {"adopted records make new lines or join existing ones like copied ones",
       [](T_TRXDATA& d) {
         // Adopting produces the same tree calls and summaries as adding copies. The last call
         // adopts an empty array and returns true with no calls.
         ASSERT_TRUE(d.adopt_survey_line(9, survey_run({{'S', 3}, {'S', 3}})));
         ASSERT_TRUE(d.adopt_survey_line(3, survey_run({{'S', 3}})));
         ASSERT_TRUE(d.adopt_base_line(day1, std::vector{reading('A', 2, day1, 7)}));
         ASSERT_TRUE(d.adopt_base_line(day1, std::vector{reading('A', 2, day1, 8)}));
         EXPECT_TRUE(d.adopt_survey_line(4, {}));
       },
       {"insert survey 60001 -", "label 60001 L: 00003  - 2 Points",
        "label 60001 L: 00003  - 3 Points", "insert base 50001 -",
        "label 50001 07/03/2019 - 1 Points", "label 50001 07/03/2019 - 2 Points"},
       {"1 3 60001 0/0/0 3 pos 1 2 1", "2 2 50001 2019/3/7 2 pos 7 8"}},
      {"adding nothing and deleting an unknown id change nothing",
       [](T_TRXDATA& d) {
         // Empty adds report success without any tree calls. Deleting an id that does not exist
         // returns 0.
         EXPECT_TRUE(d.add_records({}));
         EXPECT_TRUE(d.add_survey_line(1, {}));
         EXPECT_TRUE(d.add_base_line(day1, {}));
         EXPECT_EQ(d.delete_line(60001), 0);
       },
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    T_TRXDATA data(&sink);
    c.act(data);
    // ElementsAreArray checks both the count and the order of the calls, so any extra, missing or
    // reordered tree call fails the case.
    EXPECT_THAT(sink.calls, ElementsAreArray(c.calls));
    EXPECT_THAT(summary(data), ElementsAreArray(c.lines));
  }
}

// A new line takes the given array itself; a line that exists copies the records and leaves
// the given array as it was.
TEST(TrxData, AdoptedArrayChangesHandsOnlyForANewLine) {
  T_TRXDATA data;
  std::vector<ST_TRX_RECORD> first = survey_run({{'S', 5}, {'S', 5}});
  const ST_TRX_RECORD* array = first.data();
  ASSERT_TRUE(data.adopt_survey_line(5, std::move(first)));
  ASSERT_EQ(data.survey_count(), 1);
  // The new line holds the very buffer that the vector had, as the equal data pointer shows.
  EXPECT_EQ(data.survey_lines()[0]->records->data(), array);

  std::vector<ST_TRX_RECORD> more = survey_run({{'S', 5}});
  ASSERT_TRUE(data.adopt_survey_line(5, std::move(more)));
  // The line already exists, so the records are copied, and the moved-from vector still holds its
  // one record.
  EXPECT_EQ(more.size(), 1U);
  EXPECT_EQ(data.survey_lines()[0]->record_count(), 3);

  std::vector<ST_TRX_RECORD> base{reading('A', 0, day2, 1)};
  const ST_TRX_RECORD* base_array = base.data();
  ASSERT_TRUE(data.adopt_base_line(day2, std::move(base)));
  // The first base line on a date also takes the caller's buffer.
  EXPECT_EQ(data.base_lines()[0]->records->data(), base_array);
}

// Survey lines are numbered 10 and 20 (ids 60001 and 60002). Base lines are numbered 30 and 40 on
// day1 and day2 (ids 50001 and 50002).
TEST(TrxData, FindLineModesAndLineByTreeItem) {
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(std::vector{reading('S', 10), reading('S', 20),
                                           reading('A', 30, day1), reading('A', 40, day2)}));
  ST_TRX_LINE* line = nullptr;
  const struct {
    std::int16_t list, mode;
    std::int32_t key;
    ST_TIME date;
    std::int32_t want;
  } cases[] = {
      {LIST_SURVEY, FIND_BY_NUMBER, 20, {}, 2},
      {LIST_SURVEY, FIND_BY_NUMBER, 30, {}, 0},
      {LIST_SURVEY, FIND_BY_ID, 60001, {}, 1},
      {LIST_SURVEY, FIND_BY_ID, 50001, {}, 0},
      {LIST_SURVEY, FIND_BY_DATE, 0, day1, 0},  // survey lines carry 0/0/0
      {LIST_SURVEY, FIND_BY_DATE, 0, ST_TIME{}, 1},
      {LIST_BASE, FIND_BY_DATE, 0, day2, 2},
      {7, 9, 0, day2, 2},  // any other list is base, any other mode is date
      {LIST_BASE, FIND_BY_NUMBER, 40, {}, 2},
      {LIST_BASE, FIND_BY_ID, 50002, {}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data.find_line(c.list, c.mode, c.key, c.date), c.want)
        << c.list << " " << c.mode << " " << c.key;
  }

  // On a match, the call returns the line's position and sets the out pointer. On a miss, it
  // returns 0 and leaves the pointer as it was.
  EXPECT_EQ(data.line_by_tree_item(50002, FIND_BY_ID, line), 2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->line_number, 40);
  ST_TRX_LINE* untouched = line;
  EXPECT_EQ(data.line_by_tree_item(12345, FIND_BY_ID, line), 0);
  EXPECT_EQ(line, untouched);
  // line_at counts from 1 and returns nullptr for 0 or for any position past the end.
  EXPECT_EQ(data.line_at(LIST_SURVEY, 2)->line_number, 20);
  EXPECT_EQ(data.line_at(LIST_SURVEY, 3), nullptr);
  EXPECT_EQ(data.line_at(LIST_BASE, 0), nullptr);

  // Positions after a deleted line move up.
  EXPECT_EQ(data.delete_line(60001), 1);
  EXPECT_EQ(data.find_line(LIST_SURVEY, FIND_BY_NUMBER, 20, {}), 1);
  EXPECT_EQ(data.find_line(LIST_SURVEY, FIND_BY_NUMBER, 10, {}), 0);
}

// A survey label is "L:" followed by the number in six characters, zero-padded after the sign
// slot. So 12 gives " 00012" and -12 gives "-00012", and a number too wide for the field becomes
// "******". A base label is dd/mm/yyyy, with stars when the fields do not fit.
TEST(TrxData, LabelsFollowTheEditDescriptors) {
  const struct {
    std::int16_t kind;
    std::int32_t number;
    ST_TIME date;
    int count;
    std::string want;
  } cases[] = {
      {LINE_KIND_SURVEY, 12, {}, 250, "L: 00012  - 250 Points"},
      {LINE_KIND_BASE, 1, {2019, 3, 7}, 30, "07/03/2019 - 30 Points"},
      {LINE_KIND_SURVEY, 123456, {}, 1, "L:123456  - 1 Points"},
      {LINE_KIND_SURVEY, -12, {}, 0, "L:-00012  - 0 Points"},
      {LINE_KIND_SURVEY, 1234567, {}, 1, "L:******  - 1 Points"},
      {LINE_KIND_BASE, 0, {0, 0, 0}, 1, "00/00/0000 - 1 Points"},
      {LINE_KIND_BASE, 0, {32767, 123, -1}, 1, "**/**/**** - 1 Points"},
      {0, 0, {99, 1, 2}, 2, "02/01/0099 - 2 Points"},  // any kind but survey uses the date form
  };
  for (const auto& c : cases) {
    ST_TRX_LINE line;
    line.kind = c.kind;
    line.line_number = c.number;
    line.date = c.date;
    // The label takes its point count from the size of records, so the line is filled with that
    // many default records.
    line.records.emplace(static_cast<std::size_t>(c.count));
    EXPECT_EQ(line_label(line), c.want);
    // Every form stays within 40 characters, even the overflow cases.
    EXPECT_LE(line_label(line).size(), 40U);
  }
}

// Base ids used to run into the survey range after 10,000 base lines, so deleting such a
// base line removed the survey line that shared its id.
TEST(TrxData, TenThousandBaseLinesNeverShareAnIdWithSurveyLines) {
  RecordingSink sink;
  T_TRXDATA data(&sink);
  std::vector<ST_TRX_RECORD> records;
  ST_TIME date{2000, 1, 1}, time{};
  // Each step moves the date forward by one day (86400 s), so every record opens its own base
  // line. That gives 10001 base lines.
  for (int i = 0; i < 10001; ++i) {
    records.push_back(reading('A', 0, date, i));
    add_seconds(date, time, 86400);
  }
  records.push_back(reading('S', 5));
  ASSERT_TRUE(data.add_records(records));
  ASSERT_EQ(data.base_count(), 10001);
  ASSERT_EQ(data.survey_count(), 1);

  // Ids 50001 to 59999 cover the first 9999 base lines. The id then jumps to 1'000'000'001, past
  // the survey range that starts at 60001.
  EXPECT_EQ(data.line_at(LIST_BASE, 9999)->tree_id, 59999);
  EXPECT_EQ(data.line_at(LIST_BASE, 10000)->tree_id, 1'000'000'001);
  EXPECT_EQ(data.line_at(LIST_BASE, 10001)->tree_id, 1'000'000'002);
  std::vector<std::int32_t> ids;
  for (const auto& l : data.base_lines()) ids.push_back(l->tree_id);
  ids.push_back(data.line_at(LIST_SURVEY, 1)->tree_id);
  // After sorting, adjacent_find finds no equal neighbours. This shows that no base id equals
  // another base id or the survey line's id.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

  const std::int32_t victim = data.line_at(LIST_BASE, 10000)->tree_id;
  sink.calls.clear();
  EXPECT_EQ(data.delete_line(victim), 1);
  EXPECT_THAT(sink.calls, ElementsAre("delete " + std::to_string(victim)));
  EXPECT_EQ(data.base_count(), 10000);
  ASSERT_EQ(data.survey_count(), 1);
  EXPECT_EQ(data.line_at(LIST_SURVEY, 1)->line_number, 5);
  EXPECT_EQ(data.line_at(LIST_BASE, 10000)->tree_id, 1'000'000'002);
}

TEST(TrxData, MeanBaseFieldIsAccurateOverADayOfReadings) {
  T_TRXDATA empty;
  // With no base lines the mean is 0 rather than a division by zero.
  EXPECT_EQ(empty.mean_base_field(), 0.0F);
  EXPECT_EQ(empty.count_survey_records(), 0);

  // A fixed seed makes the noise, and therefore the reference mean, the same on every run.
  std::mt19937 rng(54322);
  std::uniform_real_distribution<double> noise(-20.0, 20.0);
  std::vector<ST_TRX_RECORD> records;
  long double reference = 0.0L;
  for (int i = 0; i < 100000; ++i) {
    // Two dates, so the mean spans lines.
    records.push_back(reading('A', 0, i < 60000 ? day1 : day2, i, 54322.0 + noise(rng)));
    reference += records.back().Field;
  }
  reference /= 100000.0L;
  // If this survey reading were counted, it would shift the mean by about 10000 (1e9 / 100001).
  records.push_back(reading('S', 1, {}, 0, 1e9));  // survey readings do not count
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(records));
  // The tolerance of 0.01 around 54322 is only a few steps of a float at that size (about 0.004
  // each). The reference sum is kept in long double.
  EXPECT_NEAR(data.mean_base_field(), static_cast<double>(reference), 0.01);
  EXPECT_EQ(data.count_survey_records(), 1);
}

// An array that forms one run into a new line becomes that line's records without a copy, with
// the same tree calls; any other add copies and leaves the array as it was.
TEST(TrxData, AnArrayGivenWholeBecomesItsNewLine) {
  T_TRXDATA data;
  RecordingSink sink;
  // The sink is attached after construction. The tree calls that follow go to it.
  data.set_tree_sink(&sink);
  std::vector<ST_TRX_RECORD> run = survey_run({{'S', 4}, {'S', 4}});
  const ST_TRX_RECORD* held = run.data();
  // The whole array is one run that becomes a new line, so the line holds the same buffer.
  ASSERT_TRUE(data.add_records_taking(std::move(run)));
  EXPECT_EQ(data.line_at(LIST_SURVEY, 1)->records->data(), held);
  EXPECT_THAT(sink.calls, ElementsAre("insert survey 60001 -", "label 60001 L: 00004  - 2 Points"));
  std::vector<ST_TRX_RECORD> more = survey_run({{'S', 4}});  // joins line 4: copied
  ASSERT_TRUE(data.add_records_taking(std::move(more)));
  EXPECT_EQ(more.size(), 1U);  // NOLINT(bugprone-use-after-move): documented to stay
  EXPECT_THAT(summary(data), ElementsAre("1 4 60001 0/0/0 3 pos 1 2 1"));
}

// Interleaved runs into new lines: the line with the most records keeps the array, its records
// moved together in order, and the others are copied out; each label is made once. An array
// with far more room than its records is copied into a line of their size.
TEST(TrxData, TheLargestNewLineTakesTheArrayWithItsRecordsMovedTogether) {
  T_TRXDATA data;
  RecordingSink sink;
  data.set_tree_sink(&sink);
  std::vector<ST_TRX_RECORD> runs =
      survey_run({{'S', 4}, {'S', 5}, {'S', 4}, {'S', 4}, {'S', 5}, {'S', 4}});
  const ST_TRX_RECORD* held = runs.data();
  ASSERT_TRUE(data.add_records_taking(std::move(runs)));
  EXPECT_EQ(data.line_at(LIST_SURVEY, 1)->records->data(), held);
  EXPECT_THAT(summary(data),
              ElementsAre("1 4 60001 0/0/0 4 pos 1 3 4 6", "1 5 60002 0/0/0 2 pos 2 5"));
  EXPECT_THAT(sink.calls,
              ElementsAre("insert survey 60001 -", "insert survey 60002 -",
                          "label 60001 L: 00004  - 4 Points", "label 60002 L: 00005  - 2 Points"));
  std::vector<ST_TRX_RECORD> roomy = survey_run({{'S', 7}});
  // The capacity of 100000 far exceeds the single record, so the new line gets a copy sized to one
  // record instead of the roomy buffer.
  roomy.reserve(100000);
  ASSERT_TRUE(data.add_records_taking(std::move(roomy)));
  EXPECT_EQ(data.line_at(LIST_SURVEY, 3)->records->capacity(), 1U);
}

TEST(TrxData, WithoutSinkTheModelWorksTheSame) {
  // No sink is set, so the model runs without tree calls but keeps the same merging, ids and
  // deletes.
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(survey_run({{'S', 3}, {'S', 3}, {'S', 5}, {'S', 3}})));
  EXPECT_THAT(summary(data), ElementsAre("1 3 60001 0/0/0 3 pos 1 2 4", "1 5 60002 0/0/0 1 pos 3"));
  EXPECT_EQ(data.delete_line(60002), 1);
  EXPECT_EQ(data.count_survey_records(), 3);
}

}  // namespace
}  // namespace trx
