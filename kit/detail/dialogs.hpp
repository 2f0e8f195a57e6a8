// The registry of loaded dialogs: which are loaded, which is current, and the window that owns
// dialog windows. Private to kit/. GUI thread only; returned pointers are valid until the
// dialog is unloaded.
#pragma once

#include <vector>

class QPoint;
class QSize;
class QWidget;

namespace kit::detail {

class DialogWidget;
struct Control;

DialogWidget* current_dialog_widget();
DialogWidget* dialog_widget(int id);
Control* current_control(int id);  // a control of the current dialog, null when missing
// As kit::numbers_ok, over number fields `fields` of dialog `w` only.
bool numbers_ok(DialogWidget& w, const std::vector<int>& fields);
// Whether number field `c`'s text as typed is a number of its kind within its range, as
// kit::numbers_ok requires.
bool holds_number(const Control& c);
// Loads dialog `id` from its declaration (a pane's content when pane_parent is set) and makes it
// current; null when no declaration has that id.
DialogWidget* load_dialog(int id, int parent_id, QWidget* pane_parent);
// The size window `w` may take inside the available area of its screen, its frame left out.
QSize room_on_screen(const QWidget* w);
// Makes window `w` `width` pixels wide, or as wide as room_on_screen allows, never narrower than
// its minimum; its height stays.
void set_width_within_screen(QWidget* w, int width);
// Gives window `w` its natural size, and the width its controls ask for where the screen has
// room for it.
void fit_to_screen(QWidget* w);
// Moves the frame of window `w`, its top-left wanted at screen point `at`, inside the available
// area of the screen it lands on; one larger than that area is first made as small as it allows.
void keep_on_screen(QWidget* w, QPoint at);
// Called when the main window takes a pane dialog down with it.
void forget_dialog(int id);
void destroy_dialogs();
// The window that dialog windows loaded from now on belong to (they stay above it and off the
// task bar); the main window sets itself while it is open.
void set_dialog_owner(QWidget* owner);

}  // namespace kit::detail
