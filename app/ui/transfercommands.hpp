// The row of the memory transfer command, with the dialog entry it calls replaceable (the
// dispatcher table test records the calls).
//
// GUI thread only. The row refers to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;
class T_TRXDATA;

// The entry the row calls: the transfer dialog, whose "&Load to Mem" reads the dump into
// `model`.
struct TransferEntries {
  std::function<void(T_TRXDATA& model)> transfer;
};

// The program's entries: one transfer dialog that lives as long as the row (it owns the worker
// thread and joins it when destroyed), so that the serial numbers last for the program's run.
TransferEntries default_transfer_entries(MainProgram& program);

// The row over the given entry, with the program's model; it does not refresh the line views
// (the line tree follows the model through its sink).
void register_transfer_commands(CommandTable& table, MainProgram& program, TransferEntries entries);

}  // namespace trx
