// Dialog 114: the DVX *.fpc import. The folder with its "&Browse" button, the folder's files
// and the import list with the buttons that move files between them, the receiving line, the
// status text, "&Import" and "&Cancel". A hidden default button takes Enter and double clicks
// in the two lists.
#include "resources/main/dialogs/dialog114.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

// Returns the declaration of dialog 114 by reference. The object is built on the first call, and
// every later call hands back that same object.
const kit::DialogDecl& dialog114() {
  using kit::Kind;
  namespace id = dvx_import_ids;
  // A function-local static is initialised once, on first use, so this control list is not rebuilt
  // on each opening. The folder field spans columns 0 to 2, with Browse in column 3. Both lists
  // start at row 2 and span four rows, so the four move buttons stacked in column 1 at rows 2 to 5
  // sit between them. The move buttons and Import start disabled, while Browse and Cancel work
  // from the start. The status label spans all four columns at row 7.
  static const kit::DialogDecl d{
      .id = id::dialog,
      .title = "Import DVX *.fpc file(s)",
      .controls = {
          {.id = id::folder_field,
           .kind = Kind::Edit,
           .row = 0,
           .col = 0,
           .col_span = 3,
           .state = kit::state_read_only,
           .width = 180},
          {.id = id::browse, .kind = Kind::PushButton, .text = "&Browse", .row = 0, .col = 3},
          {.id = id::folder_count,
           .kind = Kind::Label,
           .text = "file(s) in the folder:",
           .row = 1,
           .col = 0},
          {.id = id::import_count,
           .kind = Kind::Label,
           .text = "file(s) to be import:",
           .row = 1,
           .col = 2,
           .col_span = 2},
          {.id = id::folder_list,
           .kind = Kind::ListSingle,
           .row = 2,
           .col = 0,
           .row_span = 4,
           .width = 90},
          {.id = id::add_one,
           .kind = Kind::PushButton,
           .text = ">",
           .row = 2,
           .col = 1,
           .state = kit::state_disabled},
          {.id = id::add_all,
           .kind = Kind::PushButton,
           .text = ">>",
           .row = 3,
           .col = 1,
           .state = kit::state_disabled},
          {.id = id::remove_one,
           .kind = Kind::PushButton,
           .text = "<",
           .row = 4,
           .col = 1,
           .state = kit::state_disabled},
          {.id = id::remove_all,
           .kind = Kind::PushButton,
           .text = "<<",
           .row = 5,
           .col = 1,
           .state = kit::state_disabled},
          {.id = id::import_list,
           .kind = Kind::ListSingle,
           .row = 2,
           .col = 2,
           .row_span = 4,
           .col_span = 2,
           .width = 90},
          {.id = id::line_label, .kind = Kind::Label, .text = "Add to line:", .row = 6, .col = 0},
          {.id = id::line_box,
           .kind = Kind::EditCombo,
           .row = 6,
           .col = 2,
           .col_span = 2,
           .width = 60},
          {.id = id::status, .kind = Kind::Label, .row = 7, .col = 0, .col_span = 4},
          {.id = id::import,
           .kind = Kind::PushButton,
           .text = "&Import",
           .row = 8,
           .col = 2,
           .state = kit::state_disabled},
          {.id = id::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 8, .col = 3},
          {.id = id::enter_button, .kind = Kind::HiddenDefaultButton, .row = 8, .col = 0},
      }};
  // Returning a reference is valid because the static lives until the program exits, so callers
  // may keep it.
  return d;
}

}  // namespace trx
