// The range tools of the data sheet menu: statistics, moving average, spike removal and range
// fill, each on the working copy of the line on show and the range marked on the plot. Each
// dialog object lives as long as its row, so the values typed into it last for the run.
#include <memory>

#include "app/commands.hpp"
#include "app/mainprog.hpp"
#include "app/trxprocess_movingavgfilterdlg.hpp"
#include "app/trxprocess_rangefilldlg.hpp"
#include "app/trxprocess_removespikedlg.hpp"
#include "app/trxprocess_statisticdlg.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {

namespace {

// The handler of a range tool: nothing without a line on show; otherwise the tool's show with
// the marked range, the engine and the tree pane as parent. Returns the tool's changed flag.
template <typename Dialog>
CommandHandler range_tool(MainProgram& p) {
  auto dialog = std::make_shared<Dialog>();
  return [&p, dialog](int) {
    if (!p.line_on_show()) return false;
    return dialog->show(p.plot.zoom.range_start, p.plot.zoom.range_end, p.process,
                        tree_ids::dialog);
  };
}

}  // namespace

void register_range_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::statistics, .handler = range_tool<T_PROCESSSTATISTICDLG>(p)});
  table.add({.id = cmd::moving_average,
             .handler = range_tool<T_PROCESSMOVINGAVGFILTERDLG>(p),
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::spike_remove,
             .handler = range_tool<T_PROCESSREMOVESPIKEDLG>(p),
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::fill_range,
             .handler = range_tool<T_PROCESSRANGEFILLDLG>(p),
             .refresh = Refresh::if_changed});
}

}  // namespace trx
