// The row of the susceptibility command, with the dialog entry it calls replaceable (the
// dispatcher table test records the calls).
//
// GUI thread only. The row refers to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;

// The entry the row calls: the rock sample dialog.
struct MagsuscEntries {
  std::function<void()> susceptibility;
};

// The program's entries: one susceptibility dialog over the program's model and geomagnetic
// model dialog, living as long as the row (its rock list lives while it is open).
MagsuscEntries default_magsusc_entries(MainProgram& program);

// The row over the given entry; it does not refresh the line views.
void register_magsusc_commands(CommandTable& table, MainProgram& program, MagsuscEntries entries);

}  // namespace trx
