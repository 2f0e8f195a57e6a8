// The rows of the File menu's own commands (open data files, save as), with the entries they
// call replaceable (the dispatcher table test records the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;
class T_TRXDATA;

// The entries the rows call: the choice of data files to read; the save-as dialog with the
// model and the parent dialog.
struct FileEntries {
  std::function<void()> open_data;
  std::function<void(const T_TRXDATA& model, int parent)> save_as;
};

// The program's entries: the files chosen go to its read_data; the save-as dialog lives as long
// as the rows, so that it keeps its text options between showings.
FileEntries default_file_entries(MainProgram& program);

// The rows over the given entries. Save as opens only when the model holds a line; neither row
// refreshes the line views.
void register_file_commands(CommandTable& table, MainProgram& program, FileEntries entries);

}  // namespace trx
