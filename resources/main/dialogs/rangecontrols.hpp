// The controls that the declarations of the four range tools (dialogs 122, 124, 125, 126)
// share: the "Data Range" and "Data Channel" groups and the run and Cancel buttons.
//
// GUI thread (like every declaration); plain values returned by value; nothing fails.
#pragma once

#include <string>
#include <vector>

#include "kit/decl.hpp"

namespace trx {

// Row 0 of a range tool: the range group in column 0 ("All" greyed when !all_enabled,
// "Range" selected, from and to fields 1..9999999) and the channel group in column 1 ("Field"
// selected, "GPSX" and "GPSY" greyed when !gps_xy_enabled).
std::vector<kit::ControlDecl> range_tool_controls(bool all_enabled, bool gps_xy_enabled);

// The run button (the default button, text `run_text`) and "Cancel" in row `row`.
std::vector<kit::ControlDecl> range_tool_buttons(std::string run_text, int row);

// The concatenation of declarations, in order.
std::vector<kit::ControlDecl> joined(std::vector<std::vector<kit::ControlDecl>> parts);

}  // namespace trx
