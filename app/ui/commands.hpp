// Where the main window's commands come from: each module registers the rows of the commands it
// owns into the program's command table over a struct of named entries (app/ui/commandtable.hpp
// says how to add one). The program's entries own the dialogs the commands open; the tests
// register recording entries in their place.
//
// GUI thread only. The rows' handlers refer to the program, which must outlive the table (the
// program owns it). Nothing fails.
#pragma once

#include "app/ui/commandtable.hpp"
#include "app/ui/diurnalcommands.hpp"
#include "app/ui/filecommands.hpp"
#include "app/ui/importcommands.hpp"
#include "app/ui/instrumentcommands.hpp"
#include "app/ui/linetoolcommands.hpp"
#include "app/ui/magsusccommands.hpp"
#include "app/ui/maincommands.hpp"
#include "app/ui/plotcommands.hpp"
#include "app/ui/rangecommands.hpp"
#include "app/ui/sheetcommands.hpp"
#include "app/ui/transfercommands.hpp"

namespace trx {

class MainProgram;

// The entries of every module. A new feature adds its struct here.
struct ProgramEntries {
  MainEntries main;              // exit, check update, delete line, About, languages
  FileEntries file;              // open data files, save as
  SheetEntries sheet;            // save change, columns, removal, sorting, averaging
  PlotEntries plot;              // channel, style, interpolation, image export
  RangeEntries range;            // statistics, moving average, spike removal, range fill
  ImportEntries text_import;     // the text import
  InstrumentEntries instrument;  // the SD-card, stream and DVX file imports
  DiurnalEntries diurnal;        // the diurnal correction
  LineToolEntries linetool;      // condition deletion, decimation, conversion to single data
  TransferEntries transfer;      // the memory transfer from the instrument
  MagsuscEntries magsusc;        // the susceptibility dialog
};

// Each module's default_<feature>_entries.
ProgramEntries default_program_entries(MainProgram& program);

// Every row of the program: each module's rows over its entries.
void register_program_commands(CommandTable& table, MainProgram& program, ProgramEntries entries);

}  // namespace trx
