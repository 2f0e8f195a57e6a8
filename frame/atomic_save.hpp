// Atomic saving: a file is written to a temporary file in its own folder and renamed over the
// target only when every byte is on disk, so a failed save leaves the old file intact.
//
// The temporary file has an unpredictable name (".<name>.<random>.tmp" with at most the first
// 32 bytes of the name, created exclusively), every write is checked, the data are flushed and
// synced before the rename, and the temporary file is removed on any failure. A replaced file
// keeps its permission bits; a symbolic link stays a link and the file it points to is replaced.
// The temporary file stays locked (flock) while the save uses it; a save that was killed leaves
// it unlocked, and the next save of the same target removes such left-over files of its own
// name pattern that are older than a few seconds. Files other saves hold are left alone.
// Thread rule: an AtomicFile belongs to one thread; distinct targets may be saved in parallel.
// Failure: a Status naming the target and the system's reason; nothing throws but bad_alloc.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "frame/status.hpp"

namespace trx {

class AtomicFile final {
public:
  // Creates the temporary file beside target; check status() before writing.
  explicit AtomicFile(const std::filesystem::path& target);
  ~AtomicFile();  // removes the temporary file unless commit() succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes (buffered). False once any step has failed; status() says why.
  bool write(std::string_view bytes);
  // Writes what is buffered, syncs, closes and renames over the target. On failure the
  // temporary file is removed and the target is untouched. Call once.
  Status commit();

  [[nodiscard]] const Status& status() const noexcept { return status_; }
  // The file that commit() replaces (the target with symbolic links resolved).
  [[nodiscard]] const std::filesystem::path& target() const noexcept { return target_; }

private:
  bool flush();
  bool fail(const std::string& what, int error);
  void discard();
  void release_lock();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string buffer_;
  Status status_;
  int fd_ = -1;
  int lock_fd_ = -1;  // holds the temporary file's lock while it is in use
  bool done_ = false;
};

// Saves content as the whole of target, atomically.
Status atomic_save(const std::filesystem::path& target, std::string_view content);

}  // namespace trx
