// Dialog 120: column selection. A multi-selection list of the data sheet's 17 columns.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog120.hpp"

namespace trx {

// Returns the declaration of dialog 120, built once on the first call.
const kit::DialogDecl& dialog120() {
  using kit::Kind;
  // The multi-selection list declares no items here and spans both columns above OK and Cancel. OK
  // is the default button, so it takes Enter.
  static const kit::DialogDecl d{
      .id = column_ids::dialog,
      .title = "Select Column",
      .controls = {
          {.id = column_ids::column_list,
           .kind = Kind::ListMulti,
           .row = 0,
           .col = 0,
           .col_span = 2,
           .width = 90},
          {.id = column_ids::ok, .kind = Kind::DefaultButton, .text = "&OK", .row = 1, .col = 0},
          {.id = column_ids::cancel,
           .kind = Kind::PushButton,
           .text = "&Cancel",
           .row = 1,
           .col = 1},
      }};
  // The reference points to a static, so it stays valid after the return.
  return d;
}

}  // namespace trx
