# The main window's data sheet and plot over a generated line of 10^6 readings, offscreen.
if(TARGET trx_mainwin)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  trx_benchmark(main_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_window_bench.cpp
    LIBS trx_mainwin trx_dialogs Qt6::Gui)
endif()
