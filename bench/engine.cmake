# Processing engine: statistics against a full sort, condition removal against a bare loop.
trx_benchmark(engine_bench
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/line_builder.cpp
  LIBS trx_engine trx_survey trx_formula
)
