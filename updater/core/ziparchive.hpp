#pragma once
// Reading zip archives through libzip: open a file (optionally a slice of it at an offset) with or
// without a password, find an item by name ignoring case, extract an item to a file.
// Thread rule: one ZipReader per thread. Ownership: the reader owns its libzip handle.
// Failure: Open/Extract return a Status naming the archive and item; a failed or bounded
// extraction leaves no partial target (the bytes go to a temporary file that is renamed only when complete).

#include "updater/core/status.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <deque>

struct zip;

namespace frelvane {

// The default bound of an unpacked item: this many times the bytes of its archive.
inline constexpr int64_t kDefaultUnpackRatio = 100;

// Bounds of one extraction; a bound below 1 is no bound.
struct ExtractLimits {
  int64_t ratio = kDefaultUnpackRatio;  // the item may hold at most ratio x the archive's bytes
  int64_t maxBytes = -1;                // and at most this many bytes
};

// The byte bound limits give for an archive of archiveBytes; -1: none.
int64_t ExtractBound(const ExtractLimits& limits, int64_t archiveBytes);

class ZipReader final {
public:
  ZipReader() = default;
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  ~ZipReader();

  // length < 0: to the end of the file.
  Status Open(const std::string& path, const std::string& password = {}, int64_t offset = 0,
              int64_t length = -1);
  void Close();
  bool isOpen() const { return archive_ != nullptr; }

  int64_t Count() const;
  // Index of the item whose name equals name ignoring case, or nullopt.
  std::optional<int64_t> FindNoCase(const std::string& name) const;
  std::string NameAt(int64_t index) const;
  // Extracts item index to target (replacing it); the target's mode is 0644. An item that grows
  // past the bound of limits is stopped and removed (Refused), whatever its header announces; an
  // encrypted item that the password does not open is Invalid.
  Status ExtractTo(int64_t index, const std::string& target,
                   const ExtractLimits& limits = {}) const;

private:
  zip* archive_ = nullptr;
  int64_t archiveBytes_ = 0;  // the bytes of the archive (its slice of the file)
  std::string path_;
  std::string password_;
};

// Writing zip archives through libzip: items from files or bytes, deflated, with traditional
// PKWARE encryption when a password is given, names stored as UTF-8.
// Thread rule: one ZipWriter per thread. Ownership: the writer owns its libzip handle; file items
// are read when the archive is closed, so their files must stay until Close.
// Failure: every call returns a Status naming the archive and item; an archive that is not
// closed successfully is removed.
class ZipWriter final {
public:
  ZipWriter() = default;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  ~ZipWriter();
  // Creates (truncates) the archive at path.
  Status Create(const std::string& path, const std::string& password = {});
  Status AddFile(const std::string& itemName, const std::string& sourcePath);
  Status AddBytes(const std::string& itemName, std::string bytes);
  // Writes the archive.
  Status Close();
  // Drops the archive without writing it.
  void Discard();

private:
  Status Added(const std::string& itemName, long long index);
  zip* archive_ = nullptr;
  std::string path_;
  std::string password_;
  std::deque<std::string> buffers_;  // bytes of AddBytes items, never moved, alive until Close
};

}  // namespace frelvane
