// The diurnal correction dialog.
#include "app/ui/trxcorrectd.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog103.hpp"

namespace trx {

namespace ids = correctd_ids;

namespace {

// The reference radios in the order get_radio numbers them (1 average, 2 typed, 3 model), paired
// index by index with kValueFields; correct_all_lines reads kRadios[r - 1] and handler writes i +
// 1, so both arrays must keep this order.
constexpr std::array kRadios{ids::average_radio, ids::user_radio, ids::model_radio};
constexpr std::array kValueFields{ids::average_field, ids::user_field, ids::model_field};

// The reference is the number the chosen field shows: the base mean and the model's field as
// rounded to the field's format, a typed value as typed.
double shown_value(int field) {
  double v = 0.0;
  // A text that parses is taken as shown; only a text that does not parse falls back to the
  // field's real value.
  return kit::parse_number(kit::get_text(field), v) ? v : kit::get_real(field);
}

// Moves the dialog's progress bar as the engine counts.
class BarProgress final : public ProgressSink {
public:
  void put_progress(std::int32_t count) override { kit::put_progress(ids::progress, count); }
};

std::string trim_right(std::string text) {
  // When the text is empty or all spaces, find_last_not_of gives npos, npos + 1 wraps to 0, and
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string date_text(const ST_TIME& d) {
  // Year, month and day joined by slashes without zero padding.
  return std::to_string(d.year()) + "/" + std::to_string(d.month()) + "/" + std::to_string(d.day());
}

// One message for the base readings left out and the survey readings left uncorrected.
void report_not_numbers(const DiurnalResult& r) {
  std::string text;
  // Text 9060 gets the count of left-out base readings for "%d" and the comma-separated list of
  // their days for "%s".
  if (r.nonfinite_base > 0) {
    std::string days;
    for (const ST_TIME& d : r.nonfinite_days) days += (days.empty() ? "" : ", ") + date_text(d);
    text = replace_first(i18n().text_by_id(9060), "%d", std::to_string(r.nonfinite_base));
    text = replace_first(text, "%s", days);
  }
  if (r.uncorrected > 0) {
    // When both counts are positive they share one box, one per line; with neither, no box is
    // shown.
    if (!text.empty()) text += "\n";
    text += replace_first(i18n().text_by_id(9061), "%d", std::to_string(r.uncorrected));
  }
  if (!text.empty()) {
    (void)kit::message_box(kit::buttons_ok, kit::icon_exclamation, 1, text, "TRX-Flux");
  }
}

void report(const DiurnalResult& r) {
  // Up to three boxes, in order: the error for the date that stopped the pass, the not-a-number
  // report, then the count of readings outside their day's base times.
  if (!r.complete) {
    const ST_TIME& d = r.failed_date;
    const std::string text = trim_right(i18n().text_by_id(9020)) + date_text(d) + "!";
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, text, i18n().text_by_id(9021));
  }
  report_not_numbers(r);
  if (r.outside_count > 0) {
    const std::string text =
        replace_first(i18n().text_by_id(9045), "%d", std::to_string(r.outside_count));
    (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, "TRX-Flux");
  }
}

}  // namespace

T_CORRECTDDLG::T_CORRECTDDLG(T_TRXDATA& data, T_WMMDLG& wmm) : data_(data), wmm_(wmm) {
  // The id is set again by show, so a showing always uses dialog 103.
  dialog_id = ids::dialog;
}

void T_CORRECTDDLG::show() {
  dialog_id = ids::dialog;
  parent_dialog_id = 0;
  // Field-changed messages must be on before show_modal, or radio and field changes never reach
  // handler.
  kit::enable_message_type(kit::msg_field_changed, true);
  (void)show_modal();
}

void T_CORRECTDDLG::init() {
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{
        ids::info_box,   ids::lines_label, ids::points_label, ids::basis_box, ids::average_radio,
        ids::user_radio, ids::model_radio, ids::ok,           ids::cancel};
    int first = 5001;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  kit::put_int(ids::lines_field, data_.survey_count());
  total_points = data_.count_survey_records();
  kit::put_int(ids::points_field, total_points);
  kit::put_real(ids::average_field, data_.mean_base_field());
  // With fewer than two readings the bar runs from 0, so before a run it shows 0 %, not the
  // 100 % of a range 1..1.
  kit::set_range(ids::progress, total_points > 1 ? 1 : 0, total_points > 1 ? total_points : 1);
  kit::put_progress(ids::progress, 0);
  // Correcting needs at least one survey reading and one base line; the model radio is left as
  // declared.
  const bool can_correct = total_points > 0 && data_.base_count() > 0;
  const int state = can_correct ? kit::state_enabled : kit::state_disabled;
  kit::set_state(ids::ok, state);
  kit::set_state(ids::average_radio, state);
  kit::set_state(ids::user_radio, state);
  // choose_reference never lifts a disabled user field, so this grey lasts for the showing.
  if (!can_correct) kit::set_state(ids::user_field, kit::state_disabled);
}

void T_CORRECTDDLG::choose_reference(int radio, bool act) {
  int state = -1;
  if (radio == ids::model_radio) {
    if (act) {
      std::optional<ST_TIME> date;
      // The WMM dialog gets the first base line's date when there is one, otherwise no date.
      if (data_.base_count() > 0) date = data_.base_lines().front()->date;
      const WmmShowResult r = wmm_.show(date, ids::dialog);
      // The model field changes only when the WMM dialog returned ok.
      if (r.ok) kit::put_real(ids::model_field, r.total_field);
    }
    state = kit::state_read_only;
  } else if (radio == ids::user_radio) {
    if (act) kit::set_focus(ids::user_field);
    state = kit::state_enabled;
  } else if (radio == ids::average_radio) {
    state = kit::state_read_only;
  }
  // A radio outside the three leaves state at -1 and the user field untouched.
  if (state >= 0 && kit::get_state(ids::user_field) != kit::state_disabled) {
    kit::set_state(ids::user_field, state);
  }
}

bool T_CORRECTDDLG::correct_all_lines() {
  const int r = kit::get_radio(ids::average_radio);
  // With no radio selected, or an unknown number, nothing is corrected.
  if (r < 1 || r > static_cast<int>(kRadios.size())) return false;
  // A model field of exactly 0 is taken as never computed.
  if (kRadios[r - 1] == ids::model_radio && kit::get_real(ids::model_field) == 0.0) {
    // The model field was never computed: ask for it first, and correct nothing without it.
    choose_reference(ids::model_radio, true);
    if (kit::get_real(ids::model_field) == 0.0) return false;
  }
  reference = static_cast<float>(shown_value(kValueFields[r - 1]));
  // The check runs on the float, so a typed value beyond float range becomes infinite and is
  // refused here.
  if (!std::isfinite(reference)) {
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, i18n().text_by_id(9062),
                           i18n().text_by_id(9021));
    return false;
  }
  BarProgress bar;
  const DiurnalResult result = correct_survey(data_, reference, bar);
  progress_count = result.progress_count;
  report(result);
  // after_pass also runs for a pass that a missing date stopped, since the model may already be
  // partly corrected.
  if (after_pass) after_pass(result, reference);
  return result.complete;
}

bool T_CORRECTDDLG::handler(kit::Message m) {
  if (m.type == kit::msg_push_button) {
    if (m.value(1) == ids::ok) {
      (void)correct_all_lines();
      // OK never closes the dialog; only Cancel does.
      return false;
    }
    return m.value(1) == ids::cancel;
  }
  if (m.type != kit::msg_field_changed) return false;
  const int changed = m.value(1);
  const int focused = m.value(2);
  // A change in the control that has the focus is the user's own choice, so its action runs; for a
  // value field no radio matches and nothing happens.
  if (changed == focused) {
    choose_reference(changed, true);
    return false;
  }
  for (std::size_t i = 0; i < kRadios.size(); ++i) {
    // Focus moving onto an enabled radio selects it by its 1-based position and sets the user
    // field's state without opening the WMM dialog.
    if (focused == kRadios[i] && kit::get_state(focused) == kit::state_enabled) {
      kit::put_radio(ids::average_radio, static_cast<int>(i) + 1);
      choose_reference(focused, false);
    }
  }
  return false;
}

}  // namespace trx
