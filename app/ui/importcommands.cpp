// The text import command: "Import from other text file" opens the import dialog, whose
// readings go into the program's data model (the line tree follows through its sink).
#include "app/ui/importcommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/importasciidlg.hpp"

namespace trx {

ImportEntries default_import_entries(MainProgram&) {
  auto dialog = std::make_shared<T_IMPORTASCIIDLG>();
  return {.import_ascii = [dialog](T_TRXDATA& model) { dialog->show(model); }};
}

void register_import_commands(CommandTable& table, MainProgram& p, ImportEntries e) {
  table.add({.id = cmd::import_ascii,
             .handler = without_change([&p, run = std::move(e.import_ascii)] { run(p.data); }),
             .tip = cmd::import_ascii});
}

}  // namespace trx
