# Reading speed of the native data files (scripts trx-read-vs-pandas, trxb-read-vs-cat).
trx_benchmark(native_files_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/native_files_bench.cpp LIBS trx_survey)
