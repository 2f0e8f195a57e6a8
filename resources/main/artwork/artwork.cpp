// Pictures drawn in code: tiles with a label in a small block font.
#include "resources/main/artwork/artwork.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

// 3 x 5 block letters, one row of three bits per line, top to bottom.
struct Glyph {
  char c;
  // Bit 2 of a row is the left block and bit 0 the right, as text() reads them: a row of 5 (binary
  // 101) lights the two outer blocks.
  std::uint8_t rows[5];
};
// Searched linearly by text(), which does not stop at a match, so a character listed twice would
// take its later entry.
constexpr Glyph glyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'I', {7, 2, 2, 2, 7}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'N', {5, 7, 7, 7, 5}}, {'O', {2, 5, 5, 5, 2}},
    {'P', {6, 5, 6, 4, 4}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}},
    {'?', {6, 1, 2, 0, 2}}, {'!', {2, 2, 2, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {'M', {5, 7, 7, 5, 5}},
    {'H', {5, 5, 7, 5, 5}}, {'Z', {7, 1, 2, 4, 7}}, {'i', {2, 0, 2, 2, 2}},
};

struct Canvas {
  kit::Pixmap p;
  Canvas(int w, int h, std::uint32_t bg) {
    p.width = w;
    p.height = h;
    p.argb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), bg);
  }
  void set(int x, int y, std::uint32_t c) {
    // Writes outside the canvas are dropped, so fill, line and text may start or run off the edges
    // and are simply clipped.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    p.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
           static_cast<std::size_t>(x)] = c;
  }
  // Covers x..x+w-1 by y..y+h-1; a width or height of zero or less draws nothing.
  void fill(int x, int y, int w, int h, std::uint32_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) set(i, j, c);
  }
  void line(int x0, int y0, int x1, int y1, std::uint32_t c) {
    // Samples n+1 points along the longer axis so neighbours touch: from (0,0) to (4,2), n is 4
    // and the points are (0,0), (1,1), (2,1), (3,2), (4,2).
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int k = 0; k <= n; ++k) {
      // Equal ends give n of 0; t stays 0, so one point is drawn and nothing divides by zero.
      const double t = n == 0 ? 0 : static_cast<double>(k) / n;
      set(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
          static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
    }
  }
  // Text centred in the canvas, letters scaled by `scale` pixels per block.
  void text(std::string_view s, int scale, int cy, std::uint32_t c) {
    // Each letter is 3 blocks plus a 1-block gap, less the gap after the last: "TRX" at scale 3 is
    // 36 - 3 = 33 pixels.
    const int w = static_cast<int>(s.size()) * 4 * scale - scale;
    int x = (p.width - w) / 2;
    // Top edge that centres the 5-block height on cy: scale 3 and cy 18 give 18 - 7 = 11.
    const int y = cy - 5 * scale / 2;
    for (char ch : s) {
      const Glyph* g = nullptr;
      for (const Glyph& cand : glyphs) {
        if (cand.c == ch) g = &cand;
      }
      // A character without a glyph leaves an empty cell but still advances x, so the spacing
      // holds.
      if (g != nullptr) {
        for (int r = 0; r < 5; ++r)
          for (int b = 0; b < 3; ++b)
            if ((g->rows[r] >> (2 - b)) & 1U) fill(x + b * scale, y + r * scale, scale, scale, c);
      }
      x += 4 * scale;
    }
  }
};

constexpr std::uint32_t white = 0xFFFFFFFFU;

// A tile: a coloured square with a darker border and a label.
kit::Pixmap tile(int size, std::uint32_t colour, std::string_view label) {
  // Transparent background; the border lines stop one pixel short of each end, so the four corner
  // pixels stay transparent.
  Canvas c(size, size, 0x00000000U);
  c.fill(1, 1, size - 2, size - 2, colour);
  const std::uint32_t border = 0xFF303030U;
  c.line(1, 0, size - 2, 0, border);
  c.line(1, size - 1, size - 2, size - 1, border);
  c.line(0, 1, 0, size - 2, border);
  c.line(size - 1, 1, size - 1, size - 2, border);
  // Fewer letters get larger blocks: at size 24 one, two and three letters get 3, 2 and 1; at 32
  // they get 4, 3 and 2.
  const int scale = label.size() <= 1   ? size / 8
                    : label.size() == 2 ? size / 10
                                        : std::max(1, size / 14);
  // The outer max covers sizes under 8 or 10, where the division gives 0.
  c.text(label, std::max(1, scale), size / 2, white);
  return c.p;
}

struct Look {
  int id;
  std::uint32_t colour;
  std::string_view label;
};
constexpr Look looks[] = {
    {cmd::import_tarn, 0xFF1F6FB2U, "TRN"},  {cmd::import_tarn_cs, 0xFF1F8FB2U, "CS"},
    {cmd::transfer, 0xFF2E7D32U, "IN"},      {cmd::open_data, 0xFFE0A000U, "TRX"},
    {cmd::import_ascii, 0xFF6A4FB0U, "ASC"}, {cmd::import_fpc, 0xFF8E44ADU, "DVX"},
    {cmd::save_as, 0xFF00838FU, "S"},        {cmd::exit, 0xFFB71C1CU, "X"},
    {cmd::delete_line, 0xFFC62828U, "DEL"},  {cmd::diurnal_correction, 0xFFEF6C00U, "D"},
    {cmd::susceptibility, 0xFF5D4037U, "K"}, {cmd::about, 0xFF1565C0U, "i"},
    {cmd::check_update, 0xFF2E7D32U, "UP"},  {cmd::english, 0xFF1565C0U, "EN"},
    {english_off_bitmap, 0xFF9E9E9EU, "EN"},
};

}  // namespace

kit::Pixmap menu_bitmap(int id) {
  for (const Look& l : looks) {
    if (l.id == id) return tile(24, l.colour, l.label);
  }
  // An id with no look gives a grey tile without a label.
  return tile(24, 0xFF9E9E9EU, "");
}

kit::Pixmap toolbar_strip(const std::vector<int>& commands, int size) {
  std::vector<kit::Pixmap> images;
  for (int id : commands) {
    // 0 marks a separator and takes no slot, so the strip holds one image per non-zero id.
    if (id == 0) continue;
    kit::Pixmap t = tile(size, 0xFF9E9E9EU, "");
    for (const Look& l : looks) {
      if (l.id == id) t = tile(size, l.colour, l.label);
    }
    images.push_back(std::move(t));
  }
  // Width is size times the image count; indexing y * size + x below relies on tile() returning
  // size by size pixels.
  Canvas strip(size * static_cast<int>(images.size()), size, 0x00000000U);
  for (std::size_t k = 0; k < images.size(); ++k) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        strip.set(static_cast<int>(k) * size + x, y,
                  images[k].argb[static_cast<std::size_t>(y * size + x)]);
  }
  return strip.p;
}

kit::Pixmap about_picture() {
  // A field profile over a buried dipole: a peak with a trough beside it, over a grid.
  Canvas c(129, 129, 0xFFF4F7FBU);
  for (int k = 0; k <= 128; k += 16) {
    c.line(k, 0, k, 128, 0xFFD5DEE8U);
    c.line(0, k, 128, k, 0xFFD5DEE8U);
  }
  int px = 0, py = 0;
  for (int x = 0; x <= 128; ++x) {
    // u is the distance from the peak at x = 60, in units of 14 pixels.
    const double u = (x - 60) / 14.0;
    // At u = 0, v is 2 and y = 80 - 76 = 4; beyond |u| = √2 (near x = 40 and x = 80) v turns
    // negative and the curve dips below y = 80.
    const double v = (2.0 - u * u) / std::pow(1.0 + u * u, 2.5);
    const int y = static_cast<int>(std::lround(80 - 38 * v));
    if (x > 0) c.line(px, py, x, y, 0xFF1F4FB2U);
    px = x;
    py = y;
  }
  c.fill(52, 104, 17, 8, 0xFF8D6E63U);  // the body in the ground
  c.text("TRX", 3, 18, 0xFF1F4FB2U);
  return c.p;
}

kit::Pixmap about_icon(int which) {
  // 3 gives the TRX tile; any other value gives the NT tile.
  return which == 3 ? tile(32, 0xFF1F4FB2U, "TRX") : tile(32, 0xFF2E7D32U, "NT");
}

}  // namespace trx
