// Dialog 100: the About box. Version and build labels, the maker's name, a picture, two icons,
// two web links and an OK command link.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

const kit::DialogDecl& dialog100() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = 100,
      .title = "About TRX-Flux",
      .controls = {
          {.id = 1001, .kind = Kind::Bitmap, .row = 0, .col = 0, .row_span = 5},
          {.id = 1003, .kind = Kind::Bitmap, .row = 0, .col = 1},
          {.id = 1,
           .kind = Kind::Label,
           .text = "TRX-Flux ver",
           .row = 0,
           .col = 2,
           .font = {.bold = true}},
          {.id = 9, .kind = Kind::Label, .text = "Build :", .row = 1, .col = 2},
          {.id = 10, .kind = Kind::Label, .text = "", .row = 2, .col = 2},
          {.id = 1004, .kind = Kind::Bitmap, .row = 3, .col = 1},
          {.id = 9975, .kind = Kind::LinkLabel, .text = "Home page", .row = 3, .col = 2},
          {.id = 9976, .kind = Kind::LinkLabel, .text = "Support", .row = 4, .col = 2},
          {.id = 2, .kind = Kind::CommandLink, .text = "OK", .row = 5, .col = 2},
      }};
  return d;
}

}  // namespace trx
