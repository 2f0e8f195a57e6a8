#pragma once
// The formula compiler: turns a formula text over a list of variable names into the codes of a
// program (formula/opcodes.hpp), checks that every operator and function finds its operands,
// and leaves the program ready for the stack machine (formula/stackmachine.hpp).
//
// Thread rule: the caller's thread; the module is used as FormulaModule allows.
// Failure: the first error goes to the module's message (FormulaModule::set_last_message);
// later errors of the same compile are ignored.

#include <string>
#include <string_view>
#include <vector>

#include "formula/formulaeval.hpp"

namespace trx {

// The words of a name list (blanks or commas separate), in lower case; a suffix "[number]" is
// checked and dropped. At most 8998 names are kept (the variable codes).
std::vector<std::string> read_formula_names(FormulaModule& module, std::string_view list);

// The formula without its blanks, in lower case.
void normalise_formula(std::string_view text, std::string& out);

// Compiles a normalised formula into the program (its code and value arrays already sized),
// checks its stack and builds the steps the stack machine runs. false when an error was set.
bool compile_formula_text(FormulaModule& module, const std::vector<std::string>& names,
                          std::string_view normalised, ST_FORMULA_PROGRAM& program);

}  // namespace trx
