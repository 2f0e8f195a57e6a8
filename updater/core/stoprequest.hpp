#pragma once
// The request to stop one run of the update: the user cancelled or closed the window that started
// it. The window sets it on its own thread; the threads of the run read it between blocks and in
// their waits, so the download scheduler starts no further file, each file's fetch and each byte
// range end within about a second (libcurl's transfers through their progress callback), and the
// single windows' worker runs no later step (no local check, no question, no copy). Work that must
// not be cut off (the copy phase) holds the stop off while it runs and ends itself once it sees the
// request. SIGTERM, SIGINT and SIGHUP request it too (StopOnSignals), and then end the process once
// no work holds the stop off.
// Thread rule: every member is safe from any thread.
// Ownership: the program owns one for its whole run and hands a pointer to the parts (null: the
// work cannot be stopped); a new update window starts from a cleared request (Reset).
// Failure: none.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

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
  // Held while work runs that a stop must not cut off; the work watches Requested() itself.
  [[nodiscard]] std::unique_lock<std::mutex> HoldOff() { return std::unique_lock(holdOff_); }
  // Requests the stop and waits until no work holds it off; the lock keeps new work out.
  [[nodiscard]] std::unique_lock<std::mutex> RequestAndAwait();

private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  std::mutex holdOff_;
};

// While it lives, SIGTERM, SIGINT and SIGHUP request stop: the handler only writes the signal's
// number to a pipe; a thread of this object reads it, calls onSignal (a log line), waits until no
// work holds the stop off and calls end with the signal (default: the process ends with 128 + the
// signal). The old handlers are back once it is gone. One at a time per process.
class StopOnSignals final {
public:
  StopOnSignals(StopRequest& stop, std::function<void(int)> onSignal,
                std::function<void(int)> end = {});
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
  void Watch();

  StopRequest& stop_;
  std::function<void(int)> onSignal_, end_;
  int pipe_[2] = {-1, -1};
  std::thread thread_;
};

// Whether stop (null: no stop can come) was requested.
inline bool StopRequested(const StopRequest* stop) { return stop && stop->Requested(); }

}  // namespace frelvane
