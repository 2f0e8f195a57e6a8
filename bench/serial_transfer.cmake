# Memory transfer over a paced pseudo-terminal (script serial-dump-rate).
add_executable(serial_dump_bench ${CMAKE_CURRENT_LIST_DIR}/serial_transfer_bench.cpp)
target_link_libraries(serial_dump_bench PRIVATE trx_flags trx_survey_serial)
set_target_properties(serial_dump_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
