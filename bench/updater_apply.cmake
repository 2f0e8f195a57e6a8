trx_benchmark(updater_apply_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_apply_bench.cpp LIBS frelvane_core)
