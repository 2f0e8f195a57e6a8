// The worker run of the dialogs: its progress notifications come at most about 20 times a
// second however often the work reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame/workerjob.hpp"

namespace trx {
namespace {

TEST(WorkerJob, NotificationsComeAtMostTwentyTimesASecond) {
  std::atomic<int> notified{0};
  WorkerJob job([&] { ++notified; });
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_TRUE(job.start([](WorkerJob::Control& control) {
                   for (int step = 1; step <= WorkerJob::kProgressSteps; ++step) {
                     if (!control.report(step)) return;
                     std::this_thread::sleep_for(std::chrono::microseconds(50));
                   }
                 })
                  .ok());
  ASSERT_TRUE(job.finish());
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(job.progress(), WorkerJob::kProgressSteps);
  // One at the first report, one at the end, and at most one in each interval between.
  const auto bound = took / WorkerJob::kNotifyInterval + 2;
  EXPECT_LE(notified.load(), bound) << WorkerJob::kProgressSteps << " reports in "
                                    << std::chrono::duration<double>(took).count() << " s";
  EXPECT_GE(notified.load(), 2);
}

}  // namespace
}  // namespace trx
