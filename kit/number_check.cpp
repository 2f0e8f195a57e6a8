// Checking the number fields of a dialog before its values are used.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"
#include "kit/detail/dialog_widget.hpp"
#include "kit/detail/dialogs.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"

namespace kit {

using namespace detail;

namespace {

bool is_number_field(Kind k) {
  return k == Kind::IntField || k == Kind::RealField || is_spinner(k);
}

// The text the user sees in a number field (a spinner's without prefix or suffix; an editable
// drop-down's edit).
QString typed_text(const Control& c) {
  if (is_spinner(c.kind)) return static_cast<QAbstractSpinBox*>(c.widget.data())->text();
  if (auto* b = qobject_cast<QComboBox*>(c.widget.data())) return b->currentText();
  return static_cast<QLineEdit*>(c.widget.data())->text();
}

// The field's name as its label shows it, without the accelerator mark and the colon.
std::string field_name(DialogWidget& w, const Control& c) {
  Control* label = w.control(c.label);
  std::string name;
  if (label != nullptr && !label->widget.isNull()) name = get_text(label->id);
  std::erase(name, '&');
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name.empty() ? std::string("The field") : name;
}

// The numbers a field takes: whole ones or any, within min..max when min <= max.
struct NumberRule {
  double min = 0, max = -1;
  bool whole = false;
};

// Integer fields and spinners hold whole numbers: a fraction is no value of theirs, and is refused
// rather than cut.
NumberRule rule_of(const Control& c) {
  return {c.min, c.max, c.kind == Kind::IntField || c.kind == Kind::IntSpinner};
}

bool in_range(const NumberRule& r, double v) { return r.min > r.max || (v >= r.min && v <= r.max); }

enum class Fault { none, no_number, out_of_range };

// What is wrong with a field's text: nothing, no number of the field's kind, or a number outside
// its range.
Fault fault_of(const QString& text, const NumberRule& r) {
  double v = 0;
  if (!parse_number(str(text), v)) return Fault::no_number;
  if (r.whole && v != std::trunc(v)) return Fault::no_number;
  return in_range(r, v) ? Fault::none : Fault::out_of_range;
}

// An end of a range as people write it: without an exponent (0.00001, not 1e-05), in the
// fewest digits that give the value back.
std::string range_end(double v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  if (std::fabs(v) < 1e-9 || std::fabs(v) >= 1e15) return format_number(v, false, {});
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
  if (error != std::errc()) return format_number(v, false, {});
  return {text, end};
}

// Why the field's text is refused: no number of the field's kind (a whole number, or one with a
// decimal point), or a number outside the field's range.
std::string refusal(DialogWidget& w, const Control& c, const NumberRule& r, Fault fault) {
  std::string text = "\"" + field_name(w, c) + "\" needs a " + (r.whole ? "whole " : "") + "number";
  if (r.min <= r.max) text += " from " + range_end(r.min) + " to " + range_end(r.max);
  const std::string typed = "\"" + str(typed_text(c)) + "\"";
  if (fault == Fault::out_of_range) return text + "; " + typed + " lies outside that range.";
  return text + (r.whole ? "" : " (with a decimal point)") + "; " + typed + " is not one.";
}

bool shows_title(const DialogWidget& w) {
  return !w.windowFlags().testFlag(Qt::FramelessWindowHint) && !w.windowTitle().isEmpty();
}

// The title the user sees over dialog `w`: its own, or for a dialog without a title bar that of
// the dialog it was opened from (the one it belongs to on the screen), else the main window's.
std::string shown_title(DialogWidget& w) {
  const DialogWidget* d = &w;
  for (int hops = 0; d != nullptr && !shows_title(*d) && hops < 16; ++hops) {
    d = d->parent_id() != d->id() ? dialog_widget(d->parent_id()) : nullptr;
  }
  if (d != nullptr && shows_title(*d)) return str(d->windowTitle());
  if (QWidget* owner = w.parentWidget()) return str(owner->window()->windowTitle());
  return {};
}

// Refuses field `c`'s text: a message names it and the numbers it takes, and the focus goes to
// it with its text selected, to be typed over.
void refuse(DialogWidget& w, const Control& c, const NumberRule& r, Fault fault) {
  (void)message_box(buttons_ok, icon_exclamation, 1, refusal(w, c, r, fault), shown_title(w));
  c.widget->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(c.widget.data())) e->selectAll();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(c.widget.data())) s->selectAll();
  if (auto* b = qobject_cast<QComboBox*>(c.widget.data()); b != nullptr && b->lineEdit())
    b->lineEdit()->selectAll();
}

// The first enabled number field of dialog `w` among `ids` (all of them when `ids` is null), in
// the dialog's order, whose text is no number of its kind or lies outside its range, is refused.
// A spinner's text is the one typed, which it keeps until this check has seen it.
bool check_numbers(DialogWidget* w, const std::vector<int>* ids) {
  if (w == nullptr) return true;
  for (const int id : w->control_order()) {
    if (ids != nullptr && std::find(ids->begin(), ids->end(), id) == ids->end()) continue;
    const Control* c = w->control(id);
    if (c == nullptr || !is_number_field(c->kind) || c->state != state_enabled) continue;
    if (c->widget.isNull() || !c->widget->isEnabled()) continue;
    const NumberRule rule = rule_of(*c);
    const Fault fault = fault_of(typed_text(*c), rule);
    if (fault == Fault::none) continue;
    refuse(*w, *c, rule, fault);
    return false;
  }
  return true;
}

}  // namespace

bool numbers_ok() { return check_numbers(current_dialog_widget(), nullptr); }

bool holds_number(int id) {
  const Control* c = current_control(id);
  return c != nullptr && !c->widget.isNull() && is_number_field(c->kind) &&
         detail::holds_number(*c);
}

void refuse_whole_number(int id, std::int32_t min, std::int32_t max) {
  DialogWidget* w = current_dialog_widget();
  const Control* c = w != nullptr ? w->control(id) : nullptr;
  if (c == nullptr || c->widget.isNull()) return;
  const NumberRule rule{static_cast<double>(min), static_cast<double>(max), true};
  const Fault fault = fault_of(typed_text(*c), rule);
  refuse(*w, *c, rule, fault == Fault::out_of_range ? fault : Fault::no_number);
}

namespace detail {

bool numbers_ok(DialogWidget& w, const std::vector<int>& fields) {
  return check_numbers(&w, &fields);
}

bool holds_number(const Control& c) { return fault_of(typed_text(c), rule_of(c)) == Fault::none; }

}  // namespace detail

}  // namespace kit
