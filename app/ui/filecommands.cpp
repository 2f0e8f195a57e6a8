// The File menu's own commands: open data files and save as.
#include "app/ui/filecommands.hpp"

#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "survey/ui/dataoutput.hpp"

namespace trx {

FileEntries default_file_entries(MainProgram& p) {
  auto save_as = std::make_shared<T_SAVEASDLG>();
  return {
      .open_data = [&p] { open_data_files(p.read_data); },
      .save_as = [save_as](const T_TRXDATA& model, int parent) { save_as->show(model, parent); }};
}

void register_file_commands(CommandTable& table, MainProgram& p, FileEntries e) {
  table.add({.id = cmd::open_data,
             .handler = without_change(std::move(e.open_data)),
             .tip = cmd::open_data});
  table.add({.id = cmd::save_as,
             .handler = without_change([&p, run = std::move(e.save_as)] {
               if (p.data.survey_count() + p.data.base_count() > 0) run(p.data, tree_ids::dialog);
             }),
             .tip = cmd::save_as});
}

}  // namespace trx
