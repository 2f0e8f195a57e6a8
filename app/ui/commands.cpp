// The list of command registrations.
#include "app/ui/commands.hpp"

#include <utility>

namespace trx {

ProgramEntries default_program_entries(MainProgram& p) {
  return {.main = default_main_entries(p),
          .file = default_file_entries(p),
          .sheet = default_sheet_entries(p),
          .plot = default_plot_entries(p),
          .range = default_range_entries(p),
          .text_import = default_import_entries(p),
          .instrument = default_instrument_entries(p),
          .diurnal = default_diurnal_entries(p),
          .linetool = default_linetool_entries(p),
          .transfer = default_transfer_entries(p),
          .magsusc = default_magsusc_entries(p)};
}

void register_program_commands(CommandTable& table, MainProgram& p, ProgramEntries e) {
  register_main_commands(table, p, std::move(e.main));
  register_file_commands(table, p, std::move(e.file));
  register_sheet_commands(table, p, std::move(e.sheet));
  register_plot_commands(table, p, std::move(e.plot));
  register_range_commands(table, p, std::move(e.range));
  register_import_commands(table, p, std::move(e.text_import));
  register_instrument_commands(table, p, std::move(e.instrument));
  register_diurnal_commands(table, p, std::move(e.diurnal));
  register_linetool_commands(table, p, std::move(e.linetool));
  register_transfer_commands(table, p, std::move(e.transfer));
  register_magsusc_commands(table, p, std::move(e.magsusc));
}

}  // namespace trx
