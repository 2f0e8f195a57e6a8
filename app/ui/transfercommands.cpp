// The memory transfer command: "&Transfer..." opens the transfer dialog, whose "&Load to Mem"
// reads the instrument's dump into the program's data model (the line tree follows through
// its sink).
#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/transferdlg.hpp"

namespace trx {

void register_transfer_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::transfer, .handler = [&p](int) {
               transfer_dialog().show(p.data);
               return false;
             }});
}

}  // namespace trx
