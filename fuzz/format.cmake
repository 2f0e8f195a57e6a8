trx_fuzzer(format_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/format_fuzz.cpp LIBS trx_frame)
