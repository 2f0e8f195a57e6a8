// Inside of the kit: the Qt widgets behind dialogs, grids, panes and graphics windows, and the
// kit's shared state. Not for use outside kit/. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QImage>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "kit/decl.hpp"
#include "kit/grid.hpp"
#include "kit/message.hpp"

class QGridLayout;
class QMenu;

namespace kit::detail {

QString qs(std::string_view s);
std::string str(const QString& s);
QColor colour_of(int rgb);
int dialog_units_to_px(const QWidget* w, int units);

// Counts nested changes made by code: while it is above 0 no field-changed message is posted.
struct CodeChange {
  CodeChange();
  ~CodeChange();
  CodeChange(const CodeChange&) = delete;
  CodeChange& operator=(const CodeChange&) = delete;
};
bool code_is_changing();

// Posts a message made by a widget, unless its type is switched off.
void emit_message(int type, const Record& rec);
void emit_field_changed(int dialog, int field, int focused);
void emit_button(int dialog, int button);

// Modal stack used by next_kit_message's filter.
void push_modal(int dialog);
void pop_modal(int dialog);

class GridModel;
class GridView;

struct Control {
  int id = 0;
  Kind kind = Kind::Label;
  QPointer<QWidget> widget;
  int state = state_enabled;
  int group = 0;  // Radio: id of the first radio of its group
  double min = 0, max = -1, step = 1;
  std::string format;
  double last_value = 0;
  GridView* grid = nullptr;
};

class DialogWidget final : public QWidget {
public:
  DialogWidget(const DialogDecl& decl, int parent_id, QWidget* pane_parent);
  ~DialogWidget() override;

  int id() const { return id_; }
  int parent_id() const { return parent_id_; }
  bool is_pane() const { return pane_; }
  Control* control(int id);
  void press(int button);
  void press_default();
  void press_cancel();
  void set_width_units(int units);
  QButtonGroup* radio_group(int first_id);
  // Puts a date field in the place of the label showing `text`; returns its id, 0 when none.
  int replace_label_with_date(const QString& text);

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void build(const DialogDecl& decl);
  QWidget* make_control(const ControlDecl& c);
  void connect_changes(Control& c);

  int id_;
  int parent_id_;
  bool pane_;
  int default_button_ = 0;
  std::map<int, Control> controls_;
  std::map<int, QButtonGroup*> radio_groups_;
  std::map<int, int> radio_left_;
  bool radio_arrow_ = false;
  QWidget* right_panel_ = nullptr;
  QWidget* left_panel_ = nullptr;
  friend class RadioKeyFilter;
};

DialogWidget* current_dialog_widget();
DialogWidget* dialog_widget(int id);
Control* current_control(int id);
// Called when the main window takes a pane dialog down with it.
void forget_dialog(int id);
DialogWidget* load_dialog(int id, int parent_id, QWidget* pane_parent);

// ---- grid ----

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
  GridView(int dialog, int grid_id, QWidget* parent);
  GridModel* model_ = nullptr;
  bool current_made = false;
  void apply_column_widths();
  // Hands the text of a cell still being typed in to the model, as Enter would.
  void commit_open_editor();

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  int dialog_;
  int grid_id_;
};

GridView* grid_of(int id);

// ---- panes and graphics ----

struct DrawState {
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;  // area fractions, y up
  double ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;  // world units
  int colour = 0;
  int mode = 0;
  int line_style = 0;
  int halign = 0, valign = 0;
  int char_w = 10, char_h = 11;
};

class GraphicsPane final : public QWidget {
public:
  GraphicsPane(int id, QWidget* parent);
  int id() const { return id_; }
  QImage image;
  DrawState draw;
  // The last area that was given units: pointer positions map through it, so a later
  // graphics_area without units (an export of the whole window) does not shift picks.
  DrawState pick;
  QPointF to_pixels(double x, double y) const;
  QPointF to_world(QPointF px) const;
  QRect area_rect() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

private:
  void post_mouse(int type, int button, QPointF pos, Qt::KeyboardModifiers mods);
  int id_;
};

GraphicsPane* graphics_target();
GraphicsPane* graphics_pane(int id);
void set_graphics_target(GraphicsPane* pane);

// Popup menus defined by define_popup_menu, and their items by id.
QMenu* popup_menu(int menu_id);
class QAction* popup_item(int id);

// The main window, when it is open (dialogs stay on top of it and off the task bar).
QWidget* main_frame();

// Called by stop_kit: every window, dialog and menu of the kit.
void destroy_all_windows();
void destroy_dialogs();

}  // namespace kit::detail
