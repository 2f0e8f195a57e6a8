# Opening native text files of 10^4 and 10^5 one-reading lines through the main window
# (script open-many-lines).
if(TARGET trx_mainwin)
  trx_benchmark(open_many_lines_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/open_many_lines_bench.cpp
    LIBS trx_mainwin)
endif()
