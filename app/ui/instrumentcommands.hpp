// The rows of the instrument import commands (SD-card *.trn, stream *.ndx and DVX *.fpc
// files), with the dialog entries they call replaceable (the dispatcher table test records the
// calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>
#include <string>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;
class T_TRXDATA;

// The entries the rows call: each import dialog, whose readings go into `model`; the SD-card
// dialog also with a file listed and previewed at once (empty: none), as for a *.trn file named
// on the command line.
struct InstrumentEntries {
  std::function<void(T_TRXDATA& model)> dvx;
  std::function<void(T_TRXDATA& model, const std::string& start_file)> tarn_card;
  std::function<void(T_TRXDATA& model)> tarn_stream;
};

// The program's entries: one dialog of each that lives as long as the rows, so that what they
// keep (the DVX folder chosen last) lasts for the program's run.
InstrumentEntries default_instrument_entries(MainProgram& program);

// The rows over the given entries, with the program's model; none of them refreshes the line
// views (the line tree follows the model through its sink).
void register_instrument_commands(CommandTable& table, MainProgram& program,
                                  InstrumentEntries entries);

}  // namespace trx
