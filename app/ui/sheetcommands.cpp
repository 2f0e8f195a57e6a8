// The data sheet's commands: save change, column selection, removal of the selected rows,
// sorting and averaging of the working copy.
#include <cstdint>

#include "app/ui/commands.hpp"
#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "kit/mainwindow.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {
namespace {

// "Save change": the sheet's edits into the working copy, the working copy into the model's
// line and the line's tree label. False (no refresh) when no line is on show.
bool save_sheet_change(MainProgram& p) {
  if (!p.line_on_show()) return false;
  p.sheet.read_sheet_edits();
  if (!p.process.save_to_line()) {
    kit::message_box(kit::buttons_ok, kit::icon_error, 1, "Not enough memory to save the change.",
                     "TRX-Flux");
  }
  if (p.process.source_line() != nullptr) p.data.update_line_label(*p.process.source_line());
  return true;
}

// Removes the records of the selected sheet rows; with no selection, the row of the cell
// cursor when the user made one current.
void remove_selected_rows(MainProgram& p) {
  kit::select_window(p.right_pane);
  kit::select_window(p.sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  std::int32_t first = kit::grid_info(sheet_grid_id, kit::grid_first_sel_row);
  std::int32_t last = kit::grid_info(sheet_grid_id, kit::grid_last_sel_row);
  if (first == 0 && last == 0) first = last = kit::grid_info(sheet_grid_id, kit::grid_current_row);
  const std::int32_t rows = kit::grid_info(sheet_grid_id, kit::grid_row_count);
  if (first >= 1 && first <= last && last <= rows) {
    std::int32_t to = p.sheet.row_to_index(last);
    p.process.remove_range(p.sheet.row_to_index(first), to);
  }
}

T_RECORD_COMPARATOR comparator_of(int id) {
  switch (id) {
    case cmd::sort_by_position:
      return compare_position;
    case cmd::sort_by_field:
      return compare_field;
    case cmd::sort_by_gradient:
      return compare_gradient;
    default:
      return compare_time;
  }
}

}  // namespace

void register_sheet_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::save_sheet_change,
             .handler = [&p](int) { return save_sheet_change(p); },
             .refresh = Refresh::if_changed});
  table.add({.id = cmd::select_columns, .handler = [&p](int) {
               const std::int32_t mask = p.column_dialog.show(tree_ids::dialog, p.sheet);
               if (p.column_dialog.changed) p.sheet.init_sheet(mask);
               return false;
             }});
  table.add({.id = cmd::remove_selected,
             .handler =
                 [&p](int) {
                   remove_selected_rows(p);
                   return true;
                 },
             .refresh = Refresh::always});
  const auto sort = [&p](int id) {
    p.process.sort_records(comparator_of(id));
    p.update_line_menus(2);
    return true;
  };
  for (int id :
       {cmd::sort_by_position, cmd::sort_by_field, cmd::sort_by_gradient, cmd::sort_by_time})
    table.add({.id = id, .handler = sort, .refresh = Refresh::always});
  table.add({.id = cmd::average_same_points,
             .handler =
                 [&p](int) {
                   p.process.average_same_points();
                   return true;
                 },
             .enabled = Enabled::repeated_positions,
             .refresh = Refresh::always});
}

}  // namespace trx
