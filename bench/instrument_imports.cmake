# Instrument imports (scripts trn-import-vs-cat, ndx-import-scaling, fpc-import-scaling).
trx_benchmark(instrument_imports_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/instrument_imports_bench.cpp LIBS trx_survey)
