// The memory transfer command: "&Transfer..." opens the transfer dialog, whose "&Load to Mem"
// reads the instrument's dump into the program's data model (the line tree follows through
// its sink).
#include "app/ui/transfercommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/transferdlg.hpp"

namespace trx {

TransferEntries default_transfer_entries(MainProgram&) {
  auto dialog = std::make_shared<T_TRANSFERDLG>();
  return {.transfer = [dialog](T_TRXDATA& model) { dialog->show(model); }};
}

void register_transfer_commands(CommandTable& table, MainProgram& p, TransferEntries e) {
  table.add({.id = cmd::transfer,
             .handler = without_change([&p, run = std::move(e.transfer)] { run(p.data); })});
}

}  // namespace trx
