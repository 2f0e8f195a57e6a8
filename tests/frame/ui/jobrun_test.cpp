// A dialog's worker run: however often the work reports, at most one progress message of the
// run waits in the kit's queue, so a dialog that is slow to take them is never flooded; the
// message it takes shows the latest progress and, once the work is done, ends the run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "frame/ui/jobrun.hpp"
#include "frame/workerjob.hpp"
#include "kit/message.hpp"

namespace trx {
namespace {

constexpr int dialog = 9501;

TEST(JobRun, AtMostOneProgressMessageWaitsAndItEndsTheRun) {
  kit::clear_kit_messages();
  ST_JOBRUN run(dialog, 0, 0);
  WorkerJob job(run.notify());
  // Reports over several notification intervals while nobody takes the messages.
  ASSERT_TRUE(run.start(job, [](WorkerJob::Control& control) {
    for (int step = 1; step <= WorkerJob::kProgressSteps; ++step) {
      (void)control.report(step);
      if (step % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }));
  while (!job.done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int waiting = 0;
  kit::Message last;
  for (kit::Message m; kit::poll_kit_message(m);) {
    if (!run.is_progress(m)) continue;
    ++waiting;
    last = m;
  }
  EXPECT_EQ(waiting, 1) << "progress messages of one run in the queue";
  EXPECT_TRUE(run.ended(last, job));
  EXPECT_EQ(job.progress(), WorkerJob::kProgressSteps);
  job.finish();
}

}  // namespace
}  // namespace trx
