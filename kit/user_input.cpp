// Simulated user input through QTest's event functions.
#include "kit/user_input.hpp"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QApplication>
#include <QTest>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/graphics_pane.hpp"
#include "kit/detail/grid_view.hpp"
#include "kit/detail/main_frame.hpp"
#include "kit/message.hpp"

namespace kit::user {
namespace {

using detail::current_control;

QWidget* widget_of(int id) {
  detail::Control* c = current_control(id);
  return c == nullptr ? nullptr : c->widget.data();
}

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
  }
  return Qt::Key_unknown;
}

Qt::KeyboardModifiers mods(int keys) {
  Qt::KeyboardModifiers m;
  if (keys & 1) m |= Qt::ControlModifier;
  if (keys & 2) m |= Qt::ShiftModifier;
  return m;
}

Qt::MouseButton qt_button(int b) {
  return b == 2 ? Qt::MiddleButton : b == 3 ? Qt::RightButton : Qt::LeftButton;
}

}  // namespace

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

void type_text(int id, std::string_view text) {
  QWidget* w = widget_of(id);
  if (w == nullptr) return;
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && b->isEditable()) w = b->lineEdit();
  w->setFocus();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();  // typing replaces the number
  QTest::keyClicks(w, detail::qs(text));
}

void press_key(int id, Key key) {
  QWidget* w = widget_of(id);
  if (w == nullptr) return;
  w->setFocus();
  QTest::keyClick(w, qt_key(key));
}

void choose_item(int id, int index) {
  QWidget* w = widget_of(id);
  if (auto* l = qobject_cast<QListWidget*>(w); l != nullptr && index >= 1 && index <= l->count()) {
    const QRect r = l->visualItemRect(l->item(index - 1));
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  }
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && index >= 1 && index <= b->count()) {
    // What choosing from the open list does: the index changes and the choice is reported.
    b->setCurrentIndex(index - 1);
    emit b->activated(index - 1);
  }
}

void double_click_item(int id, int index) {
  auto* l = qobject_cast<QListWidget*>(widget_of(id));
  if (l == nullptr || index < 1 || index > l->count()) return;
  const QRect r = l->visualItemRect(l->item(index - 1));
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
}

void choose_popup_item(int item) {
  QAction* a = detail::popup_item(item);
  if (a == nullptr || !a->isEnabled()) return;
  a->trigger();
  if (auto* m = qobject_cast<QMenu*>(a->parent())) m->close();
}

void close_dialog() {
  if (QWidget* d = detail::current_dialog_widget()) d->close();
}

void close_main_window() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->inherits("QMainWindow")) w->close();
  }
}

void edit_cell(int id, int col, int row, std::string_view text) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  if (!(g->model_->flags(i) & Qt::ItemIsEditable)) return;
  g->model_->setData(i, detail::qs(text), Qt::EditRole);
}

void click_cell(int id, int col, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  const QModelIndex i = g->model_->index(row - 1, col - 1);
  g->scrollTo(i);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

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

void click_row_label(int id, int row) {
  detail::GridView* g = detail::grid_of(id);
  if (g == nullptr) return;
  g->scrollTo(g->model_->index(row - 1, 0));
  QHeaderView* h = g->verticalHeader();
  const int y = h->sectionViewportPosition(row - 1) + h->sectionSize(row - 1) / 2;
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->width() / 2, y));
}

void mouse(int window, int type, int button, int x, int y, int keys) {
  detail::GraphicsPane* g = detail::graphics_pane(window);
  if (g == nullptr) return;
  const QPoint p(x, y);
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
