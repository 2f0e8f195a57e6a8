#pragma once
// The request to stop one run of the update: the user cancelled or closed the window that started
// it. The window sets it on its own thread; the threads of the run read it between blocks and in
// their waits, so the download scheduler starts no further file, each file's fetch and each byte
// range end within about a second (libcurl's transfers through their progress callback), and the
// single windows' worker runs no later step (no local check, no question, no copy).
// Thread rule: every member is safe from any thread.
// Ownership: the program owns one for its whole run and hands a pointer to the parts (null: the
// work cannot be stopped); a new update window starts from a cleared request (Reset).
// Failure: none.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace frelvane {

class StopRequest final {
public:
  // Asks every thread of the run to stop; wakes those sleeping in SleepFor.
  void Request();
  bool Requested() const { return requested_.load(); }
  // Clears the request for the next run (no thread of the last one may still run).
  void Reset();
  // Sleeps for duration, or until a stop is requested; true when it is.
  bool SleepFor(std::chrono::milliseconds duration) const;

private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
};

// Whether stop (null: no stop can come) was requested.
inline bool StopRequested(const StopRequest* stop) { return stop && stop->Requested(); }

}  // namespace frelvane
