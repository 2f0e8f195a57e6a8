// Fuzzes the skin values and the window region: any skin.ini text parses into areas and a key
// colour without harm, and the region built from the remaining bytes as pixels holds exactly the
// pixels that are not the key colour.
#include "updater/core/ini.hpp"
#include "updater/core/skinlayout.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void CheckRegion(const uint8_t* data, size_t size, uint32_t key) {
  if (size < 2) return;
  const int width = 1 + data[0] % 24;
  const int height = 1 + data[1] % 24;
  std::vector<uint32_t> pixels(size_t(width) * height, 0);
  for (size_t i = 0; i < pixels.size() && 2 + i < size; ++i) {
    // Few colours, so that key pixels and equal scanlines are common.
    pixels[i] = (data[2 + i] & 1) ? key | (uint32_t{data[2 + i]} << 24) : 0xFF000000u | data[2 + i];
  }
  std::vector<uint8_t> covered(pixels.size(), 0);
  for (const auto& r : frelvane::KeyColourRegion(pixels.data(), width, height, width, key)) {
    if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || r.x + r.width > width ||
        r.y + r.height > height)
      std::abort();
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) {
        if (covered[size_t(y) * width + x]++) std::abort();  // rectangles never overlap
      }
  }
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (covered[i] != ((pixels[i] & 0xFFFFFF) != key)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const frelvane::IniDocument doc = frelvane::IniDocument::Parse(text);
  frelvane::SkinLayout layout = frelvane::SkinLayout::Defaults();
  for (const auto& [key, area] : frelvane::kSkinAreaKeys) {
    const auto value = doc.Get(frelvane::kSkinSection, key);
    frelvane::ParseAreaRect(layout, area, value ? *value : text);
  }
  const auto colour = doc.Get(frelvane::kSkinSection, "Skin2bkcolor");
  frelvane::ParseKeyColour(layout, colour ? *colour : text);
  if (layout.keyColour > 0xFFFFFF) std::abort();
  frelvane::HitTestFlags flags;
  flags.runRowShown = size % 2;
  flags.buttonEnabled = size % 3;
  for (int i = 0; i + 1 < static_cast<int>(size) && i < 16; i += 2) {
    (void)frelvane::HitTestArea(layout, data[i] * 2, data[i + 1] * 2, flags);
  }
  CheckRegion(data, size, layout.keyColour);
  return 0;
}
