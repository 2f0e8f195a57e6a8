# The PCX reader of the kit, built from its Qt-free source alone.
trx_fuzzer(pcx_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcx_fuzz.cpp ${CMAKE_SOURCE_DIR}/kit/pcx.cpp)
