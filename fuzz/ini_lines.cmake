# The settings file's line reader and writer of the kit, built from its Qt-free source alone.
trx_fuzzer(ini_lines_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_lines_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/kit/ini_lines.cpp)
