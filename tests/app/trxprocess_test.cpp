// The processing engine on its working copy: removal, filters, statistics, sorting, averaging
// and writing back into the data model.
#include "app/trxprocess.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "formula/formulaeval.hpp"
#include "survey/trxdata.hpp"
#include "tests/app/line_builder.hpp"

namespace trx {
namespace {

using test::fields_of;
using test::LINE_SHAPE;
using test::make_line;
using test::make_records;
using test::positions_of;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Channel number the process tools read as the Field value; the tests also use 12, which
// ToolsWorkOnTheChosenChannelOnly shows acting on CorrD, and 16, read there as Grad.
constexpr std::int32_t FIELD = 11;

// Positions of the working records in their current order, compared after removals, sorts and
// averaging to see which records remain and where.
std::vector<std::int32_t> working_positions(const ST_PROCESS& p) {
  return positions_of(p.records());
}

// Field values of the working records, compared with the source line to show whether a tool
// changed anything.
std::vector<double> working_fields(const ST_PROCESS& p) { return fields_of(p.records()); }

// Shape with only the Field values set, so every other record value keeps what the builder gives
// it.
LINE_SHAPE with_fields(std::vector<double> fields) {
  LINE_SHAPE shape;
  shape.fields = std::move(fields);
  return shape;
}

// Shape with only the positions set, for tests where the order or repetition of positions matters.
LINE_SHAPE with_positions(std::vector<std::int32_t> positions) {
  LINE_SHAPE shape;
  shape.positions = std::move(positions);
  return shape;
}

// ------------------------------------------------------------------ working copy

TEST(ProcessCopy, LoadCopiesTheLineAndLeavesItUntilSaved) {
  // load_line keeps the address of the source line but gives the tools a separate working line
  // with its line number, kind, tree id and date; the removal and the Field write below change
  // only that copy, so the source keeps 4 records and a first Field of 50000.
  ST_TRX_LINE line = make_line(4, LINE_KIND_BASE);
  line.line_number = 7;
  line.tree_id = 50003;
  ST_PROCESS p;
  EXPECT_EQ(p.source_line(), nullptr);
  EXPECT_EQ(p.working_line(), nullptr);

  ASSERT_TRUE(p.load_line(line));
  EXPECT_EQ(p.source_line(), &line);
  ASSERT_NE(p.working_line(), nullptr);
  EXPECT_EQ(p.working_line()->line_number, 7);
  EXPECT_EQ(p.working_line()->kind, LINE_KIND_BASE);
  EXPECT_EQ(p.working_line()->tree_id, 50003);
  EXPECT_EQ(p.working_line()->date, line.date);
  EXPECT_EQ(p.count(), 4);

  // remove_range takes the end by reference and may rewrite it, so it has to be a named variable.
  std::int32_t to = 2;
  p.remove_range(1, to);
  p.records()[0].Field = -1.0;
  EXPECT_EQ(p.working_line()->record_count(), 2);
  EXPECT_EQ(line.record_count(), 4);
  EXPECT_EQ((*line.records)[0].Field, 50000.0);

  // clear_process drops both line pointers and empties the records, returning the process to the
  // state of a fresh object.
  p.clear_process();
  EXPECT_EQ(p.source_line(), nullptr);
  EXPECT_EQ(p.working_line(), nullptr);
  EXPECT_EQ(p.count(), 0);
  EXPECT_TRUE(p.records().empty());
}

TEST(ProcessCopy, RemoveRange) {
  // Each case removes the 1-based inclusive range from..to out of n records and gives the end
  // value remove_range leaves behind and the positions that survive.
  struct Case {
    const char* name;
    std::int32_t n, from, to;
    std::int32_t to_after;
    std::vector<std::int32_t> left;
  };
  // A range covering every record is cut back so the last record stays: 1..10 of 10 removes 1..9
  // and turns to into 9. A from below 1, a to past n or a from after to changes nothing and leaves
  // to as given.
  const Case cases[] = {
      {"every record keeps the last", 10, 1, 10, 9, {10}},
      {"one record stays", 1, 1, 1, 1, {1}},
      {"middle range", 10, 3, 5, 5, {1, 2, 6, 7, 8, 9, 10}},
      {"first record", 10, 1, 1, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"tail", 10, 8, 10, 10, {1, 2, 3, 4, 5, 6, 7}},
      {"reversed range refused", 10, 7, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"from below 1 refused", 5, 0, 2, 2, {1, 2, 3, 4, 5}},
      {"to beyond n refused", 5, 4, 6, 6, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_TRX_LINE line = make_line(c.n, LINE_KIND_SURVEY);
    ST_PROCESS p;
    ASSERT_TRUE(p.load_line(line));
    std::int32_t to = c.to;
    p.remove_range(c.from, to);
    EXPECT_EQ(to, c.to_after);
    EXPECT_THAT(working_positions(p), ElementsAreArray(c.left));
    EXPECT_EQ(p.count(), static_cast<std::int32_t>(c.left.size()));
    // The working line's own record count must follow each removal, not only the record vector.
    EXPECT_EQ(p.working_line()->record_count(), p.count());
  }
}

// With no line loaded save_to_line has no target, reports false and the process stays empty.
TEST(ProcessCopy, SaveWithoutLineOnShowDoesNothing) {
  ST_PROCESS p;
  EXPECT_FALSE(p.save_to_line());
  EXPECT_EQ(p.count(), 0);
}

TEST(ProcessCopy, SaveKeepsRecordsImportedBehindTheWorkingCopy) {
  // The line is taken from the data model so that records can be appended to it after the working
  // copy was made.
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(make_records(10, LINE_KIND_SURVEY)));
  ST_TRX_LINE* line = nullptr;
  // A positive return means the lookup by tree id 60001 found a line and set the pointer.
  ASSERT_GT(data.line_by_tree_item(60001, FIND_BY_ID, line), 0);
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(*line));

  LINE_SHAPE later;
  // Positions 101..105 keep the later records apart from the ten loaded ones, so their place after
  // the save can be seen.
  later.first_position = 101;
  ASSERT_TRUE(data.add_records(make_records(5, LINE_KIND_SURVEY, later)));
  ASSERT_EQ(line->record_count(), 15);
  std::int32_t to = 3;
  p.remove_range(2, to);

  // The save writes working records 1 and 4..10 back and keeps the five records appended after
  // loading at the end, 13 in all; the working copy then matches the line.
  ASSERT_TRUE(p.save_to_line());
  EXPECT_THAT(positions_of(*line->records),
              ElementsAre(1, 4, 5, 6, 7, 8, 9, 10, 101, 102, 103, 104, 105));
  EXPECT_THAT(working_positions(p), ElementsAreArray(positions_of(*line->records)));
  EXPECT_EQ(p.working_line()->record_count(), 13);

  // A second save must not append the same records again; tools go on working.
  to = 1;
  p.remove_range(1, to);
  ASSERT_TRUE(p.save_to_line());
  // 13 less the one removed record; the five later records were not appended a second time.
  EXPECT_EQ(line->record_count(), 12);
  EXPECT_EQ(positions_of(*line->records).front(), 4);
}

// ------------------------------------------------------------------ filters

// The moving average as the engine defines it: every window sum is taken afresh, in place
// from left to right, so each window sees the values already replaced to its left.
void reference_moving_average(std::vector<double>& x, int w, int passes) {
  // Half width: with w = 5, h = 2, so on 20 values only indices 2..17 are replaced and the first
  // and last two keep their values.
  const int h = w / 2;
  const int m = static_cast<int>(x.size());
  for (int pass = 0; pass < passes; ++pass) {
    for (int p = h; p < m - h; ++p) {
      // The window runs from p-h to p+h inclusive, 2h+1 values, divided by w; x[p-h..p-1] already
      // hold this pass's results.
      x[p] = std::accumulate(x.begin() + (p - h), x.begin() + (p + h + 1), 0.0) / w;
    }
  }
}

// A ramp 1..20 with 100 at index 9 is averaged with width 5 over three passes and must match the
// in-place reference value for value.
TEST(ProcessFilter, MovingAverageInPlaceLeftToRight) {
  std::vector<double> ramp(20);
  std::iota(ramp.begin(), ramp.end(), 1.0);
  ramp[9] = 100.0;  // one outlier
  ST_TRX_LINE line = make_line(20, LINE_KIND_SURVEY, with_fields(ramp));
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));

  // Arguments are from, to, channel, width, passes and the boundary switch; with the switch false
  // the two values at each end stay, as the loop below checks.
  ASSERT_TRUE(p.moving_average(1, 20, FIELD, 5, 3, false));

  std::vector<double> expected = ramp;
  reference_moving_average(expected, 5, 3);
  const std::vector<double> got = working_fields(p);
  EXPECT_THAT(got, ElementsAreArray(expected));
  for (const int k : {0, 1, 18, 19}) {
    EXPECT_EQ(got[k], ramp[k]) << "value " << k + 1;
  }
  // Averaging from an untouched copy of each pass would give another result.
  std::vector<double> from_copy = ramp;
  for (int pass = 0; pass < 3; ++pass) {
    const std::vector<double> before = from_copy;
    // Each pass averages from a snapshot taken before it, so no window sees a value replaced
    // earlier in the same pass.
    for (int q = 2; q < 18; ++q) {
      from_copy[q] = std::accumulate(before.begin() + q - 2, before.begin() + q + 3, 0.0) / 5;
    }
  }
  EXPECT_NE(got, from_copy);
}

// With boundary true every value, the ends too, is replaced left to right: second (0+0+3)/3 = 1,
// third (1+3+0)/3 = 4/3 using the new 1, fourth (4/3+0+0)/3 = 4/9, fifth (4/9+0+0)/3 = 4/27; with
// these data anything counted beyond the ends adds 0.
TEST(ProcessFilter, MovingAverageBoundaryFillsBeyondTheEnds) {
  // Width 3 on 0 0 3 0 0, one pass, worked by hand.
  ST_TRX_LINE line = make_line(5, LINE_KIND_SURVEY, with_fields({0, 0, 3, 0, 0}));
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  ASSERT_TRUE(p.moving_average(1, 5, FIELD, 3, 1, true));
  const std::vector<double> got = working_fields(p);
  const double expected[] = {0.0, 1.0, 4.0 / 3.0, 4.0 / 9.0, 4.0 / 27.0};
  for (int k = 0; k < 5; ++k) {
    EXPECT_DOUBLE_EQ(got[k], expected[k]) << "value " << k + 1;
  }
}

// Whatever moving_average returns, the working Field values must still equal the source. Width 5
// over 4 records, width 0 or a reversed range returns false; zero passes returns true and changes
// nothing.
TEST(ProcessFilter, MovingAverageRefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::int32_t from, to, w, passes;
    bool boundary;
    bool result;
  };
  const Case cases[] = {
      {"range shorter than width", 1, 4, 5, 3, false, false},
      {"range shorter than width, boundary", 1, 4, 5, 3, true, false},
      {"no passes", 1, 10, 5, 0, true, true},
      {"width 0", 1, 10, 0, 1, false, false},
      {"reversed range", 8, 2, 3, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ST_TRX_LINE line = make_line(10, LINE_KIND_SURVEY);
    ST_PROCESS p;
    ASSERT_TRUE(p.load_line(line));
    EXPECT_EQ(p.moving_average(c.from, c.to, FIELD, c.w, c.passes, c.boundary), c.result);
    EXPECT_EQ(working_fields(p), fields_of(*line.records));
  }
}

// Record 50 stands 20 above a flat 1000; the return counts the values remove_spikes changed.
TEST(ProcessFilter, RemoveSpikes) {
  std::vector<double> flat(100, 1000.0);
  flat[49] = 1020.0;
  ST_TRX_LINE line = make_line(100, LINE_KIND_SURVEY, with_fields(flat));
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));

  EXPECT_EQ(p.remove_spikes(1, 14, FIELD, 15, 8.0), 0);  // range shorter than the window
  EXPECT_EQ(p.remove_spikes(1, 100, FIELD, 2, 8.0), 0);  // no neighbours to average
  EXPECT_EQ(p.remove_spikes(1, 100, FIELD, 1, 8.0), 0);
  EXPECT_EQ(working_fields(p), flat);

  // With a 15-record window over the whole line only the spike is counted and it is set back to
  // 1000, the level of its neighbours.
  EXPECT_EQ(p.remove_spikes(1, 100, FIELD, 15, 8.0), 1);
  EXPECT_EQ(working_fields(p), std::vector<double>(100, 1000.0));
}

// fill_range replaces the values between the two ends of the range; the last argument picks the
// curve, 1 a straight line and 2 a cosine half wave, as the expected values show.
TEST(ProcessFilter, FillRange) {
  ST_TRX_LINE line = make_line(7, LINE_KIND_SURVEY, with_fields({10, 99, 99, 99, 20, 77, 30}));
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));

  EXPECT_TRUE(p.fill_range(6, 7, FIELD, 1));  // two values: nothing to fill
  EXPECT_TRUE(p.fill_range(5, 7, FIELD, 2));  // three: the middle becomes the mean of the ends
  EXPECT_NEAR(working_fields(p)[5], 25.0, 1e-12);
  // Straight line from 10 to 20 over records 1..5, steps of (20-10)/4 = 2.5; record 6 keeps the 25
  // from the previous call.
  EXPECT_TRUE(p.fill_range(1, 5, FIELD, 1));
  EXPECT_THAT(working_fields(p),
              ElementsAre(10, 12.5, 15, 17.5, 20, ::testing::DoubleNear(25, 1e-12), 30));

  // load_line on the same process replaces the working copy with the other line.
  ST_TRX_LINE other = make_line(5, LINE_KIND_SURVEY, with_fields({10, 0, 0, 0, 20}));
  ASSERT_TRUE(p.load_line(other));
  // Mode 2 over 5 values gives 15 - 5*cos(pi*k/4) for k = 0..4: 10, 15-5*sqrt(0.5), 15,
  // 15+5*sqrt(0.5), 20; on three values the middle is 25 - 5*cos(pi/2) = 25, the mean of the ends.
  EXPECT_TRUE(p.fill_range(1, 5, FIELD, 2));
  const double half_sqrt2 = std::sqrt(0.5);
  EXPECT_THAT(working_fields(p),
              ElementsAre(10, ::testing::DoubleNear(15 - 5 * half_sqrt2, 1e-12),
                          ::testing::DoubleNear(15, 1e-12),
                          ::testing::DoubleNear(15 + 5 * half_sqrt2, 1e-12), 20));
}

// Channel 12 is averaged: width 5 on 5 records replaces only record 3, with the mean of the CorrD
// values 49980..49984, while its Field and GPS_Z stay as loaded.
TEST(ProcessFilter, ToolsWorkOnTheChosenChannelOnly) {
  ST_TRX_LINE line = make_line(5, LINE_KIND_SURVEY);
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  ASSERT_TRUE(p.moving_average(1, 5, 12, 5, 1, false));
  const ST_TRX_RECORD& r = p.records()[2];
  EXPECT_DOUBLE_EQ(r.CorrD, (49980 + 49981 + 49982 + 49983 + 49984) / 5.0);
  EXPECT_EQ(r.Field, 50002.0);
  EXPECT_EQ(r.GPS_Z, (*line.records)[2].GPS_Z);
}

// ------------------------------------------------------------------ statistics

ST_STATISTICS statistics_of(const std::vector<double>& values, std::int32_t channel = FIELD) {
  // Builds a survey line with the given Field values and returns the statistics over all its
  // records; EXPECT is used because gtest's ASSERT macros work only in functions returning void.
  LINE_SHAPE shape;
  shape.fields = values;
  ST_TRX_LINE line = make_line(static_cast<std::int32_t>(values.size()), LINE_KIND_SURVEY, shape);
  ST_PROCESS p;
  EXPECT_TRUE(p.load_line(line));
  ST_STATISTICS s;
  EXPECT_TRUE(p.compute_statistics(1, p.count(), channel, s));
  return s;
}

// An even count gives the mean of the two middle values and an odd count the middle one, whatever
// the input order; the last case needs the exact mean of two close values near 50000.
TEST(ProcessStatistics, ExactMedian) {
  struct Case {
    std::vector<double> values;
    double median;
  };
  const Case cases[] = {
      {{1, 2, 3, 4}, 2.5},
      {{4, 1, 3, 2}, 2.5},
      {{1, 2, 3}, 2},
      {{3, 1, 2}, 2},
      {{5, 5}, 5},
      {{1, 1, 2, 2, 2, 3}, 2},
      {{-7}, -7},
      {{0.1, 0.7}, 0.4},
      {{50000.123456789, 50000.123456791}, 50000.12345679},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    EXPECT_DOUBLE_EQ(statistics_of(c.values).median, c.median);
  }
}

TEST(ProcessStatistics, MedianOfManyRandomValuesIsTheSortedMiddle) {
  // Fixed seed, so the values and their sorted middle are the same each run; 10001 values test the
  // odd case, 10000 the even one, and the median must match exactly.
  std::mt19937 gen(20261214);
  std::normal_distribution<double> dist(50000.0, 300.0);
  for (const std::size_t m : {10001U, 10000U}) {
    std::vector<double> values(m);
    for (double& v : values) {
      v = dist(gen);
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double middle = m % 2 == 1 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) / 2;
    EXPECT_EQ(statistics_of(values).median, middle) << m << " values";
  }
}

TEST(ProcessStatistics, AllFigures) {
  // Deviations from the mean 5 square to 9,1,1,1,0,0,4,16, summing to 32, so the variance is 32/8
  // = 4; the median is (4+5)/2 and peak_peak 9-2.
  const ST_STATISTICS s = statistics_of({2, 4, 4, 4, 5, 5, 7, 9});
  EXPECT_EQ(s.minimum, 2);
  EXPECT_EQ(s.maximum, 9);
  EXPECT_EQ(s.sum, 40);
  EXPECT_EQ(s.mean, 5);
  EXPECT_EQ(s.median, 4.5);
  EXPECT_EQ(s.peak_peak, 7);
  EXPECT_DOUBLE_EQ(s.std_error, std::sqrt(4.0 / 8.0));  // variance 4 over 8 values

  // A single value is its own minimum, maximum, mean and median, with no spread and no error.
  const ST_STATISTICS one = statistics_of({1234.5});
  EXPECT_EQ(one.minimum, 1234.5);
  EXPECT_EQ(one.maximum, 1234.5);
  EXPECT_EQ(one.mean, 1234.5);
  EXPECT_EQ(one.median, 1234.5);
  EXPECT_EQ(one.peak_peak, 0);
  EXPECT_EQ(one.std_error, 0);

  // Constant data: the error must be zero or tiny, never NaN from a negative variance.
  const ST_STATISTICS flat = statistics_of(std::vector<double>(30, 1234.5678));
  EXPECT_TRUE(std::isfinite(flat.std_error));
  EXPECT_GE(flat.std_error, 0.0);
  EXPECT_LT(flat.std_error, 1e-9);
  EXPECT_EQ(flat.median, 1234.5678);
}

TEST(ProcessStatistics, RangeChannelAndBadValues) {
  ST_TRX_LINE line = make_line(10, LINE_KIND_SURVEY);
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  ST_STATISTICS s;
  // Grad of records 3..6 runs from 0.3 to 0.6, so the median is (0.4+0.5)/2 = 0.45.
  ASSERT_TRUE(p.compute_statistics(3, 6, 16, s));  // Grad of records 3..6
  EXPECT_DOUBLE_EQ(s.minimum, 0.3);
  EXPECT_DOUBLE_EQ(s.maximum, 0.6);
  EXPECT_DOUBLE_EQ(s.median, 0.45);

  // A reversed range and an end past the 10 records both fail.
  EXPECT_FALSE(p.compute_statistics(6, 3, FIELD, s));
  EXPECT_FALSE(p.compute_statistics(1, 11, FIELD, s));
  // The failed calls reset the output: after the Grad figures above, mean now reads 0.
  EXPECT_EQ(s.mean, 0.0);

  // A NaN read from a file has no place in an order: the median says so instead of guessing.
  const ST_STATISTICS with_nan = statistics_of({1, std::numeric_limits<double>::quiet_NaN(), 3});
  EXPECT_TRUE(std::isnan(with_nan.median));
  // Minimum and maximum pass over the NaN and still report 1 and 3.
  EXPECT_EQ(with_nan.minimum, 1);
  EXPECT_EQ(with_nan.maximum, 3);
}

// ------------------------------------------------------------------ sorting

TEST(ProcessSort, ByTimeOfDayOnly) {
  // Times of day 10:00:00, 9:30:00 and 9:00:59 sit on dates in another order; the result 3, 2, 1
  // shows only the time of day decides, and the 999 mSec on record 1 does not change its place.
  LINE_SHAPE shape;
  shape.times = {ST_TIME{{10, 0, 0}}, ST_TIME{{9, 30, 0}}, ST_TIME{{9, 0, 59}}};
  ST_TRX_LINE line = make_line(3, LINE_KIND_SURVEY, shape);
  (*line.records)[0].Date = ST_TIME{{2026, 1, 1}};
  (*line.records)[1].Date = ST_TIME{{2025, 1, 1}};
  (*line.records)[2].Date = ST_TIME{{2027, 1, 1}};  // latest date, earliest hour
  (*line.records)[0].mSec = 999;
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  p.sort_records(compare_time);
  EXPECT_THAT(working_positions(p), ElementsAre(3, 2, 1));
}

// Positions at both ends of the int32 range differ by more than an int32 holds, so the sort must
// order them by comparison and still put the minimum first.
TEST(ProcessSort, ByPositionFarApart) {
  ST_TRX_LINE line =
      make_line(5, LINE_KIND_SURVEY,
                with_positions({2000000000, -2000000000, 0, 2147483647, -2147483647 - 1}));
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  p.sort_records(compare_position);
  EXPECT_THAT(working_positions(p),
              ElementsAre(-2147483647 - 1, -2000000000, 0, 2000000000, 2147483647));
}

TEST(ProcessSort, ByFieldAndGradientShuffled) {
  std::vector<double> values(1000);
  // A fixed seed shuffles the distinct values 40000..40999; Grad is set to the negated Field, so
  // sorting by gradient must give the Field values in descending order.
  std::iota(values.begin(), values.end(), 4.0e4);
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  ST_TRX_LINE line = make_line(1000, LINE_KIND_SURVEY, with_fields(values));
  for (ST_TRX_RECORD& r : *line.records) {
    r.Grad = -r.Field;
  }
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));

  p.sort_records(compare_field);
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(working_fields(p), sorted);
  // Whole records move together.
  for (const ST_TRX_RECORD& r : p.records()) {
    ASSERT_EQ(r.Grad, -r.Field);
  }

  p.sort_records(compare_gradient);
  std::reverse(sorted.begin(), sorted.end());
  EXPECT_EQ(working_fields(p), sorted);
}

// ------------------------------------------------------------------ positions

TEST(ProcessPositions, RepeatedPositions) {
  // Each case gives positions, the line kind and whether has_repeated_positions should report
  // them.
  struct Case {
    std::vector<std::int32_t> positions;
    std::int16_t kind;
    bool repeated;
  };
  const Case cases[] = {
      {{1, 2, 3, 2}, LINE_KIND_SURVEY, false}, {{1, 2, 2, 3}, LINE_KIND_SURVEY, true},
      {{5, 5, 5}, LINE_KIND_SURVEY, true},     {{1, 2, 2, 1}, LINE_KIND_SURVEY, false},
      {{3, 2, 2, 1}, LINE_KIND_SURVEY, true},  {{1, 2, 3}, LINE_KIND_SURVEY, false},
      {{4}, LINE_KIND_SURVEY, false},          {{1, 1, 2}, LINE_KIND_BASE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.positions));
    ST_TRX_LINE line = make_line(static_cast<std::int32_t>(c.positions.size()), c.kind,
                                 with_positions(c.positions));
    ST_PROCESS p;
    ASSERT_TRUE(p.load_line(line));
    EXPECT_EQ(p.has_repeated_positions(), c.repeated);
  }
  ST_PROCESS empty;
  EXPECT_FALSE(empty.has_repeated_positions());
}

TEST(ProcessPositions, AverageSamePoints) {
  // Positions 1,1,2,2,2,3 collapse into one record each for 1, 2 and 3.
  ST_TRX_LINE line = make_line(6, LINE_KIND_SURVEY, with_positions({1, 1, 2, 2, 2, 3}));
  const std::vector<ST_TRX_RECORD> before = *line.records;
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  p.average_same_points();

  ASSERT_EQ(p.count(), 3);
  EXPECT_EQ(p.working_line()->record_count(), 3);
  EXPECT_THAT(working_positions(p), ElementsAre(1, 2, 3));
  // Values that are not averaged come from the first record of each group.
  const ST_TRX_RECORD* first[] = {&before[0], &before[2], &before[5]};
  // Group means: Field (50000+50001)/2, (50002+50003+50004)/3 and 50005; Grad (0.1+0.2)/2,
  // (0.3+0.4+0.5)/3 and 0.6; CorrD stays 20 below Field.
  const double field[] = {50000.5, 50003.0, 50005.0};
  const double grad[] = {0.15, 0.4, 0.6};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const ST_TRX_RECORD& r = p.records()[static_cast<std::size_t>(k)];
    EXPECT_DOUBLE_EQ(r.Field, field[k]);
    EXPECT_DOUBLE_EQ(r.CorrD, field[k] - 20);
    EXPECT_DOUBLE_EQ(r.Grad, grad[k]);
    EXPECT_EQ(r.Err, first[k]->Err);
    EXPECT_EQ(r.Time, first[k]->Time);
    EXPECT_EQ(r.GPS_X, first[k]->GPS_X);
  }

  // A base line with three equal positions keeps all three records.
  ST_TRX_LINE base = make_line(3, LINE_KIND_BASE, with_positions({1, 1, 1}));
  ASSERT_TRUE(p.load_line(base));
  p.average_same_points();
  EXPECT_EQ(p.count(), 3);
}

// ------------------------------------------------------------------ condition

class ProcessCondition : public ::testing::Test {
protected:
  // Names in the order a record's values are handed to the formula; a handle above 0 means the
  // compile succeeded.
  void compile(const std::string& text) {
    formula_.set_variable_names("ID pos field gradient corrD err lat long GPSX GPSY GPSZ time");
    std::string message;
    ASSERT_GT(formula_.compile_formula(text, message), 0) << text << ": " << message;
  }

  // module_ is declared first so it is constructed before formula_, which takes it by reference.
  FormulaModule module_;
  T_FORMULAEVALCLASS formula_{module_};
};

TEST_F(ProcessCondition, DecimateRemovesEvenRecordNumbers) {
  ST_TRX_LINE line = make_line(10, LINE_KIND_SURVEY);
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  compile("mod(ID,2)==0");

  // The return is the number of matching records; mode 2 only counts the five even IDs and leaves
  // all 10 records, while mode 1 removes them.
  EXPECT_EQ(p.remove_by_condition(formula_, 2), 5);
  EXPECT_EQ(p.count(), 10);
  EXPECT_EQ(p.remove_by_condition(formula_, 1), 5);
  EXPECT_THAT(working_positions(p), ElementsAre(1, 3, 5, 7, 9));
  EXPECT_EQ(p.working_line()->record_count(), 5);
}

TEST_F(ProcessCondition, EveryRecordMatchingRemovesNothing) {
  ST_TRX_LINE line = make_line(10, LINE_KIND_SURVEY);
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  compile("ID>0");

  // Mode 1 refuses to remove every record and returns 0; the other modes tried count all 10
  // matches but still remove nothing.
  EXPECT_EQ(p.remove_by_condition(formula_, 1), 0);
  EXPECT_EQ(working_positions(p), positions_of(*line.records));
  for (const std::int32_t counting : {0, 2, -1}) {
    EXPECT_EQ(p.remove_by_condition(formula_, counting), 10) << "mode " << counting;
  }
  EXPECT_EQ(p.count(), 10);

  ST_PROCESS empty;
  // An empty process has no records to test and returns 0.
  EXPECT_EQ(empty.remove_by_condition(formula_, 1), 0);
}

TEST_F(ProcessCondition, EachVariableReadsItsOwnField) {
  // Each formula holds for record 3 alone (see make_records for the values).
  const char* formulas[] = {
      "ID==3",
      "pos==3",
      "field==50002",
      "gradient>0.25 && gradient<0.35",
      "corrD==49982",
      "err>0.25 && err<0.35",
      "lat>60.000025 && lat<60.000035",
      "long>25.000025 && long<25.000035",
      "GPSX==500006",
      "GPSY==6000003",
      "GPSZ==103",
      "time>8.0005 && time<8.0006",  // 08:00:02
  };
  // time is hours with fractions: 08:00:02 is 8 + 2/3600 = 8.000556, inside 8.0005..8.0006.
  for (const char* text : formulas) {
    SCOPED_TRACE(text);
    ST_TRX_LINE line = make_line(5, LINE_KIND_SURVEY);
    ST_PROCESS p;
    ASSERT_TRUE(p.load_line(line));
    compile(text);
    EXPECT_EQ(p.remove_by_condition(formula_, 1), 1);
    EXPECT_THAT(working_positions(p), ElementsAre(1, 2, 4, 5));
  }
}

// Record 1's millisecond counts because FLAG_MSEC_VALID is set, lifting it past 8.5 so it is
// removed; record 2 has the same mSec without the flag and stays, and record 3's later date does
// not lift its time.
TEST_F(ProcessCondition, TimeCountsValidMillisecondsOnly) {
  LINE_SHAPE shape;
  shape.times = {ST_TIME{{8, 30, 0}}};
  ST_TRX_LINE line = make_line(3, LINE_KIND_SURVEY, shape);
  std::vector<ST_TRX_RECORD>& r = *line.records;
  r[0].mSec = 1;
  r[0].flags = FLAG_MSEC_VALID;
  r[1].mSec = 1;  // not marked valid
  r[2].Date = ST_TIME{{2030, 1, 1}};
  ST_PROCESS p;
  ASSERT_TRUE(p.load_line(line));
  compile("time>8.5");
  EXPECT_EQ(p.remove_by_condition(formula_, 1), 1);
  EXPECT_THAT(working_positions(p), ElementsAre(2, 3));
}

}  // namespace
}  // namespace trx
