// The line plot over the zoomable plot widget.
#include "app/ui/trxplot.hpp"

#include <string>

#include "app/ui/appenv.hpp"
#include "app/channel.hpp"
#include "app/ui/datasheet.hpp"
#include "kit/graphics.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"

namespace trx {
namespace {

// The plotted field of a record as a float (Err copied); channels outside the table give 0.
float plot_value(const ST_TRX_RECORD& r, int channel) {
  const ST_CHANNEL_FIELD f = plot_channel(channel);
  // The channel's field is read through a member pointer: a 32-bit field as it is, a 64-bit field
  // narrowed to float.
  if (f.real32 != nullptr) return r.*f.real32;
  if (f.real64 != nullptr) return static_cast<float>(r.*f.real64);
  return 0.0F;
}

// The 64-bit field a channel interpolates; Err (32-bit) is never interpolated.
double* interpolated_field(ST_TRX_RECORD& r, int channel) {
  const ST_CHANNEL_FIELD f = plot_channel(channel);
  // Only a 64-bit field can be the target, so for a 32-bit channel this returns null and
  // interpolate_selected does nothing.
  return f.real64 != nullptr ? &(r.*f.real64) : nullptr;
}

}  // namespace

void ST_PLOT::set_plot_data(std::optional<std::span<ST_TRX_RECORD>> bind) {
  if (bind) {
    records = bind;
    compute_curves(*bind);
  } else {
    x_values.clear();
    // The vectors give back their memory, and the zoom widget loses its point lists as well, so
    // nothing refers to the old records.
    x_values.shrink_to_fit();
    y_values.clear();
    y_values.shrink_to_fit();
    has_values = false;
    zoom.x_points = {};
    zoom.y_points = {};
    zoom.points_set = false;
    records.reset();
  }
  // Any new data, or no data at all, drops the picked point, so interpolate_selected cannot act on
  // a point from earlier data.
  selected_point = -1;
}

void ST_PLOT::bind_widget() {
  has_values = true;
  // The zoom widget receives the current x and y lists; this must run again after each change of
  // the vectors.
  zoom.x_points = x_values;
  zoom.y_points = y_values;
  zoom.points_set = true;
  zoom.select_area(plot_window_id);
}

void ST_PLOT::compute_curves(std::span<ST_TRX_RECORD> recs) {
  const std::size_t n = recs.size();
  x_values.assign(n, 0.0F);
  y_values.assign(n, 0.0F);
  for (std::size_t i = 0; i < n; ++i) {
    // x is the 1-based record number, which is the same numbering the picked point p uses.
    x_values[i] = static_cast<float>(i + 1);
    y_values[i] = plot_value(recs[i], channel);
  }
  bind_widget();
}

void ST_PLOT::allocate_plot(std::span<const float> values) {
  const std::size_t n = values.size();
  x_values.assign(n, 0.0F);
  y_values.assign(values.begin(), values.end());
  for (std::size_t i = 0; i < n; ++i) x_values[i] = static_cast<float>(i + 1);
  bind_widget();
}

void ST_PLOT::redraw_plot() {
  kit::select_window(plot_window_id);
  zoom.draw_curves();
}

void ST_PLOT::plot_mouse(int type, const kit::Message& m) {
  kit::select_window(plot_window_id);
  if (type == kit::msg_expose || type == kit::msg_resize) {
    if (has_values) redraw_plot();
    return;
  }
  if (type != kit::msg_mouse_down && type != kit::msg_mouse_up && type != kit::msg_mouse_move &&
      type != kit::msg_double_click) {
    return;
  }
  if (!has_values) return;
  std::int32_t p = 0;
  const bool changed = zoom.zoom_mouse(type, m, p);
  // p is the 1-based number of a point picked with Ctrl, and 0 when no point was picked.
  if (p > 0) {
    // Every Ctrl click picks its point, also one that leaves the range as it was, so that
    // Ctrl+D acts on the point the user clicked last.
    if (changed) redraw_plot();
    selected_point = p;
    if (sheet != nullptr) sheet->show_record_cell(channel, p);
    // The main window is activated to show the record, then the plot window is selected again so
    // later drawing goes to it.
    kit::activate_window(kit::main_window_id);
    kit::select_window(plot_window_id);
    return;
  }
  if (changed) redraw_plot();
}

void ST_PLOT::interpolate_selected() {
  // Fewer than three records leave no neighbour on both sides for a middle point, so nothing is
  // done.
  if (selected_point == -1 || !records || records->size() < 3) return;
  const auto n = static_cast<std::int64_t>(records->size());
  const std::int64_t a = selected_point;
  if (a < 1 || a > n) return;
  auto& recs = *records;
  double* target = interpolated_field(recs[static_cast<std::size_t>(a - 1)], channel);
  if (target == nullptr) return;
  auto v = [&](std::int64_t i) {
    return *interpolated_field(recs[static_cast<std::size_t>(i - 1)], channel);
  };
  // An end point copies its only neighbour, and a middle point takes the mean of both. For
  // example, neighbours 10 and 14 give 12.
  const double value = a == 1 ? v(2) : a == n ? v(n - 1) : (v(a + 1) + v(a - 1)) * 0.5;
  *target = value;
  // The plotted value is updated in place, so the redraw shows it without recomputing the curves.
  if (static_cast<std::size_t>(a) <= y_values.size())
    y_values[static_cast<std::size_t>(a - 1)] = static_cast<float>(value);
  if (sheet != nullptr)
    sheet->show_record_cell(channel, selected_point, &recs[static_cast<std::size_t>(a - 1)]);
  redraw_plot();
  kit::activate_window(kit::main_window_id);
}

void ST_PLOT::export_plot(int mode) {
  if (!has_values) return;
  kit::select_window(plot_window_id);
  kit::graphics_area(0, 0, 1, 1);
  if (mode >= 1) {
    std::string name;
    // Mode 1 or above asks for a file name and reports a failed save in a message box.
    if (!kit::choose_file(kit::file_save, app_text(9005), name, app_text(9006))) return;
    kit::select_window(plot_window_id);
    std::string error;
    if (!kit::save_image(name, &error)) {
      kit::message_box(kit::buttons_ok, kit::icon_error, 1,
                       "The image was not saved to " + name + ":\n" + error, "Save to Image");
    }
  } else {
    kit::save_image("");
  }
}

}  // namespace trx
