# Diurnal correction: 10^6 survey readings against one base day (diurnal-1e6).
trx_benchmark(diurnal_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/diurnal_bench.cpp
  LIBS trx_diurnal trx_survey
)
