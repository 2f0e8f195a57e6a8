// Condition deletion, decimation and conversion to single data.
#include "app/ui/linetoolcommands.hpp"

#include <memory>

#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "app/removecondition.hpp"
#include "app/ui/trxcnvtsingle.hpp"
#include "app/ui/trxprocess_removeconditiondlg.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {

void register_linetool_commands(CommandTable& table, MainProgram& p, LineToolDialogs dialogs) {
  // Runs the condition dialog only when a line is on show, since the && stops before it otherwise,
  // and reports a change only when the dialog removed at least one record; Refresh::if_changed
  // redraws the line views on that change alone.
  const auto condition = [&p,
                          run = dialogs.remove_condition](std::optional<std::string_view> preset) {
    return p.line_on_show() && run(preset, tree_ids::dialog) > 0;
  };
  table.add({.id = cmd::condition_deletion,
             .handler = [condition](int) { return condition(std::nullopt); },
             .refresh = Refresh::if_changed});
  // Decimation is the same condition entry preset with decimate_formula; condition deletion above
  // passes no preset, so the user writes the formula.
  table.add({.id = cmd::decimate,
             .handler = [condition](int) { return condition(decimate_formula); },
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::convert_single,
             .handler =
                 [&p, run = dialogs.convert_single](int) {
                   // The conversion runs only for a working line of base kind; with no line on
                   // show, or another kind, the item does nothing.
                   const ST_TRX_LINE* working = p.process.working_line();
                   if (working != nullptr && working->kind == LINE_KIND_BASE)
                     run(*working, p.data, tree_ids::dialog);
                   // Always false, so the table never refreshes the line views after a conversion.
                   return false;
                 },
             .enabled = Enabled::base_line_on_show});
}

void register_linetool_commands(CommandTable& table, MainProgram& p) {
  // One dialog of each for the run: the condition dialog remembers its formula between
  // showings.
  auto condition = std::make_shared<T_REMOVECONDITIONDLG>(p.process);
  auto single = std::make_shared<T_CNVTSINGLEDLG>();
  // The conversion dialog's own result is dropped because its entry returns nothing.
  register_linetool_commands(
      table, p,
      {.remove_condition = [condition](std::optional<std::string_view> preset,
                                       int parent) { return condition->show(preset, parent); },
       .convert_single = [single](const ST_TRX_LINE& working, T_TRXDATA& model,
                                  int parent) { (void)single->show(working, model, parent); }});
}

}  // namespace trx
