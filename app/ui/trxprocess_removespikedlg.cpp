// The spike removal tool.
#include "app/ui/trxprocess_removespikedlg.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "app/rangetool.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog125.hpp"

namespace trx {

namespace ids = spike_ids;

// Binds the filter run to this dialog, its run button and its progress bar, as handler's progress
// and cancel checks rely on.
T_PROCESSREMOVESPIKEDLG::T_PROCESSREMOVESPIKEDLG()
    : run_(ids::dialog, range_ids::run, ids::progress) {}

bool T_PROCESSREMOVESPIKEDLG::show(std::int32_t marked_start, std::int32_t marked_end,
                                   ST_PROCESS& process, int parent_dialog) {
  // The count is reset on each showing so it reflects only runs of this showing.
  replaced = 0;
  return show_tool(ids::dialog, marked_start, marked_end, process, parent_dialog);
}

void T_PROCESSREMOVESPIKEDLG::init() {
  // A step of 2 keeps the width spinner on odd values from the default of 15.
  kit::set_step(ids::width, 2);
  kit::put_int(ids::width, width);
  kit::put_real(ids::threshold, threshold);
  kit::put_progress(ids::progress, 0);
  init_range_controls();
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::parameters_group, ids::width_label,
                                       ids::threshold_label, range_ids::run, range_ids::cancel};
    int first = 4351;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // The unit label is set from the channel radio chosen by init_range_controls.
  show_unit();
}

void T_PROCESSREMOVESPIKEDLG::show_unit() const {
  // The selected channel radio is mapped to its channel, whose unit text goes to the label beside
  // the threshold.
  const std::int32_t c = channel_of_radio(kit::get_radio(range_ids::field_radio));
  kit::put_text(ids::unit_label, unit_of_channel(c));
}

void T_PROCESSREMOVESPIKEDLG::start_removal() {
  // The width is made odd and written back; width and threshold stay in the members for the next
  // showing.
  width = odd_width(kit::get_int(ids::width));
  kit::put_int(ids::width, width);
  threshold = kit::get_real(ids::threshold);
  (void)run_.start(process(), {.kind = FilterKind::spike_removal,
                               .range = {from, to},
                               .channel = channel,
                               .width = width,
                               .threshold = threshold});
}

// True (done) when the run replaced values: their number is reported and the dialog closes.
bool T_PROCESSREMOVESPIKEDLG::removal_ended(const FilterOutcome& out) {
  // A cancelled or failed run keeps the dialog open with the working copy unchanged.
  if (out.end != FilterEnd::finished) return false;
  // A finished run that replaced nothing resets the run controls and leaves the dialog open
  // without a message.
  if (out.replaced <= 0) {
    run_.reset_controls();
    return false;
  }
  // Text 9043 gets the count in place of its first "%d", e.g. 4 replaced values show "4".
  replaced = out.replaced;
  changed = true;
  const std::string text =
      replace_first(i18n().text_by_id(9043), "%d", std::to_string(out.replaced));
  (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, i18n().text_by_id(9012));
  return true;
}

bool T_PROCESSREMOVESPIKEDLG::handler(kit::Message m) {
  if (run_.is_progress(m)) {
    const auto out = run_.on_progress(m, process());
    // Progress messages that carry no outcome yet return false and keep the dialog open.
    return out && removal_ended(*out);
  }
  if (run_.running() && m.type == kit::msg_push_button) {
    // While the removal works, Cancel stops it and the run button is greyed.
    if (m.value(1) == range_ids::cancel) run_.cancel();
    return false;
  }
  if (handle_range_message(m)) return true;
  if (m.type == kit::msg_push_button && m.value(1) == range_ids::run) start_removal();
  // A channel radio change may name the radio in either message value; either one refreshes the
  // unit label.
  if (m.type == kit::msg_field_changed) {
    const auto& radios = range_ids::channel_radios;
    const auto is_channel = [&](int id) {
      return std::find(std::begin(radios), std::end(radios), id) != std::end(radios);
    };
    if (is_channel(m.value(1)) || is_channel(m.value(2))) show_unit();
  }
  return false;
}

}  // namespace trx
