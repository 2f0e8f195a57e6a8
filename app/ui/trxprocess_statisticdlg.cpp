// The statistics tool.
#include "app/ui/trxprocess_statisticdlg.hpp"

#include <array>

#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "resources/main/dialogs/dialog122.hpp"

namespace trx {

namespace ids = statistic_ids;

// Runs the shared range tool; handler never returns true after a run, so the dialog stays open for
// more ranges.
bool T_PROCESSSTATISTICDLG::show(std::int32_t marked_start, std::int32_t marked_end,
                                 ST_PROCESS& process, int parent_dialog) {
  return show_tool(ids::dialog, marked_start, marked_end, process, parent_dialog);
}

void T_PROCESSSTATISTICDLG::init() {
  init_range_controls();
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{range_ids::run, range_ids::cancel};
    int first = 4231;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // Row r gets label text 4280 + r, e.g. row 1 shows text 4281 and row 7 shows text 4287.
  for (int row = 1; row <= ids::result_rows; ++row) {
    kit::grid_set_row_label(ids::result_grid, row, i18n().text_by_id(4280 + row));
  }
}

void T_PROCESSSTATISTICDLG::put_statistics() {
  ST_STATISTICS s;
  // When the figures cannot be computed every cell is blanked, so figures from an earlier run
  // never stay beside a new range.
  const bool ok = process().compute_statistics(from, to, channel, s);
  // The order must match the row labels: row r shows figures[r - 1], e.g. row 5 shows the median.
  const std::array<double, ids::result_rows> figures{s.minimum, s.maximum,   s.sum,      s.mean,
                                                     s.median,  s.peak_peak, s.std_error};
  for (int row = 1; row <= ids::result_rows; ++row) {
    if (ok) {
      kit::grid_put_cell_real(ids::result_grid, 1, row, figures[static_cast<std::size_t>(row - 1)]);
    } else {
      kit::grid_put_cell(ids::result_grid, 1, row, "");
    }
  }
}

bool T_PROCESSSTATISTICDLG::handler(kit::Message m) {
  if (handle_range_message(m)) return true;
  if (m.type == kit::msg_push_button && m.value(1) == range_ids::run) {
    // The run button is greyed while the figures are computed and enabled again afterwards.
    kit::set_state(range_ids::run, kit::state_disabled);
    put_statistics();
    kit::set_state(range_ids::run, kit::state_enabled);
  }
  return false;
}

}  // namespace trx
