# The skinned window's region from generated backgrounds and its log filled line by line
# (offscreen).
trx_benchmark(updater_windows_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_windows_bench.cpp
  LIBS frelvane_ui frelvane_core)
