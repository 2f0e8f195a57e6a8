// The main window with its menus, accelerators, tool bar, status bar and panes.
#include "kit/mainwindow.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <memory>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/graphics_pane.hpp"
#include "kit/detail/main_frame.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"

namespace kit {
namespace detail {
namespace {

QImage to_image(const Pixmap& p) {
  if (p.width <= 0 || p.height <= 0 ||
      p.argb.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height))
    return {};
  QImage img(p.width, p.height, QImage::Format_ARGB32);
  for (int y = 0; y < p.height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < p.width; ++x)
      line[x] = p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                       static_cast<std::size_t>(x)];
  }
  return img;
}

// A tool-bar picture as a greyed button shows it: without colour and two thirds of the way to the
// bar's background, so that it reads as unavailable whatever the style would make of it.
QImage greyed(const QImage& picture, QColor background) {
  QImage out = picture.convertToFormat(QImage::Format_ARGB32);
  const int bg = qGray(background.rgb());
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int g = qGray(line[x]) + (bg - qGray(line[x])) * 2 / 3;
      line[x] = qRgba(g, g, g, qAlpha(line[x]));
    }
  }
  return out;
}

QIcon tool_icon(const QImage& picture, QColor background) {
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(greyed(picture, background)), QIcon::Disabled);
  return icon;
}

// Gives the first pane of a splitter a quarter of its width the first time the splitter is laid
// out with a width (sizes set before that are scaled by guesses of the panes' hints), then goes.
class QuarterOnFirstLayout final : public QObject {
public:
  explicit QuarterOnFirstLayout(QSplitter* split) : QObject(split), split_(split) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Resize && split_->width() > 0) {
      const int w = split_->width() - split_->handleWidth();
      split_->setSizes({w / 4, w - w / 4});
      split_->removeEventFilter(this);
      deleteLater();
    }
    return QObject::eventFilter(o, e);
  }

private:
  QSplitter* split_;
};

// A pane's dialog inside a frameless scroll area: it fills its pane, and scrolls where the pane is
// smaller than the dialog's least size. A pane gives up room that way (to the tree's pane beside
// it, when a larger font widens the labels), and the main window never grows past the screen for
// what its panes hold.
QScrollArea* scrolling(QWidget* dialog, QWidget* pane) {
  auto* area = new QScrollArea(pane);
  area->setFrameShape(QFrame::NoFrame);
  area->setFocusPolicy(Qt::NoFocus);  // the dialog's controls take the keys, as before
  area->setWidgetResizable(true);
  area->setWidget(dialog);
  return area;
}

class MainFrame final : public QMainWindow {
public:
  MainFrame() { setAttribute(Qt::WA_DeleteOnClose, false); }

protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Record r{};
    r[0] = main_window_id;
    post_kit_message(msg_close_request, r);
  }
};

// A pane: a container that holds a dialog, a graphics picture, or, once split, a splitter.
struct Pane {
  QPointer<QWidget> holder;  // the widget placed in the parent splitter
  QPointer<GraphicsPane> graphics;
  int dialog = 0;
};

struct MenuEntry {
  QPointer<QAction> action;
  int parent = -1;  // id of the pop-up holding it; -1 at the top
  std::string prompt;
};

struct State {
  QPointer<MainFrame> frame;
  QPointer<QLabel> status1;
  std::map<int, Pane> panes;
  int next_pane = 1;
  int current_window = main_window_id;
  std::map<int, MenuEntry> menu;           // items and pop-ups by id
  std::map<int, QPointer<QAction>> tools;  // tool-bar buttons by command
  std::vector<QPointer<QAction>> accelerators;
  std::map<int, std::unique_ptr<QMenu>> popups;  // pop-up menus by menu id
  std::map<int, MenuEntry> popup_items;          // their items by id
  int unnamed_popup = -1000;
};

State& st() {
  static State s;
  return s;
}

QPointer<GraphicsPane> target;

void post_command(int window, int command) {
  Record r{};
  r[0] = window;
  r[1] = command;
  post_kit_message(msg_command, r);
}

MenuEntry* find_entry(int id) {
  auto& s = st();
  if (auto it = s.menu.find(id); it != s.menu.end() && !it->second.action.isNull())
    return &it->second;
  if (auto it = s.popup_items.find(id); it != s.popup_items.end() && !it->second.action.isNull())
    return &it->second;
  return nullptr;
}

// An item runs only when it and every pop-up above it are enabled.
bool reachable(int id) {
  for (MenuEntry* e = find_entry(id); e != nullptr; e = find_entry(e->parent)) {
    if (!e->action->isEnabled()) return false;
  }
  return true;
}

void show_prompt(const std::string& prompt) {
  if (auto* f = st().frame.data()) f->statusBar()->showMessage(qs(prompt));
}

// Qt itself puts an action's status tip in the status bar when the pointer enters the item (and
// clears it with an empty tip), after the hovered signal: the prompt must be the tip, or it is
// wiped out at once.
MenuEntry entry_of(QAction* a, int parent, std::string prompt) {
  a->setStatusTip(qs(prompt));
  return MenuEntry{a, parent, std::move(prompt)};
}

void fill_menu(QMenu* into, const std::vector<MenuItemDecl>& items, int parent,
               std::map<int, MenuEntry>& table, bool popup_of_dialog) {
  for (const MenuItemDecl& item : items) {
    if (item.separator) {
      into->addSeparator();
      continue;
    }
    if (!item.children.empty()) {
      QMenu* sub = into->addMenu(qs(item.text));
      const int pid = item.id != 0 ? item.id : st().unnamed_popup--;
      table[pid] = entry_of(sub->menuAction(), parent, item.prompt);
      sub->menuAction()->setEnabled(!item.grey);
      QObject::connect(sub->menuAction(), &QAction::hovered, sub,
                       [p = item.prompt] { show_prompt(p); });
      fill_menu(sub, item.children, pid, table, popup_of_dialog);
      continue;
    }
    QAction* a = into->addAction(qs(item.text));
    a->setEnabled(!item.grey);
    a->setCheckable(item.checkable || item.ticked);
    a->setChecked(item.ticked);
    table[item.id] = entry_of(a, parent, item.prompt);
    const int id = item.id;
    QObject::connect(a, &QAction::hovered, a, [id] {
      if (MenuEntry* e = find_entry(id)) show_prompt(e->prompt);
    });
    if (popup_of_dialog) {
      // Qt has toggled the check mark already; the owner reads it later.
      QObject::connect(a, &QAction::triggered, a, [a, id] {
        QObject* o = a->parent();
        while (o != nullptr && !o->property("kit_owner").isValid()) o = o->parent();
        post_command(o != nullptr ? o->property("kit_owner").toInt() : 0, id);
      });
    } else {
      // Ticks of the main menu move only when the program sets them: undo Qt's own toggle.
      QObject::connect(a, &QAction::triggered, a, [a, id] {
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        post_command(main_window_id, id);
      });
    }
  }
}

GraphicsPane* make_graphics(int id, QWidget* parent) {
  auto* g = new GraphicsPane(id, parent);
  return g;
}

QMenu* popup_menu(int menu_id) {
  auto it = st().popups.find(menu_id);
  return it == st().popups.end() ? nullptr : it->second.get();
}

}  // namespace

GraphicsPane* graphics_target() { return target.data(); }
void set_graphics_target(GraphicsPane* pane) { target = pane; }

GraphicsPane* graphics_pane(int id) {
  auto& s = st();
  auto it = s.panes.find(id);
  return it == s.panes.end() ? nullptr : it->second.graphics.data();
}

QAction* menu_item(int id) {
  auto it = st().menu.find(id);
  return it == st().menu.end() ? nullptr : it->second.action.data();
}

QAction* tool_item(int command) {
  auto it = st().tools.find(command);
  return it == st().tools.end() ? nullptr : it->second.data();
}

QMainWindow* main_frame() { return st().frame.data(); }

QAction* popup_item(int id) {
  auto it = st().popup_items.find(id);
  return it == st().popup_items.end() ? nullptr : it->second.action.data();
}

void destroy_all_windows() {
  close_main_window();
  auto& s = st();
  s.popups.clear();
  s.popup_items.clear();
  destroy_dialogs();
}

}  // namespace detail

using namespace detail;

void open_main_window(const MainWindowDecl& decl) {
  auto& s = st();
  if (!s.frame.isNull()) close_main_window();
  auto* f = new MainFrame();
  s.frame = f;
  set_dialog_owner(f);
  f->setWindowTitle(qs(decl.title));
  if (QScreen* scr = QGuiApplication::primaryScreen()) {
    const QRect a = scr->availableGeometry();
    f->resize(a.width() * 8 / 10, a.height() * 8 / 10);
    f->move(a.x() + a.width() / 10, a.y() + a.height() / 10);
  }
  // Menu bar: each top entry is a pop-up.
  for (const MenuItemDecl& top : decl.menu.items) {
    if (top.separator) continue;
    QMenu* m = f->menuBar()->addMenu(qs(top.text));
    const int pid = top.id != 0 ? top.id : s.unnamed_popup--;
    s.menu[pid] = entry_of(m->menuAction(), -1, top.prompt);
    m->menuAction()->setEnabled(!top.grey);
    QObject::connect(m->menuAction(), &QAction::hovered, m, [p = top.prompt] { show_prompt(p); });
    fill_menu(m, top.children, pid, s.menu, false);
  }
  for (const AcceleratorDecl& acc : decl.accelerators) {
    auto* a = new QAction(f);
    a->setShortcut(QKeySequence(qs(acc.keys)));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setProperty("kit_keys", qs(acc.keys));
    const int cmd = acc.command;
    QObject::connect(a, &QAction::triggered, a, [cmd] { trigger_command(cmd); });
    f->addAction(a);
    s.accelerators.push_back(a);
  }
  if (!decl.toolbar.commands.empty()) {
    QToolBar* tb = f->addToolBar(QStringLiteral("tools"));
    tb->setMovable(false);
    tb->setIconSize(QSize(decl.toolbar.button_width, decl.toolbar.button_height));
    const QImage strip = to_image(decl.toolbar.strip);
    int image = 0;
    for (int cmd : decl.toolbar.commands) {
      if (cmd == 0) {
        tb->addSeparator();
        continue;
      }
      QAction* a = tb->addAction(QString::number(cmd));
      const int x = image * decl.toolbar.button_width;
      if (!strip.isNull() && x + decl.toolbar.button_width <= strip.width()) {
        a->setIcon(
            tool_icon(strip.copy(x, 0, decl.toolbar.button_width, decl.toolbar.button_height),
                      tb->palette().color(QPalette::Window)));
      }
      ++image;
      QObject::connect(a, &QAction::triggered, a, [cmd] { post_command(main_window_id, cmd); });
      s.tools[cmd] = a;
    }
  }
  s.status1 = new QLabel(f);
  f->statusBar()->addWidget(s.status1, 1);
  // The frame's central widget is pane 0's holder until it is split.
  auto* central = new QWidget(f);
  central->setLayout(new QVBoxLayout);
  central->layout()->setContentsMargins(0, 0, 0, 0);
  f->setCentralWidget(central);
  s.panes[main_window_id] = Pane{central, nullptr, 0};
  s.current_window = main_window_id;
  f->show();
}

void close_main_window() {
  auto& s = st();
  for (auto& [id, p] : s.panes) {
    if (p.dialog != 0) forget_dialog(p.dialog);
  }
  s.panes.clear();
  s.menu.clear();
  s.tools.clear();
  s.accelerators.clear();
  s.next_pane = 1;
  s.current_window = main_window_id;
  target = nullptr;
  set_dialog_owner(nullptr);
  delete s.frame.data();
  s.frame = nullptr;
}

bool main_window_open() { return !st().frame.isNull(); }

bool save_main_window_picture(std::string_view path) {
  auto* f = st().frame.data();
  if (f == nullptr) return false;
  return f->grab().save(qs(path));
}

void set_main_window_title(std::string_view title) {
  if (auto* f = st().frame.data()) f->setWindowTitle(qs(title));
}

std::string main_window_title() {
  auto* f = st().frame.data();
  return f == nullptr ? std::string() : str(f->windowTitle());
}

SplitPanes window_split(int window, int kind, int first_dialog) {
  auto& s = st();
  auto it = s.panes.find(window);
  if (it == s.panes.end() || it->second.holder.isNull() || it->second.dialog != 0) return {};
  QWidget* holder = it->second.holder;
  // A graphics pane that is split gives its place to the splitter.
  if (!it->second.graphics.isNull()) {
    delete it->second.graphics.data();
    it->second.graphics = nullptr;
  }
  if (holder->layout() == nullptr) {
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
  }
  auto* split = new QSplitter(kind == split_stacked ? Qt::Vertical : Qt::Horizontal, holder);
  holder->layout()->addWidget(split);
  SplitPanes out;
  for (int k = 0; k < 2; ++k) {
    const int id = s.next_pane++;
    auto* h = new QWidget(split);
    h->setLayout(new QVBoxLayout);
    h->layout()->setContentsMargins(0, 0, 0, 0);
    split->addWidget(h);
    Pane p{h, nullptr, 0};
    if (k == 0 && first_dialog != 0) {
      if (DialogWidget* d = load_dialog(first_dialog, 0, h)) {
        h->layout()->addWidget(scrolling(d, h));
        d->show();
        p.dialog = first_dialog;
      }
    }
    if (p.dialog == 0) {
      p.graphics = make_graphics(id, h);
      h->layout()->addWidget(p.graphics);
    }
    s.panes[id] = p;
    (k == 0 ? out.first : out.second) = id;
  }
  if (kind == split_side_by_side && first_dialog != 0) {
    // A dialog beside a picture (the tree beside the sheet and the plot) takes a quarter of the
    // width, and a wider window widens the other side only.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->installEventFilter(new QuarterOnFirstLayout(split));
  } else {
    split->setSizes({1024, 1024});
  }
  return out;
}

bool select_window(int id) {
  auto& s = st();
  auto it = s.panes.find(id);
  if (it == s.panes.end()) return false;
  s.current_window = id;
  if (!it->second.graphics.isNull()) target = it->second.graphics;
  if (it->second.dialog != 0) dialog_select(it->second.dialog);
  return true;
}

int current_window() { return st().current_window; }

void activate_window(int id) {
  auto& s = st();
  if (s.frame.isNull()) return;
  s.frame->activateWindow();
  s.frame->raise();
  if (auto it = s.panes.find(id); it != s.panes.end() && !it->second.holder.isNull())
    it->second.holder->setFocus();
}

void menu_set_state(int id, int kind, int value) {
  MenuEntry* e = find_entry(id);
  if (e == nullptr) return;
  if (kind == menu_enabled) e->action->setEnabled(value != 0);
  if (kind == menu_ticked) {
    e->action->setCheckable(true);
    e->action->setChecked(value != 0);
  }
  if (auto it = st().tools.find(id);
      kind == menu_enabled && it != st().tools.end() && !it->second.isNull())
    it->second->setEnabled(value != 0);
}

int menu_get_state(int id, int kind) {
  MenuEntry* e = find_entry(id);
  if (e == nullptr) return 0;
  if (kind == menu_enabled) return e->action->isEnabled() ? 1 : 0;
  if (kind == menu_ticked) return e->action->isChecked() ? 1 : 0;
  return 0;
}

void menu_set_text(int id, std::string_view text) {
  if (MenuEntry* e = find_entry(id)) e->action->setText(qs(text));
}

std::string menu_text(int id) {
  MenuEntry* e = find_entry(id);
  return e == nullptr ? std::string() : str(e->action->text());
}

void menu_set_prompt(int id, std::string_view prompt) {
  if (MenuEntry* e = find_entry(id)) *e = entry_of(e->action, e->parent, std::string(prompt));
}

std::string menu_prompt(int id) {
  MenuEntry* e = find_entry(id);
  return e == nullptr ? std::string() : e->prompt;
}

void menu_set_bitmaps(int id, const Pixmap& unchecked, const Pixmap& checked) {
  MenuEntry* e = find_entry(id);
  if (e == nullptr) return;
  QIcon icon;
  const QImage off = to_image(unchecked), on = to_image(checked);
  if (!off.isNull()) icon.addPixmap(QPixmap::fromImage(off), QIcon::Normal, QIcon::Off);
  if (!on.isNull()) icon.addPixmap(QPixmap::fromImage(on), QIcon::Normal, QIcon::On);
  e->action->setIcon(icon);
}

void menu_insert_after(int after_id, int id, std::string_view text, std::string_view prompt) {
  auto& s = st();
  MenuEntry* after = find_entry(after_id);
  if (after == nullptr || find_entry(id) != nullptr) return;
  MenuEntry* parent = find_entry(after->parent);
  if (parent == nullptr || parent->action->menu() == nullptr) return;
  QMenu* m = parent->action->menu();
  const auto actions = m->actions();
  const auto pos = actions.indexOf(after->action.data());
  QAction* before = pos + 1 < actions.size() ? actions[pos + 1] : nullptr;
  auto* a = new QAction(qs(text), m);
  a->setCheckable(true);
  m->insertAction(before, a);
  const int pid = after->parent;
  s.menu[id] = entry_of(a, pid, std::string(prompt));
  QObject::connect(a, &QAction::hovered, a, [id] {
    if (MenuEntry* e = find_entry(id)) show_prompt(e->prompt);
  });
  QObject::connect(a, &QAction::triggered, a, [a, id] {
    a->setChecked(!a->isChecked());  // the program moves the tick
    post_command(main_window_id, id);
  });
}

void menu_insert_separator_after(int after_id) {
  MenuEntry* after = find_entry(after_id);
  if (after == nullptr) return;
  MenuEntry* parent = find_entry(after->parent);
  if (parent == nullptr || parent->action->menu() == nullptr) return;
  QMenu* m = parent->action->menu();
  const auto actions = m->actions();
  const auto pos = actions.indexOf(after->action.data());
  QAction* before = pos + 1 < actions.size() ? actions[pos + 1] : nullptr;
  m->insertSeparator(before);
}

void toolbar_set_tip(int command, std::string_view tip) {
  auto it = st().tools.find(command);
  if (it != st().tools.end() && !it->second.isNull()) it->second->setToolTip(qs(tip));
}

std::string toolbar_tip(int command) {
  auto it = st().tools.find(command);
  return it != st().tools.end() && !it->second.isNull() ? str(it->second->toolTip())
                                                        : std::string();
}

void status_set_text(int pane, std::string_view text) {
  if (pane == 1 && !st().status1.isNull()) st().status1->setText(qs(text));
}

std::string status_text(int pane) {
  return pane == 1 && !st().status1.isNull() ? str(st().status1->text()) : std::string();
}

void define_popup_menu(const MenuDecl& menu) {
  auto& s = st();
  auto m = std::make_unique<QMenu>();
  fill_menu(m.get(), menu.items, menu.id, s.popup_items, true);
  s.popups[menu.id] = std::move(m);
}

void popup_menu_below(int menu_id, int id) {
  Control* c = current_control(id);
  QMenu* m = popup_menu(menu_id);
  if (c == nullptr || m == nullptr) return;
  m->setProperty("kit_owner", current_dialog());
  QPoint p = c->widget->mapToGlobal(QPoint(0, c->widget->height()));
  p.setX(std::max(0, p.x()));
  m->popup(p);
}

bool trigger_command(int command) {
  if (st().frame.isNull() || !reachable(command)) return false;
  post_command(main_window_id, command);
  return true;
}

bool trigger_accelerator(std::string_view keys) {
  const QKeySequence want(qs(keys));
  for (auto& a : st().accelerators) {
    if (!a.isNull() && a->shortcut() == want) {
      a->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace kit
