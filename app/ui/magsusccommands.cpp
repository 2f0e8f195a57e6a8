// The susceptibility command: opens the rock sample dialog.
#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {

void register_magsusc_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::susceptibility,
             .handler =
                 [&p](int) {
                   p.magsusc_dialog.show();
                   return false;
                 },
             .tip = "Calc Magnetic susceptibility"});
}

}  // namespace trx
