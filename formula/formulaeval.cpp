// Formula table, evaluation messages and the evaluator object; the compiler and the stack
// machine live in formula/compiler.cpp and formula/stackmachine.cpp.

#include "formula/formulaeval.hpp"

#include <algorithm>

#include "formula/compiler.hpp"
#include "formula/stackmachine.hpp"
#include "frame/util.hpp"

namespace trx {

namespace {

// Codes and values of a new slot start with this many entries (end codes and zeros); the compiler
// grows them as needed.
constexpr std::size_t initial_program_length = 10;
// A fresh table holds this many free slots.
constexpr std::size_t initial_table_capacity = 10;
// When no slot is free the table grows by this many.
constexpr std::size_t table_growth = 11;

}  // namespace

// Maps each status to its fixed text; the trailing return covers values outside the enumerators,
// as from a cast.
std::string_view evaluation_message_text(FormulaStatus status) {
  switch (status) {
    case FormulaStatus::ok:
      return "OK";
    case FormulaStatus::function_does_not_exist:
      return "Function does not exist";
    case FormulaStatus::too_few_values:
      return "Too few values";
    case FormulaStatus::stack_not_empty:
      return "Evaluation stack not empty";
    case FormulaStatus::division_by_zero:
      return "x/y, y=0";
    case FormulaStatus::power_negative_base:
      return "x**y, x<0 and y not integer";
    case FormulaStatus::power_zero_zero:
      return "Undefined result 0**0";
    case FormulaStatus::power_zero_negative:
      return "x**y, x=0 and y<0";
    case FormulaStatus::log10_domain:
      return "log10(x), x<=0";
    case FormulaStatus::sqrt_domain:
      return "sqrt(x), x<0";
    case FormulaStatus::acos_domain:
      return "acos(x), |x|>1";
    case FormulaStatus::asin_domain:
      return "asin(x), |x|>1";
    case FormulaStatus::log_domain:
      return "log(x), x<=0";
    case FormulaStatus::besjn_order:
      return "besjn(n, x), n not integer";
    case FormulaStatus::besjn_order_too_large:
      return "besjn(n, x), |n| > 10000";
    case FormulaStatus::besyn_domain:
      return "besyn(n, x), n not integer or x/>0";
    case FormulaStatus::besyn_order_too_large:
      return "besyn(n, x), |n| > 10000";
    case FormulaStatus::logn_domain:
      return "logn(x, y), x/>0 or y/>0";
    case FormulaStatus::lgamma_domain:
      return "lgamma(x), x<=0";
    case FormulaStatus::csch_pole:
      return "1/sinh(x), sinh(x) = 0";
    case FormulaStatus::coth_pole:
      return "1/tanh(x), tanh(x) = 0";
    case FormulaStatus::ierfc_domain:
      return "ierfc(x), 0 < x < 2";
    case FormulaStatus::besin_order:
      return "besin(n, x), n not integer";
    case FormulaStatus::besin_order_too_large:
      return "besin(n, x), |n| > 10000";
    case FormulaStatus::beskn_order:
      return "besjk(n, x), n not integer";
    case FormulaStatus::beskn_order_too_large:
      return "beskn(n, x), |n| > 10000";
    case FormulaStatus::logi_domain:
      return "logi(x), x > 0";
    case FormulaStatus::ierf_domain:
      return "ierf(x), -1 < x < 1";
    case FormulaStatus::elle_domain:
      return "elle(x), -1 < x < 1";
    case FormulaStatus::ellk_domain:
      return "ellk(x), -1 < x < 1";
    case FormulaStatus::ielle_domain:
      return "ielle(x, phi), -1 < x < 1, -pi/2 < phi < pi/2";
    case FormulaStatus::iellf_domain:
      return "iellf(x, phi), -1 < x < 1, -pi/2 < phi < pi/2";
  }
  return "OK";
}

// ------------------------------------------------------------------------------ FormulaModule

FormulaModule& FormulaModule::process_instance() {
  // Function-local static: built on the first call and kept until the process ends.
  static FormulaModule module;
  return module;
}

void FormulaModule::init_formula_table() {
  // Each entry point calls this first, so the table has slots before any search; a non-empty table
  // is left as it is.
  if (table_.empty()) table_.resize(initial_table_capacity);
}

std::string_view FormulaModule::last_message() const {
  // After an evaluation the status text is shown, so a compile message still held in message_
  // stays hidden until the next compile resets the mode.
  if (last_was_evaluation_) return evaluation_message_text(status_);
  return message_;
}

void FormulaModule::set_last_message(std::string_view text) {
  // Ignored in evaluation mode and once an error is held, so the first error wins; blank-only text
  // is dropped, and any other text sets compile_failed_, which parse_formula reads as failure.
  if (last_was_evaluation_ || compile_failed_) return;
  if (text.find_first_not_of(' ') == std::string_view::npos) return;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  message_.assign(text);
  compile_failed_ = true;
}

const ST_FORMULA_PROGRAM* FormulaModule::program(int32_t handle) const {
  // Handle h is slot h - 1; 0, negatives, handles past the table and free slots give null.
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size()) return nullptr;
  const ST_FORMULA_PROGRAM& p = table_[static_cast<std::size_t>(handle) - 1];
  return p.in_use ? &p : nullptr;
}

void FormulaModule::free_formula(int32_t handle) {
  init_formula_table();
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size() ||
      !table_[static_cast<std::size_t>(handle) - 1].in_use) {
    // A bad handle is reported in the mode of the last operation: after an evaluation as a status,
    // unless one is already held, otherwise as the message.
    if (last_was_evaluation_) {
      if (status_ == FormulaStatus::ok) status_ = FormulaStatus::function_does_not_exist;
    } else {
      set_last_message("Function does not exist");
    }
    return;
  }
  // A freed slot returns to its default state with empty arrays and can be taken by the next
  // parse_formula.
  table_[static_cast<std::size_t>(handle) - 1] = ST_FORMULA_PROGRAM{};
}

const std::string& FormulaModule::parse_formula(std::string_view formula, std::string_view names,
                                                int32_t& handle) {
  // Every compile starts clean, handle 0, compile mode and message "OK", so errors of earlier
  // operations do not block it.
  handle = 0;
  last_was_evaluation_ = false;
  compile_failed_ = false;
  status_ = FormulaStatus::ok;
  message_ = "OK";
  init_formula_table();
  const std::vector<std::string> store = read_formula_names(*this, names);
  // A faulty name list ends the compile before any slot is taken.
  if (compile_failed_) return message_;

  // The first free slot is reused, so a handle freed earlier can come back for a new formula.
  auto free_slot = std::find_if(table_.begin(), table_.end(),
                                [](const ST_FORMULA_PROGRAM& p) { return !p.in_use; });
  if (free_slot == table_.end()) {
    const std::size_t old = table_.size();
    // Growing may move the slots, so pointers returned by program() before this no longer hold;
    // handles stay valid.
    table_.resize(old + table_growth);
    free_slot = table_.begin() + static_cast<std::ptrdiff_t>(old);
  }
  ST_FORMULA_PROGRAM& program = *free_slot;
  program = ST_FORMULA_PROGRAM{};
  program.in_use = true;
  // The compiler relies on these end codes: entries after the written ones stay end.
  program.codes.assign(initial_program_length, formula_code::end);
  program.values.assign(initial_program_length, 0.0);

  std::string normalised;
  normalise_formula(formula, normalised);
  (void)compile_formula_text(*this, store, normalised, program);
  // compile_failed_ decides the outcome; any message set during the compile or the stack check
  // raises it.
  if (compile_failed_) {
    program = ST_FORMULA_PROGRAM{};  // a failed compile holds no slot
    return message_;
  }
  // Slot index plus 1, the same numbering program() uses.
  handle = static_cast<int32_t>(free_slot - table_.begin()) + 1;
  return message_;
}

FormulaValue FormulaModule::evaluate_program(int32_t handle, std::span<const double> values) {
  // From here last_message() shows the status text.
  last_was_evaluation_ = true;
  compile_failed_ = false;
  status_ = FormulaStatus::ok;
  init_formula_table();
  // A handle of 0, as held by an evaluator without a formula, fails this check too.
  if (handle < 1 || static_cast<std::size_t>(handle) > table_.size() ||
      !table_[static_cast<std::size_t>(handle) - 1].in_use) {
    status_ = FormulaStatus::function_does_not_exist;
    return {0.0, status_};
  }
  ST_FORMULA_PROGRAM& program = table_[static_cast<std::size_t>(handle) - 1];
  // highest_variable is the highest variable number used, so a formula using variable 3 needs at
  // least 3 values.
  if (values.size() < static_cast<std::size_t>(program.highest_variable)) {
    status_ = FormulaStatus::too_few_values;
    return {0.0, status_};
  }
  // The stack was sized at compile time to the program's deepest need, so the run uses it in
  // place.
  const double value = run_stack_machine(program, values, program.stack.data(), status_);
  return {value, status_};
}

// ------------------------------------------------------------------------------ T_FORMULAEVALCLASS

T_FORMULAEVALCLASS::T_FORMULAEVALCLASS(FormulaModule& module) : module_(&module) {}

// Frees the held slot in the module, which must still exist at this point.
T_FORMULAEVALCLASS::~T_FORMULAEVALCLASS() { release_formula(); }

void T_FORMULAEVALCLASS::set_variable_names(std::string_view names) {
  // A held formula was compiled against the old names, so it is freed first.
  release_formula();
  const auto first = names.find_first_not_of(' ');
  // Only leading and trailing blanks are trimmed; blanks and commas between names stay for
  // read_formula_names to split.
  names = first == std::string_view::npos ? std::string_view{} : names.substr(first);
  while (!names.empty() && names.back() == ' ') names.remove_suffix(1);
  names_.assign(names);
  name_count_ = count_fields(names_);  // kept for the caller; the compile splits the names itself
}

int32_t T_FORMULAEVALCLASS::compile_formula(std::string_view formula, std::string& message) {
  release_formula();
  message = module_->parse_formula(formula, names_, handle_);
  // parse_formula has already set handle_, 0 on failure; the prefix test decides what is returned.
  return message.starts_with("OK") ? handle_ : 0;
}

FormulaValue T_FORMULAEVALCLASS::evaluate_formula(std::span<const double> values) {
  // With no compiled formula handle_ is 0 and the status comes back as function_does_not_exist.
  return module_->evaluate_program(handle_, values);
}

double T_FORMULAEVALCLASS::evaluate_formula(std::span<const double> values, std::string& message) {
  const FormulaValue v = module_->evaluate_program(handle_, values);
  // The message comes from the returned status, "OK" on success.
  message.assign(evaluation_message_text(v.status));
  return v.value;
}

void T_FORMULAEVALCLASS::release_formula() {
  // Only a held handle is freed, so releasing twice, or with no formula, sets no error message.
  if (handle_ != 0) {
    module_->free_formula(handle_);
    handle_ = 0;
  }
}

}  // namespace trx
