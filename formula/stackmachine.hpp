#pragma once
// The stack machine that evaluates a compiled formula: the program's codes become steps once
// after the compile, and each evaluation runs the steps over one array of variable values.
//
// Thread rule: a program and its stack belong to one thread during a run.
// Failure: the first evaluation error is kept in the status; the run goes on and a value is
// always returned (what each error leaves in place is said at the step that sets it).

#include <span>

#include "formula/formulaeval.hpp"

namespace trx {

// Builds program.steps from its codes and values (ended by code 14): variable pushes carry
// their index, and "push 2, power" becomes one squaring step.
void build_steps(ST_FORMULA_PROGRAM& program);

// Runs the steps of a program whose stack check passed. values holds at least
// program.highest_variable values; stack has room for program.stack_depth + 1 values.
double run_stack_machine(const ST_FORMULA_PROGRAM& program, std::span<const double> values,
                         double* stack, FormulaStatus& status);

}  // namespace trx
