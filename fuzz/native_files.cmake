trx_fuzzer(text_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_file_fuzz.cpp LIBS trx_survey)
trx_fuzzer(binary_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/binary_file_fuzz.cpp LIBS trx_survey)
