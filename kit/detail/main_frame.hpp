// What the rest of the kit asks of the main window: the items of pop-up menus and taking every
// window down. Private to kit/. GUI thread only.
#pragma once

class QAction;

namespace kit::detail {

// An item of a pop-up menu defined by define_popup_menu, null when none has that id.
QAction* popup_item(int id);

// Called by stop_kit: every window, dialog and menu of the kit.
void destroy_all_windows();

}  // namespace kit::detail
