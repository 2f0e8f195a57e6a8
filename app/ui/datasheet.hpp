// The data sheet: the working copy of the line on show, listed page by page (100 000 records a
// page) in grid 1002 of the data-sheet pane (dialog 104), with five editable numeric columns,
// and the column dialog (dialog 120) that chooses which of the 17 record columns are shown.
//
// GUI thread only; one instance for the run. The sheet refers to the working records without
// owning them (fill_sheet binds them; they must stay valid until the next fill_sheet or
// clear_sheet). Cells are made on demand from the records, never stored. Nothing fails: a cell
// text that does not read as a number is ignored on read-back, page numbers are clamped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "frame/ui/gwinterdlg.hpp"
#include "kit/message.hpp"
#include "resources/main/dialogs/dialog104.hpp"
#include "survey/typedef.hpp"

namespace trx {

inline constexpr int sheet_dialog_id = sheet_ids::dialog;
inline constexpr int sheet_grid_id = sheet_ids::grid;
inline constexpr int sheet_first_field = sheet_ids::first_field;  // header: first - last / total
inline constexpr int sheet_last_field = sheet_ids::last_field;
inline constexpr int sheet_total_field = sheet_ids::total_field;
inline constexpr int sheet_page_list = sheet_ids::page_list;
inline constexpr int sheet_prev_button = sheet_ids::prev_button;
inline constexpr int sheet_next_button = sheet_ids::next_button;

class ST_DATASHEET final {
public:
  static constexpr std::int32_t page_size = 100000;
  static constexpr int column_count = 17;

  std::int32_t column_mask = 0;
  std::int32_t visible_columns = 0;
  int marked_col = -1;
  int marked_row = -1;
  std::array<bool, column_count> shown{};
  std::int32_t current_page = 1;
  std::int32_t page_count = 1;
  std::optional<std::span<ST_TRX_RECORD>> records;  // bound working records 1..n
  std::array<std::string, column_count> column_names{};
  int pane_window = -1;  // kit window that holds dialog 104 (-1: select the dialog only)

  void init_sheet(std::int32_t mask);
  // Binds the records (none: keeps the bound ones) and shows the current page.
  void fill_sheet(std::optional<std::span<ST_TRX_RECORD>> bind = std::nullopt);
  // Shows page `page`, from its first row when the page changes.
  void show_page(std::int32_t page, bool select);
  void show_top();  // scrolls the sheet to its first row
  void set_columns();
  void clear_sheet();
  // Writes the cells the user changed on the page on show into the bound records.
  void read_sheet_edits();
  // Shows the page of record `index`, makes the cell of `channel` current and marks it green;
  // with `rewrite` it puts that record's text into the cell instead.
  void show_record_cell(int channel, std::int32_t index, const ST_TRX_RECORD* rewrite = nullptr);
  // Position of a column among the shown ones; 0 when hidden or out of range.
  [[nodiscard]] int grid_column_of(int column) const;
  void sheet_message(int type, const kit::Message& message);
  [[nodiscard]] std::int32_t row_to_index(std::int32_t row) const {
    return (current_page - 1) * page_size + row;
  }
  void unmark_cell();
  void protect_columns();

  // The text of a record's cell in column `column` (1..17).
  [[nodiscard]] static std::string cell_text(const ST_TRX_RECORD& r, int column);

private:
  void select_sheet() const;
  std::array<int, column_count> column_at_{};  // grid column -> record column
};

// The column dialog: returns the chosen mask; `changed` tells whether OK stored a new one.
class T_SELECTCOLUMNDLG final : public GWINTERDLG {
public:
  T_SELECTCOLUMNDLG();
  bool changed = false;
  std::array<bool, ST_DATASHEET::column_count> selected{};
  std::int32_t mask = 0;
  // Shows the dialog over dialog `parent` with the sheet's columns; OK stores the new mask in
  // the settings and sets `changed`.
  std::int32_t show(int parent, const ST_DATASHEET& sheet);

private:
  void init() override;
  bool handler(kit::Message message) override;
  const ST_DATASHEET* sheet_ = nullptr;  // during show only
};

}  // namespace trx
