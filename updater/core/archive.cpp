// Little-endian archive stream.
#include "updater/core/archive.hpp"

#include "updater/core/textutil.hpp"

namespace frelvane {

void ArchiveWriter::U32(uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void ArchiveWriter::Text(std::string_view utf8) {
  // Converts to UTF-16 first, so the stored count is in UTF-16 units rather than UTF-8 bytes.
  const std::u16string units = Utf8ToUtf16(utf8);
  U32(static_cast<uint32_t>(units.size()));
  for (char16_t u : units) {
    bytes_ += static_cast<char>(u & 0xFF);
    bytes_ += static_cast<char>(u >> 8);
  }
}

bool ArchiveReader::U32(uint32_t& value) {
  // A short read returns false before touching value or pos_, so it consumes nothing.
  if (remaining() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i)
    value |= uint32_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
  pos_ += 4;
  return true;
}

bool ArchiveReader::I32(int32_t& value) {
  uint32_t u = 0;
  if (!U32(u)) return false;
  value = static_cast<int32_t>(u);
  return true;
}

bool ArchiveReader::Count(uint32_t& count, std::size_t minItemBytes) {
  if (!U32(count)) return false;
  // Dividing the bytes left instead of multiplying the count cannot overflow; with 10 bytes left
  // and 4-byte items, a count of 3 fails and 2 passes. A zero minItemBytes accepts any count.
  return minItemBytes == 0 || count <= remaining() / minItemBytes;
}

bool ArchiveReader::Text(std::string& utf8) {
  uint32_t units = 0;
  if (!U32(units)) return false;
  // Checked before reserve, so no count can reserve more than the bytes left can fill.
  if (units > remaining() / 2) return false;
  std::u16string text;
  text.reserve(units);
  bool cut = false;
  for (uint32_t i = 0; i < units; ++i) {
    const auto lo = static_cast<unsigned char>(bytes_[pos_ + 2 * i]);
    const auto hi = static_cast<unsigned char>(bytes_[pos_ + 2 * i + 1]);
    const auto u = static_cast<char16_t>(lo | (hi << 8));
    // Units after the first NUL are still consumed, keeping the stream aligned on the next field,
    // but they are left out of the text.
    if (u == 0) cut = true;
    if (!cut) text += u;
  }
  pos_ += std::size_t{units} * 2;
  utf8 = Utf16ToUtf8(text);
  return true;
}

}  // namespace frelvane
