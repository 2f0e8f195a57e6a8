// Fuzzes the free-form reader: the first byte picks the kinds of up to eight targets, the
// rest is read once as one text and then as the lines of a file until its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/freeform.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned pick = data[0] | (data[1] << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::int16_t i16[8] = {};
  std::int32_t i32[8] = {};
  float f32[8] = {};
  double f64[8] = {};
  std::string str[8];
  char chr[8] = {};
  std::vector<trx::FreeTarget> targets;
  const std::size_t count = 1 + pick % 8;
  for (std::size_t k = 0; k < count; ++k) {
    switch ((pick >> (3 + k)) % 6) {
      case 0:
        targets.emplace_back(&i16[k]);
        break;
      case 1:
        targets.emplace_back(&i32[k]);
        break;
      case 2:
        targets.emplace_back(&f32[k]);
        break;
      case 3:
        targets.emplace_back(&f64[k]);
        break;
      case 4:
        targets.emplace_back(&str[k]);
        break;
      default:
        targets.emplace_back(&chr[k]);
        break;
    }
  }

  (void)trx::read_free(text, targets);

  trx::FreeFormFile file(text, "fuzz");
  std::int64_t last = 0;
  while (!file.at_end()) {
    (void)file.read(targets);
    if (file.line() <= last) __builtin_trap();  // every read moves on by at least one line
    last = file.line();
  }
  return 0;
}
