// Grids over a virtual model with an overlay of the user's edits.
#include "kit/grid.hpp"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/grid_view.hpp"
#include "kit/detail/widget_messages.hpp"
#include "kit/kit.hpp"

namespace kit {
namespace detail {
namespace {

// Paints a selected cell that has a background colour of its own (a marked cell) in that
// colour with the selection as a frame, so that the mark stays visible while it is selected.
class MarkedCellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the cell unselected first, so its own background fills it, then draws a 2-pixel frame
  // in the palette's highlight colour on top.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QVariant bg = index.data(Qt::BackgroundRole);
    // A cell that is not selected, or has no background colour, is painted the usual way.
    if (!(option.state & QStyle::State_Selected) || !bg.canConvert<QColor>()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem plain(option);
    // Without this flag the style would fill the cell with the highlight and hide the mark.
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    // Saving and restoring keeps the pen and brush set here from reaching the next cell painted
    // with the same painter.
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // The rectangle is pulled in by 1 pixel on each side, so the 2-pixel pen lies inside the cell
    // rather than across its border.
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

// Cuts spaces only, not tabs; an empty or all-space text gives an empty one, and "  12 " gives
// "12".
std::string trimmed(std::string s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Counts the decimal digits of the magnitude: 0 gives 1, 9 gives 1, 105 gives 3.
int digits_of(long long v) {
  int d = 1;
  for (v = v < 0 ? -v : v; v >= 10; v /= 10) ++d;
  return d;
}

}  // namespace

// A flat table: any valid parent has no children.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows; }
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns.size());
}

// Row and column count from 1. A user edit wins over a text put by code, which wins over the
// provider; with none of these the cell is empty.
std::string GridModel::cell(int row, int col) const {
  const auto k = key(row, col);
  if (auto it = edits.find(k); it != edits.end()) return it->second;
  if (auto it = code_cells.find(k); it != code_cells.end()) return it->second;
  if (provider) return provider(row, col);
  return {};
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Qt indexes count from 0; the overlay keys, the provider and the column list's callers count
  // from 1.
  const int row = index.row() + 1, col = index.column() + 1;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return qs(cell(row, col));
    case Qt::ForegroundRole: {
      // A per-cell text colour of -1 means none, so the column's colour, if set, is used next;
      // otherwise the style's default applies.
      if (auto it = colours.find(key(row, col)); it != colours.end() && it->second.first >= 0)
        return colour_of(it->second.first);
      const auto c = static_cast<std::size_t>(col - 1);
      if (c < column_fg.size() && column_fg[c] >= 0) return colour_of(column_fg[c]);
      return {};
    }
    case Qt::BackgroundRole:
      // Backgrounds exist only per cell; a value here is also what makes MarkedCellDelegate frame
      // a selected cell.
      if (auto it = colours.find(key(row, col)); it != colours.end() && it->second.second >= 0)
        return colour_of(it->second.second);
      return {};
    case Qt::TextAlignmentRole: {
      // Plain text columns align left; number and integer columns, and text columns flagged as
      // numbers, align right.
      const auto& decl = columns[static_cast<std::size_t>(col - 1)];
      return decl.kind == CellKind::Text && !decl.numbers
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only committed editor text arrives here; other roles are never written.
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int row = index.row() + 1, col = index.column() + 1;
  const auto& decl = columns[static_cast<std::size_t>(col - 1)];
  // Read-only, disabled and hidden columns refuse every edit.
  if (decl.state != state_enabled) return false;
  // Blanks are cut before the checks, so " 5 " is taken as 5 and stored as "5".
  std::string text = trimmed(str(value.toString()));
  if (decl.kind != CellKind::Text) {
    // A number cell takes only a number, and an integer cell only a whole one, inside the range.
    double v = 0;
    if (!parse_number(text, v)) return false;
    // 3.0 passes for an integer column, 2.5 fails, and so does anything beyond the 32-bit range.
    if (decl.kind == CellKind::Int && (v != std::trunc(v) || std::fabs(v) > 2147483647.0))
      return false;
    // A column whose min is above its max has no range check.
    if (decl.min <= decl.max && (v < decl.min || v > decl.max)) return false;
  }
  // Typing back the text the cell already shows records no edit and reports no change, so the
  // overlay holds only real changes.
  if (text == cell(row, col)) return true;
  // The edit hides the code's text and the provider's text for this cell until grid_put_cell or a
  // refill removes it.
  edits[key(row, col)] = std::move(text);
  emit dataChanged(index, index);
  emit_field_changed(dialog_, grid_id_, grid_id_);
  return true;
}

// Cells of a disabled column can be selected but look and act disabled; a read-only column's cells
// are enabled but never editable.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const auto& decl = columns[static_cast<std::size_t>(index.column())];
  if (decl.state == state_disabled) return Qt::ItemIsSelectable;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (decl.state == state_enabled) f |= Qt::ItemIsEditable;
  return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (o == Qt::Horizontal) {
    if (section < 0 || section >= static_cast<int>(columns.size())) return {};
    return qs(columns[static_cast<std::size_t>(section)].label);
  }
  // Vertical labels: a label set for the row wins, then numbering from label_first with zero
  // padding, then the plain row number.
  const int row = section + 1;
  if (auto it = row_labels.find(row); it != row_labels.end()) return qs(it->second);
  if (label_first >= 0) {
    // Example: label_first 0 and label_width 3 give row 7 the label "007"; the sum is taken in
    // long long so a large first cannot overflow.
    QString n = QString::number(static_cast<long long>(label_first) + row);
    if (n.size() < label_width) n.prepend(QString(label_width - n.size(), QLatin1Char('0')));
    return n;
  }
  return QString::number(row);
}

GridView::GridView(int dialog, int grid_id, QWidget* parent)
    : QTableView(parent), dialog_(dialog), grid_id_(grid_id) {
  // The model is parented to the view, so it is destroyed with it.
  model_ = new GridModel(dialog, grid_id);
  model_->setParent(this);
  setModel(model_);
  setItemDelegate(new MarkedCellDelegate(this));
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(user_edit_triggers);
  setWordWrap(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Fixed row heights need no cell measured; each row is the font's line height plus 4 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Every change of the selection is reported the same way as a user edit.
  QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { emit_field_changed(dialog_, grid_id_, grid_id_); });
}

// The declared width; else the width the row labels, the columns and the vertical scroll bar
// take, up to the view's usual width.
QSize GridView::sizeHint() const {
  // The base hint supplies the height; only the width is changed.
  QSize s = QTableView::sizeHint();
  if (preferred_width > 0) {
    s.setWidth(preferred_width);
    return s;
  }
  int columns = 0;
  for (int c = 0; c < model_->columnCount(); ++c) {
    // Hidden columns take no room.
    if (!isColumnHidden(c)) columns += columnWidth(c);
  }
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int header = verticalHeader()->isHidden() ? 0 : verticalHeader()->sizeHint().width();
  // Example: labels 30, two columns of 80, scroll bar 17 and frame 1 give 30 + 160 + 17 + 2 = 209,
  // unless the base hint is narrower.
  s.setWidth(std::min(s.width(), header + columns + bar + 2 * frameWidth()));
  return s;
}

void GridView::apply_column_widths() {
  // Grid widths count quarters of a digit of the grid's font (cells hold mostly numbers; the
  // average letter is narrower than a digit, and a date or time would not fit), plus the padding.
  // The header lays out every section again after each single resize, so the most common width
  // goes to all columns at once as the default size, and only the others are set one by one.
  const int digit = std::max(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')), 1);
  std::vector<int> px(model_->columns.size());
  std::unordered_map<int, std::size_t> uses;
  // With no columns the current default size stays.
  int common = horizontalHeader()->defaultSectionSize();
  std::size_t most = 0;
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Example: width 40 quarters with a digit of 8 pixels gives 40 * 8 / 4 + 6 = 86 pixels.
    px[i] = model_->columns[i].width * digit / 4 + 6;
    // On a tie the width that first reached the highest count stays, since a later one needs
    // strictly more uses.
    if (const std::size_t n = ++uses[px[i]]; n > most) {
      most = n;
      common = px[i];
    }
  }
  horizontalHeader()->setDefaultSectionSize(common);
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Columns already at their width are left alone, so no needless layout pass runs.
    if (columnWidth(static_cast<int>(i)) != px[i]) setColumnWidth(static_cast<int>(i), px[i]);
  }
}

// A model reset leaves the headers' offsets where they were, and new column widths move the
// sections under them: put each header back where its scroll bar says the cells are.
void GridView::sync_header() {
  // The scroll bars are brought up to date with the new model and widths before their values are
  // read.
  updateGeometries();
  const auto align = [](QHeaderView* h, QScrollBar* bar, ScrollMode mode) {
    // Per item, the bar's value counts sections, so the header moves to that section's position;
    // per pixel, it is a pixel offset.
    if (mode == ScrollPerItem) {
      h->setOffsetToSectionPosition(bar->value());
    } else {
      h->setOffset(bar->value());
    }
  };
  align(horizontalHeader(), horizontalScrollBar(), horizontalScrollMode());
  align(verticalHeader(), verticalScrollBar(), verticalScrollMode());
  viewport()->update();
}

void GridView::commit_open_editor() {
  // Only an editor open on the current cell is committed; commitData runs setData, so valid text
  // lands in the overlay, and NoHint leaves the cursor where it is.
  if (state() != QAbstractItemView::EditingState) return;
  QWidget* editor = indexWidget(currentIndex());
  if (editor == nullptr) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// The view puts its cursor on the first cell by itself when it gets the focus; only a press
// on a cell, or a key that moves the cursor, makes a cell current for the program.
void GridView::mousePressEvent(QMouseEvent* e) {
  // Tested before the base handler runs; a press on empty space below the rows leaves current_made
  // as it was.
  const bool on_cell = indexAt(e->position().toPoint()).isValid();
  QTableView::mousePressEvent(e);
  if (on_cell) current_made = true;
}

void GridView::keyPressEvent(QKeyEvent* e) {
  // Keys that do not move the cursor, such as typing or F2, do not count.
  const QModelIndex before = currentIndex();
  QTableView::keyPressEvent(e);
  if (currentIndex() != before) current_made = true;
}

GridView* grid_of(int id) {
  // Null unless the control found for id is a grid.
  Control* c = current_control(id);
  return c != nullptr && c->kind == Kind::Grid ? c->grid : nullptr;
}

}  // namespace detail

using namespace detail;

namespace {

// Bounds from 1 to the row and column counts; a null grid fails, so callers need no separate null
// check.
bool cell_ok(GridView* g, int col, int row) {
  return g != nullptr && row >= 1 && row <= g->model_->rows && col >= 1 &&
         col <= static_cast<int>(g->model_->columns.size());
}

// Takes column before row, as the public calls do, and swaps them for the model.
QModelIndex index_of(GridView* g, int col, int row) { return g->model_->index(row - 1, col - 1); }

}  // namespace

int grid_info(int id, int code) {
  GridView* g = grid_of(id);
  if (g == nullptr) return 0;
  GridModel* m = g->model_;
  switch (code) {
    case grid_max_rows:
      return m->max_rows;
    case grid_row_count:
      return m->rows;
    case grid_current_row:
      // 0 until current_made, since the cursor the view places by itself on focus is not the
      // program's current cell.
      return g->current_made && g->currentIndex().isValid() ? g->currentIndex().row() + 1 : 0;
    case grid_first_sel_col:
    case grid_first_sel_row:
    case grid_last_sel_col:
    case grid_last_sel_row: {
      const QItemSelection sel = g->selectionModel()->selection();
      if (sel.isEmpty()) return 0;
      // Starting from the far ends lets any range narrow them; bottom stays -1 only when no range
      // moved it.
      int top = m->rows, bottom = -1, left = static_cast<int>(m->columns.size()), right = -1;
      for (const QItemSelectionRange& r : sel) {
        top = std::min(top, r.top());
        bottom = std::max(bottom, r.bottom());
        left = std::min(left, r.left());
        right = std::max(right, r.right());
      }
      if (bottom < 0) return 0;
      if (code == grid_first_sel_col) return left + 1;
      if (code == grid_last_sel_col) return right + 1;
      if (code == grid_first_sel_row) return top + 1;
      return bottom + 1;
    }
    case grid_top_row:
      // rowAt(0) is the row at the top of the viewport, or -1 when no row is there, which counts
      // as row 1; a top row index of 4 gives 5.
      return m->rows > 0 ? std::max(g->rowAt(0), 0) + 1 : 0;
    default:
      return 0;
  }
}

void grid_set_columns(int id, const std::vector<GridColumnDecl>& columns) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  CodeChange code;
  g->model_->begin_reset();
  // The old overlay, code texts and colours are dropped with the old columns, and every column
  // starts with no text colour.
  g->model_->columns = columns;
  g->model_->column_fg.assign(columns.size(), -1);
  g->model_->edits.clear();
  g->model_->code_cells.clear();
  g->model_->colours.clear();
  g->model_->end_reset();
  g->current_made = false;  // a new model has no cell the user made current
  // Widths are set after the reset, and the headers are aligned last, because the new widths move
  // the sections.
  g->apply_column_widths();
  g->sync_header();
}

int grid_column_count(int id) {
  GridView* g = grid_of(id);
  return g == nullptr ? 0 : static_cast<int>(g->model_->columns.size());
}

void grid_set_column_state(int id, int col, int state) {
  GridView* g = grid_of(id);
  if (g == nullptr || col < 1 || col > static_cast<int>(g->model_->columns.size())) return;
  g->model_->columns[static_cast<std::size_t>(col - 1)].state = state;
  // Hiding is the only state the view applies itself; the others act through flags() and
  // repainting.
  g->setColumnHidden(col - 1, state == state_hidden);
  g->viewport()->update();
}

void grid_set_column_label(int id, int col, std::string_view label) {
  GridView* g = grid_of(id);
  if (g == nullptr || col < 1 || col > static_cast<int>(g->model_->columns.size())) return;
  g->model_->columns[static_cast<std::size_t>(col - 1)].label = std::string(label);
  // Only that header section is redrawn.
  emit g->model_->headerDataChanged(Qt::Horizontal, col - 1, col - 1);
}

void grid_set_column_colour(int id, int col, int rgb) {
  GridView* g = grid_of(id);
  if (g == nullptr || col < 1 || col > static_cast<int>(g->model_->columns.size())) return;
  // No signal is sent; the repaint makes data() read the new column colour.
  g->model_->column_fg[static_cast<std::size_t>(col - 1)] = rgb;
  g->viewport()->update();
}

void grid_set_rows(int id, int rows) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  CodeChange code;
  // A negative count becomes 0; a max_rows of 0 means no limit.
  rows = std::max(rows, 0);
  if (g->model_->max_rows > 0) rows = std::min(rows, g->model_->max_rows);
  // An unchanged count returns before the reset, so the current cell and selection survive; the
  // overlay, code texts and colours are kept in every case.
  if (rows == g->model_->rows) return;
  g->model_->begin_reset();
  g->model_->rows = rows;
  g->model_->end_reset();
  g->current_made = false;
  g->sync_header();
}

void grid_set_max_rows(int id, int max_rows) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  // A negative limit is stored as 0, meaning no limit; rows are cut only when a positive limit is
  // below the present count.
  g->model_->max_rows = std::max(max_rows, 0);
  if (max_rows > 0 && g->model_->rows > max_rows) grid_set_rows(id, max_rows);
}

void grid_clear(int id) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  CodeChange code;
  GridModel* m = g->model_;
  m->begin_reset();
  // With the provider gone every cell reads empty; rows, columns, column states and column colours
  // stay.
  m->provider = nullptr;
  m->edits.clear();
  m->code_cells.clear();
  m->colours.clear();
  m->row_labels.clear();
  m->end_reset();
  g->current_made = false;
  g->sync_header();
}

void grid_set_provider(int id, int rows, CellProvider provider) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  CodeChange code;
  GridModel* m = g->model_;
  // Rows are clamped as in grid_set_rows, but the reset runs even for the same count; cell colours
  // and row labels are kept.
  rows = std::max(rows, 0);
  if (m->max_rows > 0) rows = std::min(rows, m->max_rows);
  m->begin_reset();
  m->provider = std::move(provider);
  m->rows = rows;
  m->edits.clear();
  m->code_cells.clear();
  m->end_reset();
  g->current_made = false;
  g->sync_header();
}

void grid_put_cell(int id, int col, int row, std::string_view text) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  const auto k = GridModel::key(row, col);
  // Code's text replaces any user edit of this cell, so that edit is no longer listed by
  // grid_user_edits; no field change is reported.
  g->model_->code_cells[k] = std::string(text);
  g->model_->edits.erase(k);
  const QModelIndex i = index_of(g, col, row);
  emit g->model_->dataChanged(i, i);
}

void grid_put_cell_int(int id, int col, int row, std::int32_t value) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  // The leading spaces the format pads with are cut; a text of spaces only gives an empty cell,
  // since npos is limited to the length.
  std::string t =
      format_number(value, true, g->model_->columns[static_cast<std::size_t>(col - 1)].format);
  grid_put_cell(id, col, row, t.substr(std::min(t.find_first_not_of(' '), t.size())));
}

void grid_put_cell_real(int id, int col, int row, double value) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  std::string t =
      format_number(value, false, g->model_->columns[static_cast<std::size_t>(col - 1)].format);
  grid_put_cell(id, col, row, t.substr(std::min(t.find_first_not_of(' '), t.size())));
}

std::string grid_get_cell(int id, int col, int row) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return {};
  return g->model_->cell(row, col);
}

bool grid_get_cell_real(int id, int col, int row, double& value) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return false;
  // Parses what the cell shows, whether it came from an edit, from code or from the provider.
  return parse_number(g->model_->cell(row, col), value);
}

std::vector<CellEdit> grid_user_edits(int id) {
  std::vector<CellEdit> out;
  GridView* g = grid_of(id);
  if (g == nullptr) return out;
  // Committed first, so a valid text still in the editor counts; text the column refuses is not
  // listed.
  g->commit_open_editor();  // the cell being typed in counts as edited
  out.reserve(g->model_->edits.size());
  for (const auto& [k, text] : g->model_->edits) {
    // The key is split as the row in its high 32 bits and the column in its low 32 bits.
    out.push_back({static_cast<int>(k >> 32), static_cast<int>(k & 0xFFFFFFFFu), text});
  }
  // Sorted here, row first and then column, since the list is built in the overlay's own order.
  std::sort(out.begin(), out.end(), [](const CellEdit& a, const CellEdit& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  return out;
}

void grid_cell_colours(int id, int col, int row, int fg, int bg) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  const auto k = GridModel::key(row, col);
  // Both -1 removes the entry; a single -1 keeps that side at its default, so fg 255 with bg -1
  // gives red text on the usual background.
  if (fg < 0 && bg < 0) {
    g->model_->colours.erase(k);
  } else {
    g->model_->colours[k] = {fg, bg};
  }
  const QModelIndex i = index_of(g, col, row);
  emit g->model_->dataChanged(i, i);
}

void number_grid_rows(int id, int n, int first) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  // n is at least 1 and first at least 0; with first 0 and n 100 the width is 3, so row 1 reads
  // "001". Labels set row by row are dropped.
  n = std::max(n, 1);
  first = std::max(first, 0);
  g->model_->label_first = first;
  g->model_->label_width = digits_of(static_cast<long long>(first) + n);
  g->model_->row_labels.clear();
  grid_set_rows(id, n);
  // grid_set_rows resets only when the count changes, so all labels are reported changed here to
  // redraw the new numbering.
  emit g->model_->headerDataChanged(Qt::Vertical, 0, std::max(0, g->model_->rows - 1));
}

void grid_set_row_label(int id, int row, std::string_view label) {
  GridView* g = grid_of(id);
  if (g == nullptr || row < 1 || row > g->model_->rows) return;
  g->model_->row_labels[row] = std::string(label);
  emit g->model_->headerDataChanged(Qt::Vertical, row - 1, row - 1);
}

std::string grid_row_label(int id, int row) {
  GridView* g = grid_of(id);
  if (g == nullptr || row < 1 || row > g->model_->rows) return {};
  // Goes through headerData, so it returns exactly what the label shows.
  return str(g->model_->headerData(row - 1, Qt::Vertical, Qt::DisplayRole).toString());
}

void grid_set_current(int id, int col, int row) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  CodeChange code;
  // NoUpdate moves the cursor without touching the selection.
  g->selectionModel()->setCurrentIndex(index_of(g, col, row), QItemSelectionModel::NoUpdate);
  g->scrollTo(index_of(g, col, row));
  g->current_made = true;
}

void grid_show_top(int id) {
  // The current cell stays where it was.
  if (GridView* g = grid_of(id)) g->verticalScrollBar()->setValue(0);
}

void grid_select_cell(int id, int col, int row) {
  GridView* g = grid_of(id);
  if (!cell_ok(g, col, row)) return;
  CodeChange code;
  // ClearAndSelect leaves exactly this cell selected.
  g->selectionModel()->setCurrentIndex(index_of(g, col, row), QItemSelectionModel::ClearAndSelect);
  g->scrollTo(index_of(g, col, row));
  g->current_made = true;
}

void grid_select_range(int id, int col1, int row1, int col2, int row2) {
  GridView* g = grid_of(id);
  // Nothing happens unless both corners are inside the grid; the current cell and current_made are
  // left alone.
  if (!cell_ok(g, col1, row1) || !cell_ok(g, col2, row2)) return;
  CodeChange code;
  // Ordering the corners makes any two opposite corners give the same rectangle.
  const QItemSelection sel(index_of(g, std::min(col1, col2), std::min(row1, row2)),
                           index_of(g, std::max(col1, col2), std::max(row1, row2)));
  g->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void grid_select_row(int id, int row) {
  GridView* g = grid_of(id);
  // The row is checked by way of column 1; selectRow also makes a cell of that row current.
  if (!cell_ok(g, 1, row)) return;
  CodeChange code;
  g->selectRow(row - 1);
  g->current_made = true;
}

void grid_clear_selection(int id) {
  GridView* g = grid_of(id);
  if (g == nullptr) return;
  CodeChange code;
  // The current cell stays.
  g->selectionModel()->clearSelection();
}

}  // namespace kit
