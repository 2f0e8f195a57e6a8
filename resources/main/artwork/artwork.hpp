// TRX-Flux's own pictures, drawn in code: the About box's picture and icons, the 24 x 24 menu
// bitmaps and the tool bar's strip of 32 x 32 buttons. Each is a coloured tile with a short
// legible label (or, for the About picture, a magnetic anomaly profile).
//
// Pure functions; any thread; nothing fails (an unknown id gives a plain tile).
#pragma once

#include <vector>

#include "kit/decl.hpp"

namespace trx {

kit::Pixmap about_picture();        // 129 x 129
kit::Pixmap about_icon(int which);  // 32 x 32; 3 or 4
// The menu picture of "English" when it is not the ticked language (cmd::english is the ticked one).
inline constexpr int english_off_bitmap = 40133;

kit::Pixmap menu_bitmap(int id);  // 24 x 24, by command id (english_off_bitmap: "English" off)
// The tool bar's buttons side by side, `size` pixels square each, in the order of `commands`
// (0 entries, separators, take no image).
kit::Pixmap toolbar_strip(const std::vector<int>& commands, int size = 32);

}  // namespace trx
