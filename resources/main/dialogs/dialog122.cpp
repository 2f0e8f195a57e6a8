// Dialog 122: statistics of a range of one channel. The shared range and channel groups, and
// a grid of seven figures (row labels are put at load).
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

// Returns the declaration of dialog 122, built on the first call and reused after that.
const kit::DialogDecl& dialog122() {
  namespace ids = statistic_ids;
  // The control list joins the shared range controls, one result grid and the shared buttons
  // labelled Statistic. The grid sits in row 1 across both columns and has a single read-only real
  // column labelled Value. Both max_rows and rows are result_rows, so the grid is declared with
  // exactly that many rows, one per figure.
  static const kit::DialogDecl d{.id = ids::dialog,
                                 .title = "Statistical",
                                 .controls = joined({range_tool_controls(true, true),
                                                     {{.id = ids::result_grid,
                                                       .kind = kit::Kind::Grid,
                                                       .row = 1,
                                                       .col = 0,
                                                       .col_span = 2,
                                                       .width = 150,
                                                       .columns = {{.width = 60,
                                                                    .kind = kit::CellKind::Real,
                                                                    .label = "Value",
                                                                    .format = "(f16.3)",
                                                                    .state = kit::state_read_only}},
                                                       .max_rows = ids::result_rows,
                                                       .rows = ids::result_rows}},
                                                     range_tool_buttons("Statistic", 2)})};
  // The static outlives the call, so the returned reference stays valid.
  return d;
}

}  // namespace trx
