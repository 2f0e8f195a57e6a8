// Where the main window's commands come from: each module registers the rows of the commands it
// owns into the program's command table (app/commandtable.hpp says how to add one).
//
// GUI thread only. The rows' handlers refer to the program, which must outlive the table (the
// program owns it). Nothing fails.
#pragma once

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;

// Every row of the program: each module's rows. A new feature adds its register call here.
void register_program_commands(CommandTable& table, MainProgram& program);

// Exit, check update, delete line, About and the language items (app/maincommands.cpp).
void register_main_commands(CommandTable& table, MainProgram& program);
// Open data files and save as (app/filecommands.cpp).
void register_file_commands(CommandTable& table, MainProgram& program);
// Save change, column selection, removal of selected rows, sorting, averaging
// (app/sheetcommands.cpp).
void register_sheet_commands(CommandTable& table, MainProgram& program);
// Plot channel and style, interpolation, image export (app/plotcommands.cpp).
void register_plot_commands(CommandTable& table, MainProgram& program);
// Statistics, moving average, spike removal and range fill on the line on show
// (app/rangecommands.cpp).
void register_range_commands(CommandTable& table, MainProgram& program);
// The text import (app/importcommands.cpp).
void register_import_commands(CommandTable& table, MainProgram& program);
// The SD-card, stream and DVX file imports (app/instrumentcommands.cpp).
void register_instrument_commands(CommandTable& table, MainProgram& program);
// The diurnal correction, which also brings the working copy of the line on show in line with
// the model (app/diurnalcommands.cpp).
void register_diurnal_commands(CommandTable& table, MainProgram& program);
// Condition deletion, decimation and conversion to single data (app/linetoolcommands.cpp).
void register_linetool_commands(CommandTable& table, MainProgram& program);
// The memory transfer from the instrument (app/transfercommands.cpp).
void register_transfer_commands(CommandTable& table, MainProgram& program);
// The susceptibility dialog (app/magsusccommands.cpp).
void register_magsusc_commands(CommandTable& table, MainProgram& program);

}  // namespace trx
