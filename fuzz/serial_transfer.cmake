# The instrument memory transfer: line splitting, identification and the run over a fake port.
trx_fuzzer(serial_transfer_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_transfer_fuzz.cpp LIBS trx_survey)
