// Dialog 118: the instrument import. The file button and file list, the coordinate options
// (ellipsoid, zone width, central meridian or "Auto") and the time options (GPS or instrument
// clock, time zone) on the left; the preview grid on the right. A hidden default button takes
// Enter and double clicks in the file list. The title and the file button's text are set by
// the dialog class for the kind of file.
#include "resources/main/dialogs/dialog118.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/rangecontrols.hpp"

namespace trx {
namespace {

using kit::Kind;
namespace id = tarn_import_ids;

kit::GridColumnDecl column(const char* label, int width) {
  return {.width = width, .label = label, .state = kit::state_read_only};
}

// The file button and the file list.
std::vector<kit::ControlDecl> file_controls() {
  return {
      // The first file chosen is previewed at once, projected and shifted by the time zone.
      {.id = id::file_button,
       .kind = Kind::PushButton,
       .text = "Select file(s)",
       .row = 0,
       .reads_numbers = {id::meridian, id::time_zone}},
      {.id = id::file_list, .kind = Kind::ListSingle, .row = 1, .width = 150},
  };
}

// The coordinate options: ellipsoid, zone width, central meridian.
std::vector<kit::ControlDecl> coordinate_controls() {
  return {
      {.id = id::coordinate_box, .kind = Kind::GroupBox, .text = "Coordinate", .row = 2},
      {.id = id::ellipsoid_label,
       .kind = Kind::Label,
       .text = "Ellipsoid",
       .row = 0,
       .col = 0,
       .box = id::coordinate_box},
      {.id = id::ellipsoid_list,
       .kind = Kind::DropDown,
       .row = 0,
       .col = 1,
       .col_span = 2,
       .box = id::coordinate_box,
       .width = 80},
      {.id = id::three_degree,
       .kind = Kind::Radio,
       .text = "3 Degree",
       .row = 1,
       .col = 0,
       .box = id::coordinate_box},
      {.id = id::six_degree,
       .kind = Kind::Radio,
       .text = "6 Degree",
       .row = 1,
       .col = 1,
       .box = id::coordinate_box,
       .group = id::three_degree,
       .check = 1},
      {.id = id::meridian_label,
       .kind = Kind::Label,
       .text = "Central meridian:",
       .row = 2,
       .col = 0,
       .box = id::coordinate_box},
      {.id = id::auto_meridian,
       .kind = Kind::CheckBox,
       .text = "Auto",
       .row = 2,
       .col = 1,
       .box = id::coordinate_box},
      {.id = id::meridian,
       .kind = Kind::RealField,
       .text = "117.000000",
       .row = 3,
       .col = 0,
       .col_span = 2,
       .box = id::coordinate_box,
       .min = -180,
       .max = 180,
       .format = "(f11.6)",
       .width = 60,
       .keep_room = true},
      {.id = id::dms_button,
       .kind = Kind::PushButton,
       .text = "...",
       .row = 3,
       .col = 2,
       .box = id::coordinate_box,
       .keep_room = true},
  };
}

// The time options: GPS or instrument clock, time zone.
std::vector<kit::ControlDecl> datetime_controls() {
  return {
      {.id = id::datetime_box, .kind = Kind::GroupBox, .text = "DateTime", .row = 3},
      {.id = id::gps_radio,
       .kind = Kind::Radio,
       .text = "GPS",
       .row = 0,
       .col = 0,
       .box = id::datetime_box,
       .check = 1},
      {.id = id::system_radio,
       .kind = Kind::Radio,
       .text = "System",
       .row = 0,
       .col = 1,
       .box = id::datetime_box,
       .group = id::gps_radio},
      {.id = id::zone_label,
       .kind = Kind::Label,
       .text = "TimeZone:",
       .row = 1,
       .col = 0,
       .box = id::datetime_box},
      {.id = id::time_zone,
       .kind = Kind::IntField,
       .text = "0",
       .row = 1,
       .col = 1,
       .box = id::datetime_box,
       .state = kit::state_disabled,
       .min = -24,
       .max = 24,
       .width = 30},
  };
}

// The import and close buttons.
std::vector<kit::ControlDecl> button_controls() {
  return {
      {.id = id::import_all,
       .kind = Kind::PushButton,
       .text = "&Import All Data",
       .row = 4,
       .state = kit::state_disabled,
       .reads_numbers = {id::meridian, id::time_zone}},
      {.id = id::close, .kind = Kind::PushButton, .text = "&Close", .row = 5},
  };
}

// The preview grid, and the hidden default button that takes Enter.
std::vector<kit::ControlDecl> preview_controls() {
  return {
      {.id = id::preview_grid,
       .kind = Kind::Grid,
       .row = 0,
       .col = 1,
       .row_span = 6,
       .width = 420,
       .columns = {column("M", 12), column("Date", 40), column("Time", 48), column("Line", 28),
                   column("Position", 30), column("Latitude", 46), column("Longitude", 46),
                   column("GPS_X", 52), column("GPS_Y", 52), column("GPS_Z", 36),
                   column("Field", 46), column("Error", 30), column("Grad", 36)},
       .max_rows = id::grid_max_rows,
       .rows = 20},
      // Enter in the file list previews the chosen file.
      {.id = id::enter_button,
       .kind = Kind::HiddenDefaultButton,
       .row = 6,
       .reads_numbers = {id::meridian, id::time_zone}},
  };
}

}  // namespace

const kit::DialogDecl& dialog118() {
  static const kit::DialogDecl d{
      .id = id::dialog,
      .title = "Import Tarn File(s) ...",
      .controls = joined({file_controls(), coordinate_controls(), datetime_controls(),
                          button_controls(), preview_controls()})};
  return d;
}

}  // namespace trx
