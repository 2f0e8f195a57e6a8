// Dialog 106: degree entry. An angle as degrees, minutes and seconds with a sign box.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

const kit::DialogDecl& dialog106() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = 106,
      .title = "Degree Entry",
      .controls = {
          {.id = 1048, .kind = Kind::Label, .text = "Degrees", .row = 0, .col = 0, .col_span = 7},
          {.id = 1187, .kind = Kind::CheckBox, .text = "-", .row = 1, .col = 0, .check = 0},
          {.id = 1043,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 1,
           .min = 0,
           .max = 180,
           .step = 1},
          {.id = 1049, .kind = Kind::Label, .text = "\u00B0", .row = 1, .col = 2},
          {.id = 1044,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 3,
           .min = 0,
           .max = 59,
           .step = 1},
          {.id = 1050, .kind = Kind::Label, .text = "'", .row = 1, .col = 4},
          {.id = 1047,
           .kind = Kind::IntSpinner,
           .row = 1,
           .col = 5,
           .min = 0,
           .max = 59,
           .step = 1},
          {.id = 1051, .kind = Kind::Label, .text = "''", .row = 1, .col = 6},
          {.id = 1, .kind = Kind::DefaultButton, .text = "&OK", .row = 2, .col = 1, .col_span = 2},
          {.id = 2, .kind = Kind::PushButton, .text = "&Cancel", .row = 2, .col = 4, .col_span = 2},
      }};
  return d;
}

}  // namespace trx
