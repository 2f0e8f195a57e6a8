// The text import command: "Import from other text file" opens the import dialog, whose
// readings go into the program's data model (the line tree follows through its sink).
#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/importasciidlg.hpp"

namespace trx {

void register_import_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::import_ascii,
             .handler =
                 [&p](int) {
                   import_ascii_dialog().show(p.data);
                   return false;
                 },
             .tip = "Import from other text file"});
}

}  // namespace trx
