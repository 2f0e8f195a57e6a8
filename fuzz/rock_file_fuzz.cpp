// Fuzzes the rock file parser: any bytes are read or refused, never read past their end, and a
// file that reads encodes again to a file that reads to the same rocks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/rockfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  trx::RockFile file;
  if (!trx::parse_rock_file(bytes, file, "fuzz")) return 0;
  trx::RockFile again;
  if (!trx::parse_rock_file(trx::encode_rock_file(file.settings, file.rocks), again) ||
      again.rocks.size() != file.rocks.size()) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < file.rocks.size(); ++i) {
    if (again.rocks[i].RockName != file.rocks[i].RockName ||
        again.rocks[i].complete != file.rocks[i].complete) {
      __builtin_trap();
    }
  }
  return 0;
}
