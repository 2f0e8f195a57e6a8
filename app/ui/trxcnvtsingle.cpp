// The conversion to single data dialog.
#include "app/ui/trxcnvtsingle.hpp"

#include <span>
#include <string>

#include "app/singledata.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "survey/trxdata.hpp"

namespace trx {
namespace {

namespace ids = single_ids;
constexpr int first_dialog_text = 5251;  // the title, "Convert to Single Data"
constexpr int no_memory_text = 9065;
constexpr int count_text = 9040;  // "Number of Pos: %s"

std::span<const ST_TRX_RECORD> records_of(const ST_TRX_LINE* line) {
  if (line == nullptr || !line->records) return {};
  return *line->records;
}

}  // namespace

T_CNVTSINGLEDLG::T_CNVTSINGLEDLG() { dialog_id = ids::dialog; }

bool T_CNVTSINGLEDLG::show(const ST_TRX_LINE& working, T_TRXDATA& model, int parent) {
  working_ = &working;
  model_ = &model;
  n_ = working.record_count();
  converted_ = false;
  parent_dialog_id = parent;
  (void)show_modal();
  working_ = nullptr;
  model_ = nullptr;
  return converted_;
}

void T_CNVTSINGLEDLG::init() {
  if (i18n().has_language_dll()) {
    int first = first_dialog_text;
    const int fields[] = {ids::count_label, ids::line_label, ids::from_label, ids::step_label,
                          ids::to_label,    ids::ok,         ids::cancel};
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  kit::put_text(ids::count_label,
                replace_first(i18n().text_by_id(count_text), "%s", int_to_text(n_)));
  for (int id : {ids::line, ids::from, ids::step}) kit::put_int(id, 1);
  update_position_end();
  kit::enable_message_type(kit::msg_field_changed, true);
}

// While "Pos From:" or "Pos Step:" holds a text that is no number of its range, "Pos To:" and
// "&OK" stay as they were: a read would put the last value in the place of the text typed, and
// "&OK" (or Return) would then run with a step the user never chose instead of refusing it.
void T_CNVTSINGLEDLG::update_position_end() const {
  if (!kit::holds_number(ids::from) || !kit::holds_number(ids::step)) return;
  const SinglePositionEnd end =
      single_position_end(n_, kit::get_int(ids::from), kit::get_int(ids::step));
  kit::set_state(ids::ok, end.ok ? kit::state_enabled : kit::state_disabled);
  kit::put_text(ids::to, std::to_string(end.to));
}

bool T_CNVTSINGLEDLG::build_single_line() {
  return convert_to_single_line(*model_, records_of(working_), kit::get_int(ids::line),
                                kit::get_int(ids::from), kit::get_int(ids::step));
}

bool T_CNVTSINGLEDLG::handler(kit::Message m) {
  if (m.type == kit::msg_field_changed) {
    if (m.value(1) == ids::from || m.value(1) == ids::step) update_position_end();
    return false;
  }
  if (m.type != kit::msg_push_button) return false;
  if (m.value(1) == ids::cancel) return true;
  if (m.value(1) != ids::ok) return false;
  // "&OK" is grey then; a press that came before the grey is refused the same way.
  if (!single_position_end(n_, kit::get_int(ids::from), kit::get_int(ids::step)).ok) return false;
  if (!build_single_line()) {
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, i18n().text_by_id(no_memory_text),
                           i18n().text_by_id(first_dialog_text));
    return false;
  }
  converted_ = true;
  return true;
}

}  // namespace trx
