#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "app/diurnal.hpp"
#include "tests/app/line_builder.hpp"

namespace {

using trx::BasePair;
using trx::NaturalSpline;
using trx::ST_TIME;
using trx::ST_TRX_RECORD;
using trx::test::LINE_SHAPE;

// A natural cubic spline solved directly in double (tridiagonal elimination) and evaluated in
// the textbook form: the independent oracle of the float spline.
struct DoubleSpline {
  std::vector<double> x, y, m;
  explicit DoubleSpline(std::vector<double> xs, std::vector<double> ys)
      : x(std::move(xs)), y(std::move(ys)), m(x.size(), 0.0) {
    const std::size_t k = x.size();
    std::vector<double> diag(k, 1.0), upper(k, 0.0), rhs(k, 0.0);
    for (std::size_t i = 1; i + 1 < k; ++i) {
      const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
      const double lower = h0;
      diag[i] = 2 * (h0 + h1);
      upper[i] = h1;
      rhs[i] = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
      const double f = lower / diag[i - 1];  // eliminate the lower entry
      diag[i] -= f * upper[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
    for (std::size_t i = k - 2; i >= 1; --i) m[i] = (rhs[i] - upper[i] * m[i + 1]) / diag[i];
  }
  double operator()(double t) const { return at(t, 0); }
  // The value at t, its segment searched from segment `from` on (at or before t's segment).
  double at(double t, std::size_t from) const {
    std::size_t c = from;
    while (c + 2 < x.size() && t >= x[c + 1]) ++c;
    const double h = x[c + 1] - x[c], a = x[c + 1] - t, b = t - x[c];
    return m[c] * a * a * a / (6 * h) + m[c + 1] * b * b * b / (6 * h) +
           (y[c] / h - m[c] * h / 6) * a + (y[c + 1] / h - m[c + 1] * h / 6) * b;
  }
};

TEST(NaturalSpline, MatchesADirectDoubleSolve) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(0.2, 2.0), field(-40.0, 40.0);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<double> xs{8.0}, ys;
    for (int i = 1; i < 5; ++i) xs.push_back(xs.back() + step(rng));
    std::vector<BasePair> pairs;
    for (double xv : xs) {
      ys.push_back(50000.0 + field(rng));
      pairs.push_back({static_cast<float>(xv), static_cast<float>(ys.back())});
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {  // rounded to float, as the spline sees it
      xs[i] = pairs[i].hours;
      ys[i] = pairs[i].field;
    }
    std::shuffle(pairs.begin(), pairs.end(), rng);  // the spline sorts them itself
    const NaturalSpline spline(pairs);
    const DoubleSpline oracle(xs, ys);
    for (double t = xs.front(); t <= xs.back(); t += 0.05) {
      // float knots and fields near 5e4 carry about 0.004 nT; allow a few of those.
      ASSERT_NEAR(spline.value(static_cast<float>(t)), oracle(static_cast<float>(t)), 0.03)
          << "trial " << trial << " t " << t;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
      EXPECT_NEAR(spline.value(static_cast<float>(xs[i])), ys[i], 0.01) << "knot " << i;
    }
  }
}

// A day of 5000 knots: the sweeps hold only the rows near their wavefront and move on through
// the day, so a long day checks that every row is carried along and handed back in order.
// The spline built from base readings equals the one built from pairs, in or out of order.
TEST(NaturalSpline, LongDayMatchesADirectSolveAndBaseReadings) {
  constexpr int k = 5000;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  std::vector<ST_TRX_RECORD> base(k);
  std::vector<BasePair> pairs;
  std::vector<double> xs, ys;
  for (int i = 0; i < k; ++i) {
    const int second = i * 17;  // every 17 s, about 23.6 h
    base[i].Time = ST_TIME{{static_cast<std::int16_t>(second / 3600),
                            static_cast<std::int16_t>(second / 60 % 60),
                            static_cast<std::int16_t>(second % 60)}};
    const double h = trx::hms_to_hours(base[i].Time);
    base[i].Field = 50000.0 + 30.0 * std::sin(0.26 * h) + 5.0 * std::sin(4.8 * h) + noise(rng);
    pairs.push_back({trx::hms_to_hours(base[i].Time), static_cast<float>(base[i].Field)});
    xs.push_back(pairs.back().hours);
    ys.push_back(pairs.back().field);
  }
  const NaturalSpline spline(pairs);
  const DoubleSpline oracle(xs, ys);
  for (int i = 0; i + 1 < k; i += 7) {
    const double t = 0.5 * (xs[i] + xs[i + 1]);
    ASSERT_NEAR(spline.value(static_cast<float>(t)), oracle.at(static_cast<float>(t), i), 0.03)
        << "segment " << i;
  }
  const NaturalSpline from_readings{std::span<const ST_TRX_RECORD>(base)};
  std::vector<ST_TRX_RECORD> reversed(base.rbegin(), base.rend());
  const NaturalSpline from_reversed{std::span<const ST_TRX_RECORD>(reversed)};
  for (int i = 0; i < k; i += 3) {
    const float t = pairs[i].hours + 0.001f;
    EXPECT_EQ(from_readings.value(t), spline.value(t)) << i;
    EXPECT_EQ(from_reversed.value(t), spline.value(t)) << i;
  }
}

TEST(NaturalSpline, LinearHoldAndDegenerateDays) {
  const std::vector<BasePair> line = {{8, 100}, {9, 110}, {10.5f, 125}, {12, 140}};
  const NaturalSpline s(line);
  for (float t : {8.0f, 8.25f, 9.7f, 11.9f, 12.0f}) {
    EXPECT_NEAR(s.value(t), 100 + 10 * (t - 8), 1e-3) << t;
    EXPECT_FALSE(s.outside(t)) << t;
  }
  EXPECT_EQ(s.value(7.0f), 100.0f);  // held at the ends, never extrapolated
  EXPECT_EQ(s.value(20.0f), 140.0f);
  EXPECT_TRUE(s.outside(7.99f) && s.outside(12.01f));

  const NaturalSpline one(std::vector<BasePair>{{9, 123}});
  EXPECT_EQ(one.value(3), 123.0f);
  EXPECT_EQ(one.value(9), 123.0f);
  EXPECT_FALSE(one.outside(9));
  EXPECT_TRUE(one.outside(9.5f));

  const NaturalSpline two(std::vector<BasePair>{{10, 200}, {9, 100}});
  EXPECT_NEAR(two.value(9.5f), 150, 1e-3);  // the line through both inside
  EXPECT_EQ(two.value(11), 200.0f);         // held outside

  const float second = 1.0f / 3600.0f;
  const NaturalSpline same(std::vector<BasePair>{{9, 100}, {9, 104}, {9 + second, 90}, {10, 95}});
  for (float t = 8.5f; t < 10.5f; t += 0.01f) EXPECT_TRUE(std::isfinite(same.value(t))) << t;

  EXPECT_EQ(NaturalSpline(std::vector<BasePair>{}).value(5), 0.0f);
}

class CountingSink final : public trx::ProgressSink {
public:
  void put_progress(std::int32_t count) override { counts.push_back(count); }
  std::vector<std::int32_t> counts;
};

ST_TIME date(int y, int m, int d) {
  return ST_TIME{
      {static_cast<std::int16_t>(y), static_cast<std::int16_t>(m), static_cast<std::int16_t>(d)}};
}

// A base day of one reading per minute from first_hour on: Field = f0 + slope * hours.
void add_base_day(trx::T_TRXDATA& data, ST_TIME day, double f0, double slope, int minutes,
                  int first_hour = 0) {
  LINE_SHAPE shape;
  shape.date = day;
  shape.time = ST_TIME{{static_cast<std::int16_t>(first_hour), 0, 0}};
  shape.seconds_step = 60;
  shape.first_field = f0 + slope * first_hour;
  shape.field_step = slope / 60.0;
  ASSERT_TRUE(
      data.add_base_line(day, trx::test::make_records(minutes, trx::LINE_KIND_BASE, shape)));
}

double base_at(double f0, double slope, const ST_TRX_RECORD& r) {
  return f0 + slope * trx::hms_to_hours(r.Time);
}

TEST(DiurnalCorrection, EachDayAgainstItsOwnBaseDay) {
  trx::T_TRXDATA data;
  add_base_day(data, date(2019, 7, 22), 50000, 10, 1440);
  add_base_day(data, date(2019, 7, 23), 48000, 5, 1440);
  LINE_SHAPE shape;
  shape.date = date(2019, 7, 22);
  shape.time = ST_TIME{{23, 50, 0}};
  shape.seconds_step = 30;  // 40 readings: 20 on each day
  ASSERT_TRUE(data.add_survey_line(1, trx::test::make_records(40, trx::LINE_KIND_SURVEY, shape)));
  CountingSink sink;
  const auto result = trx::correct_survey(data, 47000.0f, sink);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.outside_count, 1);  // 23:59:30 lies after the last base minute, 23:59
  const auto& recs = *data.survey_lines()[0]->records;
  for (const auto& r : recs) {
    const bool first_day = r.Date == date(2019, 7, 22);
    const double base = first_day ? base_at(50000, 10, r) : base_at(48000, 5, r);
    const double held = first_day ? 50000 + 10 * (1439.0 / 60) : base;
    const double expected = r.Field - (trx::hms_to_hours(r.Time) > 23.984f ? held : base) + 47000;
    EXPECT_NEAR(r.CorrD, expected, 0.05)
        << r.Date.day() << " " << r.Time.hour() << ":" << r.Time.minute() << ":" << r.Time.second();
  }
  // The pass starts from Field: a second pass gives the same values.
  const auto before = recs;
  trx::correct_survey(data, 47000.0f, sink);
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].CorrD, before[i].CorrD);
}

TEST(DiurnalCorrection, DatesABAMakeThreeRunsAndHoldOutsideTheBaseTimes) {
  trx::T_TRXDATA data;
  add_base_day(data, date(2020, 1, 1), 50000, 10, 120, 8);  // 8:00 .. 9:59
  add_base_day(data, date(2020, 1, 2), 40000, 0, 60, 8);    // 8:00 .. 8:59
  auto recs = trx::test::make_records(5, trx::LINE_KIND_SURVEY);
  const ST_TIME times[] = {{{7, 50, 0}}, {{9, 0, 0}}, {{8, 30, 0}}, {{9, 0, 0}}, {{10, 9, 0}}};
  const ST_TIME dates[] = {date(2020, 1, 1), date(2020, 1, 1), date(2020, 1, 2), date(2020, 1, 1),
                           date(2020, 1, 1)};
  for (int i = 0; i < 5; ++i) {
    recs[i].Date = dates[i];
    recs[i].Time = times[i];
    recs[i].Field = 50100;
  }
  ASSERT_TRUE(data.add_survey_line(1, recs));
  CountingSink sink;
  const auto result = trx::correct_survey(data, 0.0f, sink);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.outside_count, 2);  // 7:50 before 8:00 and 10:09 after 9:59
  const auto& out = *data.survey_lines()[0]->records;
  const double expected[] = {50100 - 50080.0, 50100 - 50090.0, 50100 - 40000.0, 50100 - 50090.0,
                             50100 - (50080 + 10 * (119.0 / 60))};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(out[i].CorrD, expected[i], 0.02) << i;
  EXPECT_EQ(sink.counts, (std::vector<std::int32_t>{2, 3, 4, 5, 6}));  // fewer than 300: each
}

TEST(DiurnalCorrection, MissingBaseDayStopsThePass) {
  trx::T_TRXDATA data;
  add_base_day(data, date(2019, 7, 22), 50000, 0, 60, 8);
  LINE_SHAPE shape;
  shape.time = ST_TIME{{8, 0, 0}};
  shape.date = date(2019, 7, 22);
  shape.line_number = 1;
  ASSERT_TRUE(data.add_survey_line(1, trx::test::make_records(3, trx::LINE_KIND_SURVEY, shape)));
  auto mixed = trx::test::make_records(4, trx::LINE_KIND_SURVEY, shape);
  for (auto& r : mixed) r.Line = 2;
  mixed[2].Date = mixed[3].Date = date(2019, 7, 23);
  ASSERT_TRUE(data.add_survey_line(2, mixed));
  shape.line_number = 3;
  ASSERT_TRUE(data.add_survey_line(3, trx::test::make_records(3, trx::LINE_KIND_SURVEY, shape)));
  CountingSink sink;
  const auto result = trx::correct_survey(data, 0.0f, sink);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.failed_date, date(2019, 7, 23));
  EXPECT_EQ(result.failed_line, 1);
  const auto& lines = data.survey_lines();
  for (const auto& r : *lines[0]->records) EXPECT_NEAR(r.CorrD, r.Field - 50000, 1e-6);
  const auto& l2 = *lines[1]->records;
  EXPECT_NEAR(l2[0].CorrD, l2[0].Field - 50000, 1e-6);  // the run before the gap
  EXPECT_NEAR(l2[1].CorrD, l2[1].Field - 50000, 1e-6);
  EXPECT_EQ(l2[2].CorrD, l2[2].Field - 20);  // untouched (the builder's value)
  for (const auto& r : *lines[2]->records) EXPECT_EQ(r.CorrD, r.Field - 20);
}

TEST(DiurnalCorrection, ProgressCadenceAndWorkingCopy) {
  trx::T_TRXDATA data;
  add_base_day(data, date(2026, 5, 4), 50000, 1, 1440);
  ASSERT_TRUE(data.add_survey_line(1, trx::test::make_records(1000, trx::LINE_KIND_SURVEY)));
  CountingSink sink;
  trx::correct_survey(data, 100.0f, sink);
  ASSERT_EQ(sink.counts.size(), 100u);  // every 10th of 1000
  EXPECT_EQ(sink.counts.front(), 10);
  EXPECT_EQ(sink.counts.back(), 1000);

  // A working copy in another order is corrected record by record, not by position.
  auto copy = *data.survey_lines()[0]->records;
  std::reverse(copy.begin(), copy.end());
  for (auto& r : copy) r.CorrD = 0;
  EXPECT_TRUE(trx::correct_records(copy, data, 100.0f).complete);
  const auto& model = *data.survey_lines()[0]->records;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    EXPECT_EQ(copy[i].CorrD, model[model.size() - 1 - i].CorrD) << i;
  }
}

// Base readings that are not numbers are left out of the spline and the mean and counted
// with their days; a survey reading that is not a number keeps its CorrD; a base day holding
// nothing finite counts as no base data.
TEST(DiurnalCorrection, NonFiniteReadingsAreLeftOutAndNeverWritten) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  trx::T_TRXDATA data;
  LINE_SHAPE base;
  base.date = date(2019, 7, 22);
  base.seconds_step = 600;
  base.fields = {50000, nan, 50010, inf, 50020};  // 8:00 .. 8:40, finite on a straight line
  ASSERT_TRUE(data.add_base_line(base.date, trx::test::make_records(5, trx::LINE_KIND_BASE, base)));
  base.date = date(2019, 7, 23);
  base.fields = {nan};
  ASSERT_TRUE(data.add_base_line(base.date, trx::test::make_records(3, trx::LINE_KIND_BASE, base)));
  EXPECT_FLOAT_EQ(data.mean_base_field(), 50010.0f);

  LINE_SHAPE survey;
  survey.date = date(2019, 7, 22);
  survey.time = ST_TIME{{8, 10, 0}};
  survey.seconds_step = 300;
  survey.fields = {50100, nan, 50100};
  auto line = trx::test::make_records(3, trx::LINE_KIND_SURVEY, survey);
  line[1].CorrD = 7;
  ASSERT_TRUE(data.add_survey_line(1, line));
  survey.date = date(2019, 7, 23);
  ASSERT_TRUE(data.add_survey_line(2, trx::test::make_records(1, trx::LINE_KIND_SURVEY, survey)));
  CountingSink sink;
  const auto result = trx::correct_survey(data, 100.0f, sink);
  EXPECT_EQ(result.nonfinite_base, 5);
  EXPECT_EQ(result.nonfinite_days, (std::vector<ST_TIME>{date(2019, 7, 22), date(2019, 7, 23)}));
  EXPECT_EQ(result.uncorrected, 1);
  const auto& recs = *data.survey_lines()[0]->records;
  EXPECT_NEAR(recs[0].CorrD, 50100 - 50005.0 + 100, 0.01);  // 8:10 between 50000 and 50010
  EXPECT_EQ(recs[1].CorrD, 7);                              // kept
  EXPECT_NEAR(recs[2].CorrD, 50100 - 50010.0 + 100, 0.01);  // 8:20 at the 50010 reading
  EXPECT_FALSE(result.complete);  // the second day has no finite base reading
  EXPECT_EQ(result.failed_date, date(2019, 7, 23));
}

}  // namespace
