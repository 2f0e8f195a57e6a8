trx_benchmark(updater_app_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_app_bench.cpp
  LIBS frelvane_ui frelvane_core)
