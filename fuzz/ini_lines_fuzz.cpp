// Any bytes as the settings file: reading never faults; a value set in it reads back as set, and
// the other values of the file stay as they read before.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kit/detail/ini_lines.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte gives the length of the value at the end; the rest before it is the file.
  const std::size_t value_size = std::min<std::size_t>(data[0], size - 1);
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view file = all.substr(0, all.size() - value_size);
  const std::string_view value = all.substr(all.size() - value_size);
  const auto other = kit::detail::ini_value(file, "HKLM", "Other");
  const std::string changed = kit::detail::ini_with_value(file, "HKLM", "ExtPar", value);
  if (kit::detail::ini_value(changed, "HKLM", "ExtPar") != value) std::abort();
  if (kit::detail::ini_value(changed, "HKLM", "Other") != other) std::abort();
  return 0;
}
