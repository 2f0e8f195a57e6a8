// The list of command registrations.
#include "app/ui/commands.hpp"

#include "resources/main/commands/command_ids.hpp"

namespace trx {

// Each group's registration is called in turn with the same table and program; every group adds
// its own commands, so a new command group needs its own call here.
void register_program_commands(CommandTable& table, MainProgram& program) {
  register_main_commands(table, program);
  register_file_commands(table, program);
  register_sheet_commands(table, program);
  register_plot_commands(table, program);
  register_range_commands(table, program);
  register_import_commands(table, program);
  register_instrument_commands(table, program);
  register_diurnal_commands(table, program);
  register_linetool_commands(table, program);
  register_transfer_commands(table, program);
  register_magsusc_commands(table, program);
}

}  // namespace trx
