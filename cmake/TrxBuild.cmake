# Shared build rules: warnings, floating-point flags, sanitizers, and the check that core code
# includes no Qt header.

add_library(trx_flags INTERFACE)
target_compile_options(trx_flags INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  # A fused multiply-add would change results that are truncated afterwards.
  -ffp-contract=off)
# GCC 12 reports std::string concatenation at -O2 and above as overlapping memcpy
# (a known false positive of -Wrestrict), which would fail every optimised build.
# At -O3 it also reports the strings of long brace-initialised declaration tables as maybe used
# uninitialised (another false positive); unoptimised and -O1 builds keep that warning.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(trx_flags INTERFACE -Wno-restrict
    $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)
endif()
target_include_directories(trx_flags INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)

if(TRX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TRX_FUZZ)
  # Every library gets the fuzzer's coverage hooks; fuzz/ links the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TRX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Targets whose sources must not include Qt: registered with trx_core_library().
set_property(GLOBAL PROPERTY TRX_CORE_TARGETS "")

# trx_library(NAME SOURCES ... [DEPS ...]) : a library of our own code with our flags.
function(trx_library name)
  cmake_parse_arguments(ARG "CORE;SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC trx_flags ${ARG_DEPS})
  if(ARG_CORE)
    set_property(GLOBAL APPEND PROPERTY TRX_CORE_TARGETS ${name})
  endif()
endfunction()

# trx_core_library(NAME SOURCES ... [DEPS ...]) : plain C++ without Qt.
function(trx_core_library name)
  trx_library(${name} CORE ${ARGN})
endfunction()

# Collects into out_var every library that target links, directly or through other targets.
function(trx_collect_links target out_var)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    get_target_property(ilibs ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS libs ilibs)
      if(l AND NOT l IN_LIST seen AND NOT l MATCHES "^\\$<")
        list(APPEND seen ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# A test that fails when a core target's source or header includes a Qt, kit or kit-based header,
# or when a core target links the kit or Qt.
function(trx_check_core_targets)
  if(NOT TRX_TESTS)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY TRX_CORE_TARGETS)
  set(files "")
  set(links "")
  foreach(t IN LISTS targets)
    get_target_property(srcs ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    foreach(s IN LISTS srcs)
      if(IS_ABSOLUTE ${s})
        list(APPEND files ${s})
      else()
        list(APPEND files ${dir}/${s})
      endif()
    endforeach()
    trx_collect_links(${t} linked)
    foreach(l IN LISTS linked)
      if(l MATCHES "^(trx_kit|Qt6::|Qt::)" OR l MATCHES "_ui$")
        list(APPEND links "${t} -> ${l}")
      endif()
    endforeach()
  endforeach()
  list(JOIN files "|" joined)
  list(JOIN links "|" joined_links)
  add_test(NAME core_includes_no_qt
           COMMAND ${CMAKE_COMMAND} -DFILES=${joined} -DLINKS=${joined_links}
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckNoQt.cmake)
endfunction()
