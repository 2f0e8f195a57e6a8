# refuse-damaged-text: refusing a damaged text data file against reading the sound one.
trx_benchmark(refuse_damaged_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/refuse_damaged_text.cpp
  LIBS trx_survey)
