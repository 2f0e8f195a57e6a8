// The susceptibility command: opens the rock sample dialog.
#include "app/ui/magsusccommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "app/ui/trxmagsusc.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {

MagsuscEntries default_magsusc_entries(MainProgram& p) {
  auto dialog = std::make_shared<T_MAGSUSCDLG>(p.data, p.wmm_dialog);
  return {.susceptibility = [dialog] { dialog->show(); }};
}

void register_magsusc_commands(CommandTable& table, MainProgram&, MagsuscEntries e) {
  table.add({.id = cmd::susceptibility,
             .handler = without_change(std::move(e.susceptibility)),
             .tip = cmd::susceptibility});
}

}  // namespace trx
