// Dialog 125: spike removal on a range of one channel. The shared range and channel groups
// (GPSX and GPSY greyed), the window width, the threshold with its unit, and a progress bar
// for a running removal.
#include "resources/main/dialogs/dialog125.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

// Built once on the first call, like every dialog declaration here; later calls return the same
// object, so the reference stays valid for the program's lifetime.
const kit::DialogDecl& dialog125() {
  using kit::Kind;
  namespace ids = spike_ids;
  // The layout matches dialog 124: the shared groups with "All" usable and GPSX/GPSY greyed, a
  // parameters group in row 1, and Remove and Cancel in row 2. The width spinner and progress bar
  // reuse dialog 124's ids 1239 and 1247, and the two labels reuse 17 and 18, so the same id reads
  // the width in either dialog. The threshold is a real spinner from 0.1 to 900000. Its "(f12.3)"
  // text goes to the number format installed with kit::set_number_format, which must be in place
  // before the dialog shows a number.
  static const kit::DialogDecl d{.id = ids::dialog,
                                 .title = "Spike Remove",
                                 .controls = joined({range_tool_controls(true, false),
                                                     {{.id = ids::parameters_group,
                                                       .kind = Kind::GroupBox,
                                                       .text = "Spike parameters",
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
                                                      {.id = ids::threshold_label,
                                                       .kind = Kind::Label,
                                                       .text = "Threshold",
                                                       .row = 1,
                                                       .col = 0,
                                                       .box = ids::parameters_group},
                                                      {.id = ids::threshold,
                                                       .kind = Kind::RealSpinner,
                                                       .row = 1,
                                                       .col = 1,
                                                       .box = ids::parameters_group,
                                                       .min = 0.1,
                                                       .max = 900000,
                                                       .format = "(f12.3)"},
                                                      {.id = ids::unit_label,
                                                       .kind = Kind::Label,
                                                       .text = "nT",
                                                       .row = 1,
                                                       .col = 2,
                                                       .box = ids::parameters_group},
                                                      {.id = ids::progress,
                                                       .kind = Kind::Progress,
                                                       .row = 2,
                                                       .col = 0,
                                                       .col_span = 3,
                                                       .box = ids::parameters_group,
                                                       .min = 0,
                                                       .max = 100}},
                                                     range_tool_buttons("Remove", 2)})};
  // The "nT" label fills column 2, which is why the progress bar spans three columns here instead
  // of two. The declaration fixes only the starting unit "nT", which matches the "Field" channel
  // that channel_group ticks first. Any other unit text has to be set on the open dialog.
  return d;
}

}  // namespace trx
