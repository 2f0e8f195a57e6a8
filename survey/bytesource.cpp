// Bounded byte sources and the one routine that opens an outside file for reading.
#include "survey/bytesource.hpp"

#include <cerrno>
#include <limits>
#include <new>
#include <system_error>

#if defined(_WIN32)
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trx {
namespace {

// Turns an errno value into the reason text shared by both platforms' open failures, e.g. "cannot
// be opened: " followed by the system message for ENOENT.
std::string open_failure(int error) {
  return "cannot be opened: " + std::generic_category().message(error);
}

#if !defined(_WIN32)
// What a file that is not regular is, for the reason text.
const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}
#endif

}  // namespace

bool MemoryByteSource::read(void* buffer, std::size_t size) {
  // Compares against the bytes left rather than adding to pos_, so no sum can overflow; on failure
  // pos_ stays where it was.
  if (size > bytes_.size() - pos_) return false;
  // A zero-size read succeeds without touching buffer, which may then be null.
  if (size != 0) std::memcpy(buffer, bytes_.data() + pos_, size);
  pos_ += size;
  return true;
}

bool MemoryByteSource::skip(std::uint64_t size) {
  // The 64-bit count is checked against the bytes left before the cast, so the cast to size_t
  // cannot truncate.
  if (size > bytes_.size() - pos_) return false;
  pos_ += static_cast<std::size_t>(size);
  return true;
}

#if defined(_WIN32)
InputFile::InputFile(const std::string& name) {
  std::error_code ec;
  const auto status = std::filesystem::status(name, ec);
  // Here the kind is checked by name before opening; a missing name falls through to fopen, which
  // reports its own errno.
  if (std::filesystem::is_directory(status)) {
    error_ = EISDIR;
    reason_ = "cannot be read: it is a folder";
    return;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error_ = EINVAL;
    reason_ = "cannot be read: it is not a regular file";
    return;
  }
  file_ = std::fopen(name.c_str(), "rb");
  if (file_ == nullptr) {
    error_ = errno;
    reason_ = open_failure(error_);
    return;
  }
  // The error_code form does not throw.
  size_ = std::filesystem::file_size(name, ec);
}
#else
InputFile::InputFile(const std::string& name) {
  // Non-blocking, so that a named pipe without a writer cannot hang the open.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    reason_ = open_failure(error_);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error_ = errno;
    reason_ = open_failure(error_);
  } else if (S_ISDIR(st.st_mode)) {
    error_ = EISDIR;
    reason_ = "cannot be read: it is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    error_ = EINVAL;
    reason_ = std::string("cannot be read: it is ") + kind_of(st.st_mode) + ", not a regular file";
  } else {
    // Reads of a regular file block as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    // Flags are read first so that only O_NONBLOCK is cleared; if reading them fails the
    // descriptor stays non-blocking.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns fd and the return skips the close below; on failure fd is still
    // this code's to close.
    file_ = ::fdopen(fd, "rb");
    if (file_ == nullptr) {
      error_ = errno;
      reason_ = open_failure(error_);
    } else {
      size_ = static_cast<std::uint64_t>(st.st_size);
      return;
    }
  }
  ::close(fd);
}
#endif

InputFile::~InputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileByteSource::read(void* buffer, std::size_t size) {
  // left_ bounds reads by the size at opening, so a file that grows later is read only to that
  // size.
  if (size > left_) return false;
  if (size != 0 && std::fread(buffer, 1, size, file_.get()) != size) {
    // A plain early end (the file shrank) leaves error_ at 0; only a stream error records errno,
    // and left_ drops to 0 so every later read fails.
    error_ = std::ferror(file_.get()) != 0 ? errno : 0;
    left_ = 0;
    return false;
  }
  left_ -= size;
  return true;
}

bool FileByteSource::skip(std::uint64_t size) {
  // fseek takes a long, so a skip beyond its range is refused rather than truncated.
  if (size > left_ || size > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
    return false;
  if (std::fseek(file_.get(), static_cast<long>(size), SEEK_CUR) != 0) return false;
  left_ -= size;
  return true;
}

Status read_whole_file(const std::string& name, std::uint64_t max_bytes, std::string& out) {
  out.clear();
  FileByteSource in(name);
  if (!in.is_open()) return Status::failure(in.open_failure(), name);
  // The size is checked before any allocation: with max_bytes 1000 and a 1500-byte file the reason
  // is "is too large (1500 bytes; at most 1000 are read)".
  if (in.remaining() > max_bytes) {
    return Status::failure("is too large (" + std::to_string(in.remaining()) + " bytes; at most " +
                               std::to_string(max_bytes) + " are read)",
                           name);
  }
  try {
    out.resize(static_cast<std::size_t>(in.remaining()));
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to read the file", name);
  }
  if (!in.read(out.data(), out.size())) {
    // The errno is taken before clearing; a short read without a stream error gives just "cannot
    // be read".
    const int error = in.error();
    out.clear();
    return Status::failure(
        "cannot be read" + (error != 0 ? ": " + std::generic_category().message(error) : ""), name);
  }
  return Status::success();
}

}  // namespace trx
