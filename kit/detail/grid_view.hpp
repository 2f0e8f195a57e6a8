// The data grid's widgets: a virtual table model over the cell provider, the code-put cells and
// the user's edits, and the view that shows it. Private to kit/. GUI thread only; the view is
// owned by its dialog and owns its model.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/decl.hpp"
#include "kit/grid.hpp"

namespace kit::detail {

class GridModel final : public QAbstractTableModel {
public:
  GridModel(int dialog, int grid_id) : dialog_(dialog), grid_id_(grid_id) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  static std::uint64_t key(int row, int col) {
    return (static_cast<std::uint64_t>(row) << 32) | static_cast<std::uint32_t>(col);
  }
  std::string cell(int row, int col) const;  // 1-based

  int rows = 0;
  int max_rows = 0;
  std::vector<GridColumnDecl> columns;
  std::vector<int> column_fg;
  CellProvider provider;
  std::unordered_map<std::uint64_t, std::string> code_cells;
  std::unordered_map<std::uint64_t, std::string> edits;
  std::unordered_map<std::uint64_t, std::pair<int, int>> colours;
  int label_first = -1;  // numbered labels first+1.., -1 none
  int label_width = 0;
  std::unordered_map<int, std::string> row_labels;
  void reset_all() {
    beginResetModel();
    endResetModel();
  }
  void begin_reset() { beginResetModel(); }
  void end_reset() { endResetModel(); }

private:
  int dialog_;
  int grid_id_;
};

class GridView final : public QTableView {
public:
  // What opens a cell's editor: a double click, F2 or typing; moving the cursor never does.
  static constexpr QAbstractItemView::EditTriggers user_edit_triggers =
      QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
      QAbstractItemView::AnyKeyPressed;

  GridView(int dialog, int grid_id, QWidget* parent);
  GridModel* model_ = nullptr;
  bool current_made = false;
  // The width the grid asks for in pixels (0: the view's own); narrower, it scrolls.
  int preferred_width = 0;
  QSize sizeHint() const override;
  void apply_column_widths();
  // After the columns changed: the header scrolls with the cells again.
  void sync_header();
  bool editing() const { return state() == EditingState; }
  // Hands the text of a cell still being typed in to the model, as Enter would.
  void commit_open_editor();

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  int dialog_;
  int grid_id_;
};

// The grid control `id` of the current dialog, null when it is none.
GridView* grid_of(int id);

}  // namespace kit::detail
