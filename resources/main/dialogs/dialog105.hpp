// Named ids of dialog 105, the tree pane: the dialog and its controls. Plain constants. The
// tree's two root items are trx::tree_root (resources/main/commands/command_ids.hpp).
#pragma once

namespace trx::tree_ids {

inline constexpr int dialog = 105;
inline constexpr int tree = 1014;
inline constexpr int show_button = 1015;

}  // namespace trx::tree_ids
