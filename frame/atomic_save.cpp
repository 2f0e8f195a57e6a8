// Atomic saving through a temporary file, fsync and rename (POSIX).
#include "frame/atomic_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <system_error>

namespace trx {

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 16;

std::string random_suffix() {
  std::random_device rd;
  const std::uint64_t r = (std::uint64_t{rd()} << 32) ^ rd();
  static constexpr char hex[] = "0123456789abcdef";
  std::string s(16, '0');
  for (std::size_t i = 0; i < 16; ++i) s[i] = hex[(r >> (4 * i)) & 15];
  return s;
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
  const std::string stem = target_.filename().string().substr(0, 32);
  for (int attempt = 0; attempt < 32; ++attempt) {
    temp_ = folder / ("." + stem + "." + random_suffix() + ".tmp");
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    fail("cannot create a temporary file in " + folder.string(), error);
    return;
  }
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
  buffer_.clear();
  done_ = true;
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
