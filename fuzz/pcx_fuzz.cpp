// Any bytes as a PCX file: the reader must refuse or read them without fault, and a picture it
// reads must survive writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "kit/pcx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int w = 0, h = 0;
  std::vector<std::uint32_t> rgb;
  if (!kit::decode_pcx(std::span<const std::uint8_t>(data, size), w, h, rgb)) return 0;
  if (rgb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) std::abort();
  if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > 1'000'000) return 0;
  const auto again = kit::encode_pcx(w, h, rgb);
  int w2 = 0, h2 = 0;
  std::vector<std::uint32_t> rgb2;
  if (!kit::decode_pcx(again, w2, h2, rgb2) || w2 != w || h2 != h) std::abort();
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    if ((rgb[i] & 0xFFFFFFu) != (rgb2[i] & 0xFFFFFFu)) std::abort();
  }
  return 0;
}
