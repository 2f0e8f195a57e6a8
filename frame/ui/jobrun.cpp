// A WorkerJob run from a dialog.
#include "frame/ui/jobrun.hpp"

#include <utility>

#include "frame/ui/statusbox.hpp"
#include "kit/decl.hpp"
#include "kit/dialog.hpp"

namespace trx {

ST_JOBRUN::ST_JOBRUN(int dialog_id, int run_button, int progress_bar, std::vector<int> held)
    : dialog_(dialog_id),
      run_button_(run_button),
      progress_bar_(progress_bar),
      held_(std::move(held)) {}

// One message of a run waits in the queue at a time: the dialog reads the job's latest progress
// when it takes it, so later notifications add nothing until then. The flag and the job's done
// flag are sequentially consistent, so, with ended(): either the worker sees the message taken
// and posts again, or the dialog, taking the message, already sees the work done.
WorkerJob::Notify ST_JOBRUN::notify() {
  return [this] {
    if (queued_.exchange(true)) return;
    kit::post_kit_message(msg_job_progress, dialog_, serial_.load(std::memory_order_relaxed));
  };
}

void ST_JOBRUN::begin() {
  serial_.fetch_add(1, std::memory_order_relaxed);
  queued_.store(false);
  kit::set_state(run_button_, kit::state_disabled);
  if (held_states_.empty()) {
    for (const int id : held_) {
      held_states_.push_back(kit::get_state(id));
      kit::set_state(id, kit::state_disabled);
    }
  }
  if (progress_bar_ != 0) {
    kit::set_range(progress_bar_, 0, WorkerJob::kProgressSteps);  // steps of 0.01 %
    kit::put_progress(progress_bar_, 0);
  }
}

bool ST_JOBRUN::started(const Status& status) const {
  if (status.ok()) return true;
  reset_controls();
  (void)show_status_box(status);
  return false;
}

bool ST_JOBRUN::start(WorkerJob& job, WorkerJob::Work work) {
  job.cancel();
  begin();
  return started(job.start(std::move(work)));
}

void ST_JOBRUN::give_back_held() const {
  for (std::size_t i = 0; i < held_states_.size(); ++i) kit::set_state(held_[i], held_states_[i]);
  held_states_.clear();
}

void ST_JOBRUN::reset_controls() const {
  kit::set_state(run_button_, kit::state_enabled);
  give_back_held();
  if (progress_bar_ != 0) kit::put_progress(progress_bar_, 0);
}

bool ST_JOBRUN::is_progress(const kit::Message& m) const {
  return m.type == msg_job_progress && m.window() == dialog_;
}

bool ST_JOBRUN::cancel(WorkerJob& job) const {
  if (!job.running()) return false;
  job.cancel();
  reset_controls();
  return true;
}

bool ST_JOBRUN::handle(const kit::Message& m, WorkerJob& job, int cancel_button,
                       const std::function<void()>& ended_run,
                       const std::function<void()>& cancelled,
                       const std::function<void()>& progressed) const {
  if (is_progress(m)) {
    if (ended(m, job)) {
      job.finish();
      ended_run();
    } else if (progressed && job.running()) {
      progressed();
    }
    return true;
  }
  if (!job.running() || m.type != kit::msg_push_button) return false;
  if (m.value(1) == cancel_button && cancel(job)) cancelled();
  return true;
}

bool ST_JOBRUN::ended(const kit::Message& m, const WorkerJob& job) const {
  if (!is_progress(m) || m.value(1) != serial_.load(std::memory_order_relaxed) || !job.running())
    return false;
  queued_.store(false);
  if (progress_bar_ != 0) kit::put_progress(progress_bar_, job.progress());
  // The first message seen after the work ended ends the run; later ones find it joined.
  if (!job.done()) return false;
  give_back_held();
  return true;
}

}  // namespace trx
