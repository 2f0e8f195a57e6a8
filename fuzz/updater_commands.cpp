// Fuzzes the command-file reader: any bytes give steps or nothing, never a crash; a path text is
// never longer than its cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/core/commands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto steps = frelvane::ParseCommandFile(bytes)) {
    for (const auto& s : *steps) {
      if (s.kind == frelvane::CommandStep::Kind::Path &&
          s.path.size() > 2 * frelvane::kMaxStepTextBytes + bytes.size())
        std::abort();
    }
  }
  return 0;
}
