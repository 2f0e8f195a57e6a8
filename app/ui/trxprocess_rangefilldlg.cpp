// The range fill tool.
#include "app/ui/trxprocess_rangefilldlg.hpp"

#include <array>

#include "app/rangetool.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog126.hpp"

namespace trx {

namespace ids = fill_ids;

bool T_PROCESSRANGEFILLDLG::show(std::int32_t marked_start, std::int32_t marked_end,
                                 ST_PROCESS& process, int parent_dialog) {
  // Without a marked range that has an inner point the dialog never opens: changed is cleared and
  // error 9044 is shown instead.
  if (!fill_range_marked(marked_start, marked_end)) {
    changed = false;
    (void)kit::message_box(kit::buttons_ok, kit::icon_exclamation, 1, i18n().text_by_id(9044),
                           i18n().text_by_id(9021));
    return false;
  }
  return show_tool(ids::dialog, marked_start, marked_end, process, parent_dialog);
}

void T_PROCESSRANGEFILLDLG::init() {
  // Any stored mode other than 2 selects the first (linear) radio.
  kit::put_radio(ids::linear_radio, mode == 2 ? 2 : 1);
  init_range_controls();
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::mode_group, ids::linear_radio, ids::cosine_radio,
                                       range_ids::run, range_ids::cancel};
    int first = 4381;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
}

bool T_PROCESSRANGEFILLDLG::handler(kit::Message m) {
  if (handle_range_message(m)) return true;
  if (m.type != kit::msg_push_button || m.value(1) != range_ids::run) return false;
  // The run button is greyed and true is returned, so one fill closes the dialog; changed carries
  // whether fill_range did anything.
  kit::set_state(range_ids::run, kit::state_disabled);
  // The radio index is the mode itself: 1 linear, 2 cosine.
  mode = kit::get_radio(ids::linear_radio);
  changed = process().fill_range(from, to, channel, mode);
  return true;
}

}  // namespace trx
