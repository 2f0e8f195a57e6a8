trx_fuzzer(cof_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/cof_fuzz.cpp LIBS trx_geomag)
trx_fuzzer(trxloc_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/trxloc_fuzz.cpp LIBS trx_geomag)
