// The list of command registrations and the rows whose work is still to come.
#include "app/commands.hpp"

#include "resources/main/commands/command_ids.hpp"

namespace trx {

// Adds rows in the pending state, some with a tooltip. Each row names its command id from the
// resource ids.
void register_pending_commands(CommandTable& table) {
  constexpr Enabled grey = Enabled::pending;
  table.add({.id = cmd::import_tarn,
             .enabled = grey,
             .tip = "Import Tarn binary file *.trn from SD card"});
  table.add({.id = cmd::import_tarn_cs, .enabled = grey});
  table.add({.id = cmd::import_fpc, .enabled = grey, .tip = "Import DVX instrument *.fpc files"});
  table.add({.id = cmd::statistics, .enabled = grey});
  table.add({.id = cmd::moving_average, .enabled = grey});
  table.add({.id = cmd::spike_remove, .enabled = grey});
  table.add({.id = cmd::fill_range, .enabled = grey});
  table.add({.id = cmd::susceptibility, .enabled = grey, .tip = "Calc Magnetic susceptibility"});
}

// The pending rows are added first, then each module's own registrations. The table receives them
// in exactly this call order.
void register_program_commands(CommandTable& table, MainProgram& program) {
  register_pending_commands(table);
  register_main_commands(table, program);
  register_file_commands(table, program);
  register_sheet_commands(table, program);
  register_plot_commands(table, program);
  register_import_commands(table, program);
  register_diurnal_commands(table, program);
  register_linetool_commands(table, program);
  register_transfer_commands(table, program);
}

}  // namespace trx
