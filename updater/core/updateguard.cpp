#include "updater/core/updateguard.hpp"

#include "updater/core/paths.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace frelvane {
namespace {

constexpr std::chrono::milliseconds kGuardPoll{50};
constexpr std::size_t kHolderBytes = 4096;

// Opens (creating it) the lock file at path; read-only where an earlier elevated copy left it
// owned by root, which a flock allows as well. -1 (errno set) when it cannot be opened or is no
// regular file: a pipe or device put in its place is never used.
int OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Takes the exclusive flock of fd, trying again until wait has passed; false when another holder
// still has it then (or the lock cannot be taken at all).
bool LockWithin(int fd, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kGuardPoll);
  }
  return true;
}

// The guard on fd once locked within wait; nullopt (fd closed) when another holder keeps it.
std::optional<UpdateGuard> GuardWithin(int fd, std::chrono::milliseconds wait) {
  if (LockWithin(fd, wait)) return UpdateGuard(fd);
  ::close(fd);
  return std::nullopt;
}

std::string CannotOpen(const std::string& what, const std::string& path) {
  return "The " + what + " " + path + " cannot be opened: " + std::strerror(errno) +
         "; another updater is not kept out.";
}

void WriteHolder(int fd, const std::string& appFolder) {
  if (::ftruncate(fd, 0) != 0) return;  // opened read-only: the holder stays unnamed
  const ssize_t written = ::pwrite(fd, appFolder.data(), appFolder.size(), 0);
  (void)written;  // a name that could not be written only makes the message less precise
}

std::string ReadHolder(int fd) {
  std::string bytes(kHolderBytes, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

}  // namespace

UpdateGuard::~UpdateGuard() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<UpdateGuard> TryAcquireInstallGuard(const std::string& appFolder,
                                                  std::chrono::milliseconds wait,
                                                  std::string& error) {
  const int fd = ::open(appFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = CannotOpen("installation guard", appFolder);
    return UpdateGuard(-1);
  }
  return GuardWithin(fd, wait);
}

std::optional<UpdateGuard> TryAcquireTempAreaGuard(const std::string& tempBase,
                                                   const std::string& listName,
                                                   const std::string& appFolder,
                                                   std::chrono::milliseconds wait,
                                                   std::string& error, std::string& holder) {
  const std::string path = MakeAbsolutePath(tempBase, listName + ".update");
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    error = CannotOpen("update guard", path);
    return UpdateGuard(-1);
  }
  if (!LockWithin(fd, wait)) {
    holder = ReadHolder(fd);
    ::close(fd);
    return std::nullopt;
  }
  WriteHolder(fd, appFolder);
  return UpdateGuard(fd);
}

std::optional<UpdateGuard> TryAcquirePrefetchGuard(const std::string& tempBase,
                                                   const std::string& listName) {
  const int fd = OpenLockFile(MakeAbsolutePath(tempBase, listName + ".prefetch"));
  if (fd < 0) return std::nullopt;
  return GuardWithin(fd, std::chrono::milliseconds(0));
}

}  // namespace frelvane
