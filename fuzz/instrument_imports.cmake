# Instrument imports: SD-card, stream and DVX files, and the ellipsoid list.
trx_fuzzer(tarn_card_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tarn_card_fuzz.cpp LIBS trx_survey)
trx_fuzzer(tarn_stream_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/tarn_stream_fuzz.cpp LIBS trx_survey)
trx_fuzzer(fpc_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fpc_file_fuzz.cpp LIBS trx_survey)
trx_fuzzer(ellipsoid_ini_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ellipsoid_ini_fuzz.cpp LIBS trx_survey)
