// The dialog base every TRX-Flux dialog class derives from (the one way to run a dialog; the
// kit's DialogRun is its private helper), and small dialog helpers: the degree-minute-second
// entry (dialog 106) and the date picker placed over a "DATEANDTIME" placeholder label.
//
// A derived class sets dialog_id (and parent_dialog_id), fills its fields in init() and
// answers messages in handler(); show_modal() loads the dialog from its declaration, runs
// init, shows it application-modal, runs after_show once, then hands each message of this
// dialog to handler() (by value) until it returns true, unloads the dialog and makes the
// parent current again. It may be called again afterwards. A derived base (such as an import
// dialog base) adds virtual operations of its own and calls them from its init() and
// handler(). The dialog's named ids live beside its declaration (resources/main/dialogs/
// dialogNNN.hpp); a failed Status is shown with show_status_box (frame/ui/statusbox.hpp).
// GUI thread only; the kit must be started and the dialog declared. Nothing throws; a dialog
// without a declaration is not shown.
#pragma once

#include <functional>

#include "kit/message.hpp"

namespace trx {

class GWINTERDLG {
public:
  virtual ~GWINTERDLG() = default;

  int dialog_id = 0;         // id of the dialog's declaration
  int parent_dialog_id = 0;  // current again after closing; 0 none
  // Run once right after the dialog is shown (for example to place a date picker).
  std::function<void(GWINTERDLG&)> after_show;

  // Shows the dialog at screen point (x, y), centred on its parent when x < 0, and returns
  // when the handler reports done. False when the dialog has no declaration.
  bool show_modal(int x = -1, int y = -1);

protected:
  GWINTERDLG() = default;
  GWINTERDLG(const GWINTERDLG&) = default;
  GWINTERDLG& operator=(const GWINTERDLG&) = default;

  // Fills the dialog's fields; the dialog is current.
  virtual void init() = 0;
  // One message of this dialog; true when the dialog is done.
  virtual bool handler(kit::Message message) = 0;
};

// The id of the kit's current dialog (0 when none); the dialog's "window".
int current_dialog_window();

// Lets the user edit the angle in real field `field_id` of dialog `calling_dialog_id` as
// degrees, minutes, seconds and a sign in dialog 106, shown modally at screen point (x, y).
// The seconds are rounded to the nearest (with carry). "&OK" writes sign*(d + m/60 + s/3600)
// into the field only when a spinner or the sign box was changed; "&Cancel" writes nothing.
// The calling dialog is current afterwards. Dialog 106 must be declared.
void edit_dms_angle(int field_id, int x, int y, int calling_dialog_id);

// Degrees, minutes and seconds of an angle as dialog 106 shows them: s = round(|v| * 3600),
// then d = s / 3600, m = s / 60 % 60, s % 60; negative is v < 0. A value that is not a finite
// number, or above 180 degrees, shows as far as the spinners allow (0/0/0 for non-finite).
struct DmsAngle {
  int degrees = 0;
  int minutes = 0;
  int seconds = 0;
  bool negative = false;
  friend bool operator==(const DmsAngle&, const DmsAngle&) = default;
};
DmsAngle dms_from_degrees(double value);

// A date picker made by create_date_picker: the control that replaced the placeholder.
struct DatePicker {
  int dialog = 0;  // 0: no picker
  int control = 0;
  explicit operator bool() const noexcept { return dialog != 0; }
};

// Puts a date picker (a date field with a calendar pop-up) in the place of the current
// dialog's label whose text is "DATEANDTIME". No such label: returns no picker.
DatePicker create_date_picker();
// Reads the picker's date; false (and nothing changed) for no picker.
bool get_picked_date(const DatePicker& picker, int& year, int& month, int& day);
// Sets the picker's date; false for no picker or an invalid date, which leaves it unchanged.
bool set_picked_date(const DatePicker& picker, int year, int month, int day);

}  // namespace trx
