// Dialog 104: the data-sheet pane. A header "first - last / total" with a page list and two paging
// buttons above grid 1002, whose columns the data sheet sets at run time.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

const kit::DialogDecl& dialog104() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = 104,
      .title = "Data Sheet",
      .controls = {
          {.id = 1190, .kind = Kind::Output, .text = "0", .row = 0, .col = 0, .width = 40},
          {.id = 1191, .kind = Kind::Label, .text = "-", .row = 0, .col = 1},
          {.id = 1207, .kind = Kind::Output, .text = "0", .row = 0, .col = 2, .width = 40},
          {.id = 1192, .kind = Kind::Label, .text = "/", .row = 0, .col = 3},
          {.id = 1208, .kind = Kind::Output, .text = "0", .row = 0, .col = 4, .width = 40},
          {.id = 1212,
           .kind = Kind::PushButton,
           .text = "<",
           .row = 0,
           .col = 5,
           .state = kit::state_disabled},
          {.id = 1209, .kind = Kind::DropDown, .row = 0, .col = 6, .width = 50},
          {.id = 1213,
           .kind = Kind::PushButton,
           .text = ">",
           .row = 0,
           .col = 7,
           .state = kit::state_disabled},
          {.id = 1002, .kind = Kind::Grid, .row = 1, .col = 0, .col_span = 9, .max_rows = 100000},
      }};
  return d;
}

}  // namespace trx
