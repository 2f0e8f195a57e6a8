// The main window: a frame of 80 % of the screen with a menu bar, accelerators, a tool bar and a
// status bar built from tables, divided into panes that hold dialogs or graphics.
//
// Windows have ids: the main window is 0, panes get 1, 2, 3, ... in the order they are made.
// Menu items, pop-ups (by their own ids) and tool-bar buttons are addressed by command id.
// Commands arrive as messages of type 2 with window 0; the close button posts type 9 and never
// closes the window itself. GUI thread only; calls before the window is open do nothing.
#pragma once

#include <string>
#include <string_view>

#include "kit/decl.hpp"

namespace kit {

inline constexpr int main_window_id = 0;

struct MainWindowDecl {
  std::string title{};
  MenuDecl menu{};
  std::vector<AcceleratorDecl> accelerators{};
  ToolBarDecl toolbar{};
};

void open_main_window(const MainWindowDecl& decl);
void close_main_window();
bool main_window_open();
void set_main_window_title(std::string_view title);
// Saves a picture of the whole main window as drawn (type by extension); false when it failed.
bool save_main_window_picture(std::string_view path);
std::string main_window_title();

// Split kinds: 2 side by side, 3 one above the other.
inline constexpr int split_side_by_side = 2;
inline constexpr int split_stacked = 3;
struct SplitPanes {
  int first = -1;
  int second = -1;
};
// Divides window `window` (the main window or a pane) into two panes; the first holds dialog
// `first_dialog` (loaded from its declaration and made current) unless it is 0; a pane without
// a dialog is a graphics window. A side-by-side split whose first pane holds a dialog gives that
// pane a quarter of the width when it is first laid out, and a wider window widens the second.
SplitPanes window_split(int window, int kind, int first_dialog);

bool select_window(
    int id);  // makes it the current window and, for a graphics pane, the graphics target
int current_window();
void activate_window(int id);

// Menu state kinds: 1 enabled (1) or grey (0); 2 ticked (1) or not (0).
inline constexpr int menu_enabled = 1;
inline constexpr int menu_ticked = 2;
void menu_set_state(int id, int kind, int value);
int menu_get_state(int id, int kind);
void menu_set_text(int id, std::string_view text);
std::string menu_text(int id);
// The prompt stands in the status bar while the pointer rests on the item.
void menu_set_prompt(int id, std::string_view prompt);
std::string menu_prompt(int id);
void menu_set_bitmaps(int id, const Pixmap& unchecked, const Pixmap& checked);
// Inserts an item after item `after_id` of the same pop-up.
void menu_insert_after(int after_id, int id, std::string_view text, std::string_view prompt);
void menu_insert_separator_after(int after_id);
void toolbar_set_tip(int command, std::string_view tip);
std::string toolbar_tip(int command);
void status_set_text(int pane, std::string_view text);
std::string status_text(int pane);

// A pop-up menu shown by popup_menu_below; its items' ticks are set and read with
// menu_set_state / menu_get_state like the main menu's.
void define_popup_menu(const MenuDecl& menu);
// Shows pop-up menu `menu_id` with its top-left corner at the bottom-left
// corner of control `id` of the current dialog; the chosen item reaches the dialog as a command
// message, and a checkable item is toggled first.
void popup_menu_below(int menu_id, int id);

// Delivers a command as the menu, tool bar or an accelerator would: nothing when the item or a
// pop-up above it is grey. Returns whether the command was posted. (What a key press runs.)
bool trigger_command(int command);
bool trigger_accelerator(std::string_view keys);

}  // namespace kit
