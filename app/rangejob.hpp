// A moving average or a spike removal run on a worker thread, over a copy of one channel of
// the working copy of the line on show, with progress and cancel. With wide windows and many
// passes such a run can take hours on a long line; the window stays responsive meanwhile, and
// the working copy changes only when a finished run is taken back, so a cancelled run leaves
// every record exactly as it was. A finished run gives the same values as the engine's own
// moving_average and remove_spikes (both use app/windowfilters.hpp).
//
// Thread rule: start, cancel, take_result and the destructor on the thread that owns the
// working copy (the GUI thread); done and percent on any thread. The worker (a WorkerJob,
// frame/workerjob.hpp) touches only the job's own copy and calls `notify` (which must be
// thread-safe and quick, such as posting a message) when the progress grows by a step (at most
// kProgressSteps times) and once when it ends. The job owns its worker and joins it on cancel,
// take_result and destruction.
// Failure: start returns a failed Status when the copy or the thread cannot be had; refusals
// (a range shorter than the window) and cancellation come back in the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/rangetool.hpp"
#include "frame/status.hpp"
#include "frame/workerjob.hpp"

namespace trx {

class ST_PROCESS;

enum class FilterKind { moving_average, spike_removal };

// What to run: the range and channel as the tool read them, and the filter's own values.
struct FilterRequest final {
  FilterKind kind = FilterKind::moving_average;
  ST_RECORD_RANGE range{};
  std::int32_t channel = 11;
  std::int32_t width = 5;   // odd; >= 1 (moving average), >= 3 (spike removal)
  std::int32_t passes = 3;  // moving average
  bool boundary = true;     // moving average: include the first and last w div 2 values
  double threshold = 8.0;   // spike removal, in the channel's unit
};

enum class FilterEnd {
  none,       // no run taken back
  finished,   // ran to the end; the values were written into the working copy
  refused,    // moving average on a range shorter than the window: nothing changed
  cancelled,  // stopped by cancel: nothing changed
};

struct FilterOutcome final {
  FilterEnd end = FilterEnd::none;
  std::int32_t replaced = 0;  // spike removal: values replaced by a finished run
};

class RangeFilterJob final {
public:
  using Notify = WorkerJob::Notify;

  explicit RangeFilterJob(Notify notify = {});
  ~RangeFilterJob();
  RangeFilterJob(const RangeFilterJob&) = delete;
  RangeFilterJob& operator=(const RangeFilterJob&) = delete;

  // Copies the channel over the request's range (which must lie in 1..count()) out of the
  // working copy and starts the worker. A job still running is cancelled first.
  Status start(const ST_PROCESS& process, const FilterRequest& request);
  // Stops a running worker and waits for it; nothing is written. Does nothing when idle.
  void cancel();
  // True from start until cancel or take_result.
  [[nodiscard]] bool running() const noexcept { return worker_.running(); }
  // True once the worker has ended (finished, refused or cancelled), until the next start.
  [[nodiscard]] bool done() const noexcept { return worker_.done(); }
  // 0..kProgressSteps: share of the run's steps done, in steps of 0.01 %, so that a run of
  // hours at the largest window and pass count still moves visibly.
  static constexpr int kProgressSteps = WorkerJob::kProgressSteps;
  [[nodiscard]] int progress() const noexcept { return worker_.progress(); }
  // 0..100: the same in whole percent.
  [[nodiscard]] int percent() const noexcept { return progress() / (kProgressSteps / 100); }
  // Once done(): joins the worker and, when the run finished, writes the values into the same
  // channel and range of the working copy. A working copy that no longer holds the range
  // takes nothing (end none). Nothing happens when no job is running (end none).
  FilterOutcome take_result(ST_PROCESS& process);

  // The worker, for a dialog that shows its progress.
  [[nodiscard]] const WorkerJob& worker() const noexcept { return worker_; }

private:
  void run(WorkerJob::Control& control);
  bool tick();

  FilterRequest request_{};
  std::vector<double> values_;
  // Worker only, then read after join.
  WorkerJob::Control* control_ = nullptr;
  FilterEnd end_ = FilterEnd::none;
  std::int32_t replaced_ = 0;
  std::int64_t steps_ = 0;
  std::int64_t total_steps_ = 0;
  std::int64_t next_mark_ = 0;
  WorkerJob worker_;  // last: joined before the members its work uses go
};

}  // namespace trx
