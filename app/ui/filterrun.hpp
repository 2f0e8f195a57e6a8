// A range filter run from a tool dialog (moving average, spike removal): the worker of
// app/rangejob.hpp, run as every long run of a dialog is (frame/ui/jobrun.hpp): its progress
// shown in the dialog's progress bar, and the dialog's run button greyed while it works.
//
// GUI thread only, except that the worker posts its progress as kit messages of type
// msg_job_progress to the dialog. The object owns the worker and joins it on cancel, when the
// result is taken, and on destruction. A run that cannot start is shown in an error box.
#pragma once

#include <optional>

#include "app/rangejob.hpp"
#include "frame/ui/jobrun.hpp"
#include "kit/message.hpp"

namespace trx {

class ST_FILTERRUN final {
public:
  // The dialog the worker reports to, its run button and its progress bar (given the range
  // 0..RangeFilterJob::kProgressSteps when a run starts).
  ST_FILTERRUN(int dialog_id, int run_button, int progress_bar);

  // Greys the run button, empties the bar and starts the worker; false (shown in an error box,
  // run button enabled again) when it could not start.
  bool start(const ST_PROCESS& process, const FilterRequest& request);
  [[nodiscard]] bool running() const noexcept { return job_.running(); }
  // Stops a running worker: nothing is written, the bar is emptied and the run button enabled.
  void cancel();
  // True for the worker's messages, also those of an earlier run or one cancelled.
  [[nodiscard]] bool is_progress(const kit::Message& m) const { return run_.is_progress(m); }
  // Handles a worker message: moves the bar; when the current run ended, takes its result into
  // the working copy and returns it (the run button is enabled again unless it finished).
  std::optional<FilterOutcome> on_progress(const kit::Message& m, ST_PROCESS& process);
  // Enables the run button and empties the bar.
  void reset_controls() const { run_.reset_controls(); }

private:
  ST_JOBRUN run_;
  RangeFilterJob job_;  // after run_, whose notification it calls
};

}  // namespace trx
