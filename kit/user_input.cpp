// Simulated user input through QTest's event functions.
#include "kit/user_input.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QScreen>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/graphics_pane.hpp"
#include "kit/detail/grid_view.hpp"
#include "kit/detail/main_frame.hpp"
#include "kit/detail/tree_view.hpp"
#include "kit/dialog.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"

namespace kit::user {
namespace {

using detail::current_control;

// Looks the id up among the current controls; nullptr when there is no such control, so every
// caller below does nothing or returns its empty answer for an unknown id.
QWidget* widget_of(int id) {
  detail::Control* c = current_control(id);
  return c == nullptr ? nullptr : c->widget.data();
}

// Only the keys listed here are mapped; any other Key value gives Qt::Key_unknown.
Qt::Key qt_key(Key k) {
  switch (k) {
    case Key::Enter:
      return Qt::Key_Return;
    case Key::Escape:
      return Qt::Key_Escape;
    case Key::Up:
      return Qt::Key_Up;
    case Key::Down:
      return Qt::Key_Down;
    case Key::Left:
      return Qt::Key_Left;
    case Key::Right:
      return Qt::Key_Right;
    case Key::Space:
      return Qt::Key_Space;
    case Key::End:
      return Qt::Key_End;
    case Key::F2:
      return Qt::Key_F2;
    case Key::Letter_A:
      return Qt::Key_A;
    case Key::Letter_Z:
      return Qt::Key_Z;
  }
  return Qt::Key_unknown;
}

// Bit 1 of `keys` adds Control and bit 2 adds Shift, so 3 gives both and 0 gives none; other bits
// are ignored.
Qt::KeyboardModifiers mods(int keys) {
  Qt::KeyboardModifiers m;
  if (keys & 1) m |= Qt::ControlModifier;
  if (keys & 2) m |= Qt::ShiftModifier;
  return m;
}

// 2 is the middle button, 3 the right, and every other number, 1 included, the left.
Qt::MouseButton qt_button(int b) {
  return b == 2 ? Qt::MiddleButton : b == 3 ? Qt::RightButton : Qt::LeftButton;
}

}  // namespace

// Other widgets are clicked at their centre. For a check box 40 by 20 the click lands at (6, 10);
// for one only 8 wide it lands at (4, 10).
void click(int id) {
  QWidget* w = widget_of(id);
  if (w == nullptr) return;
  // Check boxes and radio buttons take clicks on their mark and text only: click near the mark.
  const bool mark =
      qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr;
  QTest::mouseClick(
      w, Qt::LeftButton, {},
      mark ? QPoint(std::min(6, w->width() / 2), w->height() / 2) : w->rect().center());
}

// An editable combo box takes its keys in its line edit, so the keys go there. The widget gets the
// focus first, as a user's keys would reach it.
void type_text(int id, std::string_view text) {
  QWidget* w = widget_of(id);
  if (w == nullptr) return;
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && b->isEditable()) w = b->lineEdit();
  w->setFocus();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();  // typing replaces the number
  QTest::keyClicks(w, detail::qs(text));
}

// Focus first, so the key reaches this control and not the one that held the focus.
void press_key(int id, Key key, int keys) {
  QWidget* w = widget_of(id);
  if (w == nullptr) return;
  w->setFocus();
  QTest::keyClick(w, qt_key(key), mods(keys));
}

// `index` is 1-based. A list widget is clicked at the centre of the item's rectangle. An index out
// of range, or any other kind of widget, changes nothing.
void choose_item(int id, int index) {
  QWidget* w = widget_of(id);
  if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && index >= 1 && index <= l->count()) {
    const QRect r = l->visualItemRect(l->item(index - 1));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && index >= 1 && index <= b->count()) {
    // What choosing from the open list does: the index changes and the choice is reported.
    b->setCurrentIndex(index - 1);
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the user,
    // so it is emitted here by hand.
    emit b->activated(index - 1);
  }
}

// A single click goes first, as a user's double click begins with one, so the item is selected
// when the double click arrives. `index` is 1-based.
void double_click_item(int id, int index) {
  auto* l = qobject_cast<QListWidget*>(widget_of(id));
  if (l == nullptr || index < 1 || index > l->count()) return;
  const QRect r = l->visualItemRect(l->item(index - 1));
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
}

bool tree_label_whole(int id, int item) {
  auto* t = dynamic_cast<detail::TreeView*>(widget_of(id));
  QTreeWidgetItem* it = t != nullptr ? t->find(item) : nullptr;
  if (it == nullptr) return false;
  // The label is drawn in the part of its cell inside the view, less the text margin the style
  // keeps on either side; a wider label is cut with "...".
  const QRect cell = t->visualItemRect(it);
  // QRect's right edge is left + width - 1. With a cell from 20 to 299 and a viewport 250 wide,
  // shown is 249 - 20 = 229 and the visible width is shown + 1 = 230.
  const int shown = std::min(cell.right(), t->viewport()->width() - 1) - std::max(cell.left(), 0);
  const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
  // Continuing the example with a focus margin of 2 (so margin 3), the label is whole when its
  // text is at most 230 - 6 = 224 pixels wide.
  return t->fontMetrics().horizontalAdvance(it->text(0)) <= shown + 1 - 2 * margin;
}

bool tree_scrolls(int id) {
  auto* t = dynamic_cast<detail::TreeView*>(widget_of(id));
  // True when the tree has its vertical scroll bar on show; false for an id that is not a tree.
  return t != nullptr && t->verticalScrollBar()->isVisibleTo(t);
}

// The item's tooltip, which relabel sets to the label itself; empty when the tree or the item is
// not found.
std::string tree_item_tip(int id, int item) {
  auto* t = dynamic_cast<detail::TreeView*>(widget_of(id));
  QTreeWidgetItem* it = t != nullptr ? t->find(item) : nullptr;
  return it != nullptr ? detail::str(it->toolTip(0)) : std::string();
}

// A missing or disabled item is left alone. After triggering, the menu that owns the action is
// closed, as choosing from it would close it.
void choose_popup_item(int item) {
  QAction* a = detail::popup_item(item);
  if (a == nullptr || !a->isEnabled()) return;
  a->trigger();
  if (auto* m = qobject_cast<QMenu*>(a->parent())) m->close();
}

void close_dialog() {
  if (QWidget* d = detail::current_dialog_widget()) d->close();
}

std::string control_tip(int id) {
  QWidget* w = widget_of(id);
  return w != nullptr ? detail::str(w->toolTip()) : std::string();
}

// processEvents lets the resize and the layout it starts finish before the caller looks at the
// dialog.
void resize_dialog(int width, int height) {
  if (QWidget* d = detail::current_dialog_widget()) {
    d->resize(width, height);
    QApplication::processEvents();
  }
}

// Closes every top-level window that is a QMainWindow.
void close_main_window() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->inherits("QMainWindow")) w->close();
  }
}

// col and row are 1-based. A cell without Qt::ItemIsEditable is left unchanged, as a user could
// not edit it. The model is changed directly, without opening an editor.
void edit_cell(int id, int col, int row, std::string_view text) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  if (!(g->model_->flags(i) & Qt::ItemIsEditable)) return;
  g->model_->setData(i, detail::qs(text), Qt::EditRole);
}

// Only the first horizontal splitter found is touched, and only when it has two panes. The total
// is kept: panes of 300 and 500 with right_width 200 become 600 and 200.
void resize_main_window(int width, int height, int right_width) {
  resize_main_window(width, height);
  QMainWindow* f = detail::main_frame();
  if (f == nullptr) return;
  for (QSplitter* s : f->findChildren<QSplitter*>()) {
    if (s->orientation() != Qt::Horizontal) continue;
    const QList<int> sizes = s->sizes();
    if (sizes.size() == 2) s->setSizes({sizes[0] + sizes[1] - right_width, right_width});
    break;
  }
  QApplication::processEvents();
}

// scrollTo first, so the cell is inside the viewport when its centre is clicked.
void click_cell(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  g->scrollTo(i);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

// True only when the grid and its window are shown and every one of four checks holds. The cell
// must lie in the viewport. It must lie in the viewport's visible region, not covered by a child.
// Mapped into window coordinates, it must lie inside the window. The window must fit on its
// screen, or have no screen.
bool cell_on_show(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr || !g->isVisible() || !g->window()->isVisible()) return false;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  if (!i.isValid()) return false;
  g->scrollTo(i);
  const QRect cell = g->visualRect(i);
  const QRect in_window(g->viewport()->mapTo(g->window(), cell.topLeft()), cell.size());
  const QScreen* s = g->window()->screen();
  const QRect window = g->window()->geometry();
  return g->viewport()->rect().contains(cell) &&
         g->viewport()->visibleRegion().boundingRect().contains(cell) &&
         g->window()->rect().contains(in_window) &&
         (s == nullptr || s->geometry().contains(window));
}

// Opens an editor on the current cell. It returns false when that editor is not a line edit.
// Otherwise it returns whether the editor holds exactly the typed text.
bool type_into_cell(int id, std::string_view text) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return false;
  g->edit(g->currentIndex());
  auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
  if (editor == nullptr) return false;
  editor->clear();
  QTest::keyClicks(editor, detail::qs(text));
  return editor->text() == detail::qs(text);
}

// The row's section is clicked at its vertical middle, in header viewport coordinates, and at the
// middle of the header's width. The row is scrolled into view first so its position is on show.
void click_row_label(int id, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  g->scrollTo(g->model_->index(row - 1, 0));
  QHeaderView* h = g->verticalHeader();
  const int y = h->sectionViewportPosition(row - 1) + h->sectionSize(row - 1) / 2;
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->width() / 2, y));
}

// Packs the colour as red + 256 green + 65536 blue: pure red gives 255, and (0, 128, 255) gives
// 32768 + 16711680 = 16744448. -1 when no grid is found or the cell sets no background.
int cell_background(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return -1;
  const QVariant v = g->model_->data(g->model_->index(row - 1, col - 1), Qt::BackgroundRole);
  if (!v.isValid()) return -1;
  const QColor c = v.value<QColor>();
  return c.red() + 256 * c.green() + 65536 * c.blue();
}

// Checks only the AlignRight bit, so right alignment combined with any vertical alignment counts.
bool cell_right_aligned(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return false;
  const QVariant v = g->model_->data(g->model_->index(row - 1, col - 1), Qt::TextAlignmentRole);
  return v.isValid() && (v.value<Qt::Alignment>() & Qt::AlignRight) != 0;
}

// As with list items, a plain click comes first so the cell is current before the double click.
void double_click_cell(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  g->scrollTo(i);
  const QPoint p = g->visualRect(i).center();
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

bool cell_editor_open(int id) {
  detail::GridView* g = detail::grid_of(id);
  return g != nullptr && g->editing();
}

GridHeaderLook grid_header_look(int id) {
  GridHeaderLook out;
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return out;
  // Pending events are handled first, so the header and the scroll bar report their settled
  // values.
  QCoreApplication::processEvents();
  QHeaderView* h = g->horizontalHeader();
  out.header_offset = h->offset();
  out.scroll_value = g->horizontalScrollBar()->value();
  // In per-item mode the scroll value counts columns and is turned into pixels. A value of 3 with
  // columns 80 wide, not reordered, gives 240. In per-pixel mode it already counts pixels.
  out.scroll_offset = g->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                          ? h->sectionPosition(h->logicalIndex(out.scroll_value))
                          : out.scroll_value;
  return out;
}

namespace {

// The menu or menu bar that shows action `a`.
QWidget* container_of(QAction* a) {
  // The first menu or menu bar among the action's associated widgets. nullptr when it has none,
  // for example an action shown only in a toolbar.
  for (QObject* o : a->associatedObjects()) {
    if (auto* w = qobject_cast<QWidget*>(o);
        w != nullptr &&
        (qobject_cast<QMenu*>(w) != nullptr || qobject_cast<QMenuBar*>(w) != nullptr))
      return w;
  }
  return nullptr;
}

QRect geometry_in(QWidget* container, QAction* a) {
  // `container` must be a QMenu or a QMenuBar, as container_of gives; anything else is cast as a
  // menu bar.
  if (auto* m = qobject_cast<QMenu*>(container)) return m->actionGeometry(a);
  return static_cast<QMenuBar*>(container)->actionGeometry(a);
}

// Makes the menu holding `a` show, opening the menus above it by clicks.
QWidget* open_container(QAction* a) {
  QWidget* c = container_of(a);
  auto* m = qobject_cast<QMenu*>(c);
  // A menu bar, or a menu already open, is returned as it is. A closed menu is opened through its
  // own action in the container above, recursively, so for nested submenus the outermost opens
  // first.
  if (m == nullptr || m->isVisible()) return c;
  QAction* above = m->menuAction();
  QWidget* outer = open_container(above);
  if (outer == nullptr) return nullptr;
  // The pointer is moved onto the item before the click, as a user's would be.
  QTest::mouseMove(outer, geometry_in(outer, above).center());
  QTest::mouseClick(outer, Qt::LeftButton, {}, geometry_in(outer, above).center());
  // Waits up to 50 × 10 ms = 500 ms for the menu to appear; nullptr when it does not.
  for (int k = 0; k < 50 && !m->isVisible(); ++k) QTest::qWait(10);
  return m->isVisible() ? m : nullptr;
}

}  // namespace

void hover_menu_item(int id) {
  QAction* a = detail::menu_item(id);
  if (a == nullptr) return;
  QWidget* c = open_container(a);
  if (c == nullptr) return;
  const QPoint p = geometry_in(c, a).center();
  // Two moves, one pixel apart, so the menu sees a move onto the item even when the pointer was
  // already at its centre. The events are then handled, so hover effects such as a status tip take
  // place before returning.
  QTest::mouseMove(c, p - QPoint(0, 1));
  QTest::mouseMove(c, p);
  QCoreApplication::processEvents();
}

// Closes every visible top-level menu, submenus included, then lets the closing finish.
void close_menus() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) m->close();
  }
  QCoreApplication::processEvents();
}

std::string status_bar_message() {
  QMainWindow* f = detail::main_frame();
  return f == nullptr ? std::string() : detail::str(f->statusBar()->currentMessage());
}

void resize_main_window(int width, int height) {
  QMainWindow* f = detail::main_frame();
  if (f == nullptr) return;
  f->resize(width, height);
  QCoreApplication::processEvents();
}

// Window 0 means the main window's central widget. Any other number names a graphics pane. 0 when
// that window is not found.
int window_width(int window) {
  if (window == 0) {
    QMainWindow* f = detail::main_frame();
    return f != nullptr && f->centralWidget() != nullptr ? f->centralWidget()->width() : 0;
  }
  detail::GraphicsPane* g = detail::graphics_pane(window);
  return g == nullptr ? 0 : g->width();
}

// The first toolbar widget that shows the command's action is grabbed as an image. An empty Pixmap
// comes back when there is no such action, main window or button.
Pixmap toolbar_button_picture(int command) {
  QAction* a = detail::tool_item(command);
  QMainWindow* f = detail::main_frame();
  if (a == nullptr || f == nullptr) return {};
  QWidget* button = nullptr;
  for (QToolBar* tb : f->findChildren<QToolBar*>()) {
    if ((button = tb->widgetForAction(a)) != nullptr) break;
  }
  if (button == nullptr) return {};
  const QImage img = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  Pixmap p;
  p.width = img.width();
  p.height = img.height();
  // Copied one scan line at a time, so argb holds width × height pixels, row by row from the top.
  for (int y = 0; y < img.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    p.argb.insert(p.argb.end(), line, line + img.width());
  }
  return p;
}

namespace {

// The first visible file dialog among the top-level windows, modal or not.
QFileDialog* open_file_dialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) return d;
  }
  return nullptr;
}

}  // namespace

// Reads the filter texts from the combo box of Qt's own dialog; empty when there is no such dialog
// or combo box, as with a native dialog.
std::vector<std::string> shown_file_filters() {
  std::vector<std::string> out;
  QFileDialog* d = open_file_dialog();
  if (d == nullptr) return out;
  auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (combo == nullptr) return out;
  for (int i = 0; i < combo->count(); ++i) out.push_back(detail::str(combo->itemText(i)));
  return out;
}

std::string shown_file_folder() {
  const QFileDialog* d = open_file_dialog();
  return d == nullptr ? std::string() : detail::str(d->directory().absolutePath());
}

// Rejecting closes the dialog as Cancel would.
void cancel_file_dialog() {
  if (QFileDialog* d = open_file_dialog()) d->reject();
}

namespace {

// The file dialog the user works in: the modal window on top, Qt's own dialog (a native one
// would leave it hidden) and drawn on the screen.
QFileDialog* file_dialog_at_work() {
  auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (d == nullptr || !d->isVisible()) return nullptr;
  // The window handle is null before the dialog was first shown, and not exposed until it is
  // drawn.
  const QWindow* w = d->windowHandle();
  return w != nullptr && w->isExposed() ? d : nullptr;
}

// The name field of Qt's own file dialog; nullptr when there is no dialog or no such field.
QLineEdit* name_box(const QFileDialog* d) {
  return d == nullptr ? nullptr : d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

}  // namespace

bool file_dialog_ready() { return file_dialog_at_work() != nullptr; }

// A readable account of the modal window for test failure messages, for example: the modal window
// is a QFileDialog titled "Save", folder "/tmp", name "a.trx".
std::string modal_window_state() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QFileDialog*>(w) != nullptr)
        return "no modal window is open; a file dialog exists but is not on show (a native "
               "dialog?)";
    }
    return "no modal window is open";
  }
  std::string state = std::string("the modal window is a ") + modal->metaObject()->className() +
                      " titled \"" + detail::str(modal->windowTitle()) + "\"";
  if (!modal->isVisible()) state += ", not on show";
  if (modal->windowHandle() == nullptr || !modal->windowHandle()->isExposed())
    state += ", not drawn on the screen";
  if (!modal->isActiveWindow()) state += ", not the active window";
  if (QWidget* f = QApplication::focusWidget())
    state += std::string(", focus on ") + f->metaObject()->className() + " " +
             detail::str(f->objectName());
  if (QWidget* p = QApplication::activePopupWidget())
    state += std::string(", popup ") + p->metaObject()->className();
  if (auto* d = qobject_cast<QFileDialog*>(modal)) {
    state += ", folder \"" + detail::str(d->directory().absolutePath()) + "\"";
    state += ", selected \"" + detail::str(d->selectedFiles().join(QLatin1Char('|'))) + "\"";
    const QLineEdit* name = name_box(d);
    const auto* type = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    if (name != nullptr) state += ", name \"" + detail::str(name->text()) + "\"";
    if (type != nullptr) state += ", type \"" + detail::str(type->currentText()) + "\"";
  }
  return state;
}

// `index` is 1-based: 3 sends Home and then Down twice, so the combo box should end at index 2.
// The result tells whether it did.
bool choose_file_type(int index) {
  QFileDialog* d = file_dialog_at_work();
  auto* type = d == nullptr ? nullptr : d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  if (type == nullptr || index < 1 || index > type->count()) return false;
  // By the keyboard: a click would open the list, whose items ignore a release that comes soon
  // after it opened.
  type->setFocus();
  QTest::keyClick(type, Qt::Key_Home);
  for (int i = 1; i < index; ++i) QTest::keyClick(type, Qt::Key_Down);
  return type->currentIndex() == index - 1;
}

namespace {

// Types `text` into the dialog's name box in place of what it held, as a user clicking there
// would.
QLineEdit* type_into_name_box(QFileDialog* d, std::string_view text) {
  // The click gives the field the focus, and Ctrl+A selects its text so the typed text replaces
  // it. The field comes back only when it then reads exactly `text`.
  QLineEdit* edit = name_box(d);
  if (edit == nullptr) return nullptr;
  QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, detail::qs(text));
  return edit->text() == detail::qs(text) ? edit : nullptr;
}

// The enabled, visible button with the accept role (Open or Save); nullptr when there is none.
QAbstractButton* accept_button(QFileDialog* d) {
  auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  if (box == nullptr) return nullptr;
  for (QAbstractButton* b : box->buttons()) {
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isEnabled() && b->isVisible())
      return b;
  }
  return nullptr;
}

// Resolves a relative path against the current folder and removes "." and ".." parts, so "a/../b"
// and "b" compare equal.
QString clean_absolute(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

}  // namespace

bool open_file_dialog_folder(std::string_view folder) {
  QFileDialog* d = file_dialog_at_work();
  QLineEdit* edit = name_box(d);
  if (edit == nullptr) return false;
  // The clipboard is replaced by `folder` here. When the dialog already shows the folder, nothing
  // is typed.
  const QString path = clean_absolute(detail::qs(folder));
  if (clean_absolute(d->directory().path()) == path) return true;
  // Pasted in one piece: typed key by key, each folder met on the way is highlighted in the
  // list while its parent loads in the background, and one left highlighted is what Enter
  // opens.
  QGuiApplication::clipboard()->setText(detail::qs(folder));
  QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // The list of completions that may have opened is closed as a user would, by Esc.
  if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
  const QStringList chosen = d->selectedFiles();
  // Enter is pressed only when the dialog's selection is exactly this folder; otherwise Enter
  // might open or take something else.
  if (chosen.size() != 1 || clean_absolute(chosen.front()) != path) return false;
  QTest::keyClick(edit, Qt::Key_Return);
  // True only when the dialog now shows the wanted folder.
  return clean_absolute(d->directory().path()) == path;
}

bool type_file_name(std::string_view name) {
  QFileDialog* d = file_dialog_at_work();
  return d != nullptr && type_into_name_box(d, name) != nullptr;
}

bool accept_file_dialog() {
  QFileDialog* d = file_dialog_at_work();
  const QLineEdit* edit = name_box(d);
  if (edit == nullptr) return false;
  // An item still highlighted in the list (matched while a path was typed, its folder loading
  // in the background) is what Save would take instead of the name.
  const QStringList chosen = d->selectedFiles();
  // The path the name box stands for: folder /home/u and name out.trx give /home/u/out.trx.
  const QString want = clean_absolute(d->directory().absoluteFilePath(edit->text()));
  if (chosen.size() != 1 || clean_absolute(chosen.front()) != want) return false;
  QAbstractButton* b = accept_button(d);
  if (b == nullptr) return false;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  // True means the button was clicked, not that the dialog accepted the name.
  return true;
}

void cancel_modal_windows() {
  // Rejects modal dialogs one by one, each revealing the one below. The loop stops at a modal
  // window that is not a dialog, or one still hidden, so a dialog that stays modal while hidden
  // cannot loop forever.
  while (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (!d->isVisible()) break;
    d->reject();
  }
}

namespace {

// The message box that is the modal window, on show and drawn on the screen; nullptr otherwise.
QMessageBox* box_on_show() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return nullptr;
  if (box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) return nullptr;
  return box;
}

}  // namespace

std::optional<ShownBox> message_box_on_show() {
  QMessageBox* box = box_on_show();
  if (box == nullptr) return std::nullopt;
  return ShownBox{detail::str(box->windowTitle()), detail::str(box->text())};
}

bool answer_message_box(int answer) {
  QMessageBox* box = box_on_show();
  if (box == nullptr) return false;
  // Answer 2 clicks No. Any other answer clicks Yes, and 1 falls back to OK. A box with only OK
  // answered 2 gives false.
  QAbstractButton* b = box->button(answer == 2 ? QMessageBox::No : QMessageBox::Yes);
  if (b == nullptr && answer == 1) b = box->button(QMessageBox::Ok);
  if (b == nullptr) return false;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  return true;
}

int focused_control() {
  detail::DialogWidget* d = detail::current_dialog_widget();
  const QWidget* f = d == nullptr ? nullptr : d->focusWidget();
  if (f == nullptr) return 0;
  // The innermost control that is or holds the focus widget (a field inside a group box is
  // the field).
  for (const QWidget* w = f; w != nullptr && w != d; w = w->parentWidget()) {
    for (const int id : d->control_order()) {
      const detail::Control* c = d->control(id);
      if (c != nullptr && c->widget == w) return id;
    }
  }
  return 0;
}

bool dialog_window_on_show() {
  const detail::DialogWidget* d = detail::current_dialog_widget();
  // A dialog shown as a pane inside another window does not count as a dialog window.
  return d != nullptr && !d->is_pane() && d->isVisible();
}

bool dialog_window_active() {
  return dialog_window_on_show() && detail::current_dialog_widget()->isActiveWindow();
}

bool control_shown_whole(int id) {
  QWidget* w = widget_of(id);
  if (w == nullptr || !w->isVisible() || w->width() <= 0 || w->height() <= 0) return false;
  // The control's rectangle cut by each widget that holds it, up to its window.
  QRect shown = w->rect();
  // Each step moves the rectangle into the parent's coordinates and cuts it by the parent. A
  // widget 100 × 20 at (50, 10) in a parent 120 wide keeps a width of 70, which is not 100, so the
  // control is not whole.
  for (const QWidget* p = w; !p->isWindow() && p->parentWidget() != nullptr;
       p = p->parentWidget()) {
    shown = shown.translated(p->pos()) & p->parentWidget()->rect();
  }
  if (shown.size() != w->size()) return false;
  const QWidget* window = w->window();
  const QScreen* screen = window->screen();
  // The window's frame, title bar included, must lie on its screen; a window without a screen
  // fails.
  return screen != nullptr && screen->geometry().contains(window->frameGeometry());
}

std::string dialog_title() {
  return dialog_window_on_show() ? detail::str(detail::current_dialog_widget()->windowTitle())
                                 : std::string();
}

void close_dialog_surely() {
  if (!dialog_window_on_show()) return;
  // QPointer so the timer sees a dialog deleted in the meantime as null and does nothing.
  QPointer<detail::DialogWidget> window = detail::current_dialog_widget();
  window->close();
  // When the dialog is still on show a second after close, it is unloaded through dialog_unload,
  // and msg_expose is posted for the current dialog.
  QTimer::singleShot(1000, [window] {
    if (window.isNull() || !window->isVisible()) return;
    dialog_unload(window->id());
    post_kit_message(msg_expose, current_dialog());
  });
}

void mouse(int window, int type, int button, int x, int y, int keys) {
  detail::GraphicsPane* g = detail::graphics_pane(window);
  if (g == nullptr) return;
  const QPoint p(x, y);
  // A move ignores the button and the keys. Any type not listed is ignored.
  switch (type) {
    case msg_mouse_down:
      QTest::mousePress(g, qt_button(button), mods(keys), p);
      break;
    case msg_mouse_up:
      QTest::mouseRelease(g, qt_button(button), mods(keys), p);
      break;
    case msg_mouse_move:
      QTest::mouseMove(g, p);
      break;
    case msg_double_click:
      QTest::mouseDClick(g, qt_button(button), mods(keys), p);
      break;
    default:
      break;
  }
}

}  // namespace kit::user
