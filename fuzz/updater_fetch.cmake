trx_fuzzer(listxml_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/listxml_fuzz.cpp LIBS frelvane_core)
