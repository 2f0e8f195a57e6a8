// The zoomable plot widget over the kit's graphics calls.
#include "app/ui/zoomplot.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "frame/format.hpp"
#include "frame/util.hpp"
#include "kit/graphics.hpp"
#include "kit/mainwindow.hpp"

namespace trx {
namespace {

constexpr int colour_black = 0;
constexpr int colour_blue = 16711680;
constexpr int colour_red = 255;
constexpr int colour_green = 65280;
constexpr int colour_press_cross = 2236962;
constexpr int colour_move_cross = 3355443;
constexpr float tiny_range = 1.1754944e-37F;
constexpr float cross_hair_limit = 2.7222588e38F;
constexpr int max_major_ticks = 100;

// A float made from a double, saturated to the float range (never undefined, never infinite).
float to_float(double v) {
  constexpr double fmax = std::numeric_limits<float>::max();
  if (std::isnan(v)) return 0.0F;
  return static_cast<float>(std::clamp(v, -fmax, fmax));
}

}  // namespace

std::string tick_label(double v, int decimals) {
  static const std::string texts[] = {"(f13.1)", "(f13.2)", "(f13.3)",
                                      "(f13.4)", "(f13.5)", "(f13.6)"};
  std::string out;
  (void)compiled_format(texts[std::clamp(decimals, 1, 6) - 1]).write(out, {v});
  const auto first = out.find_first_not_of(' ');
  out.erase(0, first == std::string::npos ? out.size() : first);
  // Ticks are stepped by adding, so the one at zero may come out a hair below it.
  drop_negative_zero(out);
  return out;
}

namespace {

// Calls `run(first, count)` for each run of consecutive points whose y is finite.
template <class F>
void for_each_finite_run(std::span<const float> y, std::size_t n, F run) {
  std::size_t i = 0;
  while (i < n) {
    while (i < n && !std::isfinite(y[i])) ++i;
    const std::size_t first = i;
    while (i < n && std::isfinite(y[i])) ++i;
    if (i > first) run(first, i - first);
  }
}

// Where one axis draws its ticks and labels. Across the axis the band's world units run from 0
// to 1000 (1000 at the plot's edge); along it they are data units.
struct TickLayout {
  bool vertical;      // the y axis: along is world y
  double label_at;    // across position of the labels
  double major_from;  // major ticks run from here to 1000
  double minor_from;  // minor ticks likewise
  int max_decimals;   // label decimals are clamped to 1..max_decimals
};
constexpr TickLayout x_ticks{false, 350, 675, 850, 6};
constexpr TickLayout y_ticks{true, 840, 850, 920, 4};
constexpr int label_gap_px = 4;  // at least this between a y label and its tick

// Major ticks with labels every a.step from a.lower, four minor ticks between them; ticks
// below vmin are left out, labels outside [vmin, vmax] too.
void draw_ticks(const AxisStep& a, double vmin, double vmax, const TickLayout& t) {
  const auto tick = [&](double along, double from) {
    if (t.vertical) {
      kit::draw_line(from, along, 1000, along);
    } else {
      kit::draw_line(along, from, along, 1000);
    }
  };
  const int decimals = std::clamp(a.decimals, 1, t.max_decimals);
  const double d = a.step;
  const double lo = vmin - 1e-7, hi = vmax + 1e-7;
  double v = a.lower;
  for (int n = 0; n < max_major_ticks; ++n) {
    if (v > lo) {
      if (v < hi) {
        const std::string label = tick_label(v, decimals);
        if (t.vertical) {
          kit::draw_text(t.label_at, v, label);
        } else {
          kit::draw_text(v, t.label_at, label);
        }
      }
      tick(v, t.major_from);
    }
    double u = v;
    for (int j = 0; j < 4; ++j) {
      u += d / 5;
      if (u > lo) tick(u, t.minor_from);
    }
    v = u + d / 5;
    if (v > a.upper + d / 2) break;
  }
}

}  // namespace

void WGZOOMPLOT::select_area(int window) {
  range_start = -1;
  range_end = -1;
  mouse_mode = 2;
  dragging = false;
  zoomed = false;
  view_xmin = 0;
  view_xmax = 1;
  view_ymin = 0;
  view_ymax = 1;
  kit::select_window(window);
  kit::set_colour_model(24);
  kit::enable_message_type(kit::msg_double_click, true);
  kit::graphics_area(0, 0, 1, 1);
}

void WGZOOMPLOT::select_plot_area() const {
  kit::graphics_area(plot_x1, plot_y1, plot_x2, plot_y2);
  kit::graphics_units(view_xmin, view_ymin, view_xmax, view_ymax);
}

void WGZOOMPLOT::draw_curves() {
  kit::graphics_area(0, 0, 1, 1);
  kit::clear_area();
  if (!points_set) return;
  const std::size_t n = x_points.size();
  const std::size_t m = y_points.size();
  const std::size_t shown = std::min(n, m);
  if (!zoomed) {
    // Points whose y is not finite take no part in the view.
    double lo = 0, hi = 0;
    bool any = false;
    for (std::size_t i = 0; i < m; ++i) {
      const float v = y_points[i];
      if (!std::isfinite(v)) continue;
      if (!any) {
        lo = hi = v;
        any = true;
      } else {
        lo = std::min(lo, static_cast<double>(v));
        hi = std::max(hi, static_cast<double>(v));
      }
    }
    const double c = (hi + lo) / 2;
    const double h = 0.55 * std::fabs(hi - lo);
    view_xmin = 1.0F;
    view_xmax = static_cast<float>(n);
    view_ymin = to_float(c - h);
    view_ymax = to_float(c + h);
    full_y_min = view_ymin;
    full_y_max = view_ymax;
  }
  // A single point (or none) has no width: widen x as flat data are widened in y.
  if (!(view_xmax - view_xmin >= tiny_range)) {
    view_xmin -= 0.5F;
    view_xmax += 0.5F;
  }
  if (!(view_ymax - view_ymin >= tiny_range)) {
    view_ymin = to_float(static_cast<double>(view_ymin) - 0.5);
    view_ymax = to_float(static_cast<double>(view_ymax) + 0.5);
    if (!zoomed) {
      full_y_min = view_ymin;
      full_y_max = view_ymax;
    }
  }

  // The whole window was cleared above: the axes clear nothing, so that neither strip cuts the
  // labels that the other drew where the two overlap.
  kit::set_drawing_mode(kit::mode_normal);
  kit::set_colour(colour_black);
  draw_x_axis();
  draw_y_axis();

  select_plot_area();
  kit::set_line_style(0);
  kit::set_colour(colour_blue);
  const auto xs = x_points.first(shown);
  const auto ys = y_points.first(shown);
  if (style == 1 || n > 65536) {
    for_each_finite_run(ys, shown, [&](std::size_t first, std::size_t count) {
      if (count == 1) {
        kit::draw_line(xs[first], ys[first], xs[first], ys[first]);
      } else {
        kit::draw_polyline(xs.subspan(first, count), ys.subspan(first, count));
      }
    });
    auto marker = [&](std::int32_t point, int colour) {
      if (point < 1 || static_cast<std::size_t>(point) > m) return;
      const float y = y_points[static_cast<std::size_t>(point) - 1];
      if (!std::isfinite(y)) return;
      kit::set_colour(colour);
      kit::draw_marker(point, y, kit::marker_filled_square);
    };
    marker(range_start, colour_red);
    marker(range_end, colour_green);
  } else {
    for_each_finite_run(ys, shown, [&](std::size_t first, std::size_t count) {
      if (count == 1) {
        kit::draw_line(xs[first], ys[first], xs[first], ys[first]);
      } else {
        kit::draw_smooth_curve(xs.subspan(first, count), ys.subspan(first, count), 10);
      }
    });
  }
}

void WGZOOMPLOT::draw_x_axis() {
  kit::graphics_area(0, 0, 1, 0.07);
  kit::set_colour(colour_black);
  const double s = (static_cast<double>(view_xmax) - view_xmin) / 0.88;
  const double left = view_xmin - 0.1 * s, right = view_xmax + 0.02 * s;
  kit::graphics_units(left, 0, right, 1000);
  kit::draw_line(view_xmin, 1000, right, 1000);
  int px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  kit::world_to_pixels(left, 0, px1, py1);
  kit::world_to_pixels(right, 1000, px2, py2);
  const int w = std::max(0, px2 - px1);
  kit::set_line_style(0);
  kit::set_text_alignment(1, 0.0, 0, 1);
  kit::set_text_font(10, 11);
  const auto k = static_cast<std::int32_t>(std::lround(w / 150.0));
  draw_ticks(nice_axis_step(view_xmin, view_xmax, k), view_xmin, view_xmax, x_ticks);
}

void WGZOOMPLOT::draw_y_axis() {
  kit::graphics_area(0, 0.035, 0.10, 1.0);
  kit::set_colour(colour_black);
  const double s = (static_cast<double>(view_ymax) - view_ymin) / 0.93;
  const double bottom = view_ymin - 0.035 * s;
  kit::graphics_units(0, bottom, 1000, view_ymax);
  kit::draw_line(1000, view_ymin, 1000, view_ymax);
  int px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  kit::world_to_pixels(0, bottom, px1, py1);
  kit::world_to_pixels(1000, view_ymax, px2, py2);
  const int h = std::max(0, py1 - py2);
  kit::set_line_style(0);
  kit::set_text_alignment(2, 0.0, 0, 1);
  kit::set_text_font(10, 11);
  const auto k = static_cast<std::int32_t>(std::lround(h * 0.015625));
  // The labels end a few pixels short of the ticks however narrow the band is.
  TickLayout ticks = y_ticks;
  const double units_per_px = 1000.0 / std::max(1, px2 - px1);
  ticks.label_at = std::min(ticks.label_at, ticks.major_from - label_gap_px * units_per_px);
  draw_ticks(nice_axis_step(view_ymin, view_ymax, k), view_ymin, view_ymax, ticks);
}

void WGZOOMPLOT::draw_cross(float x, float y) const {
  kit::draw_line(view_xmin, y, view_xmax, y);
  kit::draw_line(x, view_ymin, x, view_ymax);
}

void WGZOOMPLOT::end_drag() {
  dragging = false;
  kit::set_cursor_shape(kit::cursor_arrow);
  kit::set_drawing_mode(kit::mode_normal);
  kit::enable_message_type(kit::msg_mouse_up, false);
  kit::enable_message_type(kit::msg_mouse_move, false);
}

bool WGZOOMPLOT::zoom_mouse(int type, int button, int keys, float gx, float gy,
                            std::int32_t& picked) {
  picked = 0;
  const bool ctrl = (keys & 1) != 0;
  const bool shift = (keys & 2) != 0;
  const bool inside = gx >= view_xmin && gx <= view_xmax && gy >= view_ymin && gy <= view_ymax;
  switch (type) {
    case kit::msg_mouse_down: {
      if (dragging || !inside) return false;
      if (button == 1 && ctrl) {
        const auto n = static_cast<std::int64_t>(x_points.size());
        if (n < 1) return false;
        const std::int64_t i =
            std::clamp<std::int64_t>(std::llround(static_cast<double>(gx)), 1, n);
        picked = static_cast<std::int32_t>(i);
        std::int32_t first = range_start, second = range_end;
        (shift ? second : first) = picked;
        if (first > second) std::swap(first, second);
        dragging = false;
        if (first == range_start && second == range_end) return false;
        range_start = first;
        range_end = second;
        return true;
      }
      if (button == 1) {
        kit::set_cursor_shape(kit::cursor_cross);
        mouse_mode = 2;
        select_plot_area();
        kit::set_drawing_mode(kit::mode_invert);
        kit::set_colour(colour_press_cross);
        draw_cross(gx, gy);
        kit::set_drawing_mode(kit::mode_normal);
      } else if (button == 3 && zoomed) {
        kit::set_cursor_shape(kit::cursor_move);
        mouse_mode = 3;
      } else {
        return false;
      }
      dragging = true;
      kit::enable_message_type(kit::msg_mouse_up, true);
      kit::enable_message_type(kit::msg_mouse_move, true);
      drag_x = gx;
      drag_y = gy;
      last_x = no_cross_hair;
      return false;
    }
    case kit::msg_mouse_move: {
      if (!dragging || mouse_mode != 2 || !inside) return false;
      select_plot_area();
      kit::set_drawing_mode(kit::mode_invert);
      kit::set_colour(colour_move_cross);
      if (last_x < cross_hair_limit) draw_cross(last_x, last_y);
      last_x = gx;
      last_y = gy;
      draw_cross(gx, gy);
      kit::set_drawing_mode(kit::mode_normal);
      return false;
    }
    case kit::msg_mouse_up: {
      if (!dragging || (button != 1 && button != 3)) return false;
      bool redraw = false;
      if (mouse_mode == 2) {
        last_x = gx;
        last_y = gy;
        if (std::fabs(gx - drag_x) < 0.01F || std::fabs(gy - drag_y) < 0.001F) {
          redraw = true;
        } else if (view_xmax - view_xmin > 1e-6F && view_ymax - view_ymin > 1e-6F) {
          zoomed = true;
          view_xmin = std::min(gx, drag_x);
          view_xmax = std::max(gx, drag_x);
          view_ymin = std::min(gy, drag_y);
          view_ymax = std::max(gy, drag_y);
          redraw = true;
        }
      } else {
        const float dx = gx - drag_x, dy = gy - drag_y;
        view_xmin -= dx;
        view_xmax -= dx;
        view_ymin -= dy;
        view_ymax -= dy;
        redraw = true;
      }
      end_drag();
      return redraw;
    }
    case kit::msg_double_click: {
      if (button != 3 || !zoomed) return false;
      // The second press of a right double click has started a pan of no length: end it.
      if (dragging) {
        if (mouse_mode != 3) return false;
        end_drag();
      }
      zoomed = false;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace trx
