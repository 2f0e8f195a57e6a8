// Dialog 126: range fill of one channel between the ends of the range. The shared range ("All"
// greyed) and channel (GPSX and GPSY greyed) groups and the fill mode.
#include "resources/main/dialogs/dialog126.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

// Built on the first call and returned by reference to the same static object every time after.
const kit::DialogDecl& dialog126() {
  using kit::Kind;
  namespace ids = fill_ids;
  // range_tool_controls(false, false) greys "All" as well as GPSX and GPSY. That leaves the
  // preselected "Range" as the only usable range choice, since a fill runs between the range's two
  // ends. The cosine radio names linear_radio as its group, so the two form one set with "linear"
  // ticked at start.
  static const kit::DialogDecl d{.id = ids::dialog,
                                 .title = "Fill Range",
                                 .controls = joined({range_tool_controls(false, false),
                                                     {{.id = ids::mode_group,
                                                       .kind = Kind::GroupBox,
                                                       .text = "Fill mode",
                                                       .row = 1,
                                                       .col = 0,
                                                       .col_span = 2},
                                                      {.id = ids::linear_radio,
                                                       .kind = Kind::Radio,
                                                       .text = "linear",
                                                       .row = 0,
                                                       .col = 0,
                                                       .box = ids::mode_group,
                                                       .check = 1},
                                                      {.id = ids::cosine_radio,
                                                       .kind = Kind::Radio,
                                                       .text = "cosine",
                                                       .row = 0,
                                                       .col = 1,
                                                       .box = ids::mode_group,
                                                       .group = ids::linear_radio}},
                                                     range_tool_buttons("Fill", 2)})};
  // Unlike dialogs 124 and 125, no progress bar is declared; Fill and Cancel sit in row 2, under
  // the mode group.
  return d;
}

}  // namespace trx
