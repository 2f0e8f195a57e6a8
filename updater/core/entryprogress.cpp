/*
 * Keeps the last reported size and byte count for each row, so a repeated report produces no
 * change. Each new value becomes a kilobyte text and, once a positive size is known, a progress
 * image from 9 to 23.
 */
#include "updater/core/entryprogress.hpp"

namespace frelvane {

// Integer division plus one: 1023 bytes gives "1K" and 1024 gives "2K".
std::string KilobyteText(int64_t bytes) { return std::to_string(bytes / 1024 + 1) + "K"; }

EntryProgressModel::Change EntryProgressModel::OnFileSize(int row, int64_t size) {
  Change c;
  const auto it = sizes_.find(row);
  if (it != sizes_.end() && it->second == size) return c;
  sizes_[row] = size;
  c.text = KilobyteText(size);
  return c;
}

EntryProgressModel::Change EntryProgressModel::OnBytesReceived(int row, int64_t bytes) {
  Change c;
  const auto it = bytes_.find(row);
  if (it != bytes_.end() && it->second == bytes) return c;
  bytes_[row] = bytes;
  c.text = KilobyteText(bytes);
  const auto size = sizes_.find(row);
  // Before any size is known, or with size 0, only the text changes; 5000 of 10000 bytes gives n 8
  // and image 16.
  if (size != sizes_.end() && size->second > 0 && bytes >= 0) {
    // bytes * 16 may leave the 64-bit range only for sizes beyond 2^59 bytes; divide first then.
    const int64_t n =
        bytes <= INT64_MAX / 16 ? bytes * 16 / size->second : bytes / (size->second / 16 + 1);
    // An n of 0 (under a sixteenth) or of 16 leaves the image unchanged.
    if (n >= 1 && n <= 15) c.image = 8 + static_cast<int>(n);
  }
  return c;
}

void EntryProgressModel::Clear() {
  sizes_.clear();
  bytes_.clear();
}

std::optional<int64_t> EntryProgressModel::Size(int row) const {
  const auto it = sizes_.find(row);
  return it == sizes_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

std::optional<int64_t> EntryProgressModel::Bytes(int row) const {
  const auto it = bytes_.find(row);
  return it == bytes_.end() ? std::nullopt : std::optional<int64_t>(it->second);
}

}  // namespace frelvane
