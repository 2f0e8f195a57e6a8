// The rows of the plot's commands (channel and style items, interpolation of the selected
// point, image export), with the entries they call replaceable (the dispatcher table test
// records the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;

// The plot styles and export modes the rows pass (ST_PLOT's values).
inline constexpr int plot_style_polyline = 1;
inline constexpr int plot_style_spline = 2;
inline constexpr int plot_export_clipboard = 0;
inline constexpr int plot_export_image_file = 1;

// The entries the rows call: the channel of the channel item `command`; the plot style; the
// interpolation of the selected point; the export of the plot in the given mode.
struct PlotEntries {
  std::function<void(int command)> set_channel;
  std::function<void(int style)> set_style;
  std::function<void()> interpolate_selected;
  std::function<void(int mode)> export_plot;
};

// The program's entries over its plot; the channel and style items are ticked one at a time.
PlotEntries default_plot_entries(MainProgram& program);

// The rows over the given entries; none of them refreshes the line views (the plot redraws
// itself).
void register_plot_commands(CommandTable& table, MainProgram& program, PlotEntries entries);

}  // namespace trx
