#pragma once
// The guards that keep updaters out of each other's way: exclusive flocks that the system frees
// when their holder ends or crashes, so no guard outlives its process.
// - The installation guard locks the application folder itself. Every process that changes an
//   installation (an update window, the silent road, an offline package, uninstall, an elevated
//   copy running as root) meets it, whatever its session or user: the folder is what they share,
//   and locking it creates no file, so it works the same for a user who may not write the folder.
// - The temp-area guard, "<temp base><list name>.update", lies beside the temp area it guards
//   (downloads, part files, the list files), so every updater that writes that temp area meets it,
//   whatever its XDG_RUNTIME_DIR. Its holder writes its application folder into it, so a second
//   installation that uses the same list (and so the same temp area) learns whose update runs.
// - The prefetch guard, "<temp base><list name>.prefetch", keeps a second list prefetch out.
// A guard is not re-entrant: a process that holds one and asks for it again is refused, as if
// another process held it.
// Thread rule: free functions, callable from any thread; a guard is released by its owner.
// Failure: a guard that cannot be opened is given empty (nothing held) with the reason in error,
// so the road goes on unguarded rather than not at all; nullopt only when another holder has it.

#include <chrono>
#include <optional>
#include <string>

namespace frelvane {

// An exclusive flock held while the object lives. fd -1: nothing is held.
class UpdateGuard final {
public:
  explicit UpdateGuard(int fd) : fd_(fd) {}
  UpdateGuard(UpdateGuard&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UpdateGuard& operator=(UpdateGuard&&) = delete;
  UpdateGuard(const UpdateGuard&) = delete;
  UpdateGuard& operator=(const UpdateGuard&) = delete;
  ~UpdateGuard();

  bool held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

// The installation guard of appFolder, waited for up to wait: nullopt when another process still
// holds it then. A folder that cannot be opened gives an empty guard and error says why.
std::optional<UpdateGuard> TryAcquireInstallGuard(const std::string& appFolder,
                                                  std::chrono::milliseconds wait,
                                                  std::string& error);

// The temp-area guard of the list in tempBase, waited for up to wait, naming appFolder as its
// holder: nullopt when another process still holds it then, with holder set to the application
// folder that process named ("" when unknown). A lock file that cannot be opened gives an empty
// guard and error says why.
std::optional<UpdateGuard> TryAcquireTempAreaGuard(const std::string& tempBase,
                                                   const std::string& listName,
                                                   const std::string& appFolder,
                                                   std::chrono::milliseconds wait,
                                                   std::string& error, std::string& holder);

// The prefetch guard of the list in tempBase: nullopt when another prefetch holds it (or the lock
// file cannot be opened).
std::optional<UpdateGuard> TryAcquirePrefetchGuard(const std::string& tempBase,
                                                   const std::string& listName);

}  // namespace frelvane
