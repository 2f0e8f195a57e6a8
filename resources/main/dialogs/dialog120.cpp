// Dialog 120: column selection. A multi-selection list of the data sheet's 17 columns.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

const kit::DialogDecl& dialog120() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = 120,
      .title = "Select Column",
      .controls = {
          {.id = 1021, .kind = Kind::ListMulti, .row = 0, .col = 0, .col_span = 2, .width = 90},
          {.id = 1, .kind = Kind::DefaultButton, .text = "&OK", .row = 1, .col = 0},
          {.id = 2, .kind = Kind::PushButton, .text = "&Cancel", .row = 1, .col = 1},
      }};
  return d;
}

}  // namespace trx
