// The data sheet's commands: save change, column selection, removal of the selected rows,
// sorting and averaging of the working copy.
#include "app/ui/sheetcommands.hpp"

#include <cstdint>
#include <memory>
#include <utility>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"

namespace trx {
namespace {

// "Save change": the sheet's edits into the working copy, the working copy into the model's
// line and the line's tree label.
bool save_sheet_change(MainProgram& p) {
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

SheetEntries default_sheet_entries(MainProgram& p) {
  auto columns = std::make_shared<T_SELECTCOLUMNDLG>();
  return {.save_change = [&p] { return save_sheet_change(p); },
          .select_columns = [columns](int parent,
                                      const ST_DATASHEET& sheet) -> std::optional<std::int32_t> {
            const std::int32_t mask = columns->show(parent, sheet);
            if (!columns->changed) return std::nullopt;
            return mask;
          },
          .remove_selected = [&p] { remove_selected_rows(p); },
          .sort = [&p](T_RECORD_COMPARATOR order) { p.process.sort_records(order); },
          .average_same_points = [&p] { p.process.average_same_points(); }};
}

void register_sheet_commands(CommandTable& table, MainProgram& p, SheetEntries e) {
  table.add(
      {.id = cmd::save_sheet_change,
       .handler = [&p, run = std::move(e.save_change)](int) { return p.line_on_show() && run(); },
       .refresh = Refresh::if_changed});
  table.add({.id = cmd::select_columns,
             .handler = without_change([&p, run = std::move(e.select_columns)] {
               if (const auto mask = run(tree_ids::dialog, p.sheet)) p.sheet.init_sheet(*mask);
             })});
  table.add({.id = cmd::remove_selected,
             .handler = with_change(std::move(e.remove_selected)),
             .refresh = Refresh::always});
  const auto sort = [&p, run = std::move(e.sort)](int id) {
    run(comparator_of(id));
    p.update_line_menus(2);
    return true;
  };
  for (int id :
       {cmd::sort_by_position, cmd::sort_by_field, cmd::sort_by_gradient, cmd::sort_by_time})
    table.add({.id = id, .handler = sort, .refresh = Refresh::always});
  table.add({.id = cmd::average_same_points,
             .handler = with_change(std::move(e.average_same_points)),
             .enabled = Enabled::repeated_positions,
             .refresh = Refresh::always});
}

}  // namespace trx
