// Grids: a table control of a dialog over a virtual model. Cells come from a provider function
// (nothing is stored per cell unless code or the user puts a text there); the user's edits are
// kept in an overlay that the owner lists and that a refill clears. The user opens a cell's
// editor by a double click, F2 or typing; moving the cursor never opens one.
//
// Rows and columns count from 1. Calls act on grid `id` of the current dialog; a missing grid
// does nothing and reads give 0 or empty texts. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/decl.hpp"

namespace kit {

// Text of cell (row, col); called only for cells on screen or asked for.
using CellProvider = std::function<std::string(int row, int col)>;

struct CellEdit {
  int row = 0;
  int col = 0;
  std::string text;
};

// grid_info codes.
inline constexpr int grid_max_rows = 2;
inline constexpr int grid_row_count = 3;
inline constexpr int grid_current_row = 5;     // 0 until a cell was made current
inline constexpr int grid_first_sel_col = 10;  // 10 to 13: 0 when nothing is selected
inline constexpr int grid_first_sel_row = 11;
inline constexpr int grid_last_sel_col = 12;
inline constexpr int grid_last_sel_row = 13;
inline constexpr int grid_top_row = 14;  // the first row on show

int grid_info(int id, int code);

void grid_set_columns(int id, const std::vector<GridColumnDecl>& columns);
int grid_column_count(int id);
void grid_set_column_state(int id, int col, int state);  // state_read_only protects it
void grid_set_column_label(int id, int col, std::string_view label);
void grid_set_column_colour(int id, int col, int rgb);  // text colour, -1 default

// Row count; limited to the grid's maximum when one is declared.
void grid_set_rows(int id, int rows);
void grid_set_max_rows(int id, int max_rows);
// Empties every cell, the overlay, colours and row labels; keeps rows and columns.
void grid_clear(int id);
// Binds the cells to a provider and sets the row count; clears the overlay and cells put by code.
void grid_set_provider(int id, int rows, CellProvider provider);

void grid_put_cell(int id, int col, int row, std::string_view text);
void grid_put_cell_int(int id, int col, int row, std::int32_t value);  // with the column's format
void grid_put_cell_real(int id, int col, int row, double value);
std::string grid_get_cell(int id, int col, int row);
bool grid_get_cell_real(int id, int col, int row, double& value);  // false when no number
std::vector<CellEdit> grid_user_edits(int id);                     // by row, then column

void grid_cell_colours(int id, int col, int row, int fg, int bg);  // -1 default

// Row labels: rows 1 to n get first+1 to first+n zero-padded to the digits of first+n; then the
// row count becomes n (at least 1).
void number_grid_rows(int id, int n, int first = 0);
void grid_set_row_label(int id, int row, std::string_view label);
std::string grid_row_label(int id, int row);

void grid_set_current(int id, int col, int row);  // also scrolls it into view
void grid_show_top(int id);                       // scrolls to the first row
void grid_select_cell(int id, int col, int row);  // exactly that cell selected and current
void grid_select_range(int id, int col1, int row1, int col2, int row2);
void grid_select_row(int id, int row);  // the whole row, as a click on its label does
void grid_clear_selection(int id);

}  // namespace kit
