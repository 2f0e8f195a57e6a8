// The range filters on a worker thread.
#include "app/rangejob.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "app/trxprocess.hpp"
#include "app/windowfilters.hpp"

namespace trx {

namespace {

// The job's copy seen as the filters read it: element k (1-based) is values[k-1].
class CopyView final {
public:
  // Holds a pointer into values, so the vector must not be resized or freed while the view is in
  // use; k is not checked against 1..size().
  explicit CopyView(std::vector<double>& values) noexcept
      : first_(values.data()), size_(static_cast<std::int32_t>(values.size())) {}
  [[nodiscard]] std::int32_t size() const noexcept { return size_; }
  [[nodiscard]] double& operator()(std::int32_t k) const noexcept { return first_[k - 1]; }

private:
  double* first_;
  std::int32_t size_;
};

// The steps of the whole run, for the progress percentage; 0 when the run is refused.
std::int64_t steps_of(const FilterRequest& r, std::int32_t m) {
  if (r.kind == FilterKind::moving_average) {
    return moving_average_steps(m, r.width, r.passes, r.boundary);
  }
  return spike_steps(m, r.width);
}

}  // namespace

RangeFilterJob::RangeFilterJob(Notify notify) : worker_(std::move(notify)) {}

RangeFilterJob::~RangeFilterJob() { cancel(); }

Status RangeFilterJob::start(const ST_PROCESS& process, const FilterRequest& request) {
  // A running job is cancelled before the new copy is taken.
  cancel();
  const std::span<const ST_TRX_RECORD> records = process.records();
  const ST_RECORD_RANGE r = request.range;
  // The range must be non-empty and lie inside the records. On a line of 10, from 3 to 7 passes
  // and copies 5 values (indices 2..6), while from 0 or to 11 fails.
  if (r.from < 1 || r.to < r.from || static_cast<std::size_t>(r.to) > records.size()) {
    return Status::failure("The range " + std::to_string(r.from) + " to " + std::to_string(r.to) +
                           " lies outside the line on show.");
  }
  const double ST_TRX_RECORD::*field = engine_channel(request.channel);
  try {
    values_.resize(static_cast<std::size_t>(r.to - r.from + 1));
  } catch (const std::bad_alloc&) {
    values_ = {};
    return Status::failure("Not enough memory for a copy of " + std::to_string(r.to - r.from + 1) +
                           " values.");
  }
  std::transform(records.begin() + (r.from - 1), records.begin() + r.to, values_.begin(),
                 [field](const ST_TRX_RECORD& rec) { return rec.*field; });

  request_ = request;
  end_ = FilterEnd::none;
  replaced_ = 0;
  steps_ = 0;
  total_steps_ = steps_of(request, static_cast<std::int32_t>(values_.size()));
  // This is the first step count that publishes progress. With total_steps_ = 3 × kProgressSteps
  // it is 4, where tick reports 1 and moves the next mark to 7. With no steps it is 1, and tick
  // only checks for a stop.
  next_mark_ = total_steps_ / kProgressSteps + 1;
  // The worker calls run on this job, so the destructor's cancel ends it before the members go.
  const Status started = worker_.start([this](WorkerJob::Control& control) { run(control); });
  // When the thread cannot start, the copy is freed and the failure returned.
  if (!started.ok()) values_ = {};
  return started;
}

void RangeFilterJob::cancel() {
  if (!worker_.running()) {
    return;
  }
  worker_.cancel();
  // The copy is dropped, so a later take_result has nothing to write.
  values_ = {};
}

FilterOutcome RangeFilterJob::take_result(ST_PROCESS& process) {
  // finish false means there is no job to take, so the outcome is end none.
  if (!worker_.finish()) {
    return {};
  }
  FilterOutcome out{.end = end_};
  if (end_ == FilterEnd::finished) {
    out.replaced = replaced_;
    const ST_RECORD_RANGE r = request_.range;
    const ST_CHANNEL_VIEW x = process.channel_view(r.from, r.to, request_.channel);
    // The working copy no longer holds the range in full, so nothing is written and the outcome
    // falls back to end none with no replaced count.
    if (static_cast<std::size_t>(x.size()) != values_.size()) {
      out = {};
    } else {
      for (std::int32_t k = 1; k <= x.size(); ++k) {
        x(k) = values_[static_cast<std::size_t>(k - 1)];
      }
    }
  }
  // The copy is freed on every path once the worker has finished.
  values_ = {};
  return out;
}

// One value written: counts it, publishes a new progress step (at most kProgressSteps times a
// run) and tells the worker whether to go on.
bool RangeFilterJob::tick() {
  if (++steps_ >= next_mark_ && total_steps_ > 0) {
    constexpr std::int64_t n = kProgressSteps;
    // p is clamped to kProgressSteps, so report never sees more than the full run.
    const auto p = static_cast<int>(std::min<std::int64_t>(steps_ * n / total_steps_, n));
    next_mark_ = (static_cast<std::int64_t>(p) + 1) * total_steps_ / n + 1;
    // The answer of report decides whether the filter goes on, as stop_asked does between marks.
    return control_->report(p);
  }
  return !control_->stop_asked();
}

void RangeFilterJob::run(WorkerJob::Control& control) {
  control_ = &control;
  const CopyView x(values_);
  const FilterRequest& r = request_;
  const auto tick = [this] { return this->tick(); };
  bool complete = true;
  if (r.kind == FilterKind::moving_average) {
    // A window wider than the copy refuses the run; zero passes finishes with nothing changed.
    if (r.width < 1 || x.size() < r.width) {
      end_ = FilterEnd::refused;
    } else if (r.passes > 0) {
      complete = moving_average_passes(x, r.width, r.passes, r.boundary, tick);
    }
  } else if (total_steps_ > 0) {
    complete = remove_spikes_window(x, r.width, r.threshold, replaced_, tick);
  }
  if (!complete) {
    end_ = FilterEnd::cancelled;
  } else if (end_ == FilterEnd::none) {
    // The last report publishes the full count even when the marks stopped short of it.
    end_ = FilterEnd::finished;
    (void)control.report(kProgressSteps);
  }
  control_ = nullptr;
}

}  // namespace trx
