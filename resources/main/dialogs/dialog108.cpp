// Dialog 108: save as. The survey and base-station lists with their boxes and select-none /
// select-all boxes, the format (text or binary) and the text options.
#include "resources/main/dialogs/dialog108.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::Kind;
namespace ids = save_as_ids;

// The survey and base-station lists with their select-none / select-all boxes.
std::vector<kit::ControlDecl> list_controls() {
  // Row 0 holds six boxes in columns 0 to 5: three for the survey list and three for the
  // base-station list. Each list on row 1 spans the 3 columns of its own boxes. Both name boxes
  // and both select-all boxes start checked, and both select-none boxes start unchecked, which
  // matches select-none unchecking itself and select-all staying checked.
  return {
      {.id = ids::survey_box,
       .kind = Kind::CheckBox,
       .text = "Single Data",
       .row = 0,
       .col = 0,
       .check = 1},
      {.id = ids::survey_none, .kind = Kind::CheckBox, .text = "", .row = 0, .col = 1, .check = 0},
      {.id = ids::survey_all, .kind = Kind::CheckBox, .text = "", .row = 0, .col = 2, .check = 1},
      {.id = ids::base_box,
       .kind = Kind::CheckBox,
       .text = "Basis Data",
       .row = 0,
       .col = 3,
       .check = 1},
      {.id = ids::base_none, .kind = Kind::CheckBox, .text = "", .row = 0, .col = 4, .check = 0},
      {.id = ids::base_all, .kind = Kind::CheckBox, .text = "", .row = 0, .col = 5, .check = 1},
      {.id = ids::survey_list,
       .kind = Kind::ListMulti,
       .row = 1,
       .col = 0,
       .col_span = 3,
       .width = 100},
      {.id = ids::base_list,
       .kind = Kind::ListMulti,
       .row = 1,
       .col = 3,
       .col_span = 3,
       .width = 100},
  };
}

// The format (text or binary) and the text options.
std::vector<kit::ControlDecl> output_controls() {
  // The group box spans all 6 columns on row 2, and the controls inside it give rows and columns
  // counted from 0 within the box. In each radio pair the second radio's .group names the first,
  // and only the first starts checked. So text output and the separate msec column are the
  // defaults.
  return {
      {.id = ids::output_group,
       .kind = Kind::GroupBox,
       .text = "Output Option",
       .row = 2,
       .col = 0,
       .col_span = 6},
      {.id = ids::text_radio,
       .kind = Kind::Radio,
       .text = "*.trx ( Text )",
       .row = 0,
       .col = 0,
       .col_span = 2,
       .box = ids::output_group,
       .check = 1},
      {.id = ids::binary_radio,
       .kind = Kind::Radio,
       .text = "*.trxb ( Binary )",
       .row = 0,
       .col = 2,
       .col_span = 2,
       .box = ids::output_group,
       .group = ids::text_radio},
      {.id = ids::corrd_box,
       .kind = Kind::CheckBox,
       .text = "Output corrected column if available",
       .row = 1,
       .col = 0,
       .col_span = 4,
       .box = ids::output_group,
       .check = 1},
      {.id = ids::time_format_label,
       .kind = Kind::Label,
       .text = "Time Format:",
       .row = 2,
       .col = 0,
       .box = ids::output_group},
      {.id = ids::msec_column_radio,
       .kind = Kind::Radio,
       .text = "hh:mm:ss    msec",
       .row = 2,
       .col = 1,
       .box = ids::output_group,
       .check = 1},
      {.id = ids::msec_after_radio,
       .kind = Kind::Radio,
       .text = "hh:mm:ss.msec",
       .row = 2,
       .col = 2,
       .box = ids::output_group,
       .group = ids::msec_column_radio},
  };
}

// The buttons.
std::vector<kit::ControlDecl> button_controls() {
  // Both buttons sit on row 3, below the output group. Save is the only default button, so Enter
  // saves.
  return {
      {.id = ids::save, .kind = Kind::DefaultButton, .text = "&Save", .row = 3, .col = 3},
      {.id = ids::cancel, .kind = Kind::PushButton, .text = "Cancel", .row = 3, .col = 4},
  };
}

}  // namespace

const kit::DialogDecl& dialog108() {
  // The three lists are passed to joined in list, output, button order, and the result is built
  // once into this static on the first call.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "Save to *.TRX",
      .controls = joined({list_controls(), output_controls(), button_controls()})};
  // The returned reference stays valid after the call because d is static.
  return d;
}

}  // namespace trx
