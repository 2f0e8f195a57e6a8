trx_fuzzer(ascii_import_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ascii_import_fuzz.cpp LIBS trx_survey)
