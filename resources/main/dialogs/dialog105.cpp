// Dialog 105: the tree pane. Tree 1014 with the roots of the survey lines and the base-station
// lines, and "Show", the default button, so that Enter in the tree presses it too.
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {

const kit::DialogDecl& dialog105() {
  using kit::Kind;
  static const kit::DialogDecl d{
      .id = tree_ids::dialog,
      .title = "Lines",
      .controls = {
          {.id = tree_ids::tree,
           .kind = Kind::Tree,
           .row = 0,
           .col = 0,
           .roots = {{tree_root::single_data, "Single Data"}, {tree_root::auto_data, "Auto Data"}},
           .first_selection = tree_root::single_data},
          {.id = tree_ids::show_button,
           .kind = Kind::DefaultButton,
           .text = "Show",
           .row = 1,
           .col = 0},
      }};
  return d;
}

}  // namespace trx
