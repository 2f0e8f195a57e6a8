// Dialog 111: magnetic susceptibility of rock samples. The rock list, the panel that imports
// rocks from a survey line, the calculation parameters and units, and in the right panel the
// 25 readings of the current rock.
#include "resources/main/dialogs/dialog111.hpp"

#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::CellKind;
using kit::GridColumnDecl;
using kit::Kind;
namespace ids = magsusc_ids;

// This is the max of the volume column and of the Mag readings, which have a lower bound but no
// meaningful upper one.
constexpr double kNoUpperLimit = 1e30;

// The seven column widths sum to 360 (88+32+40+56+56+44+44), the width given to the rock grid.
// Only name, radius and volume are editable. Radius must lie in 3..10000 cm and volume must be at
// least 1 cm3. Susceptibility, remanence, direction and incidence are read-only results, and the
// last two have no format.
std::vector<GridColumnDecl> rock_columns() {
  // ro shortens the read-only state used by the four result columns.
  const int ro = kit::state_read_only;
  return {
      {.width = 88, .kind = CellKind::Text, .label = "RockName"},
      {.width = 32,
       .kind = CellKind::Real,
       .label = "R(cm)",
       .format = "(f7.1)",
       .min = 3,
       .max = 10000},
      {.width = 40,
       .kind = CellKind::Real,
       .label = "V(cm3)",
       .format = "(f9.2)",
       .min = 1,
       .max = kNoUpperLimit},
      {.width = 56, .kind = CellKind::Real, .label = "MagSusc", .format = "(es13.6)", .state = ro},
      {.width = 56,
       .kind = CellKind::Real,
       .label = "RemtMagntz",
       .format = "(es13.6)",
       .state = ro},
      {.width = 44, .kind = CellKind::Real, .label = "Direction", .state = ro},
      {.width = 44, .kind = CellKind::Real, .label = "Incidence", .state = ro}};
}

// The header row places the read-only rock count, the two import buttons and New Rock across
// columns 0 to 5. Below it, the 20-row rock grid spans all 6 columns on row 1 in a 9-point MS
// Shell Dlg font.
std::vector<kit::ControlDecl> rock_list_controls() {
  return {
      {.id = ids::total_label, .kind = Kind::Label, .text = "Total Rock:", .row = 0, .col = 0},
      {.id = ids::total_field,
       .kind = Kind::IntField,
       .text = "0",
       .row = 0,
       .col = 1,
       .state = kit::state_read_only,
       .width = 30},
      {.id = ids::import_file,
       .kind = Kind::PushButton,
       .text = "&Import From *.tRock File",
       .row = 0,
       .col = 2,
       .col_span = 2},
      {.id = ids::import_line_toggle,
       .kind = Kind::PushButton,
       .text = "Import From Line",
       .row = 0,
       .col = 4},
      {.id = ids::new_rock, .kind = Kind::PushButton, .text = "&New Rock", .row = 0, .col = 5},
      {.id = ids::rock_grid,
       .kind = Kind::Grid,
       .row = 1,
       .col = 0,
       .col_span = 6,
       .font = {.family = "MS Shell Dlg", .point_size = 9},
       .width = 360,
       .columns = rock_columns(),
       .rows = 20},
  };
}

// The import panel's box and its line, points, range, step and split fields.
std::vector<kit::ControlDecl> import_line_controls() {
  // The group box has no text and spans the 6 columns of dialog row 2. Rows and columns of the
  // controls inside count from 0 within it.
  const int box = ids::import_box;
  // From starts at 1 and is capped only by 2147483647, the largest 32-bit signed int. Every runs
  // from 25 to 100, and its minimum equals the 25 rows of the reading grid. Total point and Spilt
  // to are read-only and start at 0.
  return {
      {.id = box, .kind = Kind::GroupBox, .row = 2, .col = 0, .col_span = 6},
      {.id = ids::line_label,
       .kind = Kind::Label,
       .text = "Load from line:",
       .row = 0,
       .col = 0,
       .box = box},
      {.id = ids::line_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 1,
       .col_span = 2,
       .box = box,
       .width = 60},
      {.id = ids::points_label,
       .kind = Kind::Label,
       .text = "Total point:",
       .row = 0,
       .col = 3,
       .box = box},
      {.id = ids::points_field,
       .kind = Kind::IntField,
       .text = "0",
       .row = 0,
       .col = 4,
       .box = box,
       .state = kit::state_read_only},
      {.id = ids::from_label, .kind = Kind::Label, .text = "From", .row = 1, .col = 0, .box = box},
      {.id = ids::from_spinner,
       .kind = Kind::IntSpinner,
       .text = "1",
       .row = 1,
       .col = 1,
       .box = box,
       .min = 1,
       .max = 2147483647},
      {.id = ids::every_label,
       .kind = Kind::Label,
       .text = "Every",
       .row = 1,
       .col = 2,
       .box = box},
      {.id = ids::every_spinner,
       .kind = Kind::IntSpinner,
       .text = "25",
       .row = 1,
       .col = 3,
       .box = box,
       .min = 25,
       .max = 100},
      {.id = ids::split_label,
       .kind = Kind::Label,
       .text = "Spilt to :",
       .row = 1,
       .col = 4,
       .box = box},
      {.id = ids::split_field,
       .kind = Kind::IntField,
       .text = "0",
       .row = 1,
       .col = 5,
       .box = box,
       .state = kit::state_read_only},
  };
}

// The import panel's diurnal correction options (by gradient, which sensor, sign) and its OK.
std::vector<kit::ControlDecl> import_diurnal_controls() {
  // All six controls built here start disabled through this one state value.
  const int off = kit::state_disabled;
  const int box = ids::import_box;
  // In each radio pair, the second radio names the first in .group. The defaults are the second of
  // each pair: Sensor 2 and minus. The panel's OK lists the From and Every spinners as the numbers
  // it reads.
  return {
      {.id = ids::gradient_check,
       .kind = Kind::CheckBox,
       .text = "Diurnal Correction by Grad",
       .row = 2,
       .col = 0,
       .col_span = 2,
       .box = box,
       .state = off},
      {.id = ids::sensor1_radio,
       .kind = Kind::Radio,
       .text = "Diurnal obs. :Sensor 1 ( Field )",
       .row = 2,
       .col = 2,
       .col_span = 2,
       .box = box,
       .state = off},
      {.id = ids::sensor2_radio,
       .kind = Kind::Radio,
       .text = "Diurnal obs. :Sensor 2 ( Grad )",
       .row = 2,
       .col = 4,
       .col_span = 2,
       .box = box,
       .group = ids::sensor1_radio,
       .state = off,
       .check = 1},
      {.id = ids::plus_radio,
       .kind = Kind::Radio,
       .text = "Sensor2 = Sensor1 + Grad",
       .row = 3,
       .col = 2,
       .col_span = 2,
       .box = box,
       .state = off},
      {.id = ids::minus_radio,
       .kind = Kind::Radio,
       .text = "Sensor2 = Sensor1 - Grad",
       .row = 3,
       .col = 4,
       .col_span = 2,
       .box = box,
       .group = ids::plus_radio,
       .state = off,
       .check = 1},
      {.id = ids::import_ok,
       .kind = Kind::PushButton,
       .text = "OK",
       .row = 3,
       .col = 0,
       .box = box,
       .state = off,
       .reads_numbers = {ids::from_spinner, ids::every_spinner}},
  };
}

// The calculation parameters: T0, inclination, demagnetisation and its coefficient.
std::vector<kit::ControlDecl> parameter_controls() {
  const int cb = ids::calc_box;
  // The box fills columns 0 to 2 of dialog row 3, beside the unit box in columns 3 to 5. The T0
  // combo starts on its one item. Inclination is bounded to -90..90 and has a WMM button beside
  // it. The demagnetisation box starts checked, and its coefficient lies in 0.00001..1, with the
  // start text "0.33333" exactly filling the 7 characters of f7.5.
  return {
      {.id = cb,
       .kind = Kind::GroupBox,
       .text = "Calc parameters",
       .row = 3,
       .col = 0,
       .col_span = 3},
      {.id = ids::t0_label, .kind = Kind::Label, .text = "T0", .row = 0, .col = 0, .box = cb},
      {.id = ids::t0_combo,
       .kind = Kind::EditCombo,
       .row = 0,
       .col = 1,
       .col_span = 2,
       .box = cb,
       .selection = 1,
       .items = {"T0_In_Table"},
       // Typed values need 9 characters; the item itself is 11 long and must show whole.
       .max_length = 11,
       .width = 60},
      {.id = ids::inclination_label,
       .kind = Kind::Label,
       .text = "Inclination",
       .row = 1,
       .col = 0,
       .box = cb},
      {.id = ids::inclination_field,
       .kind = Kind::RealField,
       .text = "0.00000",
       .row = 1,
       .col = 1,
       .box = cb,
       .min = -90,
       .max = 90,
       .format = "(f9.5)",
       .width = 45},
      {.id = ids::wmm, .kind = Kind::PushButton, .text = "&WMM", .row = 1, .col = 2, .box = cb},
      {.id = ids::demag_check,
       .kind = Kind::CheckBox,
       .text = "Demagnetization Correction",
       .row = 2,
       .col = 0,
       .col_span = 3,
       .box = cb,
       .check = 1},
      {.id = ids::coefficient_label,
       .kind = Kind::Label,
       .text = "Coefficient",
       .row = 3,
       .col = 0,
       .box = cb},
      {.id = ids::coefficient_field,
       .kind = Kind::RealField,
       .text = "0.33333",
       .row = 3,
       .col = 1,
       .box = cb,
       .min = 0.00001,
       .max = 1,
       .format = "(f7.5)",
       .width = 45},
  };
}

// The units of susceptibility, remanent magnetisation and angles.
std::vector<kit::ControlDecl> unit_controls() {
  const int ub = ids::unit_box;
  // Selections count from 1: angle_unit_list has two items, and selection 2 picks "Degree". The
  // other two lists start on their first item, "(SI)" and "A/m(SI)".
  return {
      {.id = ub, .kind = Kind::GroupBox, .text = "Unit", .row = 3, .col = 3, .col_span = 3},
      {.id = ids::susc_unit_label,
       .kind = Kind::Label,
       .text = "MagSusc",
       .row = 0,
       .col = 0,
       .box = ub},
      {.id = ids::susc_unit_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 1,
       .box = ub,
       .selection = 1,
       .items = {"(SI)", "x10-3(SI)", "x10-6(SI)", "(CGSM)", "x10-6(CGSM)"}},
      {.id = ids::rem_unit_label,
       .kind = Kind::Label,
       .text = "RemtMagntz",
       .row = 1,
       .col = 0,
       .box = ub},
      {.id = ids::rem_unit_list,
       .kind = Kind::DropDown,
       .row = 1,
       .col = 1,
       .box = ub,
       .selection = 1,
       .items = {"A/m(SI)", "(CGSM)"}},
      {.id = ids::angle_unit_label,
       .kind = Kind::Label,
       .text = "Angle",
       .row = 2,
       .col = 0,
       .box = ub},
      {.id = ids::angle_unit_list,
       .kind = Kind::DropDown,
       .row = 2,
       .col = 1,
       .box = ub,
       .selection = 2,
       .items = {"Radians( PI )", "Degree"}},
  };
}

// These are the bottom buttons on dialog row 4, then the reading grid with its Save and Hide
// buttons. The last three set right_panel and are positioned in the right panel.
std::vector<kit::ControlDecl> action_controls() {
  // Calc and Export start disabled, while Save To *.tRock File is enabled from the start.
  const int off = kit::state_disabled;
  // "&Calc" computes with the inclination and the coefficient, and the rock file stores them.
  const std::vector<int> calc_numbers{ids::inclination_field, ids::coefficient_field};
  // Calc and the rock-file save share calc_numbers, so both read the same two fields. The reading
  // grid holds exactly 25 rows, since rows and max_rows are both 25. It has one Mag column bounded
  // below by 0, and its row 0, col 0 are positions inside the right panel.
  return {
      {.id = ids::calc,
       .kind = Kind::PushButton,
       .text = "&Calc",
       .row = 4,
       .col = 0,
       .state = off,
       .reads_numbers = calc_numbers},
      {.id = ids::export_csv,
       .kind = Kind::PushButton,
       .text = "&Export",
       .row = 4,
       .col = 1,
       .state = off},
      {.id = ids::save_file,
       .kind = Kind::PushButton,
       .text = "Save To *.&tRock File",
       .row = 4,
       .col = 2,
       .col_span = 2,
       .reads_numbers = calc_numbers},
      {.id = ids::cancel, .kind = Kind::PushButton, .text = "Cancel", .row = 4, .col = 5},
      {.id = ids::reading_grid,
       .kind = Kind::Grid,
       .row = 0,
       .col = 0,
       .col_span = 2,
       .columns = {{.width = 48,
                    .kind = CellKind::Real,
                    .label = "Mag",
                    .format = "(f10.2)",
                    .min = 0,
                    .max = kNoUpperLimit}},
       .max_rows = 25,
       .rows = 25,
       .right_panel = true},
      {.id = ids::save_readings,
       .kind = Kind::PushButton,
       .text = "<<<&Save",
       .row = 1,
       .col = 0,
       .right_panel = true},
      {.id = ids::hide,
       .kind = Kind::PushButton,
       .text = "&Hide",
       .row = 1,
       .col = 1,
       .right_panel = true},
  };
}

}  // namespace

// Returns a reference to a function-local static built on the first call.
const kit::DialogDecl& dialog111() {
  // The six lists go to joined in the order written, so the right-panel controls come last.
  // right_panel_from is 379 + 1 = 380, one dialog unit past the narrow width.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "Magnetic susceptibility",
      .controls = joined({rock_list_controls(), import_line_controls(), import_diurnal_controls(),
                          parameter_controls(), unit_controls(), action_controls()}),
      .right_panel_from = ids::narrow_width + 1};
  return d;
}

// The export pop-up menu: T0 and the 24 orientation readings as optional columns, then OK.
const kit::MenuDecl& magsusc_export_menu() {
  // Both optional columns are checkable items. The separator keeps OK apart from them, and OK is
  // the only plain item.
  static const kit::MenuDecl m{
      .id = ids::export_menu,
      .items = {{.id = ids::export_t0, .text = "T0", .checkable = true},
                {.id = ids::export_readings, .text = "D61-16", .checkable = true},
                {.separator = true},
                {.id = ids::export_ok, .text = "OK"}}};
  return m;
}

}  // namespace trx
