#pragma once
// Little-endian archive stream shared by the list archive and the language archive: 32-bit
// integers and texts stored as a 32-bit count of UTF-16 units followed by the UTF-16LE units.
// Texts are UTF-8 on our side; reading cuts a text at its first NUL unit.
// Thread rule: a reader or writer belongs to one thread. Failure: the reader returns false on any
// length or count that exceeds the bytes left, and never allocates more than the input holds.

#include <cstdint>
#include <string>
#include <string_view>

namespace frelvane {

// The end key of pair sequences; never stored as a key.
inline constexpr std::string_view kArchiveEndKey = "!-end------";

class ArchiveWriter final {
public:
  void U32(uint32_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void Text(std::string_view utf8);
  const std::string& bytes() const { return bytes_; }

private:
  std::string bytes_;
};

class ArchiveReader final {
public:
  explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(uint32_t& value);
  bool I32(int32_t& value);
  bool Text(std::string& utf8);
  // A count of items each needing at least minItemBytes: false when more than the bytes left.
  bool Count(uint32_t& count, std::size_t minItemBytes);
  std::size_t remaining() const { return bytes_.size() - pos_; }

private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace frelvane
