// The row of the text import command, with the dialog entry it calls replaceable (the
// dispatcher table test records the calls).
//
// GUI thread only. The row refers to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;
class T_TRXDATA;

// The entry the row calls: the import dialog, whose readings go into `model`.
struct ImportEntries {
  std::function<void(T_TRXDATA& model)> import_ascii;
};

// The program's entries: one import dialog that lives as long as the row, so that its format,
// column labels and channel on show last for the program's run.
ImportEntries default_import_entries(MainProgram& program);

// The row over the given entry, with the program's model; it does not refresh the line views
// (the line tree follows the model through its sink).
void register_import_commands(CommandTable& table, MainProgram& program, ImportEntries entries);

}  // namespace trx
