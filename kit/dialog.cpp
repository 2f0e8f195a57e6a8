// Loading, showing, running and unloading dialogs, and the registry of loaded dialogs.
#include "kit/dialog.hpp"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <map>

#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/widget_messages.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"

namespace kit {
namespace detail {
namespace {

std::map<int, QPointer<DialogWidget>> dialogs;
int current = 0;
QPointer<QWidget> owner;

}  // namespace

DialogWidget* current_dialog_widget() { return dialog_widget(current); }

DialogWidget* dialog_widget(int id) {
  auto it = dialogs.find(id);
  if (it == dialogs.end()) return nullptr;
  if (it->second.isNull()) {
    dialogs.erase(it);
    return nullptr;
  }
  return it->second.data();
}

Control* current_control(int id) {
  DialogWidget* d = current_dialog_widget();
  if (d == nullptr) return nullptr;
  Control* c = d->control(id);
  if (c == nullptr || c->widget.isNull()) return nullptr;
  return c;
}

void forget_dialog(int id) {
  dialogs.erase(id);
  if (current == id) current = 0;
}

DialogWidget* load_dialog(int id, int parent_id, QWidget* pane_parent) {
  const DialogDecl* decl = find_dialog_decl(id);
  if (decl == nullptr) return nullptr;
  if (DialogWidget* old = dialog_widget(id)) {
    pop_modal(id);
    delete old;
    dialogs.erase(id);
  }
  auto* w = new DialogWidget(*decl, parent_id, owner.data(), pane_parent);
  dialogs[id] = w;
  current = id;
  return w;
}

void destroy_dialogs() {
  for (auto& [id, w] : dialogs) {
    if (!w.isNull() && !w->is_pane()) delete w.data();
  }
  dialogs.clear();
  current = 0;
}

void set_dialog_owner(QWidget* w) { owner = w; }

namespace {

// The frame the window manager adds around `w` (none before it was first shown).
QSize frame_extra(const QWidget* w) { return w->frameGeometry().size() - w->size(); }

}  // namespace

QSize room_on_screen(const QWidget* w) {
  QScreen* s = w->screen();
  if (s == nullptr) s = QGuiApplication::primaryScreen();
  if (s == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  return s->availableGeometry().size() - frame_extra(w);
}

void set_width_within_screen(QWidget* w, int width) {
  const int most = room_on_screen(w).width();
  w->resize(std::max(std::min(width, most), w->minimumSizeHint().width()), w->height());
}

void fit_to_screen(QWidget* w) {
  w->adjustSize();  // Qt's own natural size, at most two thirds of the screen
  if (w->sizeHint().width() > w->width()) set_width_within_screen(w, w->sizeHint().width());
}

void keep_on_screen(QWidget* w, QPoint at) {
  QScreen* s = QGuiApplication::screenAt(at + QPoint(w->width() / 2, w->height() / 2));
  if (s == nullptr) s = QGuiApplication::screenAt(at);
  if (s == nullptr) s = QGuiApplication::primaryScreen();
  if (s == nullptr) {
    w->move(at);
    return;
  }
  const QRect area = s->availableGeometry();
  const QSize extra = frame_extra(w);
  if (w->width() + extra.width() > area.width() || w->height() + extra.height() > area.height()) {
    w->resize(std::min(w->width(), area.width() - extra.width()),
              std::min(w->height(), area.height() - extra.height()));
  }
  const QSize outer = w->size() + extra;
  const int x =
      std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
  const int y =
      std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
  w->move(x, y);
}

}  // namespace detail

using namespace detail;

namespace {

// The owner's rectangle in screen coordinates: a pane's own geometry is relative to the window
// it sits in.
QRect screen_rect_of(QWidget* over) {
  if (over->isWindow()) return over->frameGeometry();
  return {over->mapToGlobal(QPoint(0, 0)), over->size()};
}

// Centred over the owner when it is on show, else over the screen's available area.
void centre_on(QWidget* w, QWidget* over) {
  fit_to_screen(w);
  QRect target;
  if (over != nullptr && over->isVisible()) {
    target = screen_rect_of(over);
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    target = s->availableGeometry();
  }
  const QSize outer = w->frameGeometry().size();
  keep_on_screen(w, target.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

// The declaration of control `control` of dialog `dialog`, null when none.
const ControlDecl* declared_control(int dialog, int control) {
  const DialogDecl* d = find_dialog_decl(dialog);
  if (d == nullptr) return nullptr;
  for (const ControlDecl& c : d->controls) {
    if (c.id == control) return &c;
  }
  return nullptr;
}

// True when m presses a button of dialog `id`, the current one, whose action reads number fields
// that are not all numbers within their ranges: the visible default button reads them all, other
// buttons those they declare. The refusal has been shown and the focus is on the field.
bool press_refused(const Message& m, int id) {
  if (m.type != msg_push_button || m.rec[0] != id || current != id) return false;
  DialogWidget* w = dialog_widget(id);
  const Control* c = w != nullptr ? w->control(m.rec[1]) : nullptr;
  if (c == nullptr) return false;
  if (c->kind == Kind::DefaultButton && m.rec[1] == w->default_button()) return !numbers_ok();
  const ControlDecl* d = declared_control(id, m.rec[1]);
  return d != nullptr && !d->reads_numbers.empty() && !detail::numbers_ok(*w, d->reads_numbers);
}

// True when the loop of dialog `id` is done with m before its handler: a refused press, or the
// check of a field that Return asked for, which is run here.
bool taken_by_number_check(const Message& m, int id) {
  if (m.type != msg_number_check) return press_refused(m, id);
  if (DialogWidget* w = dialog_widget(id); w != nullptr && m.rec[0] == id)
    (void)detail::numbers_ok(*w, {m.rec[1]});
  return true;
}

}  // namespace

bool dialog_load(int id, int parent_id) { return load_dialog(id, parent_id, nullptr) != nullptr; }

void dialog_unload(int id) {
  if (id == 0) id = current;
  DialogWidget* w = dialog_widget(id);
  if (w == nullptr) return;
  const int parent = w->parent_id();
  pop_modal(id);
  w->hide();
  delete w;
  dialogs.erase(id);
  if (current == id) current = dialog_widget(parent) != nullptr ? parent : 0;
}

bool dialog_select(int id) {
  if (dialog_widget(id) == nullptr) return false;
  current = id;
  return true;
}

int current_dialog() { return current; }
bool dialog_loaded(int id) { return dialog_widget(id) != nullptr; }

int dialog_show(int x, int y, int focus_field, int type) {
  DialogWidget* w = current_dialog_widget();
  if (w == nullptr) return 0;
  const int id = w->id();
  if (w->is_pane()) {
    w->show();
    return 0;
  }
  push_modal(id);
  if (x >= 0 && y >= 0) {
    fit_to_screen(w);
    keep_on_screen(w, QPoint(x, y));
  } else {
    QWidget* over = dialog_widget(w->parent_id());
    if (over == nullptr) over = QApplication::activeWindow();
    centre_on(w, over);
  }
  w->show();
  w->raise();
  w->activateWindow();
  if (Control* f = w->control(focus_field); f != nullptr && !f->widget.isNull())
    f->widget->setFocus();
  if (type != show_modal) return 0;
  int exit_button = 0;
  for (;;) {
    const Message m = next_kit_message();
    if (taken_by_number_check(m, id)) continue;
    if (m.type == msg_push_button && m.rec[0] == id) {
      exit_button = m.rec[1];
      break;
    }
  }
  if (DialogWidget* still = dialog_widget(id)) still->hide();
  pop_modal(id);
  set_last_result(exit_button == 1 ? 1 : 0);
  return exit_button;
}

void dialog_hide(int id) {
  if (id == 0) id = current;
  if (DialogWidget* w = dialog_widget(id)) {
    w->hide();
    pop_modal(id);
  }
}

bool run_dialog(const DialogRun& run) {
  if (!dialog_load(run.id, run.parent_id)) return false;
  if (run.init) run.init();
  dialog_select(run.id);
  dialog_show(run.x, run.y, 0, show_semi_modeless);
  if (run.after_show) run.after_show();
  while (run.handler && dialog_loaded(run.id)) {
    const Message m = next_kit_message();
    if (taken_by_number_check(m, run.id)) continue;
    if (run.handler(m)) break;
  }
  dialog_unload(run.id);
  if (run.parent_id != 0) dialog_select(run.parent_id);
  return true;
}

void set_dialog_title(std::string_view title) {
  if (DialogWidget* w = current_dialog_widget()) w->setWindowTitle(qs(title));
}

void set_dialog_width(int width_units) {
  if (DialogWidget* w = current_dialog_widget()) w->set_width_units(width_units);
}

bool save_dialog_picture(std::string_view path) {
  DialogWidget* w = current_dialog_widget();
  if (w == nullptr) return false;
  if (!w->isVisible()) w->adjustSize();
  return w->grab().save(qs(path));
}

ScreenRect control_screen_rect(int id) {
  Control* c = current_control(id);
  if (c == nullptr) return {};
  const QPoint p = c->widget->mapToGlobal(QPoint(0, 0));
  return {p.x(), p.y(), c->widget->width(), c->widget->height()};
}

ScreenRect dialog_screen_rect() {
  DialogWidget* w = current_dialog_widget();
  if (w == nullptr) return {};
  const QRect r = w->frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace kit
