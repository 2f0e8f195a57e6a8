// The File menu's own commands: open data files and save as.
#include <memory>

#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "survey/ui/dataoutput.hpp"

namespace trx {

void register_file_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::open_data,
             .handler =
                 [&p](int) {
                   open_data_files(p.read_data);
                   return false;
                 },
             .tip = "Open .TRX file(s)"});
  // The dialog keeps its text options between showings.
  auto save_as = std::make_shared<T_SAVEASDLG>();
  table.add({.id = cmd::save_as,
             .handler =
                 [&p, save_as](int) {
                   if (p.data.survey_count() + p.data.base_count() > 0)
                     save_as->show(p.data, tree_ids::dialog);
                   return false;
                 },
             .tip = "Save to .TRX"});
}

}  // namespace trx
