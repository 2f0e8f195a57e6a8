// Checking the number fields of a dialog before its values are used.
#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <string>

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
  return k == Kind::IntField || k == Kind::RealField || k == Kind::IntSpinner ||
         k == Kind::RealSpinner;
}

// The text the user sees in a number field (a spinner's without prefix or suffix).
QString typed_text(const Control& c) {
  if (c.kind == Kind::IntSpinner || c.kind == Kind::RealSpinner) {
    return static_cast<QAbstractSpinBox*>(c.widget.data())->text();
  }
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

bool in_range(const Control& c, double v) { return c.min > c.max || (v >= c.min && v <= c.max); }

// An end of a range as people write it: whole numbers without a fraction or an exponent.
std::string range_end(double v) {
  if (v == std::trunc(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  return format_number(v, false, {});
}

std::string refusal(DialogWidget& w, const Control& c) {
  std::string text = "\"" + field_name(w, c) + "\" needs a number";
  if (c.min <= c.max) {
    text += " from " + range_end(c.min) + " to " + range_end(c.max);
  }
  return text + " (with a decimal point); \"" + str(typed_text(c)) + "\" is not one.";
}

}  // namespace

bool numbers_ok() {
  DialogWidget* w = current_dialog_widget();
  if (w == nullptr) return true;
  for (const int id : w->control_order()) {
    const Control* c = w->control(id);
    if (c == nullptr || !is_number_field(c->kind) || c->state != state_enabled) continue;
    if (c->widget.isNull() || !c->widget->isEnabled()) continue;
    double v = 0;
    if (parse_number(str(typed_text(*c)), v) && in_range(*c, v)) continue;
    (void)message_box(buttons_ok, icon_exclamation, 1, refusal(*w, *c), str(w->windowTitle()));
    c->widget->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(c->widget.data())) e->selectAll();
    return false;
  }
  return true;
}

}  // namespace kit
