// The main window's menu bar, accelerators, tool bar and status-bar prompts, as tables for the
// kit, with the menu and tool-bar pictures of resources/main/artwork.
//
// Pure data; GUI thread only where the pictures are set on the open window.
#pragma once

#include "kit/mainwindow.hpp"

namespace trx {

// The frame: title "TRX-Flux Main Window", menu bar, accelerators and tool bar.
kit::MainWindowDecl main_window_decl();

// Rows of the menu-bitmap table: popup position (1-based), command id, bitmap id.
struct MenuBitmapRow {
  int popup;
  int command;
  int bitmap;
};
extern const MenuBitmapRow menu_bitmap_table[12];

}  // namespace trx
