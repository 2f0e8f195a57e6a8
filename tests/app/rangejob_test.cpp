// The range filters on their worker thread: a finished run gives exactly what the engine gives
// in place, a cancelled or refused run leaves every record as it was, and progress rises to 100.
#include "app/rangejob.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/trxprocess.hpp"
#include "tests/app/line_builder.hpp"

namespace trx {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t FIELD = 11;
constexpr std::int32_t GPS_Z = 10;

// Noisy fields with a spike every 37 records.
ST_TRX_LINE noisy_line(std::int32_t n) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 3.0);
  test::LINE_SHAPE shape;
  for (std::int32_t i = 0; i < n; ++i) {
    shape.fields.push_back(48000.0 + 0.05 * i + noise(gen) + (i % 37 == 0 ? 40.0 : 0.0));
  }
  return test::make_line(n, LINE_KIND_SURVEY, shape);
}

bool same_records(const ST_PROCESS& a, const ST_PROCESS& b) {
  const auto ra = a.records();
  const auto rb = b.records();
  return ra.size() == rb.size() &&
         std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(ST_TRX_RECORD)) == 0;
}

// Counts the worker's notifications and lets the test wait for a condition on the job.
class Waiter {
public:
  RangeFilterJob::Notify notify() {
    return [this] {
      {
        const std::lock_guard lock(mutex_);
        ++notes_;
      }
      changed_.notify_all();
    };
  }
  // Waits up to a minute for `ready`; true when it came.
  template <typename Ready>
  bool wait_for(Ready ready) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, ready);
  }
  int notes() {
    const std::lock_guard lock(mutex_);
    return notes_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int notes_ = 0;
};

struct Twin {
  ST_TRX_LINE line;
  ST_PROCESS threaded, in_place;
  explicit Twin(std::int32_t n) : line(noisy_line(n)) {
    EXPECT_TRUE(threaded.load_line(line));
    EXPECT_TRUE(in_place.load_line(line));
  }
};

TEST(RangeFilterJob, AFinishedRunEqualsTheEngineInPlace) {
  struct Case {
    const char* name;
    FilterRequest r;
  };
  const Case cases[] = {
      {"average with boundary",
       {.kind = FilterKind::moving_average, .range = {1, 500}, .width = 5, .passes = 3}},
      {"average without boundary, inner range",
       {.kind = FilterKind::moving_average,
        .range = {40, 260},
        .channel = GPS_Z,
        .width = 7,
        .passes = 2,
        .boundary = false}},
      {"average as wide as the range",
       {.kind = FilterKind::moving_average, .range = {10, 20}, .width = 11, .passes = 4}},
      {"spikes", {.kind = FilterKind::spike_removal, .range = {1, 500}, .width = 15}},
      {"spikes, inner range, low threshold",
       {.kind = FilterKind::spike_removal, .range = {100, 400}, .width = 9, .threshold = 2.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Twin t(500);
    Waiter w;
    RangeFilterJob job(w.notify());
    ASSERT_TRUE(job.start(t.threaded, c.r).ok());
    ASSERT_TRUE(w.wait_for([&] { return job.done(); }));
    const FilterOutcome out = job.take_result(t.threaded);
    EXPECT_EQ(out.end, FilterEnd::finished);
    EXPECT_FALSE(job.running());
    EXPECT_EQ(job.percent(), 100);

    const FilterRequest& r = c.r;
    if (r.kind == FilterKind::moving_average) {
      ASSERT_TRUE(t.in_place.moving_average(r.range.from, r.range.to, r.channel, r.width, r.passes,
                                            r.boundary));
    } else {
      const std::int32_t replaced =
          t.in_place.remove_spikes(r.range.from, r.range.to, r.channel, r.width, r.threshold);
      EXPECT_GT(replaced, 0);
      EXPECT_EQ(out.replaced, replaced);
    }
    EXPECT_TRUE(same_records(t.threaded, t.in_place));
    EXPECT_FALSE(same_records(t.threaded, Twin(500).in_place));  // the run did change something
  }
}

TEST(RangeFilterJob, ACancelledRunLeavesEveryRecordAsItWas) {
  Twin t(20000);
  Waiter w;
  {
    RangeFilterJob job(w.notify());
    // Hours of work: 20000 values, width 9999, 9999 passes.
    const FilterRequest r{
        .kind = FilterKind::moving_average, .range = {1, 20000}, .width = 9999, .passes = 9999};
    ASSERT_TRUE(job.start(t.threaded, r).ok());
    EXPECT_TRUE(job.running());
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(job.done());
    job.cancel();
    EXPECT_FALSE(job.running());
    EXPECT_EQ(job.take_result(t.threaded).end, FilterEnd::none);
    EXPECT_TRUE(same_records(t.threaded, t.in_place));

    // Cancelled after it has visibly progressed.
    const FilterRequest shorter{
        .kind = FilterKind::moving_average, .range = {1, 20000}, .width = 301, .passes = 200};
    ASSERT_TRUE(job.start(t.threaded, shorter).ok());
    ASSERT_TRUE(w.wait_for([&] { return job.percent() >= 1; }));
    job.cancel();
    EXPECT_LT(job.percent(), 100);
    EXPECT_TRUE(same_records(t.threaded, t.in_place));

    // A run still going when the job is dropped is stopped and joined, and writes nothing.
    ASSERT_TRUE(job.start(t.threaded, r).ok());
  }
  EXPECT_TRUE(same_records(t.threaded, t.in_place));
}

TEST(RangeFilterJob, ADoneButCancelledRunIsNotTakenBack) {
  // Cancel after the worker ended and before the result is taken: nothing is written.
  Twin t(200);
  Waiter w;
  RangeFilterJob job(w.notify());
  ASSERT_TRUE(job.start(t.threaded, {.kind = FilterKind::spike_removal, .range = {1, 200}}).ok());
  ASSERT_TRUE(w.wait_for([&] { return job.done(); }));
  job.cancel();
  EXPECT_EQ(job.take_result(t.threaded).end, FilterEnd::none);
  EXPECT_TRUE(same_records(t.threaded, t.in_place));
}

TEST(RangeFilterJob, RefusedAndEmptyRunsChangeNothing) {
  Twin t(100);
  Waiter w;
  RangeFilterJob job(w.notify());
  // Moving average on a range shorter than the width: refused.
  ASSERT_TRUE(
      job.start(t.threaded, {.kind = FilterKind::moving_average, .range = {10, 14}, .width = 7})
          .ok());
  ASSERT_TRUE(w.wait_for([&] { return job.done(); }));
  EXPECT_EQ(job.take_result(t.threaded).end, FilterEnd::refused);
  // Spike removal on a range shorter than the window replaces nothing.
  ASSERT_TRUE(
      job.start(t.threaded, {.kind = FilterKind::spike_removal, .range = {1, 14}, .width = 15})
          .ok());
  ASSERT_TRUE(w.wait_for([&] { return job.done(); }));
  const FilterOutcome out = job.take_result(t.threaded);
  EXPECT_EQ(out.end, FilterEnd::finished);
  EXPECT_EQ(out.replaced, 0);
  EXPECT_TRUE(same_records(t.threaded, t.in_place));
  // A range outside the line on show is not started.
  const Status s = job.start(t.threaded, {.range = {50, 101}});
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("50 to 101"), std::string::npos) << s.message();
  EXPECT_FALSE(job.running());
  EXPECT_FALSE(job.start(t.threaded, {.range = {60, 50}}).ok());
}

TEST(RangeFilterJob, AWorkingCopyThatLostTheRangeTakesNothing) {
  Twin t(100);
  Waiter w;
  RangeFilterJob job(w.notify());
  ASSERT_TRUE(job.start(t.threaded, {.range = {1, 100}}).ok());
  ASSERT_TRUE(w.wait_for([&] { return job.done(); }));
  std::int32_t to = 50;
  t.threaded.remove_range(1, to);
  const std::vector<double> before = test::fields_of(t.threaded.records());
  EXPECT_EQ(job.take_result(t.threaded).end, FilterEnd::none);
  EXPECT_EQ(test::fields_of(t.threaded.records()), before);
}

// Progress moves in steps of 0.01 %: a long run shows it is alive long before its first whole
// percent, yet the worker reports at most 10000 times.
TEST(RangeFilterJob, ProgressRisesToTheEndInSteps) {
  Twin t(5000);
  std::mutex m;
  std::vector<int> seen;
  RangeFilterJob* self = nullptr;
  std::atomic<bool> ended{false};
  std::condition_variable cv;
  RangeFilterJob job([&] {
    const std::lock_guard lock(m);
    seen.push_back(self->progress());
    if (self->done()) ended = true;
    cv.notify_all();
  });
  self = &job;
  ASSERT_TRUE(job.start(t.threaded, {.range = {1, 5000}, .width = 21, .passes = 10}).ok());
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 60s, [&] { return ended.load(); }));
  }
  (void)job.take_result(t.threaded);
  ASSERT_FALSE(seen.empty());
  EXPECT_LE(seen.size(), 10002U);
  EXPECT_LT(seen.front(), 100);  // the first step is finer than a whole percent
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), RangeFilterJob::kProgressSteps);
  EXPECT_EQ(job.percent(), 100);
}

}  // namespace
}  // namespace trx
