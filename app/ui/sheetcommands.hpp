// The rows of the data sheet's commands (save change, column selection, removal of the selected
// rows, sorting, averaging), with the entries they call replaceable (the dispatcher table test
// records the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/ui/commandtable.hpp"
#include "app/trxprocess.hpp"

namespace trx {

class MainProgram;
class ST_DATASHEET;

// The entries the rows call: the sheet's edits saved into the model's line (true when saved);
// the column dialog over the parent dialog with the sheet, giving the new column mask when the
// user changed it; the removal of the selected sheet rows; sorting the working copy in the
// given order; averaging its readings of the same position.
struct SheetEntries {
  std::function<bool()> save_change;
  std::function<std::optional<std::int32_t>(int parent, const ST_DATASHEET& sheet)> select_columns;
  std::function<void()> remove_selected;
  std::function<void(T_RECORD_COMPARATOR order)> sort;
  std::function<void()> average_same_points;
};

// The program's entries over its sheet and working copy; the column dialog lives as long as
// the rows.
SheetEntries default_sheet_entries(MainProgram& program);

// The rows over the given entries. Saving runs only while a line is on show and refreshes the
// line views when it saved; removal, sorting and averaging always refresh them; a new column
// mask rebuilds the sheet's columns.
void register_sheet_commands(CommandTable& table, MainProgram& program, SheetEntries entries);

}  // namespace trx
