// Reads the resource section of a PE file (a resource-only language library "TRX_Lang_*.dll"):
// string tables (RT_STRING) and bitmaps (RT_BITMAP). The file is read as data; nothing of it
// is run.
//
// Every offset, size, count and directory level read from the file is checked against the
// bytes present before it is used; a file that breaks any rule of the format is refused as a
// whole, with a Status that says why. Strings are decoded when asked for; a string block that
// is cut short gives no string. Only the first language of each resource is used.
//
// Plain C++ without Qt. A PeResources is immutable after load and may be read from any thread;
// it owns a copy of the file's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/status.hpp"

namespace trx {

class PeResources final {
public:
  // Largest file accepted (language libraries are a few hundred kilobytes at most).
  static constexpr std::size_t max_file_size = 64u << 20;

  PeResources() = default;

  // Parses a PE image held in memory; a failure leaves `out` empty.
  static Status parse(std::span<const std::uint8_t> image, PeResources& out);
  // Reads and parses a file (failure names the file).
  static Status load(const std::string& path, PeResources& out);

  // The string with that id as UTF-8, or nothing when the table lacks it or it is empty
  // (an empty entry counts as missing, as the platform's string loader reports it).
  [[nodiscard]] std::optional<std::string> string(std::uint32_t id) const;

  // The bytes of bitmap `id` (a DIB: BITMAPINFOHEADER, colour table, pixels), or nothing.
  [[nodiscard]] std::optional<std::span<const std::uint8_t>> bitmap(std::uint32_t id) const;

  [[nodiscard]] bool empty() const noexcept { return image_.empty(); }
  [[nodiscard]] std::size_t string_block_count() const noexcept { return string_blocks_.size(); }
  [[nodiscard]] std::size_t bitmap_count() const noexcept { return bitmaps_.size(); }

private:
  struct Range {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  std::vector<std::uint8_t> image_;
  std::map<std::uint32_t, Range> string_blocks_;  // by block id (string id / 16 + 1)
  std::map<std::uint32_t, Range> bitmaps_;        // by bitmap id
};

// A BMP file made of a DIB by putting the 14-byte file header in front of it; empty when the
// DIB's header is too short or names a colour table that does not fit.
std::vector<std::uint8_t> bmp_file_from_dib(std::span<const std::uint8_t> dib);

// The size in pixels a DIB declares (height as a count of rows, whichever way they run), when
// its header is sound and its pixel data can fill that size: uncompressed and bit-field DIBs
// need a whole row stride (rows padded to 4 bytes) for every row after the colour table;
// run-length DIBs (8 and 4 bits) at least their end-of-bitmap code. Nothing for a damaged
// header, a width or height of 0, a bit depth other than 1, 4, 8, 16, 24 or 32, a compression
// other than none, run-length or bit fields, or too few pixel bytes. Reads nothing else.
struct DibSize {
  int width = 0;
  int height = 0;
};
std::optional<DibSize> dib_size(std::span<const std::uint8_t> dib);

}  // namespace trx
