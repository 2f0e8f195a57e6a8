// Acts as the user would on the controls of the current dialog and on graphics windows, by real
// Qt input events, so that tests see exactly the messages a user's action posts. For tests only:
// it lives in its own library (trx_kit_user_input), which no program links. GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/decl.hpp"

namespace kit::user {

enum class Key { Enter, Escape, Up, Down, Left, Right, Space, End, F2, Letter_A, Letter_Z };

void click(int id);  // a mouse click in the middle of control `id`
void type_text(int id,
               std::string_view text);  // key presses into an edit, spinner or editable drop-down
// A key press with the focus on control `id`; keys Ctrl 1 + Shift 2.
void press_key(int id, Key key, int keys = 0);
void choose_item(int id, int index);  // a click on item `index` (1-based) of a list or drop-down
void double_click_item(int id, int index);  // a double click on a list item
// Tree `id`'s item `item`: whether its label is shown whole in the tree's view, and its tip.
bool tree_label_whole(int id, int item);
std::string tree_item_tip(int id, int item);
bool tree_scrolls(int id);                  // whether tree `id` shows its vertical scroll bar
void choose_popup_item(int item);           // an item of the pop-up menu on show
void close_dialog();                        // the title bar's close button of the current dialog
void resize_dialog(int width, int height);  // the current dialog's edge dragged to this size
std::string control_tip(int id);            // the tip the pointer resting on control `id` shows
void close_main_window();                   // the main window's close button
void edit_cell(int id, int col, int row,
               std::string_view text);  // a grid cell edited and committed
void click_cell(int id, int col, int row);
// Scrolls grid `id` to a cell as a user would; true when the cell is then shown whole on the
// screen (its grid, dialog and window on show, nothing of it cut off), where a user can type.
bool cell_on_show(int id, int col, int row);
// Resizes the main window to width x height pixels and gives the right part of its side-by-side
// split `right_width` pixels (drawing tests at many pane sizes); events are processed.
void resize_main_window(int width, int height, int right_width);
// Opens the editor of grid `id`'s current cell and types the text into it, leaving it open (no
// Enter); true when the editor then holds the text.
bool type_into_cell(int id, std::string_view text);
void click_row_label(int id, int row);
void double_click_cell(int id, int col, int row);
bool cell_editor_open(int id);  // a cell editor of grid `id` is open
// The background a grid cell is drawn with (r + 256 g + 65536 b), -1 for the default.
int cell_background(int id, int col, int row);
bool cell_right_aligned(int id, int col, int row);  // the cell's text is drawn right-aligned
// Where grid `id`'s column headings stand against its cells: the header's scroll offset and the
// offset (pixels) the horizontal scroll bar's value stands for; equal when the headings are
// over their own cells. scroll_value is the bar's value itself (columns when scrolling by item).
struct GridHeaderLook {
  int header_offset = 0;
  int scroll_offset = 0;
  int scroll_value = 0;
};
GridHeaderLook grid_header_look(int id);

// Opens the menus above main-menu item or pop-up `id` as clicks would, then rests the pointer on
// it (a pop-up of the menu bar is only pointed at, not opened).
void hover_menu_item(int id);
void close_menus();                              // Esc on every open menu
std::string status_bar_message();                // the main window's status bar message on show
void resize_main_window(int width, int height);  // the frame's outer size in pixels
int window_width(int window);  // the width of a pane of the main window, 0 when none
// The picture of tool-bar button `command` as drawn (enabled or greyed).
Pixmap toolbar_button_picture(int command);

// The filter texts the file dialog on show lists, the folder it lists ("" when none is on show),
// and Cancel on it.
std::vector<std::string> shown_file_filters();
std::string shown_file_folder();
void cancel_file_dialog();
// The kit's file dialog as the user works in it while the kit runs it. Ready: it is the modal
// window on top and drawn on the screen. open_file_dialog_folder pastes a folder into its name
// box and presses Enter; true when it then lists that folder. choose_file_type chooses a type
// (1-based) by keys in its type box. type_file_name types a name into its name box in place of
// what it held. accept_file_dialog clicks Save (or Open) when the dialog takes exactly the file
// its name box names; false, leaving it open, otherwise.
bool file_dialog_ready();
bool open_file_dialog_folder(std::string_view folder);
bool choose_file_type(int index);
bool type_file_name(std::string_view name);
bool accept_file_dialog();
// Which modal window is on top and how it stands (for a test's failure message).
std::string modal_window_state();
// Cancels every modal dialog on show, topmost first.
void cancel_modal_windows();
// The message box that is the modal window on top and drawn on the screen: its title and text;
// nothing when there is none.
struct ShownBox {
  std::string title;
  std::string text;
};
std::optional<ShownBox> message_box_on_show();
// Clicks the button of that message box which gives `answer` (1 OK or Yes, 2 No); false when
// there is no such box or button.
bool answer_message_box(int answer);
// The id of the current dialog's control that has the focus in its window, 0 for none.
int focused_control();
// Whether the current dialog is a dialog window on show (not a pane of the main window), and
// the title that window shows ("" when it is not one).
bool dialog_window_on_show();
std::string dialog_title();
// Whether the current dialog is a dialog window on show that is the active window: the one that
// takes the keys typed, and whose fields lose the focus to a button clicked.
bool dialog_window_active();
// Whether control `id` of the current dialog is on show whole: visible, not covered or cut by
// what holds it, and its window inside the screen it is on. What a user can see and type into.
bool control_shown_whole(int id);
// Closes the current dialog window as its title bar's close button does (which presses its
// Cancel). If that very window is still on show a second later (it has no Cancel, or a question
// kept it open), it is unloaded and a message wakes its loop, which then finds it gone. Panes
// are left alone. For tests that must end a dialog they did not expect.
void close_dialog_surely();
// Mouse on graphics window `window` at pixel (x, y): type 4 press, 5 release, 6 move, 16 double
// click; button 1 left, 2 middle, 3 right; keys Ctrl 1 + Shift 2.
void mouse(int window, int type, int button, int x, int y, int keys = 0);

}  // namespace kit::user
