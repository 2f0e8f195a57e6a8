// The line plot: one channel of the working copy drawn over the point number in the plot pane,
// with the picked point linked to its data-sheet row, interpolation of a picked value, and
// saving the picture as an image file or to the clipboard.
//
// GUI thread only; one instance for the run. The plot refers to the working records without
// owning them (set_plot_data binds them until the next set_plot_data). Missing preconditions
// (no data, no pick, fewer than 3 points, a cancelled dialog) do nothing; a failed image save
// shows a message naming the file and leaves no partial file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/ui/zoomplot.hpp"
#include "kit/message.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/typedef.hpp"

namespace trx {

class ST_DATASHEET;

// The plot channels in menu order, with the commands that choose them.
struct PlotChannelItem {
  int command;
  int channel;
};
inline constexpr PlotChannelItem plot_channel_table[5] = {{cmd::plot_field, 11},
                                                          {cmd::plot_gradient, 16},
                                                          {cmd::plot_diurnal, 12},
                                                          {cmd::plot_error, 13},
                                                          {cmd::plot_gps_z, 10}};

class ST_PLOT final {
public:
  std::int32_t channel = 11;
  std::int32_t selected_point = -1;
  WGZOOMPLOT zoom;
  std::vector<float> x_values;
  std::vector<float> y_values;
  bool has_values = false;
  std::optional<std::span<ST_TRX_RECORD>> records;
  int plot_window_id = -1;
  ST_DATASHEET* sheet = nullptr;  // go-to-point target; not owned

  void set_plot_data(std::optional<std::span<ST_TRX_RECORD>> bind);
  void allocate_plot(std::span<const float> values);
  void redraw_plot();
  void compute_curves(std::span<ST_TRX_RECORD> recs);
  void plot_mouse(int type, const kit::Message& m);
  // mode >= 1: save to an image file chosen by the user; mode <= 0: copy to the clipboard.
  void export_plot(int mode);
  void interpolate_selected();

private:
  void bind_widget();
};

}  // namespace trx
