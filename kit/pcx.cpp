// PCX: 128-byte header, then each scan line as run-length encoded planes.
#include "kit/pcx.hpp"

#include <algorithm>

namespace kit {
namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

int get16(std::span<const std::uint8_t> d, std::size_t at) { return d[at] | (d[at + 1] << 8); }

// One plane of one scan line: runs of up to 63 equal bytes as (0xC0 | count, byte); a single
// byte below 0xC0 stands for itself.
void encode_run(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const std::uint8_t b = line[i];
    std::size_t n = 1;
    while (i + n < line.size() && line[i + n] == b && n < 63) ++n;
    if (n > 1 || b >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | n));
    out.push_back(b);
    i += n;
  }
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint32_t> rgb) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return {};
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  if (rgb.size() < w * h) return {};
  const std::size_t bytes_per_line = w + (w & 1);  // even, as readers expect
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 3.0 and later
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel and plane
  put16(out, 4, 0);
  put16(out, 6, 0);
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 96);
  put16(out, 14, 96);
  out[65] = 3;  // planes: red, green, blue
  put16(out, 66, static_cast<int>(bytes_per_line));
  put16(out, 68, 1);  // colour
  std::vector<std::uint8_t> line(bytes_per_line, 0);
  for (std::size_t y = 0; y < h; ++y) {
    for (int shift : {16, 8, 0}) {
      for (std::size_t x = 0; x < w; ++x)
        line[x] = static_cast<std::uint8_t>((rgb[y * w + x] >> shift) & 0xFF);
      encode_run(out, line);
    }
  }
  return out;
}

bool decode_pcx(std::span<const std::uint8_t> d, int& width, int& height,
                std::vector<std::uint32_t>& rgb) {
  if (d.size() < 128 || d[0] != 10 || d[2] != 1 || d[3] != 8) return false;
  const int xmin = get16(d, 4), ymin = get16(d, 6), xmax = get16(d, 8), ymax = get16(d, 10);
  const int planes = d[65];
  const int bpl = get16(d, 66);
  if (xmax < xmin || ymax < ymin || (planes != 1 && planes != 3)) return false;
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  if (bpl < w) return false;
  // Every encoded byte gives at most 63 decoded bytes: refuse sizes the data cannot hold.
  const std::size_t need = static_cast<std::size_t>(bpl) * static_cast<std::size_t>(planes) *
                           static_cast<std::size_t>(h);
  if (need > (d.size() - 128) * 63) return false;
  std::vector<std::uint8_t> raw;
  raw.reserve(need);
  std::size_t i = 128;
  while (raw.size() < need) {
    if (i >= d.size()) return false;
    std::uint8_t b = d[i++];
    std::size_t n = 1;
    if ((b & 0xC0) == 0xC0) {
      n = b & 0x3F;
      if (i >= d.size()) return false;
      b = d[i++];
    }
    n = std::min(n, need - raw.size());
    raw.insert(raw.end(), n, b);
  }
  std::uint8_t palette[768] = {};
  if (planes == 1) {
    // The 256-colour palette follows the picture after a 12.
    if (d.size() < 769 || d[d.size() - 769] != 12) return false;
    std::copy(d.end() - 768, d.end(), palette);
  }
  rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const auto sbpl = static_cast<std::size_t>(bpl);
  for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y) {
    const std::size_t row = y * sbpl * static_cast<std::size_t>(planes);
    for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
      std::uint32_t r, g, b;
      if (planes == 3) {
        r = raw[row + x];
        g = raw[row + sbpl + x];
        b = raw[row + 2 * sbpl + x];
      } else {
        const std::size_t k = raw[row + x] * 3u;
        r = palette[k];
        g = palette[k + 1];
        b = palette[k + 2];
      }
      rgb[y * static_cast<std::size_t>(w) + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  width = w;
  height = h;
  return true;
}

}  // namespace kit
