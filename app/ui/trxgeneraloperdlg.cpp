// The base of the range tool dialogs.
#include "app/ui/trxgeneraloperdlg.hpp"

#include <array>

#include "app/rangetool.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "resources/main/dialogs/dialog122.hpp"

namespace trx {

namespace ids = range_ids;

void T_GENERALOPERDLG::set_range(std::int32_t marked_start, std::int32_t marked_end,
                                 ST_PROCESS& process) {
  process_ = &process;
  // Both the preset and the current range start as the marked range, so read_range is not needed
  // before a tool reads from and to.
  preset_from = from = marked_start;
  preset_to = to = marked_end;
  kit::enable_message_type(kit::msg_field_changed, true);
}

bool T_GENERALOPERDLG::show_tool(int dialog, std::int32_t marked_start, std::int32_t marked_end,
                                 ST_PROCESS& process, int parent_dialog) {
  // Cleared before showing, so a showing the tool never marks returns false.
  changed = false;
  set_range(marked_start, marked_end, process);
  dialog_id = dialog;
  parent_dialog_id = parent_dialog;
  (void)show_modal();
  return changed;
}

std::int32_t T_GENERALOPERDLG::record_count() const {
  // Before the first set_range there is no engine, and the count is 0.
  return process_ == nullptr ? 0 : process_->count();
}

void T_GENERALOPERDLG::init_range_controls() {
  // preset_fields turns the marked range and the record count into the numbers the from and to
  // fields show.
  const ST_RECORD_RANGE shown = preset_fields(preset_from, preset_to, record_count());
  kit::put_int(ids::from_field, shown.from);
  kit::put_int(ids::to_field, shown.to);
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::from_to_label, ids::range_group,   ids::all_radio,
                                       ids::range_radio,   ids::channel_group, ids::field_radio,
                                       ids::gradient_radio};
    // The language texts are numbered from 4201 in the order of fields, one per control.
    int text = 4201;
    for (const int field : fields) i18n().put_field_text(text++, field);
  }
}

void T_GENERALOPERDLG::read_range() {
  // Radio 1 of the range group is "All".
  const bool all = kit::get_radio(ids::all_radio) == 1;
  const ST_RECORD_RANGE r = trx::read_range(all, kit::get_int(ids::from_field),
                                            kit::get_int(ids::to_field), record_count());
  from = r.from;
  to = r.to;
  channel = channel_of_radio(kit::get_radio(ids::field_radio));
}

bool T_GENERALOPERDLG::handle_range_message(const kit::Message& m) {
  if (m.type == kit::msg_push_button) {
    // Run reads the range and returns false, so the derived tool's handler goes on with the fresh
    // range and the dialog stays open.
    if (m.value(1) == ids::run) read_range();
    return m.value(1) == ids::cancel;
  }
  if (m.type == kit::msg_field_changed) {
    const auto is_range_radio = [](int id) {
      return id == ids::all_radio || id == ids::range_radio;
    };
    // Either the changed control or the focused one may be a range radio; radio 2 ("Range")
    // enables the typed fields.
    if (is_range_radio(m.value(1)) || is_range_radio(m.value(2))) {
      const bool typed = kit::get_radio(ids::all_radio) == 2;
      const int state = typed ? kit::state_enabled : kit::state_disabled;
      kit::set_state(ids::from_field, state);
      kit::set_state(ids::to_field, state);
    }
  }
  return false;
}

}  // namespace trx
