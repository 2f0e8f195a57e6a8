# Compile and evaluate arbitrary formula texts over the condition tool's twelve names.
trx_fuzzer(formula_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula_fuzz.cpp
  LIBS trx_formula)
