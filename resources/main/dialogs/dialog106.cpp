// Dialog 106: degree entry. An angle as degrees, minutes and seconds with a sign box.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog106.hpp"

namespace trx {

// Each call returns a reference to one function-local static that is built on the first call and
// stays valid for the rest of the program.
const kit::DialogDecl& dialog106() {
  using kit::Kind;
  // Designated initializers must follow the member order of kit::DialogDecl and kit::ControlDecl,
  // so a new field has to go in that order or the code does not compile. Row 1 holds seven
  // columns, 0 to 6: sign, degrees, °, minutes, ', seconds and ''. That is why the Degrees label
  // above spans 7. The sign box starts unchecked. Minutes and seconds stop at 59, while degrees
  // reach 180.
  static const kit::DialogDecl d{
      .id = dms_ids::dialog,
      .title = "Degree Entry",
      .controls = {
          {.id = dms_ids::degrees_label,
           .kind = Kind::Label,
           .text = "Degrees",
           .row = 0,
           .col = 0,
           .col_span = 7},
          {.id = dms_ids::sign_box,
           .kind = Kind::CheckBox,
           .text = "-",
           .row = 1,
           .col = 0,
           .check = 0},
          {.id = dms_ids::degrees_field,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 1,
           .min = 0,
           .max = 180,
           .step = 1},
          {.id = dms_ids::degree_sign, .kind = Kind::Label, .text = "\u00B0", .row = 1, .col = 2},
          {.id = dms_ids::minutes_field,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 3,
           .min = 0,
           .max = 59,
           .step = 1},
          {.id = dms_ids::minute_sign, .kind = Kind::Label, .text = "'", .row = 1, .col = 4},
          {.id = dms_ids::seconds_field,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 5,
           .min = 0,
           .max = 59,
           .step = 1},
          {.id = dms_ids::second_sign, .kind = Kind::Label, .text = "''", .row = 1, .col = 6},
          {.id = dms_ids::ok,
           .kind = Kind::DefaultButton,
           .text = "&OK",
           .row = 2,
           .col = 1,
           .col_span = 2},
          {.id = dms_ids::cancel,
           .kind = Kind::PushButton,
           .text = "&Cancel",
           .row = 2,
           .col = 4,
           .col_span = 2},
      }};
  return d;
}

}  // namespace trx
