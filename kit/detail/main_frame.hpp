// What the rest of the kit (and its test input library) asks of the main window: menu items, the
// frame, and taking every window down. Private to kit/. GUI thread only.
#pragma once

class QAction;
class QMainWindow;

namespace kit::detail {

// An item of a pop-up menu defined by define_popup_menu, null when none has that id.
QAction* popup_item(int id);

// An item or pop-up of the main menu by id, null when none has that id.
QAction* menu_item(int id);

// The tool-bar button of `command`, null when none.
QAction* tool_item(int command);

// The main window while it is open, else null.
QMainWindow* main_frame();

// Called by stop_kit: every window, dialog and menu of the kit.
void destroy_all_windows();

}  // namespace kit::detail
