// The rows of the condition deletion, decimation and conversion to single data commands, with
// the dialog entries they call replaceable (the dispatcher table test records the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/ui/commandtable.hpp"
#include "survey/typedef.hpp"

namespace trx {

class MainProgram;
class T_TRXDATA;

// The dialog entries the rows call: the condition dialog with its preset (none for condition
// deletion) and parent, returning the number of records removed; the conversion dialog with
// the working line, the model and the parent.
struct LineToolDialogs {
  std::function<std::int32_t(std::optional<std::string_view> preset, int parent)> remove_condition;
  std::function<void(const ST_TRX_LINE& working, T_TRXDATA& model, int parent)> convert_single;
};

// The rows over the given dialog entries. Condition deletion and decimation refresh the line
// views when records were removed; the conversion leaves the line on show as it is.
void register_linetool_commands(CommandTable& table, MainProgram& program, LineToolDialogs dialogs);

}  // namespace trx
