// The rows of the range tool commands (statistics, moving average, spike removal, range fill),
// with the dialog entries they call replaceable (the dispatcher table test records the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <cstdint>
#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;
class ST_PROCESS;

// A range tool's entry: the plot's marked range (-1 for an unmarked side), the engine whose
// working copy it works on and the parent dialog; true when it changed the working copy.
using RangeToolEntry = std::function<bool(std::int32_t marked_start, std::int32_t marked_end,
                                          ST_PROCESS& process, int parent)>;

struct RangeToolDialogs {
  RangeToolEntry statistics;
  RangeToolEntry moving_average;
  RangeToolEntry spike_removal;
  RangeToolEntry fill_range;
};

// The rows over the given entries, each called only while a line is on show. Statistics never
// refreshes the line views; the three others refresh them when the working copy changed.
void register_range_commands(CommandTable& table, MainProgram& program, RangeToolDialogs dialogs);

}  // namespace trx
