// A range filter run from a tool dialog.
#include "app/ui/filterrun.hpp"

namespace trx {

ST_FILTERRUN::ST_FILTERRUN(int dialog_id, int run_button, int progress_bar)
    : run_(dialog_id, run_button, progress_bar), job_(run_.notify()) {}

bool ST_FILTERRUN::start(const ST_PROCESS& process, const FilterRequest& request) {
  // Any earlier job is cancelled before the new one starts, so only one runs.
  job_.cancel();
  run_.begin();
  return run_.started(job_.start(process, request));
}

void ST_FILTERRUN::cancel() {
  job_.cancel();
  run_.reset_controls();
}

std::optional<FilterOutcome> ST_FILTERRUN::on_progress(const kit::Message& m, ST_PROCESS& process) {
  // Returns nothing until the message marks this worker's end. Controls are reset only when the
  // job did not finish.
  if (!run_.ended(m, job_.worker())) return std::nullopt;
  const FilterOutcome out = job_.take_result(process);
  if (out.end != FilterEnd::finished) run_.reset_controls();
  return out;
}

}  // namespace trx
