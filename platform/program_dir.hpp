// The program folder: where the executable and its read-only data files lie.
//
// Plain C++ without Qt; reads the environment and /proc, callable from any thread once the
// environment no longer changes. Never fails: without any way to find the folder the
// result is relative to the current folder.
#pragma once

#include <string>
#include <string_view>

namespace trx {

// The program folder with a trailing "/": the value of TRXFLUX_PROGRAM_DIR when it is set
// and not empty, else the folder of the running executable; empty when neither is known.
std::string program_dir();

// The program folder followed by the file name.
std::string program_file_path(std::string_view name);

}  // namespace trx
