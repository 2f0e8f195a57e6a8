// The moving-average tool.
#include "app/ui/trxprocess_movingavgfilterdlg.hpp"

#include <array>

#include "app/rangetool.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "resources/main/dialogs/dialog124.hpp"

namespace trx {

namespace ids = moving_average_ids;

// Binds the filter run to this dialog, its run button and its progress bar, so progress messages
// from the worker can be recognised in handler and the run button greyed during a run.
T_PROCESSMOVINGAVGFILTERDLG::T_PROCESSMOVINGAVGFILTERDLG()
    : run_(ids::dialog, range_ids::run, ids::progress) {}

bool T_PROCESSMOVINGAVGFILTERDLG::show(std::int32_t marked_start, std::int32_t marked_end,
                                       ST_PROCESS& process, int parent_dialog) {
  return show_tool(ids::dialog, marked_start, marked_end, process, parent_dialog);
}

void T_PROCESSMOVINGAVGFILTERDLG::init() {
  // A step of 2 keeps the width spinner moving from odd value to odd value, starting from the
  // default of 5.
  kit::set_step(ids::width, 2);
  kit::put_int(ids::width, width);
  kit::put_int(ids::passes, passes);
  kit::put_check(ids::boundary, boundary ? 1 : 0);
  kit::put_progress(ids::progress, 0);
  init_range_controls();
  // Captions are replaced only when a language DLL is loaded, taking its texts from 4301 for the
  // listed controls.
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::parameters_group, ids::width_label, ids::passes_label,
                                       ids::boundary,         range_ids::run,   range_ids::cancel};
    int first = 4301;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
}

void T_PROCESSMOVINGAVGFILTERDLG::start_filter() {
  // The entered width is made odd and written back, so the field shows the width the filter
  // actually uses; all three settings stay in the members for the next showing.
  width = odd_width(kit::get_int(ids::width));
  kit::put_int(ids::width, width);
  passes = kit::get_int(ids::passes);
  boundary = kit::get_check(ids::boundary) == 1;
  (void)run_.start(process(), {.kind = FilterKind::moving_average,
                               .range = {from, to},
                               .channel = channel,
                               .width = width,
                               .passes = passes,
                               .boundary = boundary});
}

bool T_PROCESSMOVINGAVGFILTERDLG::handler(kit::Message m) {
  // Progress messages are handled first; only a run that ended as finished sets changed, and
  // returning it closes the dialog.
  if (run_.is_progress(m)) {
    const auto out = run_.on_progress(m, process());
    changed = out && out->end == FilterEnd::finished;
    return changed;
  }
  // During a run every other push button is swallowed so no second run or range edit can start.
  if (run_.running() && m.type == kit::msg_push_button) {
    // While the filter works, Cancel stops it and the run button is greyed.
    if (m.value(1) == range_ids::cancel) run_.cancel();
    return false;
  }
  // Range controls take their messages before the run button is looked at.
  if (handle_range_message(m)) return true;
  if (m.type == kit::msg_push_button && m.value(1) == range_ids::run) start_filter();
  return false;
}

}  // namespace trx
