// The plot's commands: the channel and style items (one tick each), interpolation of the
// selected point and the image export.
#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "kit/mainwindow.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

// Ticks the style's item, unticks the other one and redraws the plot in that style.
void set_plot_style(MainProgram& p, int style) {
  kit::menu_set_state(cmd::plot_spline, kit::menu_ticked, style == 2 ? 1 : 0);
  kit::menu_set_state(cmd::plot_polyline, kit::menu_ticked, style == 1 ? 1 : 0);
  p.plot.zoom.style = style;
  p.plot.redraw_plot();
}

}  // namespace

void register_plot_commands(CommandTable& table, MainProgram& p) {
  for (const PlotChannelItem& c : plot_channel_table) {
    table.add({.id = c.command, .handler = [&p](int id) {
                 p.set_plot_channel(id);
                 return false;
               }});
  }
  table.add({.id = cmd::plot_polyline, .handler = [&p](int) {
               set_plot_style(p, 1);
               return false;
             }});
  table.add({.id = cmd::plot_spline, .handler = [&p](int) {
               set_plot_style(p, 2);
               return false;
             }});
  table.add({.id = cmd::interpolate_selected, .handler = [&p](int) {
               p.plot.interpolate_selected();
               return false;
             }});
  table.add({.id = cmd::plot_save_image, .handler = [&p](int) {
               p.plot.export_plot(1);
               return false;
             }});
  table.add({.id = cmd::plot_copy, .handler = [&p](int) {
               p.plot.export_plot(0);
               return false;
             }});
}

}  // namespace trx
