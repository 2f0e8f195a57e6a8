// The program folder: where the executable and its read-only data files lie.
//
// Plain C++ without Qt; reads the environment and /proc, callable from any thread once the
// environment no longer changes. Never fails: without any way to find the folder the
// result is relative to the current folder.
//
// Files the program writes at run time (saved import formats, the instrument's memory dump)
// go to the program folder when it is writable, else to the per-user data folder; readers
// look in both (writable_data_dir, data_dirs).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trx {

// The program folder with a trailing "/": the value of TRXFLUX_PROGRAM_DIR when it is set
// and not empty, else the folder of the running executable; empty when neither is known.
std::string program_dir();

// The program folder followed by the file name.
std::string program_file_path(std::string_view name);

// The per-user data folder with a trailing "/": $XDG_DATA_HOME/Velmorande/TRX-Flux/, or
// ~/.local/share/Velmorande/TRX-Flux/ when XDG_DATA_HOME is unset or not absolute; empty when
// neither that nor HOME is known. Not created here.
std::string user_data_dir();

// The folder where the program writes its run-time file(s) of subfolder `sub` ("trxfmt/", or
// "" for the folder itself), with a trailing "/": program_dir() + sub when that folder exists
// or can be created and a file can be created in it, else user_data_dir() + sub (created when
// missing; returned even when that fails, so the save reports the error). Touches the file
// system: creates folders and a short-lived probe file.
std::string writable_data_dir(std::string_view sub = {});

// The folders readers look in for files of subfolder `sub`, in order: the program folder's,
// then the per-user data folder's (left out when empty or the same folder). Not checked for
// existence.
std::vector<std::string> data_dirs(std::string_view sub = {});

}  // namespace trx
