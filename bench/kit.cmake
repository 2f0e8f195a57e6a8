# The kit's grid over a virtual model of 10^6 rows.
trx_benchmark(sheet_grid_1e6 SOURCES ${CMAKE_CURRENT_LIST_DIR}/sheet_grid_1e6.cpp LIBS trx_kit)
