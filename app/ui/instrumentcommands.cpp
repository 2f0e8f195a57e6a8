// The instrument import commands: SD-card (*.trn), stream (*.ndx) and DVX (*.fpc) files open
// their import dialogs, whose readings go into the program's data model (the line tree follows
// through its sink).
#include "app/ui/instrumentcommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/importdvxdlg.hpp"
#include "survey/ui/importtarn1.hpp"
#include "survey/ui/importtarncs.hpp"

namespace trx {

InstrumentEntries default_instrument_entries(MainProgram&) {
  auto dvx = std::make_shared<T_IMPORTDVXDLG>();
  auto card = std::make_shared<T_IMPORTTARN1>();
  auto stream = std::make_shared<T_IMPORTTARNCS>();
  return {.dvx = [dvx](T_TRXDATA& model) { dvx->show(model); },
          .tarn_card = [card](T_TRXDATA& model,
                              const std::string& start_file) { card->show(model, start_file); },
          .tarn_stream = [stream](T_TRXDATA& model) { stream->show(model); }};
}

void register_instrument_commands(CommandTable& table, MainProgram& p, InstrumentEntries e) {
  table.add({.id = cmd::import_fpc,
             .handler = without_change([&p, run = std::move(e.dvx)] { run(p.data); }),
             .tip = cmd::import_fpc});
  table.add({.id = cmd::import_tarn,
             .handler = without_change([&p, run = std::move(e.tarn_card)] { run(p.data, {}); }),
             .tip = cmd::import_tarn});
  table.add({.id = cmd::import_tarn_cs,
             .handler = without_change([&p, run = std::move(e.tarn_stream)] { run(p.data); })});
}

}  // namespace trx
