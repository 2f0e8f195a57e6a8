// Making a dialog's controls from their declarations, and putting a control in a state.
#include "kit/detail/controls.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "kit/detail/convert.hpp"
#include "kit/detail/grid_view.hpp"
#include "kit/detail/lines_label.hpp"
#include "kit/detail/tree_view.hpp"
#include "kit/detail/widget_messages.hpp"

namespace kit::detail {
namespace {

QString font_family_or_default(const std::string& family) {
  if (family.empty()) return {};
  const QString f = qs(family);
  return QFontDatabase::hasFamily(f) ? f : QString();
}

// Push buttons, command links, check boxes and radios.
QWidget* make_button(const ControlDecl& c, const QString& text, QWidget* parent) {
  switch (c.kind) {
    case Kind::CommandLink:
      return new QCommandLinkButton(text, parent);
    case Kind::CheckBox: {
      auto* b = new QCheckBox(text, parent);
      b->setChecked(c.check != 0);
      return b;
    }
    case Kind::Radio: {
      auto* b = new QRadioButton(text, parent);
      b->setAutoExclusive(false);
      b->setChecked(c.check != 0);
      return b;
    }
    default: {
      auto* b = new QPushButton(text, parent);
      b->setAutoDefault(false);
      if (c.kind == Kind::DefaultButton) b->setDefault(true);
      return b;
    }
  }
}

// Labels, link labels, group boxes and bitmaps.
QWidget* make_label(const ControlDecl& c, const QString& text, QWidget* parent) {
  switch (c.kind) {
    case Kind::LinkLabel: {
      auto* l = new QLabel(parent);
      l->setProperty("kit_text", text);
      l->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()));
      l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      return l;
    }
    case Kind::GroupBox:
      return new QGroupBox(text, parent);
    case Kind::Bitmap: {
      auto* l = new QLabel(parent);
      l->setAlignment(Qt::AlignCenter);
      return l;
    }
    default: {
      if (c.lines > 0) {
        auto* l = new LinesLabel(c.lines, dialog_units_to_px(parent, c.width), parent);
        l->set_full_text(text);
        return l;
      }
      auto* l = new QLabel(text, parent);
      l->setWordWrap(c.wrap);
      return l;
    }
  }
}

// Number fields, outputs, one-line and many-line edits.
QWidget* make_text_field(const ControlDecl& c, const QString& text, QWidget* parent) {
  if (c.kind == Kind::MultiEdit) return new QPlainTextEdit(text, parent);
  auto* e = new QLineEdit(text, parent);
  if (c.kind == Kind::IntField || c.kind == Kind::RealField)
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (c.kind == Kind::Output) e->setReadOnly(true);
  if (c.max_length > 0) e->setMaxLength(c.max_length);
  return e;
}

// The decimals of a fixed-point format such as "(f12.3)"; 6 for any other.
int declared_decimals(std::string_view format) {
  const auto f = format.find_first_of("fF");
  const auto dot = format.find('.', f == std::string_view::npos ? 0 : f);
  if (f == std::string_view::npos || dot == std::string_view::npos) return 6;
  int d = 0;
  for (std::size_t i = dot + 1; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i) {
    d = d * 10 + (format[i] - '0');
  }
  return std::min(d, 15);
}

// A spinner that keeps what the user typed. Qt puts a text that gives no value within the range
// (empty, "-", a number outside it) back to the last value when the box loses the focus or takes
// Return, which happens before the press of a button (or of the default button by that Return)
// is handled: the action would then run with a value the user never chose, without a word. Kept,
// the typed text meets the number check (kit::numbers_ok), which refuses it; the value stays the
// last one taken until a read (get_int, get_real) shows that value again.
//
// A comma is neither a decimal sign nor a group separator here, as in every number field: Qt's
// C locale would read "0,5" as 5 and "1,000.5" as 1000.5. A text holding one is kept as typed
// and gives no value.
template <class SpinBox>
class TypedTextSpinBox final : public SpinBox {
public:
  explicit TypedTextSpinBox(QWidget* parent) : SpinBox(parent) {}

  QValidator::State validate(QString& text, int& pos) const override {
    if (text.contains(QLatin1Char(','))) return QValidator::Intermediate;
    return SpinBox::validate(text, pos);
  }
  // Qt's own drops the group separators, which would make a value of "0,5" after all.
  void fixup(QString& /*text*/) const override {}

protected:
  void focusOutEvent(QFocusEvent* e) override {
    const std::optional<QString> typed = unacceptable_text();
    SpinBox::focusOutEvent(e);
    put_back(typed);
  }
  // Return in a text that gives no value is left to the dialog as it stands: Qt would first put
  // the last value back and report it as a change, and a handler of that change would read the
  // spinner before the number check saw the text. The dialog's default button (or the number
  // check, when there is no default button to press) refuses it as a click would.
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && unacceptable_text()) {
      e->ignore();
      return;
    }
    SpinBox::keyPressEvent(e);  // Return is then passed on to the dialog: its default button
  }

private:
  // The text in the box when it gives no value within the range, else nothing.
  std::optional<QString> unacceptable_text() const {
    QString text = this->lineEdit()->text();
    int pos = this->lineEdit()->cursorPosition();
    if (this->validate(text, pos) == QValidator::Acceptable) return std::nullopt;
    return this->lineEdit()->text();
  }
  void put_back(const std::optional<QString>& typed) {
    if (!typed || this->lineEdit()->text() == *typed) return;
    this->lineEdit()->setText(*typed);
    if (this->hasFocus()) this->selectAll();
  }
};

// Spinners and progress bars: a declared range applies when min <= max.
QWidget* make_ranged(const ControlDecl& c, QWidget* parent) {
  const bool ranged = c.min <= c.max;
  if (c.kind == Kind::IntSpinner) {
    auto* s = new TypedTextSpinBox<QSpinBox>(parent);
    s->setLocale(QLocale::c());
    s->setRange(ranged ? static_cast<int>(c.min) : std::numeric_limits<int>::min(),
                ranged ? static_cast<int>(c.max) : std::numeric_limits<int>::max());
    s->setSingleStep(std::max(1, static_cast<int>(c.step)));
    return s;
  }
  if (c.kind == Kind::RealSpinner) {
    // Numbers with a decimal point and the declared decimals whatever the system's locale:
    // under a comma-decimal locale "1234.5" would otherwise read as 12345.
    auto* s = new TypedTextSpinBox<QDoubleSpinBox>(parent);
    s->setLocale(QLocale::c());
    s->setDecimals(declared_decimals(c.format));
    s->setRange(ranged ? c.min : -1e300, ranged ? c.max : 1e300);
    s->setSingleStep(c.step);
    return s;
  }
  auto* p = new QProgressBar(parent);
  if (ranged) p->setRange(static_cast<int>(c.min), static_cast<int>(c.max));
  p->setValue(p->minimum());
  return p;
}

// Drop-downs, edit combos and lists with their declared items and selection (1-based).
QWidget* make_choice(const ControlDecl& c, QWidget* parent) {
  if (c.kind == Kind::DropDown || c.kind == Kind::EditCombo) {
    auto* b = new QComboBox(parent);
    b->setEditable(c.kind == Kind::EditCombo);
    for (const auto& item : c.items) b->addItem(qs(item));
    b->setCurrentIndex(c.selection - 1);
    if (c.kind == Kind::EditCombo && c.max_length > 0) b->lineEdit()->setMaxLength(c.max_length);
    return b;
  }
  auto* l = new QListWidget(parent);
  l->setSelectionMode(c.kind == Kind::ListMulti ? QAbstractItemView::MultiSelection
                                                : QAbstractItemView::SingleSelection);
  for (const auto& item : c.items) l->addItem(qs(item));
  if (c.selection > 0 && c.selection <= l->count()) l->setCurrentRow(c.selection - 1);
  return l;
}

QWidget* make_date(QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setCalendarPopup(true);
  d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  return d;
}

QWidget* make_grid(const ControlDecl& c, int dialog, QWidget* parent) {
  auto* g = new GridView(dialog, c.id, parent);
  g->model_->max_rows = c.max_rows;
  g->model_->columns = c.columns;
  g->model_->column_fg.assign(c.columns.size(), -1);
  g->model_->rows = c.max_rows > 0 ? std::min(c.rows, c.max_rows) : c.rows;
  g->model_->reset_all();
  g->apply_column_widths();
  return g;
}

QWidget* make_tree(const ControlDecl& c, QWidget* parent) {
  auto* t = new TreeView(parent);
  for (const auto& r : c.roots) t->add(nullptr, r.id, r.text);
  if (QTreeWidgetItem* first = t->find(c.first_selection)) t->setCurrentItem(first);
  return t;
}

// The bare widget of the control's kind.
QWidget* make_widget(const ControlDecl& c, int dialog, QWidget* parent) {
  const QString text = qs(c.text);
  switch (c.kind) {
    case Kind::PushButton:
    case Kind::DefaultButton:
    case Kind::HiddenDefaultButton:
    case Kind::CommandLink:
    case Kind::CheckBox:
    case Kind::Radio:
      return make_button(c, text, parent);
    case Kind::LinkLabel:
    case Kind::GroupBox:
    case Kind::Label:
    case Kind::Bitmap:
      return make_label(c, text, parent);
    case Kind::IntField:
    case Kind::RealField:
    case Kind::Output:
    case Kind::Edit:
    case Kind::MultiEdit:
      return make_text_field(c, text, parent);
    case Kind::IntSpinner:
    case Kind::RealSpinner:
    case Kind::Progress:
      return make_ranged(c, parent);
    case Kind::DropDown:
    case Kind::EditCombo:
    case Kind::ListSingle:
    case Kind::ListMulti:
      return make_choice(c, parent);
    case Kind::Date:
      return make_date(parent);
    case Kind::Grid:
      return make_grid(c, dialog, parent);
    case Kind::Tree:
      return make_tree(c, parent);
  }
  return new QLabel(text, parent);
}

// The declared font, text colour and width (dialog units), where given.
void apply_look(QWidget* w, const ControlDecl& c) {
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
  // A grid's width is the one it asks for, not a minimum: where the screen is too narrow, it
  // scrolls rather than push its dialog off the screen.
  if (c.width > 0 && c.kind == Kind::Grid) {
    static_cast<GridView*>(w)->preferred_width = dialog_units_to_px(w, c.width);
  } else if (c.width > 0) {
    w->setMinimumWidth(dialog_units_to_px(w, c.width));
  }
  if (c.keep_room) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
  }
}

}  // namespace

bool is_button(Kind k) {
  return k == Kind::PushButton || k == Kind::DefaultButton || k == Kind::HiddenDefaultButton ||
         k == Kind::CommandLink;
}

bool is_spinner(Kind k) { return k == Kind::IntSpinner || k == Kind::RealSpinner; }

bool is_line_edit(Kind k) {
  return k == Kind::IntField || k == Kind::RealField || k == Kind::Output || k == Kind::Edit;
}

QWidget* make_control(const ControlDecl& c, int dialog, QWidget* parent) {
  CodeChange code;
  QWidget* w = make_widget(c, dialog, parent);
  apply_look(w, c);
  return w;
}

void apply_state(Control& c, int state) {
  if (state < state_disabled || state > state_hidden) return;
  c.state = state;
  QWidget* w = c.widget;
  if (c.kind != Kind::HiddenDefaultButton) w->setVisible(state != state_hidden);
  w->setEnabled(state != state_disabled);
  const bool ro = state == state_read_only;
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(ro || c.kind == Kind::Output);
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->setReadOnly(ro);
  if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setReadOnly(ro);
  if (auto* b = qobject_cast<QComboBox*>(w); b != nullptr && b->isEditable())
    b->lineEdit()->setReadOnly(ro);
  if (c.kind == Kind::Grid)
    c.grid->setEditTriggers(ro ? QAbstractItemView::NoEditTriggers : GridView::user_edit_triggers);
}

}  // namespace kit::detail
