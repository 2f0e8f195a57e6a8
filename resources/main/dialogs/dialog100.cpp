// Dialog 100: the About box. Version and build labels, the maker's name, a picture, two icons,
// two web links and an OK command link.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/dialogs/dialog100.hpp"

namespace trx {

// The picture fills column 0 over rows 0 to 4, the two icons take column 1 and the texts column 2,
// with OK alone in row 5.
const kit::DialogDecl& dialog100() {
  using kit::Kind;
  // A function-local static, built on the first call only; only the two links are LinkLabel
  // controls, and the maker label starts with empty text.
  static const kit::DialogDecl d{
      .id = about_ids::dialog,
      .title = "About TRX-Flux",
      .controls = {
          {.id = about_ids::picture, .kind = Kind::Bitmap, .row = 0, .col = 0, .row_span = 5},
          {.id = about_ids::title_icon, .kind = Kind::Bitmap, .row = 0, .col = 1},
          {.id = about_ids::version_label,
           .kind = Kind::Label,
           .text = "TRX-Flux ver",
           .row = 0,
           .col = 2,
           .font = {.bold = true}},
          {.id = about_ids::build_label,
           .kind = Kind::Label,
           .text = "Build :",
           .row = 1,
           .col = 2},
          {.id = about_ids::maker_label, .kind = Kind::Label, .text = "", .row = 2, .col = 2},
          {.id = about_ids::link_icon, .kind = Kind::Bitmap, .row = 3, .col = 1},
          {.id = about_ids::home_link,
           .kind = Kind::LinkLabel,
           .text = "Home page",
           .row = 3,
           .col = 2},
          {.id = about_ids::support_link,
           .kind = Kind::LinkLabel,
           .text = "Support",
           .row = 4,
           .col = 2},
          {.id = about_ids::ok, .kind = Kind::CommandLink, .text = "OK", .row = 5, .col = 2},
      }};
  // Every call returns this same declaration, valid for the rest of the run.
  return d;
}

}  // namespace trx
