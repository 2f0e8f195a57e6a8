trx_fuzzer(freeform_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/freeform_fuzz.cpp LIBS trx_frame)
