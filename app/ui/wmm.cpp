// The geomagnetic model dialog.
#include "app/ui/wmm.hpp"

#include <array>
#include <cmath>
#include <chrono>

#include "frame/format.hpp"
#include "frame/trxextpar.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog109.hpp"

namespace trx {

namespace ids = wmm_ids;

namespace {

// Title of every message box this dialog shows.
constexpr const char* kTitle = "WMM Calc";
// A date d fits a model of epoch E when E <= d < E + 5; the upper end is excluded.
constexpr float kModelYears = 5.0f;  // a model is made for the five years from its epoch

// Today's date from the system clock, cut to whole days (a UTC date), used when the picker gives
// none.
void today(int& year, int& month, int& day) {
  const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{now};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// Fields are not padded: month 3 and day 5 give "/3/5" in the text.
std::string date_text(int year, int month, int day) {
  return std::to_string(year) + "/" + std::to_string(month) + "/" + std::to_string(day);
}

}  // namespace

T_WMMDLG::T_WMMDLG() { dialog_id = ids::dialog; }

// The date picker is made in after_show, once the window exists, and preset only when a date is
// given; wmm_total_field keeps the value from an earlier OK when this showing is cancelled.
WmmShowResult T_WMMDLG::show(std::optional<ST_TIME> date, int parent) {
  dialog_id = ids::dialog;
  parent_dialog_id = parent;
  date_ = date;
  ok_pressed_ = false;
  after_show = [this](GWINTERDLG&) {
    date_picker = create_date_picker();
    if (date_) (void)set_picked_date(date_picker, date_->year(), date_->month(), date_->day());
  };
  // Field-changed messages are turned on so a change of the model list updates cof_choice.
  kit::enable_message_type(kit::msg_field_changed, true);
  (void)show_modal();
  return {wmm_total_field, ok_pressed_};
}

void T_WMMDLG::init() {
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::parameter_box,
                                       ids::longitude_label,
                                       ids::latitude_label,
                                       ids::elevation_label,
                                       ids::date_label,
                                       ids::load_from,
                                       ids::calc,
                                       ids::result_box,
                                       ids::ok,
                                       ids::cancel,
                                       ids::total_label,
                                       ids::declination_label,
                                       ids::inclination_label};
    int first = 5101;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // Choice 0 is "Automatic (by date)", which list item 1 selects below; item k + 1 is file k.
  cof_choice = 0;
  const bool found = list_cof_files(program_dir(), cof_files) > 0;
  kit::list_clear(ids::model_list);
  kit::list_append(ids::model_list, "Automatic (by date)");
  for (const auto& entry : cof_files) kit::list_append(ids::model_list, cof_item_text(entry));
  kit::list_select(ids::model_list, 1);
  // Without model files a message is shown, the parameter box gets text 9019 and Calc is greyed,
  // so load_cof is never reached.
  if (!found) {
    (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, "No WMM*.cof Found!", kTitle);
  }
  kit::put_text(ids::parameter_box, i18n().text_by_id(found ? 9018 : 9019));
  kit::set_state(ids::calc, found ? kit::state_enabled : kit::state_disabled);
  // The fields start from the stored site; it changes only when Calc stores the fields.
  kit::put_real(ids::longitude_field, ext_par().longitude);
  kit::put_real(ids::latitude_field, ext_par().latitude);
  kit::put_real(ids::elevation_field, ext_par().elevation);
}

bool T_WMMDLG::load_cof(int year, int month, int day) {
  // With no usable model it returns false silently; a fallback names the date and the file in text
  // 9046, replacing its two "%s" in that order.
  const CofChoice choice = choose_cof(cof_files, cof_choice, year, month, day);
  if (choice.index < 0) return false;
  const CofEntry& entry = cof_files[static_cast<std::size_t>(choice.index)];
  if (choice.fallback) {
    const std::string text =
        replace_first(replace_first(i18n().text_by_id(9046), "%s", date_text(year, month, day)),
                      "%s", entry.file_name);
    (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, kTitle);
  }
  // A read failure is shown in the status box and returns false; the epoch is updated only after a
  // good read.
  if (!show_status_box(model.read_cof_file(program_dir() + entry.file_name), kTitle)) return false;
  loaded_epoch = model.epoch();
  return true;
}

void T_WMMDLG::calculate() {
  // The site as the fields give it (a field still showing the stored site gives it exactly, not
  // rounded to the field's format) is stored; the model computes in 32-bit reals.
  ext_par().longitude = kit::get_real(ids::longitude_field);
  ext_par().latitude = kit::get_real(ids::latitude_field);
  ext_par().elevation = static_cast<float>(kit::get_real(ids::elevation_field));
  const auto longitude = static_cast<float>(ext_par().longitude);
  const auto latitude = static_cast<float>(ext_par().latitude);
  const float elevation = ext_par().elevation;
  int year = 0, month = 0, day = 0;
  // An empty picker means today's date is used.
  if (!get_picked_date(date_picker, year, month, day)) today(year, month, day);
  if (!load_cof(year, month, day)) return;
  const float when = decimal_year(year, month, day);
  // The elevation field is passed divided by 1000, e.g. 1500 becomes 1.5.
  const auto f = model.field(elevation / 1000.0f, latitude, longitude, when, loaded_epoch);
  if (!std::isfinite(f.total) || !std::isfinite(f.declination) || !std::isfinite(f.inclination)) {
    // Never shown, and so never handed on by OK: the fields keep their last values.
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, i18n().text_by_id(9063), kTitle);
    return;
  }
  kit::put_real(ids::total_field, f.total);
  kit::put_real(ids::declination_field, f.declination);
  kit::put_real(ids::inclination_field, f.inclination);
  // The date is checked after the results are shown: for epoch E, a date of exactly E + 5 already
  // counts as outside, and the four "%s" of text 9064 get the date, the model name, E and E + 5,
  // each formatted as f6.1.
  if (when < loaded_epoch || when >= loaded_epoch + kModelYears) {
    std::string text = replace_first(i18n().text_by_id(9064), "%s", date_text(year, month, day));
    text = replace_first(text, "%s", model.coefficients().model_name);
    text = replace_first(text, "%s", format_values("(f6.1)", {loaded_epoch}));
    text = replace_first(text, "%s", format_values("(f6.1)", {loaded_epoch + kModelYears}));
    (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, kTitle);
  }
}

// The angle editor opens just below the button that asked for it.
void T_WMMDLG::edit_angle(int field, int button) {
  const kit::ScreenRect r = kit::control_screen_rect(button);
  edit_dms_angle(field, r.x, r.y + r.height, ids::dialog);
}

// The fields change only when the site dialog is confirmed; the stored site waits for the next
// Calc.
void T_WMMDLG::load_site(int button) {
  const kit::ScreenRect r = kit::control_screen_rect(button);
  if (!site_dialog.show(ids::dialog, r.x, r.y + r.height)) return;
  kit::put_real(ids::longitude_field, site_dialog.site_longitude);
  kit::put_real(ids::latitude_field, site_dialog.site_latitude);
  kit::put_real(ids::elevation_field, site_dialog.site_elevation);
}

bool T_WMMDLG::handler(kit::Message m) {
  if (m.type == kit::msg_field_changed) {
    if (m.value(1) == ids::model_list && m.value(2) == ids::model_list) {
      // The list index minus one gives the file choice: item 1 (automatic) gives 0, item 2 gives
      // 1.
      cof_choice = kit::list_index(ids::model_list) - 1;
    }
    return false;
  }
  if (m.type != kit::msg_push_button) return false;
  switch (m.value(1)) {
    case ids::calc:
      calculate();
      return false;
    case ids::ok:
      // OK hands on what the result fields show, not a value kept from the last calculation.
      wmm_total_field = static_cast<float>(kit::get_real(ids::total_field));
      wmm_inclination = static_cast<float>(kit::get_real(ids::inclination_field));
      wmm_declination = static_cast<float>(kit::get_real(ids::declination_field));
      ok_pressed_ = true;
      return true;
    case ids::cancel:
      return true;
    case ids::longitude_dms:
      edit_angle(ids::longitude_field, ids::longitude_dms);
      return false;
    case ids::latitude_dms:
      edit_angle(ids::latitude_field, ids::latitude_dms);
      return false;
    case ids::load_from:
      load_site(ids::load_from);
      return false;
    default:
      return false;
  }
}

}  // namespace trx
