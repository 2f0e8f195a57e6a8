// Dialog 109: the geomagnetic model. A site, a date and the choice of coefficient file, and the
// total field, inclination and declination computed for them.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog109.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {

namespace {

using kit::Kind;
namespace ids = wmm_ids;

// The parameter box: the coefficient file and the site (longitude, latitude, elevation).
std::vector<kit::ControlDecl> site_controls() {
  // The parameter box takes dialog row 0 across 3 columns. Inside it, row 0 holds the model list
  // and the load button, and rows 1 to 3 hold longitude, latitude and elevation, with a "..."
  // button beside each angle. Longitude is bounded to -180..180, latitude to -90..90 and elevation
  // to -3000..20000 in steps of 1. Each initial text carries the decimals of its format:
  // "110.00000" has the 5 of f10.5, and "0.00" the 2 of f12.2.
  return {
      {.id = ids::parameter_box,
       .kind = Kind::GroupBox,
       .text = "WMM parameter",
       .row = 0,
       .col = 0,
       .col_span = 3},
      {.id = ids::model_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 0,
       .col_span = 2,
       .box = ids::parameter_box,
       .width = 120},
      {.id = ids::load_from,
       .kind = Kind::PushButton,
       .text = "&LoadFrom",
       .row = 0,
       .col = 2,
       .box = ids::parameter_box},
      {.id = ids::longitude_label,
       .kind = Kind::Label,
       .text = "longitude ( deg )",
       .row = 1,
       .col = 0,
       .box = ids::parameter_box},
      {.id = ids::longitude_field,
       .kind = Kind::RealField,
       .text = "110.00000",
       .row = 1,
       .col = 1,
       .box = ids::parameter_box,
       .min = -180,
       .max = 180,
       .format = "(f10.5)",
       .width = 60},
      {.id = ids::longitude_dms,
       .kind = Kind::PushButton,
       .text = "...",
       .row = 1,
       .col = 2,
       .box = ids::parameter_box},
      {.id = ids::latitude_label,
       .kind = Kind::Label,
       .text = "latitude ( deg )",
       .row = 2,
       .col = 0,
       .box = ids::parameter_box},
      {.id = ids::latitude_field,
       .kind = Kind::RealField,
       .text = "30.00000",
       .row = 2,
       .col = 1,
       .box = ids::parameter_box,
       .min = -90,
       .max = 90,
       .format = "(f10.5)",
       .width = 60},
      {.id = ids::latitude_dms,
       .kind = Kind::PushButton,
       .text = "...",
       .row = 2,
       .col = 2,
       .box = ids::parameter_box},
      {.id = ids::elevation_label,
       .kind = Kind::Label,
       .text = "elevation ( m )",
       .row = 3,
       .col = 0,
       .box = ids::parameter_box},
      {.id = ids::elevation_field,
       .kind = Kind::RealSpinner,
       .text = "0.00",
       .row = 3,
       .col = 1,
       .box = ids::parameter_box,
       .min = -3000,
       .max = 20000,
       .step = 1,
       .format = "(f12.2)",
       .width = 60},
  };
}

// The date and the calc button in the parameter box.
std::vector<kit::ControlDecl> date_controls() {
  // These controls continue the parameter box on rows 4 and 5, below elevation. Calc is the
  // dialog's only default button, while OK and Cancel are plain push buttons, so Enter runs the
  // calculation rather than closing the dialog.
  return {
      {.id = ids::date_label,
       .kind = Kind::Label,
       .text = "date",
       .row = 4,
       .col = 0,
       .box = ids::parameter_box},
      {.id = ids::date_placeholder,
       .kind = Kind::Label,
       .text = "DATEANDTIME",
       .row = 4,
       .col = 1,
       .box = ids::parameter_box},
      {.id = ids::calc,
       .kind = Kind::DefaultButton,
       .text = "&calc >>",
       .row = 5,
       .col = 1,
       .box = ids::parameter_box},
  };
}

// The computed total field, inclination and declination.
std::vector<kit::ControlDecl> result_controls() {
  // The result box sits on dialog row 1, under the parameter box, with the same 3-column span. Its
  // three fields are read-only and start at zero written to their formats' decimals: three for
  // total field, and five for inclination and declination.
  return {
      {.id = ids::result_box,
       .kind = Kind::GroupBox,
       .text = "Wmm Result",
       .row = 1,
       .col = 0,
       .col_span = 3},
      {.id = ids::total_label,
       .kind = Kind::Label,
       .text = "Total field:",
       .row = 0,
       .col = 0,
       .box = ids::result_box},
      {.id = ids::total_field,
       .kind = Kind::RealField,
       .text = "0.000",
       .row = 0,
       .col = 1,
       .box = ids::result_box,
       .state = kit::state_read_only,
       .format = "(f11.3)",
       .width = 60},
      {.id = ids::inclination_label,
       .kind = Kind::Label,
       .text = "Inclination",
       .row = 1,
       .col = 0,
       .box = ids::result_box},
      {.id = ids::inclination_field,
       .kind = Kind::RealField,
       .text = "0.00000",
       .row = 1,
       .col = 1,
       .box = ids::result_box,
       .state = kit::state_read_only,
       .format = "(f9.5)",
       .width = 60},
      {.id = ids::declination_label,
       .kind = Kind::Label,
       .text = "Declination",
       .row = 2,
       .col = 0,
       .box = ids::result_box},
      {.id = ids::declination_field,
       .kind = Kind::RealField,
       .text = "0.00000",
       .row = 2,
       .col = 1,
       .box = ids::result_box,
       .state = kit::state_read_only,
       .format = "(f10.5)",
       .width = 60},
  };
}

// The buttons.
std::vector<kit::ControlDecl> button_controls() {
  // These buttons take dialog row 2, below the result box, in columns 1 and 2 and under the result
  // fields.
  return {
      {.id = ids::ok, .kind = Kind::PushButton, .text = "&OK", .row = 2, .col = 1},
      {.id = ids::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 2, .col = 2},
  };
}

}  // namespace

// Returns a reference to a function-local static that is built on the first call and lives until
// the program ends.
const kit::DialogDecl& dialog109() {
  // The four lists go to joined in site, date, result, button order. The date controls come right
  // after the site rows that they extend inside the same parameter box.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "WMM Calc",
      .controls = joined({site_controls(), date_controls(), result_controls(), button_controls()})};
  return d;
}

}  // namespace trx
