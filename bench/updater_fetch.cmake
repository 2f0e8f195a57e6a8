trx_benchmark(updater_fetch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_fetch_bench.cpp LIBS frelvane_core)
