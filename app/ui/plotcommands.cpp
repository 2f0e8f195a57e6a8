// The plot's commands: the channel and style items (one tick each), interpolation of the
// selected point and the image export.
#include "app/ui/plotcommands.hpp"

#include <utility>

#include "app/ui/mainprog.hpp"
#include "kit/mainwindow.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

// Ticks the style's item, unticks the other one and redraws the plot in that style.
void set_plot_style(MainProgram& p, int style) {
  kit::menu_set_state(cmd::plot_spline, kit::menu_ticked, style == plot_style_spline ? 1 : 0);
  kit::menu_set_state(cmd::plot_polyline, kit::menu_ticked, style == plot_style_polyline ? 1 : 0);
  p.plot.zoom.style = style;
  p.plot.redraw_plot();
}

}  // namespace

PlotEntries default_plot_entries(MainProgram& p) {
  return {.set_channel = [&p](int command) { p.set_plot_channel(command); },
          .set_style = [&p](int style) { set_plot_style(p, style); },
          .interpolate_selected = [&p] { p.plot.interpolate_selected(); },
          .export_plot = [&p](int mode) { p.plot.export_plot(mode); }};
}

void register_plot_commands(CommandTable& table, MainProgram&, PlotEntries e) {
  for (const PlotChannelItem& c : plot_channel_table) {
    table.add({.id = c.command, .handler = [run = e.set_channel](int id) {
                 run(id);
                 return false;
               }});
  }
  const auto style = [run = std::move(e.set_style)](int style) {
    return without_change([run, style] { run(style); });
  };
  table.add({.id = cmd::plot_polyline, .handler = style(plot_style_polyline)});
  table.add({.id = cmd::plot_spline, .handler = style(plot_style_spline)});
  table.add({.id = cmd::interpolate_selected,
             .handler = without_change(std::move(e.interpolate_selected))});
  const auto export_plot = [run = std::move(e.export_plot)](int mode) {
    return without_change([run, mode] { run(mode); });
  };
  table.add({.id = cmd::plot_save_image, .handler = export_plot(plot_export_image_file)});
  table.add({.id = cmd::plot_copy, .handler = export_plot(plot_export_clipboard)});
}

}  // namespace trx
