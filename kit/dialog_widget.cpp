// The window of a loaded dialog: laying out its controls, the keys that press its buttons, and
// the field-changed messages its controls post.
#include "kit/detail/dialog_widget.hpp"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>

#include "kit/detail/convert.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/grid_view.hpp"
#include "kit/detail/widget_messages.hpp"

namespace kit::detail {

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

// A dialog window belongs to its owner (the main window when one is open): it stays above it and
// off the task bar.
DialogWidget::DialogWidget(const DialogDecl& decl, int parent_id, QWidget* owner,
                           QWidget* pane_parent)
    : QWidget(pane_parent != nullptr ? pane_parent : owner),
      id_(decl.id),
      parent_id_(parent_id),
      pane_(pane_parent != nullptr),
      right_panel_from_(decl.right_panel_from) {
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

bool DialogWidget::default_pressable() {
  const Control* c = default_button_ != 0 ? control(default_button_) : nullptr;
  return c != nullptr && c->state != state_disabled;
}

void DialogWidget::press_default(int source) {
  if (default_pressable()) emit_button(id_, default_button_, source);
}

// The innermost control: a field in a group box is that field, not the box.
int DialogWidget::control_holding(const QWidget* w) const {
  for (; w != nullptr && w != this; w = w->parentWidget()) {
    for (const auto& [id, c] : controls_) {
      if (c.widget.data() == w) return id;
    }
  }
  return 0;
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
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    const int source = focusWidget() != nullptr ? control_holding(focusWidget()) : 0;
    if (default_pressable()) {
      press_default(source);
      e->accept();
      return;
    }
    // With no default button to take it, Return in a spinner whose text gives no value has that
    // text refused as the press of a button that reads it would.
    if (const Control* c = control(source);
        c != nullptr && is_spinner(c->kind) && !holds_number(*c)) {
      emit_number_check(id_, source);
      e->accept();
      return;
    }
    if (default_button_ != 0) {
      e->accept();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

void DialogWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  press_cancel();
}

// The right panel shows from its declared place on; the dialog then takes at least the width
// asked for and the width its controls ask for, within the screen (the left panel's grids give
// up room and scroll where the screen is too narrow for both panels).
void DialogWidget::set_width_units(int units) {
  const int px = dialog_units_to_px(this, units);
  int wanted = px;
  if (right_panel_ != nullptr)
    wanted = std::max(px, show_right_panel(shows_right_panel(units, px)));
  if (layout() != nullptr) layout()->activate();
  if (pane_) {
    resize(std::max(px, minimumSizeHint().width()), height());
    return;
  }
  set_width_within_screen(this, std::max(wanted, sizeHint().width()));
  if (isVisible()) keep_on_screen(this, pos());
}

// Shows or hides the right panel; the width the dialog would like for it: the dialog widens by
// the panel as it comes, and goes back to its width before once it goes.
int DialogWidget::show_right_panel(bool show) {
  if (show && right_panel_->isHidden()) width_without_panel_ = width();
  right_panel_->setVisible(show);
  if (!show) return width_without_panel_;
  return width_without_panel_ + layout()->spacing() + right_panel_->sizeHint().width();
}

bool DialogWidget::shows_right_panel(int units, int px) const {
  if (right_panel_from_ > 0) return units >= right_panel_from_;
  return px >= left_panel_->minimumSizeHint().width() + right_panel_->minimumSizeHint().width();
}

// Lays the controls out: each in its group box, in the right panel, or in the main grid, in
// declaration order unless it names its row.
void DialogWidget::build(const DialogDecl& decl) {
  auto* root = new QHBoxLayout(this);
  left_panel_ = new QWidget(this);
  auto* left = new QGridLayout(left_panel_);
  root->addWidget(left_panel_);
  QGridLayout* right = nullptr;
  const bool any_right = std::any_of(decl.controls.begin(), decl.controls.end(),
                                     [](const ControlDecl& c) { return c.right_panel; });
  if (any_right) {
    // The right panel keeps the width it asks for; the left one takes what the dialog gains.
    right_panel_ = new QWidget(this);
    right_panel_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    right = new QGridLayout(right_panel_);
    root->setStretchFactor(left_panel_, 1);
    root->addWidget(right_panel_);
  }
  std::map<QGridLayout*, int> next_row;
  std::map<int, QGridLayout*> group_layouts;
  auto* radio_filter = new RadioKeyFilter(this);

  int last_label = 0;
  for (const ControlDecl& c : decl.controls) {
    QWidget* w = make_control(c, id_, this);
    Control& ctl = add_control(c, w);
    if (c.kind == Kind::Label || c.kind == Kind::Radio) last_label = c.id;
    ctl.label = last_label;
    if (c.kind == Kind::Radio) join_radio_group(ctl, radio_filter);

    QGridLayout* into = c.right_panel ? right : left;
    if (c.box != 0 && group_layouts.count(c.box) != 0) into = group_layouts[c.box];
    if (c.kind == Kind::HiddenDefaultButton) {
      w->setVisible(false);
    } else {
      int row = c.row >= 0 ? c.row : next_row[into];
      into->addWidget(w, row, c.col, c.row_span, c.col_span);
      if (c.kind == Kind::Grid) {
        for (int k = c.col; k < c.col + c.col_span; ++k) into->setColumnStretch(k, 1);
      }
      next_row[into] = std::max(next_row[into], row + c.row_span);
    }
    if (c.kind == Kind::GroupBox) group_layouts[c.id] = new QGridLayout(w);
    connect_changes(ctl);
  }
  apply_initial_states(decl);
}

// Keeps what the kit needs of a new control; the first default button is the dialog's.
Control& DialogWidget::add_control(const ControlDecl& c, QWidget* w) {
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
  if (c.kind == Kind::DefaultButton || c.kind == Kind::HiddenDefaultButton) {
    if (default_button_ == 0) default_button_ = c.id;
  }
  if (controls_.count(c.id) == 0) order_.push_back(c.id);
  return controls_.insert_or_assign(c.id, ctl).first->second;
}

void DialogWidget::join_radio_group(const Control& c, QObject* radio_filter) {
  QButtonGroup*& g = radio_groups_[c.group];
  if (g == nullptr) {
    g = new QButtonGroup(this);
    g->setExclusive(true);
    // The radio that loses its mark is the one an arrow key left.
    QObject::connect(g, &QButtonGroup::idToggled, this, [this, group = c.group](int id, bool on) {
      if (!on) radio_left_[group] = id;
    });
  }
  g->addButton(static_cast<QRadioButton*>(c.widget.data()), c.id);
  c.widget->installEventFilter(radio_filter);
}

// Initial states after every control exists. A hidden default button stays hidden whatever its
// state; it can only be greyed.
void DialogWidget::apply_initial_states(const DialogDecl& decl) {
  for (const ControlDecl& c : decl.controls) {
    Control& ctl = controls_[c.id];
    if (c.state != state_enabled && c.kind != Kind::HiddenDefaultButton) {
      apply_state(ctl, c.state);
    } else if (c.kind == Kind::HiddenDefaultButton && c.state == state_disabled) {
      ctl.state = state_disabled;
      ctl.widget->setEnabled(false);
    }
  }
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
      QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this, id] { press_default(id); });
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
    QWidget* w = make_control(decl, id_, this);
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

}  // namespace kit::detail
