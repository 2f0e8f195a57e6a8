#pragma once
// Process-wide value store (64-bit key = kind << 32 | id -> 32-bit counter) and named locks that
// exclude threads and processes of one user.
// Thread rule: every function is safe from any thread.
// Named locks: flock(LOCK_EX) on "<runtime folder>/Lock<key in decimal>", opened anew per acquire,
// plus an in-process flag per key so threads exclude one another also where flock only works per
// process. Not re-entrant: a thread taking a key it holds waits for ever (TryAcquireNamedLock times
// out). Lock order: 0xD0001 before any 0xF00xx key, never the reverse.
// Failure: a lock file that cannot be opened still gives in-process exclusion (reported by
// NamedLock::crossProcess()).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace frelvane {

void SetThreadValue(uint32_t kind, uint32_t id, int32_t value);     // 0 removes the key
int32_t AddThreadValue(uint32_t kind, uint32_t id, int32_t delta);  // returns the new value
int32_t GetThreadValue(uint32_t kind, uint32_t id);                 // 0 when absent
bool HasThreadValue(uint32_t kind, uint32_t id);

// Keys in use.
inline constexpr uint32_t kLockListAppend = 0xB0001;
inline constexpr uint32_t kLockLog = 0xC0001;
inline constexpr uint32_t kLockSkinWorker = 0xD0001;
inline constexpr uint32_t kLockDownloadPageFirst = 0xF0001;

// The folder of the lock files (ends in "/"); set once at start, before any lock is taken.
// Default: DefaultPrivateFolders().runtime, created on first use.
void SetNamedLockFolder(const std::string& folder);
std::string NamedLockFolder();

class NamedLock final {
public:
  NamedLock() = default;
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  ~NamedLock();

  bool held() const { return held_; }
  bool crossProcess() const { return fd_ >= 0; }
  void Release();

private:
  friend NamedLock AcquireNamedLock(uint32_t key);
  friend std::optional<NamedLock> TryAcquireNamedLock(uint32_t key,
                                                      std::chrono::milliseconds timeout);
  friend NamedLock AcquireFileLock(const std::string& name);
  std::string name_;
  int fd_ = -1;
  bool held_ = false;
};

// Waits without time-out.
NamedLock AcquireNamedLock(uint32_t key);
// nullopt when the lock was not free within the time-out.
std::optional<NamedLock> TryAcquireNamedLock(uint32_t key, std::chrono::milliseconds timeout);
// A lock named by a file name (no "/") in the lock folder; used to serialise writers of one ini.
NamedLock AcquireFileLock(const std::string& name);

}  // namespace frelvane
