// A long run on a worker thread.
#include "frame/workerjob.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace trx {

// Only a grown share is stored and can notify: after 700, a report of 500 changes nothing, though
// it still returns whether to go on. The load and store need no lock because only the worker
// writes progress_ while a run is going.
bool WorkerJob::Control::report(int steps) {
  const int p = std::clamp(steps, 0, kProgressSteps);
  if (p > job_.progress_.load(std::memory_order_relaxed)) {
    job_.progress_.store(p, std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    // last_notify_ is reset by start, so the first growth of a run notifies at once.
    if (job_.notify_ && now - job_.last_notify_ >= kNotifyInterval) {
      job_.last_notify_ = now;
      job_.notify_();
    }
  }
  return !stop_asked();
}

bool WorkerJob::Control::report(std::int64_t done, std::int64_t total) {
  if (total <= 0 || done <= 0) return report(0);
  // A finished count maps straight to kProgressSteps; otherwise done 1 of total 3 gives 0.333 ×
  // 10000 = 3333 after truncation.
  if (done >= total) return report(kProgressSteps);
  const double share = static_cast<double>(done) / static_cast<double>(total);
  return report(static_cast<int>(share * kProgressSteps));
}

bool WorkerJob::Control::stop_asked() const noexcept {
  return job_.stop_.load(std::memory_order_relaxed);
}

WorkerJob::WorkerJob(Notify notify) : notify_(std::move(notify)) {}

WorkerJob::~WorkerJob() { cancel(); }

Status WorkerJob::start(Work work) {
  // The old run is joined before the flags are reset, so it can neither see stop_ cleared nor
  // overwrite done_ or progress_ of the new run.
  cancel();
  stop_.store(false, std::memory_order_relaxed);
  done_.store(false, std::memory_order_relaxed);
  progress_.store(0, std::memory_order_relaxed);
  last_notify_ = {};
  try {
    worker_ = std::thread([this, work = std::move(work)] {
      Control control(*this);
      work(control);
      // done_ is set before the last notify, so whoever receives it reads done() as true.
      done_.store(true);  // sequentially consistent: see done()
      if (notify_) notify_();
    });
  } catch (const std::system_error& e) {
    return Status::failure(std::string("A worker thread could not be started: ") + e.what());
  }
  return Status::success();
}

void WorkerJob::cancel() {
  if (!worker_.joinable()) return;
  // Stopping is only a request: join waits until the work next checks report or stop_asked and
  // returns.
  stop_.store(true, std::memory_order_relaxed);
  worker_.join();
}

bool WorkerJob::finish() {
  if (!worker_.joinable()) return false;
  worker_.join();
  return true;
}

}  // namespace trx
