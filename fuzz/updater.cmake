# Fuzz targets of the updater core: the ini parser, the list archive loader, the language files,
# the skin values and window region.
trx_fuzzer(fuzz_updater_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_ini.cpp LIBS frelvane_core)
trx_fuzzer(fuzz_updater_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_archive.cpp LIBS frelvane_core)
trx_fuzzer(fuzz_updater_lan SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_lan.cpp LIBS frelvane_core)
trx_fuzzer(fuzz_updater_skin SOURCES ${CMAKE_CURRENT_LIST_DIR}/updater_skin.cpp LIBS frelvane_core)
