# The wizard's welcome list filled from generated update lists (offscreen).
trx_benchmark(updater_wizard_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_wizard_bench.cpp
  LIBS frelvane_ui frelvane_core)
