// Dialogs loaded from their declarations, and the calls that read and write their fields.
//
// Several dialogs may be loaded at once; one of them is current and every field call acts on the
// current dialog, addressing a control by its id. Values put by code never post a field-changed
// message; only the user's changes do. Calls on a missing dialog or control do nothing and reads
// give 0 or empty texts. GUI thread only.
//
// A dialog class declares its dialog in resources/main/dialogs/ and derives from trx::GWINTERDLG
// (frame/ui/gwinterdlg.hpp), the one way to run a dialog: it fills the fields in init() and
// answers the messages of its own dialog in handler(), and show_modal() does the rest.
//
//   namespace formula_dlg {  // the named ids beside the declaration
//   inline constexpr int id = 121, field_formula = 1220, ok = 1, cancel = 2;
//   }
//   class FormulaDlg final : public trx::GWINTERDLG {
//   public:
//     FormulaDlg() { dialog_id = formula_dlg::id; parent_dialog_id = sheet_dlg::id; }
//     std::string formula;
//   private:
//     void init() override { kit::put_text(formula_dlg::field_formula, formula); }
//     bool handler(kit::Message m) override {  // only messages of this dialog arrive here
//       if (m.type != kit::msg_push_button) return false;
//       if (m.value(1) == formula_dlg::ok) formula = kit::get_text(formula_dlg::field_formula);
//       // Esc and the close button press cancel.
//       return m.value(1) == formula_dlg::ok || m.value(1) == formula_dlg::cancel;
//     }
//   };
//   FormulaDlg dlg;
//   dlg.formula = "F-T";
//   if (dlg.show_modal()) use(dlg.formula);  // false: the dialog has no declaration
//
// show_modal() loads the dialog and makes it current, runs init(), shows it, hands it each
// message until handler() returns true, unloads it and makes the parent current again.
//
// The field calls below are what init() and handler() use. kit::DialogRun and kit::run_dialog
// are the dialog base's own helper; dialog classes do not call them.
//
// Tests post the user's presses first (kit::post_kit_message(kit::msg_push_button, dialog, button)) and
// answer message boxes through a scripted kit::Prompter, so nothing waits for a person.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/decl.hpp"

namespace kit {

// ---- loading, showing, unloading ----

// Loads dialog `id` from its declaration and makes it current. A dialog loaded again is first
// unloaded. Returns false when no declaration has that id.
bool dialog_load(int id, int parent_id = 0);
void dialog_unload(int id = 0);  // 0 = the current dialog; the parent (if loaded) becomes current
bool dialog_select(int id);
int current_dialog();
bool dialog_loaded(int id);

// Show types.
inline constexpr int show_modal =
    1;  // the call runs the kit's loop until a push button of the dialog is pressed
inline constexpr int show_semi_modeless =
    3;  // returns at once; the caller runs its own loop (run_dialog)

// Shows the current dialog at screen point (x, y), or centred on its parent when x < 0.
// Shown dialogs are application-modal. For show_modal the return value is the id of the button
// that closed it (kit_info(info_last_result) is then 1 for button 1), and the dialog is hidden
// again but stays loaded; for show_semi_modeless it is 0.
int dialog_show(int x = -1, int y = -1, int focus_field = 0, int type = show_semi_modeless);
void dialog_hide(int id = 0);

// The whole run of a dialog, as trx::GWINTERDLG::show_modal does it (its private helper; dialog
// classes derive from GWINTERDLG instead): load (with parent), init, show at (x, y), after_show,
// then hand each message to handler until it returns true; unload and make the parent current
// again. Returns false when the dialog has no declaration.
struct DialogRun {
  int id = 0;
  int parent_id = 0;
  int x = -1;
  int y = -1;
  std::function<void()> init;
  std::function<void()> after_show;
  std::function<bool(const struct Message&)> handler;
};
bool run_dialog(const DialogRun& run);

void set_dialog_title(std::string_view title);
// Sets the dialog's width in dialog units; a width too narrow for the right panel hides the
// panel, a wider one shows it again.
void set_dialog_width(int width_units);

// Saves a picture of the current dialog as drawn (PNG or by extension); false when it failed.
bool save_dialog_picture(std::string_view path);

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ScreenRect control_screen_rect(int id);
ScreenRect dialog_screen_rect();

// ---- fields ----

// Checks every enabled number field of the current dialog (integer and real fields and
// spinners; read-only, disabled and hidden ones are skipped): its text as typed must be a number
// with a decimal point (a whole number in integer fields and spinners), inside the field's range
// when it has one. At the first that is not, shows a message naming the field (by its label) and
// its range, or saying that the number lies outside it, under the title the dialog shows, puts
// the focus on it and returns false. A press of a dialog's default button is checked this way
// before its handler sees it, and a press of a button that declares the number fields its action
// reads (ControlDecl::reads_numbers) is checked over those fields. Return in a spinner whose
// text is refused, in a dialog without a default button to press, checks that spinner.
bool numbers_ok();
// Whether number field `id`'s text as typed passes that check, without a word: a handler that
// reads a field before a press was checked (a field-changed message) tests it first, since a
// read would put the last value in the place of the text typed.
bool holds_number(int id);
// Refuses the text of field `id` (an editable drop-down, say, that the check does not cover) as
// the check refuses a whole-number field of range min..max: the same message under the
// dialog's title, and the focus on the field with its text selected.
void refuse_whole_number(int id, std::int32_t min, std::int32_t max);

void put_int(int id, std::int32_t value);
// The value of a number field, clamped to its range; a text that is no number gives the last
// value put. A value read that is not the number the text says (clamped, the last value, a
// fraction cut off; a spinner's last value where it keeps a typed text out of its range) is put
// into the field, so the field always shows what was used; a press checked as numbers_ok says
// never gets that far.
std::int32_t get_int(int id);
void put_real(int id, double value,
              std::string_view format = {});  // empty format: the declared one
double get_real(int id);                      // as get_int
void put_text(int id, std::string_view text);
std::string get_text(int id);  // any control; a button's text raw ("&&" for "&")
void put_check(int id, int checked);
int get_check(int id);
void put_radio(int first_id, int index);  // 1-based index in the group of first_id
int get_radio(int first_id);
void set_state(int id, int state);
int get_state(int id);
void set_focus(int id);
void set_range(int id, double min, double max);  // spinners, number fields, progress bars
void set_step(int id, double step);
void set_label_colour(int id, int rgb);  // r + 256 g + 65536 b, -1 default
// Inserts text at the caret of an edit, replacing its selection, as one undoable step.
void insert_at_caret(int id, std::string_view text);
void put_progress(int id, int position);  // repaints the bar at once
void put_date(int id, int year, int month, int day);
void put_bitmap(int id, const Pixmap& picture);  // the picture of a bitmap or icon control
void get_date(int id, int& year, int& month, int& day);
// Puts a date field with a calendar pop-up in the place of the current dialog's label whose
// text is `placeholder`; the date field takes the label's id and place. Returns that id, or 0
// when the current dialog has no such label.
int replace_label_with_date(std::string_view placeholder);

// ---- list boxes and drop-downs (1-based items) ----

void list_clear(int id);
void list_append(int id, std::string_view text);
void list_select(int id, int index,
                 bool selected = true);  // single lists and drop-downs: makes it the chosen item
void list_select_all(int id, bool selected);
std::vector<int> list_selection(int id);  // selected items in order
int list_index(int id);                   // chosen item of a single list or drop-down, 0 when none
std::string list_item_text(int id, int index);
void list_delete_item(int id, int index);
int list_count(int id);

// ---- tree ----

bool tree_insert(int id, int parent_item, int item, std::string_view label);  // as the last child
void tree_set_label(int id, int item, std::string_view label);
bool tree_delete(int id, int item);
void tree_set_state(int id, int item, int state);  // 2 expand, 1 collapse
int tree_selected(int id);                         // 0 when nothing is selected
void tree_select(int id, int item);

}  // namespace kit
