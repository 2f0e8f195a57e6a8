/*
 * Finds the folder the program runs from and the folders where it reads and writes its run-time
 * files. program_dir takes the environment override, else the target of /proc/self/exe.
 * user_data_dir builds the XDG per-user path. writable_data_dir prefers the program folder when a
 * probe file can be created there and otherwise falls back to the user folder. data_dirs lists
 * both for readers. Every non-empty folder returned ends in "/", so callers append file names
 * directly.
 */
#include "platform/program_dir.hpp"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace trx {

std::string program_dir() {
  std::string dir;
  if (const char* env = std::getenv("TRXFLUX_PROGRAM_DIR"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read the result is empty, so program_file_path returns the bare
    // name, which is relative to the current folder.
    if (ec) return {};
    dir = exe.parent_path().string();
  }
  // For example "/opt/trx" becomes "/opt/trx/", while an empty result stays empty rather than
  // turning into the root "/".
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string program_file_path(std::string_view name) {
  std::string path = program_dir();
  path += name;
  return path;
}

namespace {

std::string with_slash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// True when the folder exists (or was created) and a new file can be made in it. The probe
// file has a name of this process's own and is removed at once.
bool folder_is_writable(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return false;
  // The counter gives every probe in this process a different name, so calls on several threads
  // never create or remove the same probe file.
  static std::atomic<unsigned> counter{0};
  const std::string probe = dir + ".write-probe-" + std::to_string(::getpid()) + "-" +
                            std::to_string(counter.fetch_add(1));
  bool ok = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    ok = out.good();
  }
  // The probe is removed whether or not it opened, and any error from the removal is ignored.
  fs::remove(probe, ec);
  return ok;
}

}  // namespace

std::string user_data_dir() {
  std::string base;
  // XDG_DATA_HOME counts only when it is an absolute path; a relative value falls through to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = with_slash(xdg);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = with_slash(home) + ".local/share/";
  } else {
    return {};
  }
  return base + "Velmorande/TRX-Flux/";
}

std::string writable_data_dir(std::string_view sub) {
  const std::string program = program_dir();
  if (!program.empty()) {
    const std::string dir = with_slash(program + std::string(sub));
    if (folder_is_writable(dir)) return dir;
  }
  const std::string user = user_data_dir();
  // Without a user folder the program folder's path is returned even though it failed the probe.
  // If program is empty as well, the result is just sub, such as "trxfmt/", relative to the
  // current folder.
  if (user.empty()) return with_slash(program + std::string(sub));
  const std::string dir = with_slash(user + std::string(sub));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::vector<std::string> data_dirs(std::string_view sub) {
  std::vector<std::string> dirs;
  dirs.push_back(with_slash(program_dir() + std::string(sub)));
  const std::string user = user_data_dir();
  if (!user.empty()) {
    std::string dir = with_slash(user + std::string(sub));
    // The two folders are compared as strings, so a program folder pointed at the user folder
    // through the environment appears only once.
    if (dir != dirs.front()) dirs.push_back(std::move(dir));
  }
  return dirs;
}

}  // namespace trx
