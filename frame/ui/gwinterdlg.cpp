// The dialog base, the degree entry and the date picker.
#include "frame/ui/gwinterdlg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/calendar.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "resources/main/dialogs/dialog106.hpp"

namespace trx {

namespace {

constexpr int degree_dialog = dms_ids::dialog;
constexpr int degrees_field = dms_ids::degrees_field;
constexpr int minutes_field = dms_ids::minutes_field;
constexpr int seconds_field = dms_ids::seconds_field;
constexpr int sign_box = dms_ids::sign_box;
constexpr std::string_view date_placeholder = "DATEANDTIME";

// Years run from 1 to 9999 and months from 1 to 12; the day is then checked against days_in_month
// for that year and month.
bool valid_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  return day <= days_in_month(year, month);
}

// Runs `f` with the picker's dialog current, then makes the previous dialog current again.
template <class F>
bool with_picker_dialog(const DatePicker& picker, F f) {
  if (!picker) return false;
  // The current dialog is read before the switch; when it was 0 nothing is selected again
  // afterwards, and when the picker's dialog cannot be selected `f` is not run.
  const int keep = kit::current_dialog();
  if (!kit::dialog_select(picker.dialog)) return false;
  f();
  if (keep != 0) kit::dialog_select(keep);
  return true;
}

}  // namespace

bool GWINTERDLG::show_modal(int x, int y) {
  kit::DialogRun run;
  run.id = dialog_id;
  run.parent_id = parent_dialog_id;
  run.x = x;
  run.y = y;
  // The lambdas capture this, so the kit's calls reach the derived class's init() and handler()
  // through virtual dispatch.
  run.init = [this] { init(); };
  run.after_show = [this] {
    if (after_show) after_show(*this);
  };
  run.handler = [this](const kit::Message& m) { return handler(m); };
  return kit::run_dialog(run);
}

int current_dialog_window() { return kit::current_dialog(); }

DmsAngle dms_from_degrees(double value) {
  DmsAngle out;
  // NaN and infinities give the default 0/0/0, not negative.
  if (!std::isfinite(value)) return out;
  out.negative = value < 0;
  // Capping at 1e7 degrees keeps a * 3600 (at most 3.6e10) well inside the range llround converts
  // to int64.
  const double a = std::min(std::fabs(value), 1.0e7);
  // Rounding the whole value to seconds carries upward: 10.99999 gives 39599.964, rounded to
  // 39600, which shows as 11/0/0.
  const std::int64_t total = std::llround(a * 3600.0);
  const std::int64_t degrees = total / 3600;
  // For example 200 degrees gives total 720000 and degrees 200, so 180/59/59 is shown instead.
  if (degrees > 180) {
    out.degrees = 180;
    out.minutes = 59;
    out.seconds = 59;
    return out;
  }
  out.degrees = static_cast<int>(degrees);
  out.minutes = static_cast<int>(total / 60 % 60);
  out.seconds = static_cast<int>(total % 60);
  return out;
}

void edit_dms_angle(int field_id, int x, int y, int calling_dialog_id) {
  kit::dialog_select(calling_dialog_id);
  // The field's text as a number; a field that holds none shows 0/0/0.
  double value = std::numeric_limits<double>::quiet_NaN();
  // When the text does not parse, value stays NaN and shows as 0/0/0.
  if (double v = 0; kit::parse_number(kit::get_text(field_id), v)) value = v;
  const DmsAngle shown = dms_from_degrees(value);
  // If dialog 106 cannot be loaded, the calling dialog, selected just above, stays current.
  if (!kit::dialog_loaded(degree_dialog) && !kit::dialog_load(degree_dialog)) return;
  kit::dialog_select(degree_dialog);
  kit::put_check(sign_box, shown.negative ? 1 : 0);
  kit::put_int(degrees_field, shown.degrees);
  kit::put_int(minutes_field, shown.minutes);
  kit::put_int(seconds_field, shown.seconds);
  // What the controls hold once set (the spinners keep values within their ranges).
  const DmsAngle set{kit::get_int(degrees_field), kit::get_int(minutes_field),
                     kit::get_int(seconds_field), kit::get_check(sign_box) != 0};
  const int button = kit::dialog_show(x, y, 0, kit::show_modal);
  if (button == dms_ids::ok) {
    kit::dialog_select(degree_dialog);
    const DmsAngle now{kit::get_int(degrees_field), kit::get_int(minutes_field),
                       kit::get_int(seconds_field), kit::get_check(sign_box) != 0};
    // An OK without a change leaves the field exactly as it was.
    if (now != set) {
      const double v =
          (now.negative ? -1.0 : 1.0) * (now.degrees + now.minutes / 60.0 + now.seconds / 3600.0);
      kit::dialog_select(calling_dialog_id);
      kit::put_real(field_id, v);  // in the field's own format
    }
  }
  // Reached after OK and after Cancel alike.
  kit::dialog_select(calling_dialog_id);
}

DatePicker create_date_picker() {
  const int dialog = kit::current_dialog();
  const int id = kit::replace_label_with_date(date_placeholder);
  // 0 means no label with the placeholder text was found.
  if (id == 0) return {};
  return DatePicker{dialog, id};
}

bool get_picked_date(const DatePicker& picker, int& year, int& month, int& day) {
  // The values are read into copies, so a failed read leaves the caller's year, month and day
  // untouched.
  int y = year, m = month, d = day;
  if (!with_picker_dialog(picker, [&] { kit::get_date(picker.control, y, m, d); })) return false;
  year = y;
  month = m;
  day = d;
  return true;
}

bool set_picked_date(const DatePicker& picker, int year, int month, int day) {
  // The date is checked before any dialog is selected.
  if (!valid_date(year, month, day)) return false;
  return with_picker_dialog(picker, [&] { kit::put_date(picker.control, year, month, day); });
}

}  // namespace trx
