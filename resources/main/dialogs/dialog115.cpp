// Dialog 115: the text import. The channel panel (channel list, column or constant, layout)
// on the left; rows to skip, the preview grid, the header/report list and the progress bar on
// the right. A hidden default button takes Enter and double clicks in the two lists.
#include "resources/main/dialogs/dialog115.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::Kind;
namespace id = ascii_import_ids;

// The channel panel: channel list, column or constant, layout.
std::vector<kit::ControlDecl> channel_controls() {
  // The group box sits at row 0 of column 0, and the controls tagged with box = channel_box
  // restart their rows at 0 and go up to row 9. Column starts checked and Constant names it as its
  // group, so the two radios work as one pair. constant_box starts disabled to match the Column
  // default. The channel list holds eleven entries with selection 1. skip_list below is also
  // preset with selection 1 and has a single item, so selections count from 1.
  return {
      {.id = id::channel_box,
       .kind = Kind::GroupBox,
       .text = "Channels Format",
       .row = 0,
       .col = 0,
       .row_span = 6},
      {.id = id::hint,
       .kind = Kind::Label,
       .text = "Select a column and set the Data format",
       .row = 0,
       .col = 0,
       .col_span = 2,
       .box = id::channel_box},
      {.id = id::channel_list,
       .kind = Kind::ListSingle,
       .row = 1,
       .col = 0,
       .row_span = 7,
       .box = id::channel_box,
       .selection = 1,
       .items = {"M", "Date", "Time", "Line", "Position", "Field", "Error", "Amp", "Decay", "Grad",
                 "note"},
       .width = 50},
      {.id = id::channel_name,
       .kind = Kind::Label,
       .text = "ChanName",
       .row = 1,
       .col = 1,
       .box = id::channel_box},
      {.id = id::column_radio,
       .kind = Kind::Radio,
       .text = "Column",
       .row = 2,
       .col = 1,
       .box = id::channel_box,
       .check = 1},
      {.id = id::column_box,
       .kind = Kind::DropDown,
       .row = 3,
       .col = 1,
       .box = id::channel_box,
       .width = 60},
      {.id = id::format_label,
       .kind = Kind::Label,
       .text = "format",
       .row = 4,
       .col = 1,
       .box = id::channel_box},
      {.id = id::format_box,
       .kind = Kind::EditCombo,
       .row = 5,
       .col = 1,
       .box = id::channel_box,
       .max_length = 32,
       .width = 80},
      {.id = id::constant_radio,
       .kind = Kind::Radio,
       .text = "constant",
       .row = 6,
       .col = 1,
       .box = id::channel_box,
       .group = id::column_radio},
      {.id = id::constant_box,
       .kind = Kind::EditCombo,
       .row = 7,
       .col = 1,
       .box = id::channel_box,
       .state = kit::state_disabled,
       .max_length = 32,
       .width = 80},
      {.id = id::set_button,
       .kind = Kind::PushButton,
       .text = "&set",
       .row = 8,
       .col = 1,
       .box = id::channel_box},
      {.id = id::load_button,
       .kind = Kind::PushButton,
       .text = "&Load format",
       .row = 9,
       .col = 0,
       .box = id::channel_box},
      {.id = id::save_button,
       .kind = Kind::PushButton,
       .text = "&Save format",
       .row = 9,
       .col = 1,
       .box = id::channel_box},
  };
}

// Rows to skip, the preview grid, the header/report list and the progress bar.
std::vector<kit::ControlDecl> preview_controls() {
  // These controls occupy columns 1 to 4, to the right of the channel box. skip_list takes at most
  // two characters. The preview grid is declared with a single read-only column labelled Ch1 and
  // at most 20 rows. The progress bar runs from 0 to 100.
  return {
      {.id = id::skip_label, .kind = Kind::Label, .text = "Skip first", .row = 0, .col = 1},
      {.id = id::skip_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 2,
       .selection = 1,
       .items = {"0"},
       .max_length = 2,
       .width = 30},
      {.id = id::rows_label, .kind = Kind::Label, .text = "rows", .row = 0, .col = 3},
      {.id = id::preview_grid,
       .kind = Kind::Grid,
       .row = 1,
       .col = 1,
       .col_span = 4,
       .width = 240,
       .columns = {{.width = 50, .label = "Ch1", .state = kit::state_read_only}},
       .max_rows = 20},
      {.id = id::header_hint,
       .kind = Kind::Label,
       .text = "Double click on the single line to change the column labels",
       .row = 2,
       .col = 1,
       .col_span = 4},
      {.id = id::report_list,
       .kind = Kind::ListSingle,
       .row = 3,
       .col = 1,
       .col_span = 4,
       .width = 240},
      {.id = id::progress,
       .kind = Kind::Progress,
       .row = 4,
       .col = 1,
       .col_span = 4,
       .min = 0,
       .max = 100},
  };
}

// The buttons, and the hidden default button that takes Enter.
std::vector<kit::ControlDecl> button_controls() {
  // Row 5 puts these under the progress bar at row 4. The hidden default takes column 1, left of
  // OK in column 3 and Cancel in column 4.
  return {
      {.id = id::ok, .kind = Kind::PushButton, .text = "&OK", .row = 5, .col = 3},
      {.id = id::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 5, .col = 4},
      {.id = id::enter_button, .kind = Kind::HiddenDefaultButton, .row = 5, .col = 1},
  };
}

}  // namespace

// Hands back the one declaration of dialog 115, built on the first call.
const kit::DialogDecl& dialog115() {
  // Each of the three helper lists is built once here, and joined turns them into the single
  // control list of the static declaration.
  static const kit::DialogDecl d{
      .id = id::dialog,
      .title = "Import ASCII file",
      .controls = joined({channel_controls(), preview_controls(), button_controls()})};
  // The static outlives the call, so the returned reference stays valid.
  return d;
}

}  // namespace trx
