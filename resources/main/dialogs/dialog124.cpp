// Dialog 124: moving-average filter of a range of one channel. The shared range and channel
// groups (GPSX and GPSY greyed), the window width, passes and boundary option, and a progress
// bar for a running filter.
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

// Builds the declaration on the first call and hands back the same object on every later call. The
// reference therefore stays valid for the rest of the program, and the table is built only once.
const kit::DialogDecl& dialog124() {
  using kit::Kind;
  namespace ids = moving_average_ids;
  // The control list is joined in this order: the shared range and channel groups, the filter's
  // own controls, then the Filter and Cancel buttons. range_tool_controls(true, false) leaves
  // "All" usable and greys GPSX and GPSY. The parameters group sits in row 1, under both row-0
  // groups, and spans their two columns. The controls inside it name it as .box, so their rows 0
  // to 3 count inside the group. Its id 13 stays clear of the shared group ids 11 and 12. The
  // boundary box starts ticked (.check = 1).
  static const kit::DialogDecl d{.id = ids::dialog,
                                 .title = "Moving average filter",
                                 .controls = joined({range_tool_controls(true, false),
                                                     {{.id = ids::parameters_group,
                                                       .kind = Kind::GroupBox,
                                                       .text = "Filter parameters",
                                                       .row = 1,
                                                       .col = 0,
                                                       .col_span = 2},
                                                      {.id = ids::width_label,
                                                       .kind = Kind::Label,
                                                       .text = "Window width",
                                                       .row = 0,
                                                       .col = 0,
                                                       .box = ids::parameters_group},
                                                      {.id = ids::width,
                                                       .kind = Kind::IntSpinner,
                                                       .row = 0,
                                                       .col = 1,
                                                       .box = ids::parameters_group,
                                                       .min = 3,
                                                       .max = 9999,
                                                       .step = 2},
                                                      {.id = ids::passes_label,
                                                       .kind = Kind::Label,
                                                       .text = "Passes",
                                                       .row = 1,
                                                       .col = 0,
                                                       .box = ids::parameters_group},
                                                      {.id = ids::passes,
                                                       .kind = Kind::IntSpinner,
                                                       .row = 1,
                                                       .col = 1,
                                                       .box = ids::parameters_group,
                                                       .min = 1,
                                                       .max = 9999},
                                                      {.id = ids::boundary,
                                                       .kind = Kind::CheckBox,
                                                       .text = "Including the boundary",
                                                       .row = 2,
                                                       .col = 0,
                                                       .col_span = 2,
                                                       .box = ids::parameters_group,
                                                       .check = 1},
                                                      {.id = ids::progress,
                                                       .kind = Kind::Progress,
                                                       .row = 3,
                                                       .col = 0,
                                                       .col_span = 2,
                                                       .box = ids::parameters_group,
                                                       .min = 0,
                                                       .max = 100}},
                                                     range_tool_buttons("Filter", 2)})};
  // Each call returns the same static object, which register_main_dialogs relies on when it takes
  // &dialog124(); a returned temporary would not allow that. The width spinner runs 3..9999 with
  // step 2, so stepping keeps its parity (3, 5, 7 …). The progress bar spans 0..100 across both
  // columns of the group.
  return d;
}

}  // namespace trx
