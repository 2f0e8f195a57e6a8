// Dialog 105: the tree pane. Tree 1014 with the roots of the survey lines and the base-station
// lines, and "Show", the default button, so that Enter in the tree presses it too.
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

const kit::DialogDecl& dialog105() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = 105,
      .title = "Lines",
      .controls = {
          {.id = 1014,
           .kind = Kind::Tree,
           .row = 0,
           .col = 0,
           .roots = {{40008, "Single Data"}, {40011, "Auto Data"}},
           .first_selection = 40008},
          {.id = 1015, .kind = Kind::DefaultButton, .text = "Show", .row = 1, .col = 0},
      }};
  return d;
}

}  // namespace trx
