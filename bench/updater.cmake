# Benchmarks of the updater core: value store vs named locks, cached ini reads, log lines to a host.
trx_benchmark(bench_updater_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_core.cpp LIBS frelvane_core)
