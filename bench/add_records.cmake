# Appending interleaved runs to the data model.
trx_benchmark(add_records SOURCES ${CMAKE_CURRENT_LIST_DIR}/add_records.cpp LIBS trx_survey)
