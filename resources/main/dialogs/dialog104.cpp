// Dialog 104: the data-sheet pane. A header "first - last / total" with a page list and two paging
// buttons above grid 1002, whose columns the data sheet sets at run time.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog104.hpp"

namespace trx {

namespace {

constexpr int paging_button_width = 16;  // dialog units

}  // namespace

const kit::DialogDecl& dialog104() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = sheet_ids::dialog,
      .title = "Data Sheet",
      .controls = {
          {.id = sheet_ids::first_field,
           .kind = Kind::Output,
           .text = "0",
           .row = 0,
           .col = 0,
           .width = 40},
          {.id = sheet_ids::dash_label, .kind = Kind::Label, .text = "-", .row = 0, .col = 1},
          {.id = sheet_ids::last_field,
           .kind = Kind::Output,
           .text = "0",
           .row = 0,
           .col = 2,
           .width = 40},
          {.id = sheet_ids::slash_label, .kind = Kind::Label, .text = "/", .row = 0, .col = 3},
          {.id = sheet_ids::total_field,
           .kind = Kind::Output,
           .text = "0",
           .row = 0,
           .col = 4,
           .width = 40},
          // The paging buttons take their usual width where there is room and may narrow to
          // their one character, so that the row leaves room to the line tree beside it.
          {.id = sheet_ids::prev_button,
           .kind = Kind::PushButton,
           .text = "<",
           .row = 0,
           .col = 5,
           .state = kit::state_disabled,
           .width = paging_button_width},
          {.id = sheet_ids::page_list, .kind = Kind::DropDown, .row = 0, .col = 6, .width = 50},
          {.id = sheet_ids::next_button,
           .kind = Kind::PushButton,
           .text = ">",
           .row = 0,
           .col = 7,
           .state = kit::state_disabled,
           .width = paging_button_width},
          {.id = sheet_ids::grid,
           .kind = Kind::Grid,
           .row = 1,
           .col = 0,
           .col_span = 9,
           .max_rows = 100000},
      }};
  return d;
}

}  // namespace trx
