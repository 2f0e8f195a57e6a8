// A long run on a worker thread with a progress share and a stop request: the one way a dialog
// keeps its window answering (and its Cancel seen at once) while a filter, an import or a save
// works. The work reads only what its owner leaves alone until the run is joined, and keeps its
// result to itself; the owner takes the result on its own thread after finish(), so that a
// stopped run changes nothing outside the job.
//
// Thread rule: start, cancel, finish and the destructor on the owner's thread (the GUI thread);
// done and progress on any thread. The work runs on the worker and reports through the Control
// it is handed. `notify` (thread-safe and quick, such as posting a message) is called on the
// worker when the progress has grown, at most once every kNotifyInterval however often the work
// reports (so that a window showing it is not flooded), and once, last, when the work has
// ended. The job joins its worker on cancel, finish and destruction.
// Failure: start returns a failed Status when no thread can be had; the work keeps its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "frame/status.hpp"

namespace trx {

class WorkerJob final {
public:
  // The progress share in steps of 0.01 %, so that a run of hours still moves visibly.
  static constexpr int kProgressSteps = 10000;
  // The least time between two progress notifications: at most 20 a second.
  static constexpr std::chrono::milliseconds kNotifyInterval{50};

  // What the work is handed: it publishes its progress and learns whether to go on.
  class Control final {
  public:
    // Publishes `steps` of kProgressSteps (clamped; notifies when it grew and the last
    // notification is kNotifyInterval old); false once a stop was asked for, when the work
    // should end soon without a result.
    bool report(int steps);
    // The same for `done` of `total` units (total <= 0 counts as nothing done).
    bool report(std::int64_t done, std::int64_t total);
    [[nodiscard]] bool stop_asked() const noexcept;

  private:
    friend class WorkerJob;
    explicit Control(WorkerJob& job) noexcept : job_(job) {}
    WorkerJob& job_;
  };

  using Notify = std::function<void()>;
  using Work = std::function<void(Control&)>;

  explicit WorkerJob(Notify notify = {});
  ~WorkerJob();
  WorkerJob(const WorkerJob&) = delete;
  WorkerJob& operator=(const WorkerJob&) = delete;

  // Starts the work on a new thread; a run still going is stopped and joined first.
  Status start(Work work);
  // Asks a running work to stop and waits for it. Does nothing when idle.
  void cancel();
  // Waits for the work to end and joins it; false when no run was going.
  bool finish();
  // True from start until cancel or finish.
  [[nodiscard]] bool running() const noexcept { return worker_.joinable(); }
  // True once the work has ended, until the next start.
  // Sequentially consistent with the store at the end of the work: a dialog that clears its
  // "message waiting" flag and then reads this sees the work done, or the worker posts again.
  [[nodiscard]] bool done() const noexcept { return done_.load(); }
  // 0..kProgressSteps, the share the work reported last.
  [[nodiscard]] int progress() const noexcept { return progress_.load(std::memory_order_relaxed); }

private:
  Notify notify_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> progress_{0};
  std::chrono::steady_clock::time_point last_notify_{};  // the worker's own
};

}  // namespace trx
