// Condition formulas: text preparation and compiling.
#include "app/removecondition.hpp"

#include "formula/formulaeval.hpp"

namespace trx {

std::string condition_formula_text(std::string_view typed) {
  std::string text(typed);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

bool is_blank_formula(std::string_view typed) noexcept {
  return typed.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

ConditionCompile compile_condition(T_FORMULAEVALCLASS& evaluator, std::string_view typed) {
  // Names are set before the blank check, so every call, blank or not, releases the formula the
  // evaluator held.
  evaluator.set_variable_names(condition_variable_names);
  if (is_blank_formula(typed)) return {};
  std::string message;
  // A non-zero result means the formula compiled, and any message is then dropped.
  if (evaluator.compile_formula(condition_formula_text(typed), message) != 0) return {true, {}};
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return {false, std::move(message)};
}

}  // namespace trx
