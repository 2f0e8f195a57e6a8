trx_fuzzer(pe_reader_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pe_reader_fuzz.cpp LIBS trx_frame)
