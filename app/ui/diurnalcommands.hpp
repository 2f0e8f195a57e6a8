// The row of the diurnal correction command, with the dialog entry it calls replaceable (the
// dispatcher table test records the calls).
//
// GUI thread only. The row refers to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"
#include "app/diurnal.hpp"

namespace trx {

class MainProgram;

// Called after every correction pass that ran, with its result and reference (nT).
using AfterDiurnalPass = std::function<void(const DiurnalResult& result, float reference)>;

// The entry the row calls: the correction dialog, which calls `after_pass` after each pass.
struct DiurnalEntries {
  std::function<void(const AfterDiurnalPass& after_pass)> correct;
};

// The program's entries: one correction dialog over the program's model and geomagnetic model
// dialog, living as long as the row.
DiurnalEntries default_diurnal_entries(MainProgram& program);

// The row over the given entry. After each pass the working copy of the line on show is
// corrected the same way (and the line views refreshed), so that a later "&Save change" cannot
// write the old values back; the row itself does not refresh the line views.
void register_diurnal_commands(CommandTable& table, MainProgram& program, DiurnalEntries entries);

}  // namespace trx
