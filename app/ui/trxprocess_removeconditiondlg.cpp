// The condition deletion and decimation dialog.
#include "app/ui/trxprocess_removeconditiondlg.hpp"

#include <algorithm>

#include "app/removecondition.hpp"
#include "app/trxprocess.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog121.hpp"

namespace trx {
namespace {

namespace ids = condition_ids;
// Captions of the listed controls are taken from consecutive language texts starting here.
constexpr int first_dialog_text = 3400;
constexpr int count_text = 3450;    // "There are %d filtered station(s) in this line!"
constexpr int removed_text = 3451;  // "%d station(s) have been removed!"

// True for the buttons whose caption is inserted into the formula, e.g. variable, operator and
// function buttons.
bool is_insert_button(int id) {
  return std::find(ids::insert_buttons.begin(), ids::insert_buttons.end(), id) !=
         ids::insert_buttons.end();
}

// The text a button shows, from its declared text: "&&" stands for one "&", a single "&"
// marks the access key and is dropped; trailing blanks go.
std::string shown_text(std::string_view declared) {
  // Example: "A && B " gives "A & B" (the pair becomes one "&", then the trailing blank goes), and
  // "&Sin" gives "Sin"; a lone "&" at the very end is dropped.
  std::string out;
  for (std::size_t i = 0; i < declared.size(); ++i) {
    if (declared[i] != '&') {
      out += declared[i];
    } else if (i + 1 < declared.size() && declared[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Drops only trailing blanks; leading blanks are kept.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// The engine is held by pointer, so it must outlive the dialog; dialog_id is set here for
// show_modal.
T_REMOVECONDITIONDLG::T_REMOVECONDITIONDLG(ST_PROCESS& process, FormulaModule& module)
    : process_(&process), evaluator_(module) {
  dialog_id = ids::dialog;
}

std::int32_t T_REMOVECONDITIONDLG::show(std::optional<std::string_view> preset, int parent) {
  // Result and preset are reset on each showing so nothing from a previous one leaks into this
  // one.
  result_ = 0;
  preset_.reset();
  if (preset) preset_.emplace(*preset);
  parent_dialog_id = parent;
  (void)show_modal();
  return result_;
}

void T_REMOVECONDITIONDLG::init() {
  if (i18n().has_language_dll()) {
    int first = first_dialog_text;
    const int fields[] = {ids::formula_label,  ids::variables_group,
                          ids::operator_group, ids::functions_group,
                          ids::remove,         ids::test,
                          ids::cancel,         ids::count};
    i18n().apply_dialog_texts(ids::dialog, first, fields);
  }
  // A preset wins over the remembered formula; if the chosen one is blank, the currently selected
  // preset list item is shown.
  std::string formula = preset_ ? *preset_ : remembered_;
  if (is_blank_formula(formula))
    formula = kit::list_item_text(ids::preset_list, kit::list_index(ids::preset_list));
  kit::put_text(ids::formula, formula);
  evaluator_.set_variable_names(condition_variable_names);
  // Remove and Count start greyed, so a formula must pass Test before anything is counted or
  // removed.
  set_ready(false);
  // Field-changed messages are turned on so edits reach on_field_changed and grey Remove and Count
  // again.
  kit::enable_message_type(kit::msg_field_changed, true);
}

void T_REMOVECONDITIONDLG::set_ready(bool ready) {
  ready_ = ready;
  const int state = ready ? kit::state_enabled : kit::state_disabled;
  kit::set_state(ids::remove, state);
  kit::set_state(ids::count, state);
}

void T_REMOVECONDITIONDLG::focus_formula(std::string_view text) {
  kit::insert_at_caret(ids::formula, text);
  kit::set_focus(ids::formula);
  set_ready(false);
}

std::int32_t T_REMOVECONDITIONDLG::check_formula() {
  // The formula is remembered even when it fails to compile.
  remembered_ = kit::get_text(ids::formula);
  const ConditionCompile c = compile_condition(evaluator_, remembered_);
  // A failed compile with an empty message, as for a blank formula, shows no box.
  if (!c.compiled && !c.message.empty())
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, c.message, "Err");
  return c.compiled ? 1 : 0;
}

void T_REMOVECONDITIONDLG::report(int text_id, std::int32_t n, std::string_view title) const {
  // Only the first "%d" of the text is replaced by the count.
  const std::string text = replace_first(i18n().text_by_id(text_id), "%d", int_to_text(n));
  (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, text, title);
}

bool T_REMOVECONDITIONDLG::handler(kit::Message m) {
  // A push button's result is returned, so true closes the dialog; field changes never close it.
  if (m.type == kit::msg_push_button) return on_button(m.value(1));
  if (m.type == kit::msg_field_changed) on_field_changed(m.value(1), m.value(2));
  return false;
}

bool T_REMOVECONDITIONDLG::on_button(int id) {
  switch (id) {
    case ids::test:
      set_ready(check_formula() > 0);
      return false;
    case ids::count:
      // Count calls the same removal with flag 0 and only reports the number; it runs only after a
      // successful Test.
      if (ready_) report(count_text, process_->remove_by_condition(evaluator_, 0), "Count");
      return false;
    case ids::remove: {
      if (!ready_) return false;
      const std::int32_t n = process_->remove_by_condition(evaluator_, 1);
      report(removed_text, n, "Removed");
      // The dialog closes and the count becomes the result only when records were removed; with
      // none removed it stays open.
      if (n > 0) result_ = n;
      return n > 0;
    }
    case ids::cancel:
      // Cancel remembers the edited formula only when no preset was given, so a preset never
      // replaces the remembered formula.
      if (!preset_) remembered_ = kit::get_text(ids::formula);
      return true;
    default:
      // Any other listed insert button puts its shown caption at the caret, e.g. a caption "&&"
      // inserts "&".
      if (is_insert_button(id)) focus_formula(shown_text(kit::get_text(id)));
      return false;
  }
}

void T_REMOVECONDITIONDLG::on_field_changed(int first, int second) {
  // Changes reported for the action buttons are ignored so pressing them does not grey them again.
  if (first == ids::remove || first == ids::cancel || first == ids::count) return;
  set_ready(false);
  // Both values naming the preset list marks a new list selection; its trimmed item text is
  // inserted and needs a new Test.
  if (first == ids::preset_list && second == ids::preset_list)
    focus_formula(
        trimmed(kit::list_item_text(ids::preset_list, kit::list_index(ids::preset_list))));
}

}  // namespace trx
