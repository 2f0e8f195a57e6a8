// The range tools of the data sheet menu: statistics, moving average, spike removal and range
// fill, each on the working copy of the line on show and the range marked on the plot.
#include "app/ui/rangecommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "app/ui/trxprocess_movingavgfilterdlg.hpp"
#include "app/ui/trxprocess_rangefilldlg.hpp"
#include "app/ui/trxprocess_removespikedlg.hpp"
#include "app/ui/trxprocess_statisticdlg.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {

namespace {

// The handler of a range tool: nothing without a line on show; otherwise the entry with the
// marked range, the engine and the tree pane as parent.
CommandHandler range_tool(MainProgram& p, RangeToolEntry entry) {
  return [&p, entry = std::move(entry)](int) {
    if (!p.line_on_show()) return false;
    return entry(p.plot.zoom.range_start, p.plot.zoom.range_end, p.process, tree_ids::dialog);
  };
}

// The show entry of one dialog object that lives as long as the row, so that the values typed
// into it last for the program's run.
template <typename Dialog>
RangeToolEntry dialog_entry() {
  auto dialog = std::make_shared<Dialog>();
  return [dialog](std::int32_t start, std::int32_t end, ST_PROCESS& process, int parent) {
    return dialog->show(start, end, process, parent);
  };
}

}  // namespace

void register_range_commands(CommandTable& table, MainProgram& p, RangeToolDialogs dialogs) {
  table.add({.id = cmd::statistics, .handler = range_tool(p, std::move(dialogs.statistics))});
  table.add({.id = cmd::moving_average,
             .handler = range_tool(p, std::move(dialogs.moving_average)),
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::spike_remove,
             .handler = range_tool(p, std::move(dialogs.spike_removal)),
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::fill_range,
             .handler = range_tool(p, std::move(dialogs.fill_range)),
             .refresh = Refresh::if_changed});
}

void register_range_commands(CommandTable& table, MainProgram& p) {
  register_range_commands(table, p,
                          {.statistics = dialog_entry<T_PROCESSSTATISTICDLG>(),
                           .moving_average = dialog_entry<T_PROCESSMOVINGAVGFILTERDLG>(),
                           .spike_removal = dialog_entry<T_PROCESSREMOVESPIKEDLG>(),
                           .fill_range = dialog_entry<T_PROCESSRANGEFILLDLG>()});
}

}  // namespace trx
