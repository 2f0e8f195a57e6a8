#pragma once
// Formula evaluator: compiles a user formula such as "mod(ID,2)==0" over a list of variable
// names into a postfix program held under an integer handle, and evaluates it for one array of
// variable values at a time.
//
// Thread rule: one FormulaModule and the objects that use it belong to one thread (the GUI
// thread in the program); nothing here is re-entrant.
// Ownership: a FormulaModule owns its table of compiled programs; a T_FORMULAEVALCLASS holds at
// most one handle in it and releases it on recompile, on new names and on destruction. The
// module must outlive the objects that use it. Nothing keeps a reference to the caller's data.
// Failure: never throws. Compile errors come back as handle 0 plus the first error's text;
// evaluation errors as a status code (text on request) while a value is always returned.
//
// The program uses one process-wide module (FormulaModule::process_instance()); tests create
// their own so that handles start at 1 in each.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trx {

// Instruction and token codes of a compiled program.
namespace formula_code {
inline constexpr int32_t push_value = 10;
inline constexpr int32_t open_bracket = 11;
inline constexpr int32_t no_token = 12;
inline constexpr int32_t comma = 13;
inline constexpr int32_t end = 14;
inline constexpr int32_t first_function = 100;  // function n of the table has code 99 + n
inline constexpr int32_t last_function = 157;
inline constexpr int32_t first_operator = 500;  // operator n of the table has code 499 + n
inline constexpr int32_t last_operator = 516;
inline constexpr int32_t first_variable = 1000;  // variable k (1-based) has code 1000 + k
inline constexpr int32_t last_variable = 9999;
}  // namespace formula_code

// Evaluation outcome. The message texts are those of evaluation_message_text().
enum class FormulaStatus : int32_t {
  ok,
  function_does_not_exist,
  too_few_values,
  stack_not_empty,
  division_by_zero,     // "x/y, y=0"
  power_negative_base,  // "x**y, x<0 and y not integer"
  power_zero_zero,      // "Undefined result 0**0"
  power_zero_negative,  // "x**y, x=0 and y<0"
  log10_domain,
  sqrt_domain,
  acos_domain,
  asin_domain,
  log_domain,
  besjn_order,
  besjn_order_too_large,
  besyn_domain,
  besyn_order_too_large,
  logn_domain,
  lgamma_domain,
  csch_pole,
  coth_pole,
  ierfc_domain,
  besin_order,
  besin_order_too_large,
  beskn_order,
  beskn_order_too_large,
  logi_domain,
  ierf_domain,
  elle_domain,
  ellk_domain,
  ielle_domain,
  iellf_domain,
};

// The fixed text of an evaluation status ("OK" for ok).
std::string_view evaluation_message_text(FormulaStatus status);

// Value and status of one evaluation.
struct FormulaValue {
  double value = 0.0;
  FormulaStatus status = FormulaStatus::ok;
  bool ok() const { return status == FormulaStatus::ok; }
};

// One compiled formula: codes and pushed values in execution order, ended by code 14. Both
// arrays start with 10 entries (codes 14, values 0) and grow to position + 5 when full.
struct ST_FORMULA_PROGRAM {
  std::vector<int32_t> codes;
  std::vector<double> values;
  bool in_use = false;
  int32_t highest_variable = 0;  // values an evaluation needs
  int32_t stack_depth = 0;       // deepest stack the program reaches
  std::vector<double> stack;     // evaluation stack, sized when the program was compiled

  // The form the evaluator runs, built from codes and values after a successful compile:
  // variable pushes carry their index, and "push 2, power" becomes one squaring step.
  struct Step {
    int32_t op = 14;
    int32_t index = 0;
    double value = 0.0;
  };
  std::vector<Step> steps;
};

// Module state: the formula table, the last message and the evaluation stacks.
class FormulaModule final {
public:
  FormulaModule() = default;
  FormulaModule(const FormulaModule&) = delete;
  FormulaModule& operator=(const FormulaModule&) = delete;

  // The instance the program uses.
  static FormulaModule& process_instance();

  // Compiles `formula` over the blank- or comma-separated `names` into a free slot. On success
  // `handle` is the slot's index (from 1) and the message "OK"; on failure the slot is freed,
  // `handle` is 0 and the message is the first error. Returns the message.
  const std::string& parse_formula(std::string_view formula, std::string_view names,
                                   int32_t& handle);

  // Frees a slot; a handle outside the table or of a free slot sets "Function does not exist".
  void free_formula(int32_t handle);

  // Runs the program of `handle` with `values` (value k-1 for variable k). Allocates nothing.
  FormulaValue evaluate_program(int32_t handle, std::span<const double> values);

  // The message of the last compile or evaluation ("OK" when it met no error).
  std::string_view last_message() const;

  // Table inspection (tests): number of slots, and the program of a held slot (else null).
  std::size_t capacity() const { return table_.size(); }
  const ST_FORMULA_PROGRAM* program(int32_t handle) const;

  // The first error of an operation wins: later texts are ignored while one is held.
  void set_last_message(std::string_view text);

private:
  void init_formula_table();
  bool has_error() const { return compile_failed_ || status_ != FormulaStatus::ok; }

  std::vector<ST_FORMULA_PROGRAM> table_;  // slot i has handle i + 1
  std::string message_ = "OK";             // text of the last compile or free
  FormulaStatus status_ = FormulaStatus::ok;
  bool compile_failed_ = false;
  bool last_was_evaluation_ = false;
};

// The evaluator object used by the tools: names, compile, evaluate, release.
class T_FORMULAEVALCLASS final {
public:
  explicit T_FORMULAEVALCLASS(FormulaModule& module = FormulaModule::process_instance());
  ~T_FORMULAEVALCLASS();
  T_FORMULAEVALCLASS(const T_FORMULAEVALCLASS&) = delete;
  T_FORMULAEVALCLASS& operator=(const T_FORMULAEVALCLASS&) = delete;

  // Sets the variable names (words separated by blanks or commas); releases a held formula.
  void set_variable_names(std::string_view names);

  // Compiles `formula` (after releasing the held one). Returns the handle, or 0 with the first
  // error in `message` ("OK" on success).
  int32_t compile_formula(std::string_view formula, std::string& message);

  // Evaluates the held formula with one value per name, in the order of the names.
  FormulaValue evaluate_formula(std::span<const double> values);
  // The same, with the message text ("OK" or the first evaluation error) in `message`.
  double evaluate_formula(std::span<const double> values, std::string& message);

  // Frees the held formula; the handle becomes 0.
  void release_formula();

  int32_t name_count() const { return name_count_; }
  int32_t handle() const { return handle_; }
  const std::string& names() const { return names_; }

private:
  FormulaModule* module_;
  int32_t name_count_ = 0;
  int32_t handle_ = 0;
  std::string names_;
};

}  // namespace trx
