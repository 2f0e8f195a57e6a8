# formula-vs-muparser: the evaluator against muparser (Debian libmuparser-dev) on the condition
# tool's formulas, one thread. Skipped when muparser is not installed.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MUPARSER QUIET IMPORTED_TARGET muparser)
endif()
if(MUPARSER_FOUND)
  trx_benchmark(formula_vs_muparser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/formula_vs_muparser.cpp
    LIBS trx_formula PkgConfig::MUPARSER)
else()
  message(STATUS "muparser not found: benchmark formula_vs_muparser skipped")
endif()
