// Value store and named locks.
#include "updater/core/valuestore.hpp"

#include "updater/core/privatefolders.hpp"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace frelvane {

namespace {

struct ValueStore {
  std::mutex mutex;
  std::unordered_map<uint64_t, int32_t> values;
};

ValueStore& Store() {
  static ValueStore store;
  return store;
}

// The kind fills the high 32 bits and the id the low 32, so each pair gets its own key: kind 2 and
// id 5 give 0x0000000200000005.
uint64_t Key(uint32_t kind, uint32_t id) { return (uint64_t{kind} << 32) | id; }

// Names in held are locks taken by this process. Release signals released, and a refused or unset
// folder limits locks to this process.
struct LockTable {
  std::mutex mutex;
  std::condition_variable released;
  std::unordered_set<std::string> held;
  std::string folder;
  bool folderReady = false;
  bool folderOk = false;  // EnsurePrivateFolder accepted the folder
};

LockTable& Locks() {
  static LockTable table;
  return table;
}

// Called with the table mutex held.
const std::string& FolderLocked(LockTable& t) {
  // The folder is checked once per setting. SetNamedLockFolder clears folderReady so the next use
  // checks the new folder again.
  if (!t.folderReady) {
    if (t.folder.empty()) t.folder = DefaultPrivateFolders().runtime;
    // A refused folder (a link, another user's, a shared one) is never used: locks then hold
    // within this process only.
    t.folderOk = EnsurePrivateFolder(t.folder).ok;
    t.folderReady = true;
  }
  return t.folder;
}

// A lock file in the private folder; a planted link is never followed. -1 without a folder.
int OpenLockFile(const std::string& path) {
  if (path.empty()) return -1;
  // The file is created when missing and never removed, so later users of the same name open the
  // same file.
  return ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

}  // namespace

void SetThreadValue(uint32_t kind, uint32_t id, int32_t value) {
  auto& s = Store();
  std::lock_guard lock(s.mutex);
  // A key is stored only while its value is nonzero. Erasing it on zero makes HasThreadValue false
  // and GetThreadValue return 0.
  if (value == 0) {
    s.values.erase(Key(kind, id));
  } else {
    s.values[Key(kind, id)] = value;
  }
}

int32_t AddThreadValue(uint32_t kind, uint32_t id, int32_t delta) {
  auto& s = Store();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(Key(kind, id));
  const int32_t old = it == s.values.end() ? 0 : it->second;
  // Wraps like the 32-bit counter it is, without signed overflow.
  const auto sum = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(delta));
  if (sum == 0) {
    if (it != s.values.end()) s.values.erase(it);
  } else if (it == s.values.end()) {
    s.values.emplace(Key(kind, id), sum);
  } else {
    it->second = sum;
  }
  return sum;
}

int32_t GetThreadValue(uint32_t kind, uint32_t id) {
  auto& s = Store();
  std::lock_guard lock(s.mutex);
  auto it = s.values.find(Key(kind, id));
  return it == s.values.end() ? 0 : it->second;
}

bool HasThreadValue(uint32_t kind, uint32_t id) {
  auto& s = Store();
  std::lock_guard lock(s.mutex);
  return s.values.count(Key(kind, id)) != 0;
}

void SetNamedLockFolder(const std::string& folder) {
  auto& t = Locks();
  std::lock_guard lock(t.mutex);
  // A slash is appended so that folder + name forms a path: "/run/x" becomes "/run/x/". An empty
  // folder stays empty, and FolderLocked then falls back to the default runtime folder.
  t.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  t.folderReady = false;
}

std::string NamedLockFolder() {
  auto& t = Locks();
  std::lock_guard lock(t.mutex);
  return FolderLocked(t);
}

NamedLock::NamedLock(NamedLock&& other) noexcept
    : name_(std::move(other.name_)), fd_(other.fd_), held_(other.held_) {
  // The moved-from guard no longer holds the lock, so its destructor releases nothing.
  other.fd_ = -1;
  other.held_ = false;
}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    // Any lock this guard already holds is released before it takes over the other's.
    Release();
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    held_ = other.held_;
    other.fd_ = -1;
    other.held_ = false;
  }
  return *this;
}

NamedLock::~NamedLock() { Release(); }

void NamedLock::Release() {
  if (!held_) return;
  // A held guard may have no file (fd_ -1); its lock was then held within this process only.
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
  auto& t = Locks();
  {
    std::lock_guard lock(t.mutex);
    t.held.erase(name_);
  }
  // One condition variable serves every name, so all waiters wake and each checks its own name
  // again.
  t.released.notify_all();
  held_ = false;
}

namespace {

// Takes the in-process flag of name; false when the deadline passed first.
bool TakeFlag(const std::string& name, std::string& path,
              const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  auto& t = Locks();
  std::unique_lock lock(t.mutex);
  const std::string& folder = FolderLocked(t);
  // An empty path makes OpenLockFile return -1, and the lock then holds within this process only.
  path = t.folderOk ? folder + name : std::string();
  while (t.held.count(name) != 0) {
    if (!deadline) {
      t.released.wait(lock);
    } else if (t.released.wait_until(lock, *deadline) == std::cv_status::timeout &&
               t.held.count(name) != 0) {
      return false;
    }
  }
  t.held.insert(name);
  return true;
}

}  // namespace

NamedLock AcquireFileLock(const std::string& name) {
  std::string path;
  // Without a deadline TakeFlag waits until the name is free, so it always returns true.
  TakeFlag(name, path, std::nullopt);
  NamedLock guard;
  guard.name_ = name;
  guard.held_ = true;
  guard.fd_ = OpenLockFile(path);
  if (guard.fd_ >= 0) {
    // flock blocks until other processes release the file, and interrupted waits are retried. On
    // any other error the file is closed and the guard keeps the in-process flag.
    while (::flock(guard.fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(guard.fd_);
        guard.fd_ = -1;
        break;
      }
    }
  }
  return guard;
}

NamedLock AcquireNamedLock(uint32_t key) { return AcquireFileLock("Lock" + std::to_string(key)); }

std::optional<NamedLock> TryAcquireNamedLock(uint32_t key, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string name = "Lock" + std::to_string(key);
  std::string path;
  if (!TakeFlag(name, path, deadline)) return std::nullopt;
  NamedLock guard;
  guard.name_ = name;
  guard.held_ = true;
  guard.fd_ = OpenLockFile(path);
  // Without a lock file the in-process flag alone is returned as the held lock.
  if (guard.fd_ < 0) return guard;
  // flock has no timeout, so the non-blocking attempt is retried every millisecond until the
  // deadline.
  while (::flock(guard.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(guard.fd_);
      guard.fd_ = -1;
      return guard;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;  // the guard's destructor drops the flag and closes the file
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return guard;
}

}  // namespace frelvane
