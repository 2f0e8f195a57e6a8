#pragma once
// What an entry list shows of a download: the last size and byte count per row, each shown only
// when it changed, as "%dK" of bytes / 1024 + 1, and the progress image 8 + bytes * 16 / size.
// Shared by the download page and the skinned window.
// Thread rule: GUI thread only (the windows queue the downloader's calls to it).
// Ownership: plain value. Failure: none; sizes are int64 bytes, a size of 0 or below gives no
// progress image.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace frelvane {

// "%dK" of bytes / 1024 + 1 (0 bytes shows "1K").
std::string KilobyteText(int64_t bytes);

class EntryProgressModel final {
public:
  struct Change {
    std::optional<std::string> text;  // the new column text; nullopt: unchanged
    std::optional<int> image;         // the new row image; nullopt: unchanged
  };

  // 1044: the size column.
  Change OnFileSize(int row, int64_t size);
  // 1045: the done column and the progress image (for n = bytes * 16 / size in 1 .. 15).
  Change OnBytesReceived(int row, int64_t bytes);
  void Clear();
  // The last reported size and byte count of a row (a list made later shows them).
  std::optional<int64_t> Size(int row) const;
  std::optional<int64_t> Bytes(int row) const;

private:
  std::map<int, int64_t> sizes_;
  std::map<int, int64_t> bytes_;
};

}  // namespace frelvane
