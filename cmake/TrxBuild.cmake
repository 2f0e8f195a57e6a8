# Shared build rules: warnings, floating-point flags, sanitizers, and the check that core code
# reaches neither Qt nor the kit.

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

# Targets whose sources must not include Qt: registered with trx_core_library(); every library
# of ours is registered in TRX_TARGETS.
set_property(GLOBAL PROPERTY TRX_CORE_TARGETS "")
set_property(GLOBAL PROPERTY TRX_TARGETS "")

# trx_library(NAME SOURCES ... [DEPS ...]) : a library of our own code with our flags.
function(trx_library name)
  cmake_parse_arguments(ARG "CORE;SHARED" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_link_libraries(${name} PUBLIC trx_flags ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TRX_TARGETS ${name})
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

# The absolute paths of a target's sources (out_sources) and of its headers (out_headers): the
# headers it lists and the header beside each source that has one.
function(trx_target_files target out_sources out_headers)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(sources "")
  set(headers "")
  foreach(s IN LISTS srcs)
    if(s MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE)
    if(s MATCHES "\\.(hpp|h)$")
      list(APPEND headers ${s})
    elseif(s MATCHES "\\.(cpp|cc|c)$")
      list(APPEND sources ${s})
      string(REGEX REPLACE "\\.[a-z]+$" ".hpp" h ${s})
      if(EXISTS ${h})
        list(APPEND headers ${h})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(${out_sources} ${sources} PARENT_SCOPE)
  set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

# Tests that fail when core code reaches above its layer: core_includes_no_qt.<target> for each
# core target runs cmake/CheckCoreIncludes.cmake over the target's whole include closure (kit,
# ui/ folders, Qt, headers of non-core targets), and core_includes_no_qt.links fails when a core
# target links the kit, a kit-based library or Qt.
function(trx_check_core_targets)
  if(NOT TRX_TESTS)
    return()
  endif()
  get_property(core GLOBAL PROPERTY TRX_CORE_TARGETS)
  get_property(all GLOBAL PROPERTY TRX_TARGETS)
  set(data ${CMAKE_BINARY_DIR}/core_layer/targets.cmake)
  set(text "# Written by trx_check_core_targets(): the files of the core targets and the owners of\n")
  string(APPEND text "# the headers of the other targets.\n")
  foreach(t IN LISTS all)
    trx_target_files(${t} sources headers)
    if(t IN_LIST core)
      string(APPEND text "set(TRX_CORE_SOURCES_${t} \"${sources}\")\n")
      string(APPEND text "set(TRX_CORE_HEADERS_${t} \"${headers}\")\n")
    else()
      foreach(h IN LISTS headers)
        string(APPEND text "set(\"TRX_OWNER_${h}\" ${t})\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE ${data} "${text}")

  set(links "")
  foreach(t IN LISTS core)
    add_test(NAME core_includes_no_qt.${t}
             COMMAND ${CMAKE_COMMAND} -DTARGET=${t} -DDATA=${data}
                     -DCOMMANDS=${CMAKE_BINARY_DIR}/compile_commands.json
                     -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTUB_DIR=${CMAKE_BINARY_DIR}/core_layer
                     -P ${CMAKE_SOURCE_DIR}/cmake/CheckCoreIncludes.cmake)
    trx_collect_links(${t} linked)
    foreach(l IN LISTS linked)
      if(l MATCHES "^(trx_kit|Qt6::|Qt::)" OR l MATCHES "_ui$")
        list(APPEND links "${t} -> ${l}")
      endif()
    endforeach()
  endforeach()
  list(JOIN links "|" joined_links)
  add_test(NAME core_includes_no_qt.links
           COMMAND ${CMAKE_COMMAND} -DLINKS=${joined_links}
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckCoreLinks.cmake)
endfunction()
