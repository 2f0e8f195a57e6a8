// Dialogs built from their declarations, and their field calls.
#include "kit/dialog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/detail.hpp"
#include "kit/kit.hpp"

namespace kit {
namespace detail {
namespace {

std::map<int, QPointer<DialogWidget>> dialogs;
int current = 0;
int popup_owner = 0;

constexpr int item_id_role = Qt::UserRole + 1;

bool is_button(Kind k) {
  return k == Kind::PushButton || k == Kind::DefaultButton || k == Kind::HiddenDefaultButton ||
         k == Kind::CommandLink;
}

bool is_line_edit(Kind k) {
  return k == Kind::IntField || k == Kind::RealField || k == Kind::Output || k == Kind::Edit;
}

QString font_family_or_default(const std::string& family) {
  if (family.empty()) return {};
  const QString f = qs(family);
  return QFontDatabase::hasFamily(f) ? f : QString();
}

}  // namespace

// Notes arrow keys on radio buttons so that the change message names the radio left and the one
// entered.
class RadioKeyFilter final : public QObject {
public:
  explicit RadioKeyFilter(DialogWidget* d) : QObject(d), d_(d) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      d_->radio_arrow_ =
          (k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down);
    } else if (e->type() == QEvent::MouseButtonPress) {
      d_->radio_arrow_ = false;
    }
    return QObject::eventFilter(o, e);
  }

private:
  DialogWidget* d_;
};

// A dialog window belongs to the main window when one is open: it stays above it and off the
// task bar.
DialogWidget::DialogWidget(const DialogDecl& decl, int parent_id, QWidget* pane_parent)
    : QWidget(pane_parent != nullptr ? pane_parent : main_frame()),
      id_(decl.id),
      parent_id_(parent_id),
      pane_(pane_parent != nullptr) {
  if (!pane_) {
    Qt::WindowFlags f =
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (decl.frameless) f = Qt::Dialog | Qt::FramelessWindowHint;
    setWindowFlags(f);
    setWindowModality(Qt::ApplicationModal);
  }
  setWindowTitle(qs(decl.title));
  build(decl);
}

// However it goes (unloaded, or taken down with the main window), it is no longer modal.
DialogWidget::~DialogWidget() { pop_modal(id_); }

Control* DialogWidget::control(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

QButtonGroup* DialogWidget::radio_group(int first_id) {
  auto it = radio_groups_.find(first_id);
  return it == radio_groups_.end() ? nullptr : it->second;
}

void DialogWidget::press(int button) { emit_button(id_, button); }

void DialogWidget::press_default() {
  if (default_button_ == 0) return;
  Control* c = control(default_button_);
  if (c != nullptr && c->state != state_disabled) press(default_button_);
}

void DialogWidget::press_cancel() {
  Control* c = control(2);
  if (c != nullptr && is_button(c->kind) && c->state == state_enabled) press(2);
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    press_cancel();
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Enter on a push button that has the focus presses that button, not the default one.
    if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b != nullptr && b->isEnabled()) {
      b->click();
      e->accept();
      return;
    }
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && default_button_ != 0) {
    press_default();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void DialogWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  press_cancel();
}

void DialogWidget::set_width_units(int units) {
  const int px = dialog_units_to_px(this, units);
  if (right_panel_ != nullptr) {
    const int needed =
        left_panel_->sizeHint().width() + right_panel_->minimumSizeHint().width() / 2;
    right_panel_->setVisible(px >= needed);
  }
  if (layout() != nullptr) layout()->activate();
  resize(std::max(px, minimumSizeHint().width()), height());
}

void DialogWidget::build(const DialogDecl& decl) {
  auto* root = new QHBoxLayout(this);
  left_panel_ = new QWidget(this);
  auto* left = new QGridLayout(left_panel_);
  root->addWidget(left_panel_);
  QGridLayout* right = nullptr;
  const bool any_right = std::any_of(decl.controls.begin(), decl.controls.end(),
                                     [](const ControlDecl& c) { return c.right_panel; });
  if (any_right) {
    right_panel_ = new QWidget(this);
    right = new QGridLayout(right_panel_);
    root->addWidget(right_panel_);
  }
  std::map<QGridLayout*, int> next_row;
  std::map<int, QGridLayout*> group_layouts;
  auto* radio_filter = new RadioKeyFilter(this);

  for (const ControlDecl& c : decl.controls) {
    QWidget* w = make_control(c);
    Control ctl;
    ctl.id = c.id;
    ctl.kind = c.kind;
    ctl.widget = w;
    ctl.group = c.kind == Kind::Radio ? (c.group != 0 ? c.group : c.id) : 0;
    ctl.min = c.min;
    ctl.max = c.max;
    ctl.step = c.step;
    ctl.format = c.format;
    if (c.kind == Kind::Grid) ctl.grid = static_cast<GridView*>(w);
    auto [it, inserted] = controls_.insert_or_assign(c.id, ctl);
    (void)inserted;

    if (c.kind == Kind::DefaultButton || c.kind == Kind::HiddenDefaultButton) {
      if (default_button_ == 0) default_button_ = c.id;
    }
    if (c.kind == Kind::Radio) {
      QButtonGroup*& g = radio_groups_[ctl.group];
      if (g == nullptr) {
        g = new QButtonGroup(this);
        g->setExclusive(true);
        // The radio that loses its mark is the one an arrow key left.
        QObject::connect(g, &QButtonGroup::idToggled, this,
                         [this, group = ctl.group](int id, bool on) {
                           if (!on) radio_left_[group] = id;
                         });
      }
      g->addButton(static_cast<QRadioButton*>(w), c.id);
      w->installEventFilter(radio_filter);
    }

    // Place it: in its group box, in the right panel, or in the main grid.
    QGridLayout* into = c.right_panel ? right : left;
    if (c.box != 0 && group_layouts.count(c.box) != 0) into = group_layouts[c.box];
    if (c.kind == Kind::HiddenDefaultButton) {
      w->setVisible(false);
    } else {
      int row = c.row >= 0 ? c.row : next_row[into];
      into->addWidget(w, row, c.col, c.row_span, c.col_span);
      next_row[into] = std::max(next_row[into], row + c.row_span);
    }
    if (c.kind == Kind::GroupBox) {
      auto* gl = new QGridLayout(w);
      group_layouts[c.id] = gl;
    }
    connect_changes(it->second);
  }
  // Initial states after every control exists.
  for (const ControlDecl& c : decl.controls) {
    if (c.state != state_enabled && c.kind != Kind::HiddenDefaultButton) {
      const int keep = current;
      current = id_;
      dialogs[id_] = this;
      set_state(c.id, c.state);
      current = keep;
    } else if (c.kind == Kind::HiddenDefaultButton && c.state == state_disabled) {
      controls_[c.id].state = state_disabled;
      controls_[c.id].widget->setEnabled(false);
    }
  }
}

QWidget* DialogWidget::make_control(const ControlDecl& c) {
  CodeChange code;
  QWidget* w = nullptr;
  const QString text = qs(c.text);
  switch (c.kind) {
    case Kind::PushButton:
    case Kind::DefaultButton:
    case Kind::HiddenDefaultButton: {
      auto* b = new QPushButton(text, this);
      b->setAutoDefault(false);
      if (c.kind == Kind::DefaultButton) b->setDefault(true);
      w = b;
      break;
    }
    case Kind::CommandLink:
      w = new QCommandLinkButton(text, this);
      break;
    case Kind::LinkLabel: {
      auto* l = new QLabel(this);
      l->setProperty("kit_text", text);
      l->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
      l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      w = l;
      break;
    }
    case Kind::CheckBox: {
      auto* b = new QCheckBox(text, this);
      b->setChecked(c.check != 0);
      w = b;
      break;
    }
    case Kind::Radio: {
      auto* b = new QRadioButton(text, this);
      b->setAutoExclusive(false);
      b->setChecked(c.check != 0);
      w = b;
      break;
    }
    case Kind::GroupBox:
      w = new QGroupBox(text, this);
      break;
    case Kind::Label:
      w = new QLabel(text, this);
      break;
    case Kind::Bitmap: {
      auto* l = new QLabel(this);
      l->setAlignment(Qt::AlignCenter);
      w = l;
      break;
    }
    case Kind::IntField:
    case Kind::RealField:
    case Kind::Output:
    case Kind::Edit: {
      auto* e = new QLineEdit(text, this);
      if (c.kind == Kind::IntField || c.kind == Kind::RealField)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c.kind == Kind::Output) e->setReadOnly(true);
      if (c.max_length > 0) e->setMaxLength(c.max_length);
      w = e;
      break;
    }
    case Kind::MultiEdit:
      w = new QPlainTextEdit(text, this);
      break;
    case Kind::IntSpinner: {
      auto* s = new QSpinBox(this);
      s->setRange(c.min <= c.max ? static_cast<int>(c.min) : std::numeric_limits<int>::min(),
                  c.min <= c.max ? static_cast<int>(c.max) : std::numeric_limits<int>::max());
      s->setSingleStep(std::max(1, static_cast<int>(c.step)));
      w = s;
      break;
    }
    case Kind::RealSpinner: {
      auto* s = new QDoubleSpinBox(this);
      s->setDecimals(6);
      s->setRange(c.min <= c.max ? c.min : -1e300, c.min <= c.max ? c.max : 1e300);
      s->setSingleStep(c.step);
      w = s;
      break;
    }
    case Kind::DropDown:
    case Kind::EditCombo: {
      auto* b = new QComboBox(this);
      b->setEditable(c.kind == Kind::EditCombo);
      for (const auto& item : c.items) b->addItem(qs(item));
      b->setCurrentIndex(c.selection - 1);
      if (c.kind == Kind::EditCombo && c.max_length > 0) b->lineEdit()->setMaxLength(c.max_length);
      w = b;
      break;
    }
    case Kind::ListSingle:
    case Kind::ListMulti: {
      auto* l = new QListWidget(this);
      l->setSelectionMode(c.kind == Kind::ListMulti ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
      for (const auto& item : c.items) l->addItem(qs(item));
      if (c.selection > 0 && c.selection <= l->count()) l->setCurrentRow(c.selection - 1);
      w = l;
      break;
    }
    case Kind::Progress: {
      auto* p = new QProgressBar(this);
      if (c.min <= c.max) p->setRange(static_cast<int>(c.min), static_cast<int>(c.max));
      p->setValue(p->minimum());
      w = p;
      break;
    }
    case Kind::Date: {
      auto* d = new QDateEdit(QDate::currentDate(), this);
      d->setCalendarPopup(true);
      d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
      w = d;
      break;
    }
    case Kind::Grid: {
      auto* g = new GridView(id_, c.id, this);
      g->model_->max_rows = c.max_rows;
      g->model_->columns = c.columns;
      g->model_->column_fg.assign(c.columns.size(), -1);
      g->model_->rows = c.max_rows > 0 ? std::min(c.rows, c.max_rows) : c.rows;
      g->model_->reset_all();
      g->apply_column_widths();
      w = g;
      break;
    }
    case Kind::Tree: {
      auto* t = new QTreeWidget(this);
      t->setHeaderHidden(true);
      t->setColumnCount(1);
      for (const auto& r : c.roots) {
        auto* item = new QTreeWidgetItem(t, QStringList{qs(r.text)});
        item->setData(0, item_id_role, r.id);
      }
      if (c.first_selection != 0) {
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
          if (t->topLevelItem(i)->data(0, item_id_role).toInt() == c.first_selection)
            t->setCurrentItem(t->topLevelItem(i));
        }
      }
      w = t;
      break;
    }
  }
  if (!c.font.family.empty() || c.font.point_size > 0 || c.font.bold) {
    QFont f = w->font();
    if (QString fam = font_family_or_default(c.font.family); !fam.isEmpty()) f.setFamily(fam);
    if (c.font.point_size > 0) f.setPointSize(c.font.point_size);
    f.setBold(c.font.bold);
    w->setFont(f);
  }
  if (c.colour >= 0) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour_of(c.colour));
    p.setColor(QPalette::Text, colour_of(c.colour));
    p.setColor(QPalette::ButtonText, colour_of(c.colour));
    w->setPalette(p);
  }
  if (c.width > 0) w->setMinimumWidth(dialog_units_to_px(w, c.width));
  return w;
}

void DialogWidget::connect_changes(Control& c) {
  const int id = c.id;
  QWidget* w = c.widget;
  // A user change of a field posts "field changed" with the field as both ids.
  const auto changed = [this, id] { emit_field_changed(id_, id, id); };
  switch (c.kind) {
    case Kind::PushButton:
    case Kind::DefaultButton:
    case Kind::HiddenDefaultButton:
    case Kind::CommandLink:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
                       [this, id] { press(id); });
      break;
    case Kind::LinkLabel:
      QObject::connect(static_cast<QLabel*>(w), &QLabel::linkActivated, this,
                       [this, id] { press(id); });
      break;
    case Kind::CheckBox:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, changed);
      break;
    case Kind::Radio: {
      const int group = c.group;
      QObject::connect(
          static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, [this, id, group] {
            const int left =
                radio_arrow_ && radio_left_.count(group) != 0 ? radio_left_[group] : id;
            radio_arrow_ = false;
            emit_field_changed(id_, left, id);
          });
      break;
    }
    case Kind::IntField:
    case Kind::RealField:
    case Kind::Output:
    case Kind::Edit:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, changed);
      break;
    case Kind::MultiEdit:
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, this,
                       changed);
      break;
    case Kind::IntSpinner:
      QObject::connect(static_cast<QSpinBox*>(w), &QSpinBox::valueChanged, this, changed);
      break;
    case Kind::RealSpinner:
      QObject::connect(static_cast<QDoubleSpinBox*>(w), &QDoubleSpinBox::valueChanged, this,
                       changed);
      break;
    case Kind::DropDown:
    case Kind::EditCombo: {
      auto* b = static_cast<QComboBox*>(w);
      QObject::connect(b, &QComboBox::activated, this, changed);
      if (c.kind == Kind::EditCombo) {
        QObject::connect(b->lineEdit(), &QLineEdit::textEdited, this, changed);
      }
      break;
    }
    case Kind::ListSingle:
    case Kind::ListMulti: {
      auto* l = static_cast<QListWidget*>(w);
      QObject::connect(l, &QListWidget::itemSelectionChanged, this, changed);
      QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this] { press_default(); });
      break;
    }
    case Kind::Date:
      QObject::connect(static_cast<QDateEdit*>(w), &QDateEdit::dateChanged, this, changed);
      break;
    case Kind::Tree:
      QObject::connect(static_cast<QTreeWidget*>(w), &QTreeWidget::currentItemChanged, this,
                       changed);
      break;
    default:
      break;
  }
}

int DialogWidget::replace_label_with_date(const QString& text) {
  for (auto& [id, c] : controls_) {
    if (c.kind != Kind::Label || c.widget.isNull() ||
        static_cast<QLabel*>(c.widget.data())->text() != text)
      continue;
    QWidget* old = c.widget;
    QLayout* layout = old->parentWidget() != nullptr ? old->parentWidget()->layout() : nullptr;
    if (layout == nullptr) return 0;
    ControlDecl decl;
    decl.id = id;
    decl.kind = Kind::Date;
    QWidget* w = make_control(decl);
    delete layout->replaceWidget(old, w);
    w->setVisible(old->isVisibleTo(this));
    c.kind = Kind::Date;
    c.widget = w;
    c.state = state_enabled;
    connect_changes(c);
    old->hide();
    old->deleteLater();
    return id;
  }
  return 0;
}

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
  // The dialog is made current while it is built so that initial states go through set_state.
  auto* w = new DialogWidget(*decl, parent_id, pane_parent);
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

}  // namespace detail

using namespace detail;

namespace {

QListWidget* as_list(Control* c) {
  return c != nullptr && (c->kind == Kind::ListSingle || c->kind == Kind::ListMulti)
             ? static_cast<QListWidget*>(c->widget.data())
             : nullptr;
}
QComboBox* as_combo(Control* c) {
  return c != nullptr && (c->kind == Kind::DropDown || c->kind == Kind::EditCombo)
             ? static_cast<QComboBox*>(c->widget.data())
             : nullptr;
}
QTreeWidget* as_tree(Control* c) {
  return c != nullptr && c->kind == Kind::Tree ? static_cast<QTreeWidget*>(c->widget.data())
                                               : nullptr;
}

QTreeWidgetItem* find_item(QTreeWidget* t, int item) {
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) {
    if ((*it)->data(0, item_id_role).toInt() == item) return *it;
  }
  return nullptr;
}

std::string trim_left(std::string s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

double clamp_to_range(const Control& c, double v) {
  if (c.min <= c.max) v = std::clamp(v, c.min, c.max);
  return v;
}

// The value a number field shows: its text as a number, else the last value put.
double shown_value(Control* c) {
  double v = 0;
  QString t;
  if (is_line_edit(c->kind)) t = static_cast<QLineEdit*>(c->widget.data())->text();
  if (!parse_number(str(t), v)) v = c->last_value;
  return clamp_to_range(*c, v);
}

void centre_on(QWidget* w, QWidget* over) {
  w->adjustSize();
  QRect target;
  if (over != nullptr && over->isVisible()) {
    target = over->frameGeometry();
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    target = s->availableGeometry();
  }
  if (target.isValid()) w->move(target.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

bool dialog_load(int id, int parent_id) { return load_dialog(id, parent_id, nullptr) != nullptr; }

void dialog_unload(int id) {
  if (id == 0) id = detail::current;
  DialogWidget* w = dialog_widget(id);
  if (w == nullptr) return;
  const int parent = w->parent_id();
  pop_modal(id);
  w->hide();
  delete w;
  dialogs.erase(id);
  if (detail::current == id) detail::current = dialog_widget(parent) != nullptr ? parent : 0;
}

bool dialog_select(int id) {
  if (dialog_widget(id) == nullptr) return false;
  detail::current = id;
  return true;
}

int current_dialog() { return detail::current; }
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
    w->adjustSize();
    w->move(x, y);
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
  if (id == 0) id = detail::current;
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

void put_int(int id, std::int32_t value) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  c->last_value = value;
  QWidget* w = c->widget;
  switch (c->kind) {
    case Kind::IntSpinner:
      static_cast<QSpinBox*>(w)->setValue(value);
      break;
    case Kind::RealSpinner:
      static_cast<QDoubleSpinBox*>(w)->setValue(value);
      break;
    case Kind::Progress:
      put_progress(id, value);
      break;
    case Kind::CheckBox:
      put_check(id, value);
      break;
    case Kind::RealField:
      put_real(id, value);
      break;
    default:
      if (is_line_edit(c->kind)) {
        static_cast<QLineEdit*>(w)->setText(qs(trim_left(format_number(value, true, c->format))));
      } else {
        put_text(id, format_number(value, true, {}));
      }
  }
}

std::int32_t get_int(int id) {
  Control* c = current_control(id);
  if (c == nullptr) return 0;
  QWidget* w = c->widget;
  switch (c->kind) {
    case Kind::IntSpinner:
      return static_cast<QSpinBox*>(w)->value();
    case Kind::RealSpinner:
      return static_cast<std::int32_t>(std::lround(static_cast<QDoubleSpinBox*>(w)->value()));
    case Kind::Progress:
      return static_cast<QProgressBar*>(w)->value();
    case Kind::CheckBox:
    case Kind::Radio:
      return static_cast<QAbstractButton*>(w)->isChecked() ? 1 : 0;
    default:
      break;
  }
  if (!is_line_edit(c->kind)) {
    double v = 0;
    return parse_number(get_text(id), v) && std::fabs(v) < 2.1e9 ? static_cast<std::int32_t>(v) : 0;
  }
  const double v = shown_value(c);
  if (!(std::fabs(v) < 2147483647.0))
    return v < 0 ? std::numeric_limits<std::int32_t>::min()
                 : std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(v));
}

void put_real(int id, double value, std::string_view format) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  c->last_value = value;
  QWidget* w = c->widget;
  if (c->kind == Kind::RealSpinner) {
    static_cast<QDoubleSpinBox*>(w)->setValue(value);
  } else if (c->kind == Kind::IntSpinner) {
    static_cast<QSpinBox*>(w)->setValue(static_cast<int>(std::lround(value)));
  } else if (is_line_edit(c->kind)) {
    const std::string f = format.empty() ? c->format : std::string(format);
    static_cast<QLineEdit*>(w)->setText(qs(trim_left(format_number(value, false, f))));
  } else {
    put_text(id, format_number(value, false, format));
  }
}

double get_real(int id) {
  Control* c = current_control(id);
  if (c == nullptr) return 0;
  if (c->kind == Kind::RealSpinner) return static_cast<QDoubleSpinBox*>(c->widget.data())->value();
  if (c->kind == Kind::IntSpinner) return static_cast<QSpinBox*>(c->widget.data())->value();
  if (is_line_edit(c->kind)) return shown_value(c);
  double v = 0;
  return parse_number(get_text(id), v) ? v : 0;
}

void put_text(int id, std::string_view text) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  QWidget* w = c->widget;
  const QString t = qs(text);
  switch (c->kind) {
    case Kind::PushButton:
    case Kind::DefaultButton:
    case Kind::HiddenDefaultButton:
    case Kind::CommandLink:
    case Kind::CheckBox:
    case Kind::Radio:
      static_cast<QAbstractButton*>(w)->setText(t);
      break;
    case Kind::LinkLabel:
      w->setProperty("kit_text", t);
      static_cast<QLabel*>(w)->setText(
          QStringLiteral("<a href=\"#\">%1</a>").arg(t.toHtmlEscaped()));
      break;
    case Kind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(t);
      break;
    case Kind::Label:
      static_cast<QLabel*>(w)->setText(t);
      break;
    case Kind::MultiEdit:
      static_cast<QPlainTextEdit*>(w)->setPlainText(t);
      static_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
      break;
    case Kind::DropDown:
      static_cast<QComboBox*>(w)->setCurrentIndex(static_cast<QComboBox*>(w)->findText(t));
      break;
    case Kind::EditCombo:
      static_cast<QComboBox*>(w)->setEditText(t);
      break;
    case Kind::IntSpinner:
    case Kind::RealSpinner: {
      double v = 0;
      if (parse_number(text, v)) put_real(id, v);
      break;
    }
    case Kind::Tree:
      break;
    default:
      if (is_line_edit(c->kind)) {
        static_cast<QLineEdit*>(w)->setText(t);
        double v = 0;
        if (parse_number(text, v)) c->last_value = v;
      }
  }
}

std::string get_text(int id) {
  Control* c = current_control(id);
  if (c == nullptr) return {};
  QWidget* w = c->widget;
  switch (c->kind) {
    case Kind::PushButton:
    case Kind::DefaultButton:
    case Kind::HiddenDefaultButton:
    case Kind::CommandLink:
    case Kind::CheckBox:
    case Kind::Radio:
      return str(static_cast<QAbstractButton*>(w)->text());
    case Kind::LinkLabel:
      return str(w->property("kit_text").toString());
    case Kind::GroupBox:
      return str(static_cast<QGroupBox*>(w)->title());
    case Kind::Label:
      return str(static_cast<QLabel*>(w)->text());
    case Kind::MultiEdit:
      return str(static_cast<QPlainTextEdit*>(w)->toPlainText());
    case Kind::DropDown:
    case Kind::EditCombo:
      return str(static_cast<QComboBox*>(w)->currentText());
    case Kind::IntSpinner:
    case Kind::RealSpinner:
      return str(static_cast<QAbstractSpinBox*>(w)->text());
    case Kind::ListSingle:
    case Kind::ListMulti: {
      const int i = list_index(id);
      return i > 0 ? list_item_text(id, i) : std::string();
    }
    case Kind::Progress:
      return std::to_string(static_cast<QProgressBar*>(w)->value());
    case Kind::Date:
      return str(static_cast<QDateEdit*>(w)->text());
    case Kind::Tree: {
      auto* item = static_cast<QTreeWidget*>(w)->currentItem();
      return item != nullptr ? str(item->text(0)) : std::string();
    }
    default:
      if (is_line_edit(c->kind)) return str(static_cast<QLineEdit*>(w)->text());
      return {};
  }
}

void put_check(int id, int checked) {
  Control* c = current_control(id);
  if (c == nullptr || (c->kind != Kind::CheckBox && c->kind != Kind::Radio)) return;
  CodeChange code;
  static_cast<QAbstractButton*>(c->widget.data())->setChecked(checked != 0);
}

int get_check(int id) {
  Control* c = current_control(id);
  if (c == nullptr || (c->kind != Kind::CheckBox && c->kind != Kind::Radio)) return 0;
  return static_cast<QAbstractButton*>(c->widget.data())->isChecked() ? 1 : 0;
}

void put_radio(int first_id, int index) {
  DialogWidget* d = current_dialog_widget();
  if (d == nullptr) return;
  QButtonGroup* g = d->radio_group(first_id);
  if (g == nullptr) return;
  const auto buttons = g->buttons();
  if (index < 1 || index > buttons.size()) return;
  CodeChange code;
  buttons[index - 1]->setChecked(true);
}

int get_radio(int first_id) {
  DialogWidget* d = current_dialog_widget();
  if (d == nullptr) return 0;
  QButtonGroup* g = d->radio_group(first_id);
  if (g == nullptr) return 0;
  const auto buttons = g->buttons();
  for (int i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) return i + 1;
  }
  return 0;
}

void set_state(int id, int state) {
  Control* c = current_control(id);
  if (c == nullptr || state < state_disabled || state > state_hidden) return;
  c->state = state;
  QWidget* w = c->widget;
  if (c->kind != Kind::HiddenDefaultButton) w->setVisible(state != state_hidden);
  w->setEnabled(state != state_disabled);
  const bool ro = state == state_read_only;
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(ro || c->kind == Kind::Output);
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->setReadOnly(ro);
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setReadOnly(ro);
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && b->isEditable())
    b->lineEdit()->setReadOnly(ro);
  if (c->kind == Kind::Grid)
    c->grid->setEditTriggers(ro ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::AllEditTriggers);
}

int get_state(int id) {
  Control* c = current_control(id);
  return c == nullptr ? 0 : c->state;
}

void set_focus(int id) {
  if (Control* c = current_control(id)) c->widget->setFocus(Qt::OtherFocusReason);
}

void set_range(int id, double min, double max) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  c->min = min;
  c->max = max;
  if (auto* s = qobject_cast<QSpinBox*>(c->widget))
    s->setRange(static_cast<int>(min), static_cast<int>(max));
  if (auto* s = qobject_cast<QDoubleSpinBox*>(c->widget)) s->setRange(min, max);
  if (auto* p = qobject_cast<QProgressBar*>(c->widget))
    p->setRange(static_cast<int>(min), static_cast<int>(max));
}

void set_step(int id, double step) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  c->step = step;
  if (auto* s = qobject_cast<QSpinBox*>(c->widget))
    s->setSingleStep(std::max(1, static_cast<int>(step)));
  if (auto* s = qobject_cast<QDoubleSpinBox*>(c->widget)) s->setSingleStep(step);
}

void set_label_colour(int id, int rgb) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  QPalette p = c->widget->palette();
  const QColor col = rgb < 0 ? QApplication::palette().color(QPalette::WindowText) : colour_of(rgb);
  p.setColor(QPalette::WindowText, col);
  p.setColor(QPalette::Text, rgb < 0 ? QApplication::palette().color(QPalette::Text) : col);
  c->widget->setPalette(p);
}

void insert_at_caret(int id, std::string_view text) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  if (auto* e = qobject_cast<QLineEdit*>(c->widget)) e->insert(qs(text));
  if (auto* t = qobject_cast<QPlainTextEdit*>(c->widget)) t->textCursor().insertText(qs(text));
  if (auto* b = qobject_cast<QComboBox*>(c->widget); b != nullptr && b->isEditable())
    b->lineEdit()->insert(qs(text));
}

void put_progress(int id, int position) {
  Control* c = current_control(id);
  if (c == nullptr || c->kind != Kind::Progress) return;
  auto* p = static_cast<QProgressBar*>(c->widget.data());
  p->setValue(std::clamp(position, p->minimum(), p->maximum()));
  p->repaint();
}

void put_date(int id, int year, int month, int day) {
  Control* c = current_control(id);
  if (c == nullptr || c->kind != Kind::Date) return;
  const QDate d(year, month, day);
  if (!d.isValid()) return;
  CodeChange code;
  static_cast<QDateEdit*>(c->widget.data())->setDate(d);
}

void put_bitmap(int id, const Pixmap& picture) {
  Control* c = current_control(id);
  if (c == nullptr || c->kind != Kind::Bitmap || picture.width <= 0 || picture.height <= 0 ||
      picture.argb.size() <
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return;
  }
  QImage img(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.argb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                picture.width, reinterpret_cast<QRgb*>(img.scanLine(y)));
  }
  static_cast<QLabel*>(c->widget.data())->setPixmap(QPixmap::fromImage(img));
}

void get_date(int id, int& year, int& month, int& day) {
  Control* c = current_control(id);
  if (c == nullptr || c->kind != Kind::Date) return;
  const QDate d = static_cast<QDateEdit*>(c->widget.data())->date();
  year = d.year();
  month = d.month();
  day = d.day();
}

int replace_label_with_date(std::string_view placeholder) {
  DialogWidget* w = current_dialog_widget();
  return w == nullptr ? 0 : w->replace_label_with_date(qs(placeholder));
}

void list_clear(int id) {
  Control* c = current_control(id);
  CodeChange code;
  if (auto* l = as_list(c)) l->clear();
  if (auto* b = as_combo(c)) b->clear();
}

void list_append(int id, std::string_view text) {
  Control* c = current_control(id);
  CodeChange code;
  if (auto* l = as_list(c)) l->addItem(qs(text));
  if (auto* b = as_combo(c)) b->addItem(qs(text));
}

void list_select(int id, int index, bool selected) {
  Control* c = current_control(id);
  CodeChange code;
  if (auto* l = as_list(c)) {
    if (index < 1 || index > l->count()) {
      if (c->kind == Kind::ListSingle && !selected) l->clearSelection();
      return;
    }
    if (c->kind == Kind::ListSingle && selected) l->setCurrentRow(index - 1);
    l->item(index - 1)->setSelected(selected);
  }
  if (auto* b = as_combo(c)) {
    if (selected && index >= 1 && index <= b->count()) b->setCurrentIndex(index - 1);
    if (!selected && b->currentIndex() == index - 1) b->setCurrentIndex(-1);
  }
}

void list_select_all(int id, bool selected) {
  Control* c = current_control(id);
  CodeChange code;
  if (auto* l = as_list(c)) {
    if (!selected) {
      l->clearSelection();
    } else if (c->kind == Kind::ListMulti) {
      l->selectAll();
    }
  }
}

std::vector<int> list_selection(int id) {
  std::vector<int> out;
  if (auto* l = as_list(current_control(id))) {
    for (int i = 0; i < l->count(); ++i) {
      if (l->item(i)->isSelected()) out.push_back(i + 1);
    }
  }
  if (auto* b = as_combo(current_control(id)); b != nullptr && b->currentIndex() >= 0)
    out.push_back(b->currentIndex() + 1);
  return out;
}

int list_index(int id) {
  Control* c = current_control(id);
  if (auto* b = as_combo(c)) return b->currentIndex() + 1;
  const auto sel = list_selection(id);
  return sel.empty() ? 0 : sel.front();
}

std::string list_item_text(int id, int index) {
  Control* c = current_control(id);
  if (auto* l = as_list(c); l != nullptr && index >= 1 && index <= l->count())
    return str(l->item(index - 1)->text());
  if (auto* b = as_combo(c); b != nullptr && index >= 1 && index <= b->count())
    return str(b->itemText(index - 1));
  return {};
}

void list_delete_item(int id, int index) {
  Control* c = current_control(id);
  CodeChange code;
  if (auto* l = as_list(c); l != nullptr && index >= 1 && index <= l->count())
    delete l->takeItem(index - 1);
  if (auto* b = as_combo(c); b != nullptr && index >= 1 && index <= b->count())
    b->removeItem(index - 1);
}

int list_count(int id) {
  Control* c = current_control(id);
  if (auto* l = as_list(c)) return l->count();
  if (auto* b = as_combo(c)) return b->count();
  return 0;
}

bool tree_insert(int id, int parent_item, int item, std::string_view label) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr || find_item(t, item) != nullptr) return false;
  QTreeWidgetItem* parent = find_item(t, parent_item);
  if (parent == nullptr) return false;
  CodeChange code;
  auto* it = new QTreeWidgetItem(parent, QStringList{qs(label)});
  it->setData(0, item_id_role, item);
  return true;
}

void tree_set_label(int id, int item, std::string_view label) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  if (QTreeWidgetItem* it = find_item(t, item)) it->setText(0, qs(label));
}

bool tree_delete(int id, int item) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return false;
  QTreeWidgetItem* it = find_item(t, item);
  if (it == nullptr) return false;
  CodeChange code;
  delete it;
  return true;
}

void tree_set_state(int id, int item, int state) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  if (QTreeWidgetItem* it = find_item(t, item)) it->setExpanded(state == 2);
}

int tree_selected(int id) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr || t->currentItem() == nullptr) return 0;
  return t->currentItem()->data(0, item_id_role).toInt();
}

void tree_select(int id, int item) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  if (QTreeWidgetItem* it = find_item(t, item)) {
    CodeChange code;
    t->setCurrentItem(it);
  }
}

void popup_menu_below(int menu_id, int id) {
  Control* c = current_control(id);
  QMenu* m = popup_menu(menu_id);
  if (c == nullptr || m == nullptr) return;
  popup_owner = current_dialog();
  m->setProperty("kit_owner", popup_owner);
  QPoint p = c->widget->mapToGlobal(QPoint(0, c->widget->height()));
  p.setX(std::max(0, p.x()));
  m->popup(p);
}

}  // namespace kit
