#pragma once
// The one worker of the single windows (the skinned window and the minimal window's update mode):
// it runs the whole update in turn on its own thread — the check, the download with its automatic
// re-runs, the local-file check and the upgrade tasks — and reports through the window's
// INotifyTarget (states arrive through the Notifier, with which the window is registered).
//
// How a window starts it (GUI thread):
//   1. Own one SingleWindowWorker, made from SingleWorkerSteps (in the program:
//      SingleWorkerStepsOf(app), the application object's check, scheduler, local check and
//      upgrade tasks; in tests: fakes that set states on a DownLoadList).
//   2. Register its target with Notifier::RegisterHostWindow (WantsStateMessages() true), so the
//      state changes of the steps reach it; pass that same target to Start().
//   3. Call Start(target). It tests and sets the busy flag on the calling thread before the thread
//      exists, so a second Start (a click in the same event-loop turn as the automatic start)
//      returns false and starts nothing. Busy() answers the button logic.
//   4. The worker ends with OnCommand(SingleWindowWorkerEnded) (4380); after a completed upgrade
//      it first sends OnCommand(UpgradeEnded) (4323). The busy flag is already clear when 4380 is
//      sent, so the window may start the next worker from its handler of 4380.
//   5. Destroying the SingleWindowWorker (or Join()) joins the thread: do it before the target goes.
//      A window that closes first requests the steps' stop: the download ends within about a
//      second and no later step starts (a running upgrade ends or rolls back as it would).
//
// Thread rule: Start, Join and the destructor on the window's thread; Busy from any thread. The
// steps run on the worker thread and must reach widgets only through the target's queued calls.
// Ownership: the steps and the list they name outlive the worker; the target outlives the thread.
// Failure: a failed step leaves its state (2, 5, 8, 11) for the window to show; nothing throws.

#include "updater/core/downloadlist.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/stoprequest.hpp"

#include <atomic>
#include <functional>
#include <thread>

namespace frelvane {

class CUpdateApp;

// The four steps of one update, each run on the worker thread with the window as its target.
struct SingleWorkerSteps {
  DownLoadList* list = nullptr;
  const StopRequest* stop = nullptr;  // once requested, no further step starts (may be null)
  std::function<void(INotifyTarget* window)> check;       // ends in state 3 or 2
  std::function<void(INotifyTarget* window)> download;    // from 3 or 5, with re-runs; 6 or 5
  std::function<void(INotifyTarget* window)> localCheck;  // from 6 or 7; 9 or 8
  std::function<void(INotifyTarget* window)> upgrade;     // from 9; 12 or 11
};

// The application object's steps: CheckThreadProc, DownloadWithRetries, LocalCheckThreadProc and
// FinishThreadProc, each for a plain window (not a wizard page), with the run's stop request.
SingleWorkerSteps SingleWorkerStepsOf(CUpdateApp& app, DownLoadList& list);

// The worker's body on the calling thread: runs the steps from the list's state, each only while
// no stop was requested, and sends 4323 (after a completed upgrade) and 4380. Returns 1. The caller holds the busy flag and clears it
// through clearBusy, which runs just before 4380 is sent.
int SingleWindowWorkerThread(const SingleWorkerSteps& steps, INotifyTarget* window,
                             const std::function<void()>& clearBusy = {});

class SingleWindowWorker final {
public:
  explicit SingleWindowWorker(SingleWorkerSteps steps) : steps_(std::move(steps)) {}
  ~SingleWindowWorker() { Join(); }
  SingleWindowWorker(const SingleWindowWorker&) = delete;
  SingleWindowWorker& operator=(const SingleWindowWorker&) = delete;

  // Test-and-set of the busy flag, then the thread; false (nothing started) while a worker runs.
  bool Start(INotifyTarget* window);
  bool Busy() const { return busy_.load(); }
  void Join();

private:
  SingleWorkerSteps steps_;
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

}  // namespace frelvane
