trx_fuzzer(rock_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/rock_file_fuzz.cpp LIBS trx_magsusc)
