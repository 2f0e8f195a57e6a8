// Dialog 103: diurnal correction. The survey's size, the choice of the reference value (mean of
// the base readings, a typed value or the model field) and the progress of a correction pass.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog103.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::Kind;
namespace ids = correctd_ids;

// The survey's size: lines and points.
std::vector<kit::ControlDecl> info_controls() {
  // The group fills row 0 across three columns; both counts are read-only integer fields starting
  // at 0, so the user sees the survey's size but cannot edit it.
  return {
      {.id = ids::info_box,
       .kind = Kind::GroupBox,
       .text = "Info",
       .row = 0,
       .col = 0,
       .col_span = 3},
      {.id = ids::lines_label,
       .kind = Kind::Label,
       .text = "Total No. of Line(s)",
       .row = 0,
       .col = 0,
       .box = ids::info_box},
      {.id = ids::lines_field,
       .kind = Kind::IntField,
       .text = "0",
       .row = 0,
       .col = 1,
       .box = ids::info_box,
       .state = kit::state_read_only,
       .width = 50},
      {.id = ids::points_label,
       .kind = Kind::Label,
       .text = "Total No. of Point(s)",
       .row = 1,
       .col = 0,
       .box = ids::info_box},
      {.id = ids::points_field,
       .kind = Kind::IntField,
       .text = "0",
       .row = 1,
       .col = 1,
       .box = ids::info_box,
       .state = kit::state_read_only,
       .width = 50},
  };
}

// The reference value: mean of the base readings, a typed value or the model field.
std::vector<kit::ControlDecl> basis_controls() {
  // The average radio heads the group and the user and model radios join it by naming it; the
  // model radio starts checked, so the model field is the initial choice. All three value fields
  // start read only with text 0.00 and the format (f10.2); only the user and model fields carry a
  // range, 0 to 100000, while the average field has none.
  return {
      {.id = ids::basis_box,
       .kind = Kind::GroupBox,
       .text = "Variations Basis",
       .row = 1,
       .col = 0,
       .col_span = 3},
      {.id = ids::average_radio,
       .kind = Kind::Radio,
       .text = "Average of Basis data",
       .row = 0,
       .col = 0,
       .box = ids::basis_box},
      {.id = ids::average_field,
       .kind = Kind::RealField,
       .text = "0.00",
       .row = 0,
       .col = 1,
       .box = ids::basis_box,
       .state = kit::state_read_only,
       .format = "(f10.2)",
       .width = 50},
      {.id = ids::average_unit,
       .kind = Kind::Label,
       .text = "nT",
       .row = 0,
       .col = 2,
       .box = ids::basis_box},
      {.id = ids::user_radio,
       .kind = Kind::Radio,
       .text = "User define",
       .row = 1,
       .col = 0,
       .box = ids::basis_box,
       .group = ids::average_radio},
      {.id = ids::user_field,
       .kind = Kind::RealField,
       .text = "0.00",
       .row = 1,
       .col = 1,
       .box = ids::basis_box,
       .state = kit::state_read_only,
       .min = 0,
       .max = 100000,
       .format = "(f10.2)",
       .width = 50},
      {.id = ids::user_unit,
       .kind = Kind::Label,
       .text = "nT",
       .row = 1,
       .col = 2,
       .box = ids::basis_box},
      {.id = ids::model_radio,
       .kind = Kind::Radio,
       .text = "Calc by WMM ( World Magnetic Model )",
       .row = 2,
       .col = 0,
       .box = ids::basis_box,
       .group = ids::average_radio,
       .check = 1},
      {.id = ids::model_field,
       .kind = Kind::RealField,
       .text = "0.00",
       .row = 2,
       .col = 1,
       .box = ids::basis_box,
       .state = kit::state_read_only,
       .min = 0,
       .max = 100000,
       .format = "(f10.2)",
       .width = 50},
      {.id = ids::model_unit,
       .kind = Kind::Label,
       .text = "nT",
       .row = 2,
       .col = 2,
       .box = ids::basis_box},
  };
}

// The progress bar and the buttons.
std::vector<kit::ControlDecl> button_controls() {
  // The progress bar takes row 2 across all three columns; OK and Cancel share row 3 in columns 1
  // and 2, leaving column 0 empty, and OK is the default button.
  return {
      {.id = ids::progress, .kind = Kind::Progress, .row = 2, .col = 0, .col_span = 3},
      {.id = ids::ok, .kind = Kind::DefaultButton, .text = "&OK", .row = 3, .col = 1},
      {.id = ids::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 3, .col = 2},
  };
}

}  // namespace

// Info, basis, progress and buttons stack in rows 0, 1, 2 and 3 of the dialog.
const kit::DialogDecl& dialog103() {
  // A function-local static, built on the first call only; later calls get the same declaration.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "Diurnal Correction",
      .controls = joined({info_controls(), basis_controls(), button_controls()})};
  // The reference stays valid for the rest of the run.
  return d;
}

}  // namespace trx
