// The instrument import commands: SD-card (*.trn), stream (*.ndx) and DVX (*.fpc) files open
// their import dialogs, whose readings go into the program's data model (the line tree follows
// through its sink).
#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/ui/importdvxdlg.hpp"
#include "survey/ui/importtarn1.hpp"
#include "survey/ui/importtarncs.hpp"

namespace trx {

void register_instrument_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::import_fpc,
             .handler =
                 [&p](int) {
                   dvx_import_dialog().show(p.data);
                   return false;
                 },
             .tip = "Import DVX instrument *.fpc files"});
  table.add({.id = cmd::import_tarn,
             .handler =
                 [&p](int) {
                   tarn_card_dialog().show(p.data);
                   return false;
                 },
             .tip = "Import Tarn binary file *.trn from SD card"});
  table.add({.id = cmd::import_tarn_cs, .handler = [&p](int) {
               tarn_stream_dialog().show(p.data);
               return false;
             }});
}

}  // namespace trx
