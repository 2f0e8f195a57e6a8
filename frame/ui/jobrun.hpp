// A WorkerJob (frame/workerjob.hpp) run from a dialog: the worker's progress reaches the dialog
// as kit messages of type msg_job_progress (item 1: the run's serial), at most about 20 a second
// and never more than one of a run waiting in the queue; the dialog's progress bar moves with
// them, and its run button is greyed while the job works. The dialog's loop stays
// free meanwhile, so its Cancel is seen at once: the dialog cancels the job, which joins it and
// drops its result.
//
// GUI thread only, except the notification (notify()), which the worker calls. The run does not
// own the job; a dialog makes its job with notify() and keeps the run alive longer than the job.
// A job that cannot start is shown in an error box.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame/status.hpp"
#include "frame/workerjob.hpp"
#include "kit/message.hpp"

namespace trx {

inline constexpr int msg_job_progress = kit::msg_first_free;

class ST_JOBRUN final {
public:
  // The dialog the worker reports to, its run button and its progress bar (0: none), which is
  // given the range 0..WorkerJob::kProgressSteps when a run begins, and the other controls
  // that cannot act while the job works: greyed with the run button, each given back the state
  // it had when the run ends or is cancelled.
  ST_JOBRUN(int dialog_id, int run_button, int progress_bar, std::vector<int> held = {});

  // The job's notification: posts the current run's progress message to the dialog.
  [[nodiscard]] WorkerJob::Notify notify();
  // Before a job starts (none may be running): a new run, the run button and the held
  // controls greyed, the bar empty.
  void begin();
  // After the job's start: false (shown in an error box, controls reset) when it failed.
  bool started(const Status& status) const;
  // Starts `work` on `job` between begin() and started(); a run still going is cancelled.
  bool start(WorkerJob& job, WorkerJob::Work work);
  // True for the worker's messages, also those of an earlier run or one cancelled.
  [[nodiscard]] bool is_progress(const kit::Message& m) const;
  // A message of the current run of `job`: moves the bar; true once the job has ended (its
  // result may then be taken, after job.finish()), when the held controls are given back.
  // False for other messages.
  bool ended(const kit::Message& m, const WorkerJob& job) const;
  // Stops a running job, waits for it and resets the controls; false when none was running.
  bool cancel(WorkerJob& job) const;
  // What a dialog's handler does first with each message while `job` may work: a message of
  // the run that ends it joins the job and calls `ended`, one that does not calls `progressed`
  // (when given); `cancel_button` pressed while the job works cancels it and calls
  // `cancelled`; any other button pressed while it works is dropped (the run button and the
  // held controls are greyed meanwhile, so none should come). True when the message was taken
  // so.
  bool handle(const kit::Message& m, WorkerJob& job, int cancel_button,
              const std::function<void()>& ended, const std::function<void()>& cancelled,
              const std::function<void()>& progressed = {}) const;
  // Enables the run button, gives the held controls back their states and empties the bar.
  void reset_controls() const;

private:
  void give_back_held() const;

  int dialog_;
  int run_button_;
  int progress_bar_;
  std::vector<int> held_;
  mutable std::vector<int> held_states_;     // while a run holds them; GUI thread only
  std::atomic<std::int32_t> serial_{0};      // read by the worker
  mutable std::atomic<bool> queued_{false};  // a message of the current run waits in the queue
};

}  // namespace trx
