# The parameter set's text form ("ExtPar" setting).
trx_fuzzer(ext_par_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ext_par_fuzz.cpp LIBS trx_frame)
