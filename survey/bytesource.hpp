// The bounded byte reader and writer that the binary readers of survey/ share: a source of
// bytes (a file or memory) that never reads past its end, the one routine that opens a file for
// reading (regular files only), and little- and big-endian assembly of fixed-size fields.
//
// Thread rule: a source or an open file belongs to one thread; the functions are pure.
// Ownership: MemoryByteSource borrows its bytes (they must outlive it); InputFile and
// FileByteSource own their open file and close it with themselves.
// Failure: reads return false when fewer bytes are left than asked for or the system read
// fails (a failed read leaves nothing left); opening reports a reason text and the errno value.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "frame/status.hpp"

namespace trx {

// Where a binary reader takes its bytes from: a file or memory.
class ByteSource {
public:
  virtual ~ByteSource() = default;
  // Bytes not yet read.
  virtual std::uint64_t remaining() const noexcept = 0;
  // Reads exactly size bytes into buffer; false when fewer are left or reading fails.
  virtual bool read(void* buffer, std::size_t size) = 0;
  // Moves on by size bytes (at most remaining()); false on failure.
  virtual bool skip(std::uint64_t size) = 0;
};

// Bytes held in memory (which must outlive the source).
class MemoryByteSource final : public ByteSource {
public:
  explicit MemoryByteSource(std::string_view bytes) noexcept : bytes_(bytes) {}
  std::uint64_t remaining() const noexcept override { return bytes_.size() - pos_; }
  bool read(void* buffer, std::size_t size) override;
  bool skip(std::uint64_t size) override;

private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// A file opened for reading by the one routine every reader of outside files uses. Only a
// regular file is accepted: the file is opened without blocking (a named pipe without a writer
// or a device would otherwise hang the open or the first read), then its kind is checked on the
// open descriptor, so nothing can swap the name in between. Its size is taken at opening.
class InputFile final {
public:
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // True when the file is open and regular.
  bool is_open() const noexcept { return file_ != nullptr; }
  // The open stream (blocking reads), or nullptr when opening failed.
  std::FILE* get() const noexcept { return file_; }
  // Bytes in the file at opening.
  std::uint64_t size() const noexcept { return size_; }
  // errno of a failed opening (EISDIR for a folder, EINVAL for another non-regular file).
  int error() const noexcept { return error_; }
  // Why the file cannot be read, for a message ("cannot be opened: ...", "cannot be read: it
  // is a folder", "cannot be read: it is a named pipe, not a regular file"); empty when open.
  const std::string& reason() const noexcept { return reason_; }

private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  int error_ = 0;
  std::string reason_;
};

// A regular file read through stdio (buffered, sequential), bounded by its size at opening.
class FileByteSource final : public ByteSource {
public:
  explicit FileByteSource(const std::string& name) : file_(name), left_(file_.size()) {}

  // True when the file is open and regular.
  bool is_open() const noexcept { return file_.is_open(); }
  // Why opening failed (empty when open).
  const std::string& open_failure() const noexcept { return file_.reason(); }
  // errno of a failed opening or of the last failed read (0 when none or at a plain end).
  int error() const noexcept { return error_ != 0 ? error_ : file_.error(); }
  std::uint64_t remaining() const noexcept override { return left_; }
  bool read(void* buffer, std::size_t size) override;
  bool skip(std::uint64_t size) override;

private:
  InputFile file_;
  std::uint64_t left_ = 0;
  int error_ = 0;
};

namespace bytes_detail {
template <typename T>
void reorder(unsigned char* b, std::endian stored) noexcept {
  if (stored != std::endian::native) std::reverse(b, b + sizeof(T));
}
}  // namespace bytes_detail

// Appends value to out in the byte order stored (T: an integer or floating-point type).
template <typename T>
void put_bytes(std::string& out, T value, std::endian stored) {
  static_assert(std::is_arithmetic_v<T>);
  unsigned char b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));
  bytes_detail::reorder<T>(b, stored);
  out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

// Reads value in the byte order stored; false (value unchanged) when too few bytes are left.
template <typename T>
bool get_bytes(ByteSource& in, T& value, std::endian stored) {
  static_assert(std::is_arithmetic_v<T>);
  unsigned char b[sizeof(T)];
  if (!in.read(b, sizeof(T))) return false;
  bytes_detail::reorder<T>(b, stored);
  std::memcpy(&value, b, sizeof(T));
  return true;
}

// Little-endian forms (the native binary data file, the stream files).
template <typename T>
void put_le(std::string& out, T value) {
  put_bytes(out, value, std::endian::little);
}
template <typename T>
bool get_le(ByteSource& in, T& value) {
  return get_bytes(in, value, std::endian::little);
}

// Big-endian forms (the SD-card files).
template <typename T>
void put_be(std::string& out, T value) {
  put_bytes(out, value, std::endian::big);
}
template <typename T>
bool get_be(ByteSource& in, T& value) {
  return get_bytes(in, value, std::endian::big);
}

}  // namespace trx

namespace trx {

// Reads a whole regular file (opened by InputFile) into out. A file larger than max_bytes is
// refused before anything is read ("is too large ..."), so a damaged or wrong file cannot
// exhaust memory. Failure: a Status naming the file and why; out is then empty.
Status read_whole_file(const std::string& name, std::uint64_t max_bytes, std::string& out);

}  // namespace trx
