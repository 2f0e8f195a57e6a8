# Text import speed (script ascii-import-vs-split).
trx_benchmark(ascii_import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ascii_import_bench.cpp LIBS trx_survey)
