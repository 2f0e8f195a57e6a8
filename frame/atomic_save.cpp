// Atomic saving through a temporary file, fsync and rename (POSIX).
#include "frame/atomic_save.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

namespace trx {

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 16;
constexpr std::size_t suffix_length = 16;

std::string random_suffix() {
  std::random_device rd;
  const std::uint64_t r = (std::uint64_t{rd()} << 32) ^ rd();
  static constexpr char hex[] = "0123456789abcdef";
  std::string s(suffix_length, '0');
  for (std::size_t i = 0; i < suffix_length; ++i) s[i] = hex[(r >> (4 * i)) & 15];
  return s;
}

// A save's temporary file is locked from the moment it is created until it is renamed or
// removed, so an unlocked one is left over from a save that was killed. Only one older than
// this is taken for left over, which covers the instant between the file's creation and its
// lock.
constexpr auto leftover_age = std::chrono::seconds(10);

// Whether `name` is "<prefix><16 hex digits>.tmp".
bool is_temp_name(std::string_view name, std::string_view prefix) {
  constexpr std::string_view ext = ".tmp";
  if (name.size() != prefix.size() + suffix_length + ext.size() || !name.starts_with(prefix) ||
      !name.ends_with(ext))
    return false;
  const std::string_view digits = name.substr(prefix.size(), suffix_length);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool old_enough(const struct stat& st) {
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  return std::chrono::system_clock::now() - modified >= leftover_age;
}

// Removes `path` when it is a regular file that no save holds locked and is old enough.
void remove_if_left_over(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {
  }, named{};
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && old_enough(held) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
    (void)::unlink(path.c_str());
  }
  ::close(fd);  // also drops the lock
}

// Removes the temporary files that killed saves of this target left in its folder: only names
// of the pattern this class makes for the target, and only files no running save holds.
void remove_leftovers(const std::filesystem::path& folder, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (is_temp_name(it->path().filename().native(), prefix)) remove_if_left_over(it->path());
  }
}

}  // namespace

AtomicFile::AtomicFile(const std::filesystem::path& target) : target_(target) {
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(target_, ec);
    if (!ec) target_ = resolved;
  }
  if (target_.filename().empty()) {
    status_ = Status::failure("no file name to save to", target.string());
    done_ = true;
    return;
  }
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  // At most the first 32 bytes of the name go into the temporary name, so a target whose name
  // is as long as the file system allows still gets a temporary file.
  const std::string prefix = "." + target_.filename().string().substr(0, 32) + ".";
  remove_leftovers(folder, prefix);
  for (int attempt = 0; attempt < 32; ++attempt) {
    temp_ = folder / (prefix + random_suffix() + ".tmp");
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    fail("cannot create a temporary file in " + folder.string(), error);
    return;
  }
  // Held through a descriptor of its own until the file is renamed or removed, after the
  // written one is closed: it tells other saves that this file is in use.
  lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ >= 0) (void)::flock(lock_fd_, LOCK_EX | LOCK_NB);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::fchmod(fd_, st.st_mode & 07777);  // keep the permissions of the file replaced
  }
  buffer_.reserve(buffer_size);
}

AtomicFile::~AtomicFile() {
  if (!done_) discard();
}

bool AtomicFile::fail(const std::string& what, int error) {
  if (status_.ok()) {
    status_ =
        Status::failure(what + ": " + std::generic_category().message(error), target_.string());
  }
  discard();
  return false;
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  release_lock();
  buffer_.clear();
  done_ = true;
}

void AtomicFile::release_lock() {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

bool AtomicFile::flush() {
  std::size_t at = 0;
  while (at < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write", errno);
    }
    if (n == 0) return fail("cannot write", EIO);
    at += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFile::write(std::string_view bytes) {
  if (done_) return false;
  if (buffer_.size() + bytes.size() > buffer_size) {
    if (!flush()) return false;
    if (bytes.size() >= buffer_size) {
      buffer_.assign(bytes);
      return flush();
    }
  }
  buffer_.append(bytes);
  return true;
}

Status AtomicFile::commit() {
  if (done_) return status_.ok() ? Status::failure("already saved", target_.string()) : status_;
  if (!flush()) return status_;
  if (::fsync(fd_) != 0) {
    fail("cannot write to disk", errno);
    return status_;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    fail("cannot write", errno);
    return status_;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail("cannot replace the file", errno);
    return status_;
  }
  temp_.clear();
  release_lock();
  done_ = true;
  // Make the rename itself durable; the new file is in place either way.
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return status_;
}

Status atomic_save(const std::filesystem::path& target, std::string_view content) {
  AtomicFile file(target);
  if (!file.write(content)) return file.status();
  return file.commit();
}

}  // namespace trx
