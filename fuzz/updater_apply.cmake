# Fuzz targets of the updater's applying side: command files and the offline-package detection.
trx_fuzzer(updater_commands_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_commands.cpp LIBS frelvane_core)
trx_fuzzer(updater_package_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_package.cpp LIBS frelvane_core)
