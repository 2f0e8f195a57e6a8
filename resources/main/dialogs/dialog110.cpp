// Dialog 110: the site-location picker, shown without a title bar below the WMM dialog's
// "&LoadFrom" button. An area file, its sections and their places, and the chosen site.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog110.hpp"

namespace trx {

// Returns a reference to one function-local static built on the first call; every later call
// yields the same object.
const kit::DialogDecl& dialog110() {
  using kit::Kind;
  namespace ids = wmmloc_ids;
  // The area drop-down spans columns 1 to 3 beside its label. Below it, the section list takes
  // columns 0 and 1 and the place list columns 2 and 3. Rows 2 to 4 pair each coordinate label
  // with its field. Longitude and latitude keep the -180..180 and -90..90 bounds used by dialog
  // 109, while elevation carries only a format. OK, the default button, and Cancel sit in column 3
  // on rows 2 and 3. The warning on row 5 spans all 4 columns and wraps.
  static const kit::DialogDecl d{
      .id = ids::dialog,
      .title = "TRX-FLUX_LOCATION_FORM",
      .controls =
          {
              {.id = ids::area_label, .kind = Kind::Label, .text = "Area", .row = 0, .col = 0},
              {.id = ids::area_list,
               .kind = Kind::DropDown,
               .row = 0,
               .col = 1,
               .col_span = 3,
               .width = 100},
              {.id = ids::section_list,
               .kind = Kind::ListSingle,
               .row = 1,
               .col = 0,
               .col_span = 2,
               .width = 80},
              {.id = ids::place_list,
               .kind = Kind::ListSingle,
               .row = 1,
               .col = 2,
               .col_span = 2,
               .width = 100},
              {.id = ids::longitude_label,
               .kind = Kind::Label,
               .text = "longitude",
               .row = 2,
               .col = 0},
              {.id = ids::longitude_field,
               .kind = Kind::RealField,
               .text = "0.00000",
               .row = 2,
               .col = 1,
               .min = -180,
               .max = 180,
               .format = "(f10.5)",
               .width = 60},
              {.id = ids::latitude_label,
               .kind = Kind::Label,
               .text = "latitude",
               .row = 3,
               .col = 0},
              {.id = ids::latitude_field,
               .kind = Kind::RealField,
               .text = "0.00000",
               .row = 3,
               .col = 1,
               .min = -90,
               .max = 90,
               .format = "(f10.5)",
               .width = 60},
              {.id = ids::elevation_label,
               .kind = Kind::Label,
               .text = "elevation",
               .row = 4,
               .col = 0},
              {.id = ids::elevation_field,
               .kind = Kind::RealField,
               .text = "0.00",
               .row = 4,
               .col = 1,
               .format = "(f10.2)",
               .width = 60},
              {.id = ids::ok, .kind = Kind::DefaultButton, .text = "&OK", .row = 2, .col = 3},
              {.id = ids::cancel, .kind = Kind::PushButton, .text = "&Cancel", .row = 3, .col = 3},
              {.id = ids::warning_label,
               .kind = Kind::Label,
               .text =
                   "Warning :The results are for reference only, if you need more accurate data, "
                   "please do measurement in the location",
               .row = 5,
               .col = 0,
               .col_span = 4,
               .wrap = true},
          },
      .frameless = true};
  // The reference stays valid after return because d is static.
  return d;
}

}  // namespace trx
