// Reading and writing the fields of the current dialog: numbers, texts, checks, radios, states,
// dates, pictures, list items and tree items.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/detail/lines_label.hpp"
#include "kit/detail/tree_view.hpp"
#include "kit/detail/widget_messages.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"

namespace kit {

using namespace detail;

namespace {

// Each as_* returns null for a null control or another kind. This lets the list functions below
// try the list and combo casts in turn on one control.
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
TreeView* as_tree(Control* c) {
  return c != nullptr && c->kind == Kind::Tree ? static_cast<TreeView*>(c->widget.data()) : nullptr;
}

// Drops leading spaces only; an empty or all-space string gives an empty one. For example, "  12"
// becomes "12".
std::string trim_left(std::string s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : s.substr(p);
}

// A range counts only when min <= max; with min 1 and max 0 any value passes unchanged.
double clamp_to_range(const Control& c, double v) {
  if (c.min <= c.max) v = std::clamp(v, c.min, c.max);
  return v;
}

// Notes that the field now shows `text`, drawn by the kit for `value`.
void drew(Control& c, double value, const QString& text) {
  c.last_value = value;
  c.drawn_text = text;
}

// True while the field shows the text the kit drew for its last value: the value put is then
// the field's value, exactly, whatever the rounding of the drawn text.
bool shows_drawn(const Control& c, const QString& text) {
  // After drawn_text.clear() the string is null and never matches, so a put by text or a cleared
  // field falls back to parsing.
  return !c.drawn_text.isNull() && text == c.drawn_text;
}

// A line edit's value: the last value put while it shows the text drawn for it, else its text as
// a number, else the last value put, within the field's range. `typed` tells whether the text
// says exactly that number (or is the text drawn for it).
double edit_value(Control* c, bool& typed) {
  const QString text = static_cast<QLineEdit*>(c->widget.data())->text();
  // Example: 12 was drawn as "12", then set_range made it 0 to 10. The result is 10 with typed
  // false, so the caller redraws it.
  if (shows_drawn(*c, text)) {
    const double used = clamp_to_range(*c, c->last_value);  // a range set since
    typed = used == c->last_value;
    return used;
  }
  double v = 0;
  // Text that does not parse falls back to the last value put, clamped, with typed false.
  typed = parse_number(str(text), v);
  const double used = clamp_to_range(*c, typed ? v : c->last_value);
  typed = typed && used == v;
  return used;
}

bool is_number_field(Kind k) { return k == Kind::IntField || k == Kind::RealField; }

// A spinner's value, after a text it kept that gives no value within its range (the typed text
// the number check refuses) was put back to that value: the spinner shows the value read.
QAbstractSpinBox* interpreted(Control* c) {
  auto* s = static_cast<QAbstractSpinBox*>(c->widget.data());
  CodeChange code;
  // Makes the spinner take in the text typed into it before its value is read.
  s->interpretText();
  return s;
}

// A whole number as a field of 32-bit integers holds it: cut towards zero, at most the ends of
// that type.
std::int32_t whole(double v) {
  // Also catches NaN, which fails the comparison and, not being below zero, gives the maximum. For
  // example, 3e9 gives 2147483647 and -2.7 gives -2.
  if (!(std::fabs(v) < 2147483647.0))
    return v < 0 ? std::numeric_limits<std::int32_t>::min()
                 : std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(v));
}

}  // namespace

void put_int(int id, std::int32_t value) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  // The value is noted and any drawn text forgotten before the kind is chosen. The RealField,
  // Progress and CheckBox branches hand off to functions that look the control up again.
  c->last_value = value;
  c->drawn_text.clear();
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
        // A value out of the field's range (one read from the settings, say) shows as the
        // value that will be used.
        const double used = clamp_to_range(*c, value);
        // The clamped value is drawn and noted, so a later read while this text shows returns
        // `used` exactly.
        const QString text = qs(trim_left(format_number(used, true, c->format)));
        static_cast<QLineEdit*>(w)->setText(text);
        drew(*c, used, text);
      } else {
        // Kinds that are neither spinners nor line edits get the number as text, with no format.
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
      // Interpreting first makes text typed but not yet taken in count.
      return static_cast<QSpinBox*>(interpreted(c))->value();
    case Kind::RealSpinner:
      // lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
      return static_cast<std::int32_t>(
          std::lround(static_cast<QDoubleSpinBox*>(interpreted(c))->value()));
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
    // Any other kind parses its text. A non-number, or a magnitude of 2.1e9 or more, gives 0;
    // anything else is cut towards zero.
    return parse_number(get_text(id), v) && std::fabs(v) < 2.1e9 ? static_cast<std::int32_t>(v) : 0;
  }
  bool typed = false;
  const double v = edit_value(c, typed);
  const std::int32_t used = whole(v);
  // A number field shows the value used when its text says another.
  if (is_number_field(c->kind) && (!typed || used != v)) put_int(id, used);
  return used;
}

void put_real(int id, double value, std::string_view format) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  c->last_value = value;
  c->drawn_text.clear();
  QWidget* w = c->widget;
  if (c->kind == Kind::RealSpinner) {
    // The box rounds to its decimals what it holds; the value put stays the one read while
    // the box shows it.
    auto* s = static_cast<QDoubleSpinBox*>(w);
    // setValue clamps to the box's range and rounds to its decimals. Recording the clamped value
    // with the box's own text makes get_real return, say, 0.123456 while the box shows "0.12". A
    // non-finite value is not recorded.
    s->setValue(value);
    if (std::isfinite(value)) drew(*c, std::clamp(value, s->minimum(), s->maximum()), s->text());
  } else if (c->kind == Kind::IntSpinner) {
    static_cast<QSpinBox*>(w)->setValue(static_cast<int>(std::lround(value)));
  } else if (is_line_edit(c->kind)) {
    // An empty format falls back to the control's own format.
    const std::string f = format.empty() ? c->format : std::string(format);
    const double used = clamp_to_range(*c, value);  // shown as it will be used
    const QString text = qs(trim_left(format_number(used, false, f)));
    static_cast<QLineEdit*>(w)->setText(text);
    drew(*c, used, text);
  } else {
    put_text(id, format_number(value, false, format));
  }
}

double get_real(int id) {
  Control* c = current_control(id);
  if (c == nullptr) return 0;
  if (c->kind == Kind::RealSpinner) {
    // While the box still shows the drawn text, the exact value put is returned rather than the
    // rounded one the box holds.
    if (shows_drawn(*c, static_cast<QAbstractSpinBox*>(c->widget.data())->text()))
      return c->last_value;
    return static_cast<QDoubleSpinBox*>(interpreted(c))->value();
  }
  if (c->kind == Kind::IntSpinner) return static_cast<QSpinBox*>(interpreted(c))->value();
  if (is_line_edit(c->kind)) {
    bool typed = false;
    const double used = edit_value(c, typed);
    // Unlike get_int, nothing is cut to a whole number here; only a text that does not say the
    // value exactly is redrawn.
    if (is_number_field(c->kind) && !typed) put_real(id, used);  // shows the value used
    return used;
  }
  double v = 0;
  // Other kinds parse their text and give 0 when it is not a number.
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
      // The plain text is kept in the "kit_text" property that get_text returns. The label itself
      // shows that text escaped inside a link.
      w->setProperty("kit_text", t);
      static_cast<QLabel*>(w)->setText(
          QStringLiteral("<a href=\"#\">%1</a>").arg(t.toHtmlEscaped()));
      break;
    case Kind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(t);
      break;
    case Kind::Label:
      // A LinesLabel keeps the full text, and get_text reads it back from there.
      if (auto* lines = dynamic_cast<LinesLabel*>(w)) {
        lines->set_full_text(t);
      } else {
        static_cast<QLabel*>(w)->setText(t);
      }
      break;
    case Kind::MultiEdit:
      static_cast<QPlainTextEdit*>(w)->setPlainText(t);
      static_cast<QPlainTextEdit*>(w)->moveCursor(QTextCursor::End);
      break;
    case Kind::DropDown:
      // findText gives -1 when no item matches the text, which leaves the drop-down with no
      // current item.
      static_cast<QComboBox*>(w)->setCurrentIndex(static_cast<QComboBox*>(w)->findText(t));
      break;
    case Kind::EditCombo:
      static_cast<QComboBox*>(w)->setEditText(t);
      break;
    case Kind::IntSpinner:
    case Kind::RealSpinner: {
      double v = 0;
      // A spinner takes the text as a number through put_real; text that does not parse is
      // ignored.
      if (parse_number(text, v)) put_real(id, v);
      break;
    }
    case Kind::Tree:
      break;
    default:
      if (is_line_edit(c->kind)) {
        // A text put is read as typed.
        static_cast<QLineEdit*>(w)->setText(t);
        // The text then counts as typed: reads parse it. The last value changes only when the text
        // parses, so edit_value keeps the old one as its fallback.
        c->drawn_text.clear();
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
      if (auto* lines = dynamic_cast<LinesLabel*>(w)) return str(lines->full_text());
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
      // A list's text is that of its first selected item, or empty when none is selected.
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
  // Only check boxes and radios take or give a check; other kinds are ignored or read as 0.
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
  // The index is 1-based over the order g->buttons() gives, and out-of-range indexes are ignored.
  // Checking one button unchecks the rest, because the group is exclusive.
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
    // Gives the 1-based place of the checked button, or 0 when none is checked.
    if (buttons[i]->isChecked()) return i + 1;
  }
  return 0;
}

void set_state(int id, int state) {
  if (Control* c = current_control(id)) apply_state(*c, state);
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
  // The range is stored whatever the kind, because line edits clamp to it through clamp_to_range.
  // Integer widgets get the bounds cut to int.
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
  // An integer spinner steps by at least 1: a step of 0.5 becomes 0, then 1.
  if (auto* s = qobject_cast<QSpinBox*>(c->widget))
    s->setSingleStep(std::max(1, static_cast<int>(step)));
  if (auto* s = qobject_cast<QDoubleSpinBox*>(c->widget)) s->setSingleStep(step);
}

void set_label_colour(int id, int rgb) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  QPalette p = c->widget->palette();
  // A negative rgb puts back the application palette's colours. Text is set along with WindowText
  // so that edit fields take the colour too.
  const QColor col = rgb < 0 ? QApplication::palette().color(QPalette::WindowText) : colour_of(rgb);
  p.setColor(QPalette::WindowText, col);
  p.setColor(QPalette::Text, rgb < 0 ? QApplication::palette().color(QPalette::Text) : col);
  c->widget->setPalette(p);
}

void insert_at_caret(int id, std::string_view text) {
  Control* c = current_control(id);
  if (c == nullptr) return;
  CodeChange code;
  // Inserts at the caret of whichever of the three widget types the control is.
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
  // A bar of many steps shows its share with two decimals, so that a long run's slow steps
  // show in the text too, not only in the bar.
  const int span = p->maximum() - p->minimum();
  if (span > 100) {
    // Example: a span of 1000 at value 333 shows "33.30 %". A span of 100 or less uses Qt's
    // whole-percent format.
    const double share = 100.0 * (p->value() - p->minimum()) / span;
    p->setFormat(QString::number(share, 'f', 2) + QStringLiteral(" %"));
  } else {
    p->setFormat(QStringLiteral("%p%"));
  }
  // repaint paints at once, so the bar updates even while a long run keeps the event loop from
  // running.
  p->repaint();
}

void put_date(int id, int year, int month, int day) {
  Control* c = current_control(id);
  if (c == nullptr || c->kind != Kind::Date) return;
  const QDate d(year, month, day);
  // An impossible date, such as 31 February, leaves the field unchanged.
  if (!d.isValid()) return;
  CodeChange code;
  static_cast<QDateEdit*>(c->widget.data())->setDate(d);
}

void put_bitmap(int id, const Pixmap& picture) {
  Control* c = current_control(id);
  // The picture needs a positive size and at least width × height pixels. The product is taken in
  // size_t so that it cannot overflow int.
  if (c == nullptr || c->kind != Kind::Bitmap || picture.width <= 0 || picture.height <= 0 ||
      picture.argb.size() <
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return;
  }
  QImage img(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    // Each row of `width` pixels is copied from its place in argb into scan line y.
    std::copy_n(picture.argb.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                picture.width, reinterpret_cast<QRgb*>(img.scanLine(y)));
  }
  static_cast<QLabel*>(c->widget.data())->setPixmap(QPixmap::fromImage(img));
}

void get_date(int id, int& year, int& month, int& day) {
  Control* c = current_control(id);
  // Not a date field: the outputs are left as the caller set them.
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
  // A list and a combo are both tried; at most one matches, and any other kind is a no-op.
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
    // An out-of-range index does nothing, except that unselecting in a single-choice list clears
    // its selection, as list_select(id, 0, false) does.
    if (index < 1 || index > l->count()) {
      if (c->kind == Kind::ListSingle && !selected) l->clearSelection();
      return;
    }
    // A single-choice list also moves its current row to the item selected.
    if (c->kind == Kind::ListSingle && selected) l->setCurrentRow(index - 1);
    l->item(index - 1)->setSelected(selected);
  }
  if (auto* b = as_combo(c)) {
    if (selected && index >= 1 && index <= b->count()) b->setCurrentIndex(index - 1);
    // A combo loses its current item only when the index unselected is the current one.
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
      // Indexes come out 1-based and in list order.
      if (l->item(i)->isSelected()) out.push_back(i + 1);
    }
  }
  if (auto* b = as_combo(current_control(id)); b != nullptr && b->currentIndex() >= 0)
    out.push_back(b->currentIndex() + 1);
  return out;
}

int list_index(int id) {
  Control* c = current_control(id);
  // A combo gives its current index plus one, so 0 when there is no current item.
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
  // The item id must not exist yet, and the parent must be found; either failure returns false.
  if (t == nullptr || t->find(item) != nullptr) return false;
  QTreeWidgetItem* parent = t->find(parent_item);
  if (parent == nullptr) return false;
  CodeChange code;
  return t->add(parent, item, label) != nullptr;
}

void tree_set_label(int id, int item, std::string_view label) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  if (QTreeWidgetItem* it = t->find(item)) t->relabel(it, label);
}

bool tree_delete(int id, int item) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return false;
  QTreeWidgetItem* it = t->find(item);
  if (it == nullptr) return false;
  CodeChange code;
  t->remove(it);
  return true;
}

void tree_set_state(int id, int item, int state) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  // State 2 expands the item and any other state collapses it.
  if (QTreeWidgetItem* it = t->find(item)) it->setExpanded(state == 2);
}

int tree_selected(int id) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr || t->currentItem() == nullptr) return 0;
  // The item's id is read from its item_id_role data in column 0.
  return t->currentItem()->data(0, item_id_role).toInt();
}

void tree_select(int id, int item) {
  auto* t = as_tree(current_control(id));
  if (t == nullptr) return;
  if (QTreeWidgetItem* it = t->find(item)) {
    CodeChange code;
    t->setCurrentItem(it);
  }
}

}  // namespace kit
