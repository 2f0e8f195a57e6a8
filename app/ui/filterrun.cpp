// A range filter run from a tool dialog.
#include "app/ui/filterrun.hpp"

#include "frame/ui/statusbox.hpp"
#include "kit/dialog.hpp"
#include "kit/decl.hpp"

namespace trx {

ST_FILTERRUN::ST_FILTERRUN(int dialog_id, int run_button, int progress_bar)
    : dialog_(dialog_id), run_button_(run_button), progress_bar_(progress_bar), job_([this] {
        // Worker thread: only the serial (written before the worker starts) and the job's
        // atomics are read here.
        kit::post_kit_message(msg_filter_progress, dialog_, serial_, job_.done() ? 1 : 0);
      }) {}

bool ST_FILTERRUN::start(const ST_PROCESS& process, const FilterRequest& request) {
  job_.cancel();
  ++serial_;
  kit::set_state(run_button_, kit::state_disabled);
  kit::put_progress(progress_bar_, 0);
  const Status s = job_.start(process, request);
  if (!s.ok()) {
    reset_controls();
    (void)show_status_box(s);
    return false;
  }
  return true;
}

void ST_FILTERRUN::cancel() {
  job_.cancel();
  reset_controls();
}

void ST_FILTERRUN::reset_controls() const {
  kit::set_state(run_button_, kit::state_enabled);
  kit::put_progress(progress_bar_, 0);
}

bool ST_FILTERRUN::is_progress(const kit::Message& m) const {
  return m.type == msg_filter_progress && m.window() == dialog_;
}

std::optional<FilterOutcome> ST_FILTERRUN::on_progress(const kit::Message& m, ST_PROCESS& process) {
  if (!is_progress(m) || m.value(1) != serial_ || !job_.running()) return std::nullopt;
  kit::put_progress(progress_bar_, job_.percent());
  // The end message is the worker's last: nothing of this run stays queued after it.
  if (m.value(2) == 0) return std::nullopt;
  const FilterOutcome out = job_.take_result(process);
  if (out.end != FilterEnd::finished) reset_controls();
  return out;
}

}  // namespace trx
