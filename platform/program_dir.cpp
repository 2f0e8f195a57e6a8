#include "platform/program_dir.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace trx {

std::string program_dir() {
  std::string dir;
  if (const char* env = std::getenv("TRXFLUX_PROGRAM_DIR"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    dir = exe.parent_path().string();
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string program_file_path(std::string_view name) {
  std::string path = program_dir();
  path += name;
  return path;
}

}  // namespace trx
