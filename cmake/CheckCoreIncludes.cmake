# Fails when the core target TARGET reaches above its layer anywhere in its include closure.
#
# Every source of the target is run through the compiler's preprocessor with the target's own
# compile command (from COMMANDS, the build's compile_commands.json) and -M, which lists every
# header the source reaches, directly or through other headers, system headers included. Each of
# the target's headers that no source reaches is run the same way through a one-line stub, so a
# header-only header is checked even before a source includes it. A header fails the check when it
# lies under kit/, under a ui/ folder of the tree, belongs to Qt, or belongs to a target that is
# not core.
#
# DATA names the file trx_check_core_targets() writes at configure time: for each core target
# TRX_CORE_SOURCES_<target> and TRX_CORE_HEADERS_<target> (absolute paths), and for every header
# of a non-core target of ours TRX_OWNER_<path>, the name of that target.
cmake_minimum_required(VERSION 3.25)
include(${DATA})

# The compile commands of the target's sources, by file.
file(STRINGS ${COMMANDS} lines REGEX "^[ \t]*\"(command|file)\":")
set(command "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*\"command\": \"(.*)\",?$")
    set(command "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*\"file\": \"(.*)\",?$")
    set(file "${CMAKE_MATCH_1}")
    if(file IN_LIST TRX_CORE_SOURCES_${TARGET})
      # JSON escapes first, then the shell quoting of the command line.
      string(REPLACE "\\\\" "@TRX_BACKSLASH@" command "${command}")
      string(REPLACE "\\\"" "\"" command "${command}")
      string(REPLACE "@TRX_BACKSLASH@" "\\" command "${command}")
      separate_arguments(args UNIX_COMMAND "${command}")
      set(cmd_${file} "${args}")
    endif()
  endif()
endforeach()

# The command line for -M: the compile command without its output and its input.
function(dependency_command args input out_var)
  set(out "")
  set(skip FALSE)
  foreach(a IN LISTS args)
    if(skip)
      set(skip FALSE)
    elseif(a STREQUAL "-o" OR a STREQUAL "-MF" OR a STREQUAL "-MT" OR a STREQUAL "-MQ")
      set(skip TRUE)
    elseif(NOT a STREQUAL "-c" AND NOT a STREQUAL "-MD" AND NOT a STREQUAL "-MMD")
      list(APPEND out "${a}")
    endif()
  endforeach()
  list(REMOVE_ITEM out "${input}")
  list(APPEND out -M -MT dep "${input}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The headers `input` reaches, preprocessed with `args` (a compile command).
function(reached_headers args input out_var)
  dependency_command("${args}" "${input}" cmd)
  execute_process(COMMAND ${cmd} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The preprocessor failed on ${input}:\n${err}")
  endif()
  string(REPLACE "\\\n" " " out "${out}")
  string(REGEX REPLACE "^dep:[ \t]*" "" out "${out}")
  string(STRIP "${out}" out)
  separate_arguments(deps UNIX_COMMAND "${out}")
  list(REMOVE_AT deps 0)  # the input itself
  set(${out_var} "${deps}" PARENT_SCOPE)
endfunction()

# Why header `h` is above the core layer; empty when it is not.
function(layer_fault h out_var)
  set(why "")
  cmake_path(IS_PREFIX SOURCE_DIR "${h}" NORMALIZE in_tree)
  if(in_tree)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${h})
    if(rel MATCHES "^kit/")
      set(why "a kit header")
    elseif(rel MATCHES "(^|/)ui/")
      set(why "a header of a ui/ folder")
    endif()
  endif()
  if(NOT why AND h MATCHES "/([Qq]t6|Qt[A-Z][A-Za-z]*)/")
    set(why "a Qt header")
  endif()
  if(NOT why AND DEFINED "TRX_OWNER_${h}")
    set(why "a header of the non-core target ${TRX_OWNER_${h}}")
  endif()
  set(${out_var} "${why}" PARENT_SCOPE)
endfunction()

# Every header reached, each with the first file that reached it.
set(reached "")
set(any_source "")
foreach(src IN LISTS TRX_CORE_SOURCES_${TARGET})
  if(NOT DEFINED cmd_${src})
    continue()
  endif()
  if(NOT any_source)
    set(any_source "${src}")
  endif()
  reached_headers("${cmd_${src}}" "${src}" deps)
  foreach(d IN LISTS deps)
    cmake_path(NORMAL_PATH d)
    if(NOT DEFINED "from_${d}")
      set("from_${d}" "${src}")
      list(APPEND reached "${d}")
    endif()
  endforeach()
endforeach()

# Headers of the target that no source reached: through a stub with a source's command.
set(bad "")
foreach(h IN LISTS TRX_CORE_HEADERS_${TARGET})
  if(DEFINED "from_${h}")
    continue()
  endif()
  if(NOT any_source)
    list(APPEND bad "${h}: no source of ${TARGET} to take the compile command from")
    continue()
  endif()
  set(stub ${STUB_DIR}/${TARGET}_header.cpp)
  file(WRITE ${stub} "#include \"${h}\"\n")
  string(REPLACE "${any_source}" "${stub}" stub_command "${cmd_${any_source}}")
  reached_headers("${stub_command}" "${stub}" deps)
  foreach(d IN LISTS deps)
    cmake_path(NORMAL_PATH d)
    if(NOT DEFINED "from_${d}")
      set("from_${d}" "${h}")
      list(APPEND reached "${d}")
    endif()
  endforeach()
endforeach()

foreach(d IN LISTS reached)
  layer_fault("${d}" why)
  if(why)
    list(APPEND bad "${from_${d}} reaches ${d} (${why})")
  endif()
endforeach()

if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "Core target ${TARGET} reaches above its layer:\n${text}")
endif()
list(LENGTH reached n)
message(STATUS "${TARGET}: its sources and headers reach ${n} headers, none above the core layer")
