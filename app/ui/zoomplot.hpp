// The zoomable plot widget: a curve through n points (x of point i is i) with axes, tick marks,
// number labels, two range markers, and mouse handling for marking a range, zooming with a
// drawn box, panning and going back to the full view.
//
// GUI thread only. The widget draws with the kit's graphics calls into the current graphics
// window (the owner selects it first). It refers to the owner's point arrays without owning
// them; they must stay valid until the next select_area. Nothing fails: without points the
// window stays blank, and points whose y is not finite are left out of the view and break the
// curve.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "kit/message.hpp"

namespace trx {

// The label of an axis tick at value v: fixed point with `decimals` decimals (clamped to 1..6),
// blanks removed; a value that rounds to zero shows without a minus sign ("0.0", not "-0.0").
std::string tick_label(double v, int decimals);

class WGZOOMPLOT final {
public:
  static constexpr float no_cross_hair = std::numeric_limits<float>::max();

  std::int32_t style = 1;           // 1: polyline with range markers; any other value: smooth curve
  std::int32_t range_start = -1;    // 1-based point of the red marker, -1 none
  std::int32_t range_end = -1;      // 1-based point of the green marker, -1 none
  std::span<const float> x_points;  // not owned
  std::span<const float> y_points;  // not owned
  bool points_set = false;          // x_points refers to an array (it may be empty)
  float full_y_min = 0, full_y_max = 0;
  float drag_x = 0, drag_y = 0;
  float last_x = no_cross_hair, last_y = 0;
  std::int32_t mouse_mode = 2;  // 2 zoom box, 3 pan
  bool dragging = false;
  float view_xmin = 0, view_xmax = 1, view_ymin = 0, view_ymax = 1;
  bool zoomed = false;

  // Binds the widget to kit graphics window `window` and resets range, zoom, drag and view;
  // switches double-click messages on and selects the whole window as the area.
  void select_area(int window);
  // Draws axes, curve and range markers into the current graphics window.
  void draw_curves();
  // Handles one mouse message (types 4, 5, 6, 16 of the kit; button 1 left, 3 right; keys Ctrl 1
  // + Shift 2; the pointer in world coordinates). Returns true when the picture must be redrawn;
  // `picked` is the point a Ctrl click picked, else 0.
  bool zoom_mouse(int type, int button, int keys, float gx, float gy, std::int32_t& picked);
  bool zoom_mouse(int type, const kit::Message& m, std::int32_t& picked) {
    return zoom_mouse(type, m.value(1), m.value(2), m.world_x(), m.world_y(), picked);
  }
  // The axes with ticks and labels, in their strips below and left of the plot area; they draw
  // over what is there (draw_curves clears the window first).
  void draw_x_axis();
  void draw_y_axis();

  // Area of the plot in fractions of the window (x from the left, y from the bottom).
  static constexpr double plot_x1 = 0.10, plot_y1 = 0.07, plot_x2 = 0.98, plot_y2 = 1.0;

private:
  void select_plot_area() const;
  void draw_cross(float x, float y) const;
  void end_drag();
};

}  // namespace trx
