// Graphics windows: each graphics pane keeps its picture in an RGB32 image; drawing calls act on
// the current graphics target (select_window) in world coordinates of the last area and units.
//
// Areas are fractions of the window with y up (0,0 bottom left, 1,1 top right); units give the
// world limits of the area; mouse messages carry the pointer in world coordinates of the last area
// that was given units. Colours are r + 256 g + 65536 b. Drawing is never antialiased, so the
// inverting mode restores the picture when the same figure is drawn twice. Calls without a target
// do nothing. GUI thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kit/decl.hpp"

namespace kit {

void graphics_area(double x1, double y1, double x2, double y2);
void graphics_units(double x1, double y1, double x2, double y2);
void clear_area();  // fills the area with the background (white)
void set_colour(int rgb);
void set_colour_model(int bits);                  // only true colour exists; kept for callers
void set_graphics_option(int option, int value);  // no options; kept for callers
void set_line_style(int style);                   // 0 solid, 1 dotted, 2 dashed
inline constexpr int mode_normal = 0;
inline constexpr int mode_invert = 3;
void set_drawing_mode(int mode);

void draw_line(double x1, double y1, double x2, double y2);
void draw_polyline(std::span<const float> x, std::span<const float> y);
// A curve through every point (Catmull-Rom), `per_point` line pieces from each point to the next.
void draw_smooth_curve(std::span<const float> x, std::span<const float> y, int per_point = 10);
inline constexpr int marker_filled_square = 14;  // a filled 7 x 7 pixel square
void draw_marker(double x, double y, int symbol = marker_filled_square);

// Horizontal 0 left, 1 centre, 2 right; vertical 0 base line, 1 centre, 2 top. Only angle 0.
void set_text_alignment(int horizontal, double angle, int unused, int vertical);
void set_text_font(int char_width_px, int char_height_px);  // 10 x 11 at start
void draw_text(double x, double y, std::string_view text);

// World point to pixels of the window (0,0 top left).
void world_to_pixels(double x, double y, int& px, int& py);

inline constexpr int cursor_arrow = 0;
inline constexpr int cursor_cross = 3;
inline constexpr int cursor_move = 6;
void set_cursor_shape(int shape);

// Saves the current window's picture: type by extension in any case (.bmp, .pcx, .jpg/.jpeg,
// anything else PNG); a blank name copies it to the clipboard. Writes a temporary file and
// renames it. Returns false, with a reason in `error`, when nothing was saved.
bool save_image(std::string_view path, std::string* error = nullptr);

// The current window's picture (tests; the clipboard copy reads the same).
Pixmap graphics_picture();

}  // namespace kit
