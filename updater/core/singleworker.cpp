#include "updater/core/singleworker.hpp"

#include "updater/core/state.hpp"
#include "updater/core/updateapp.hpp"

namespace frelvane {
namespace {

// Runs the step unless a stop was requested; false when it was (before or during the step).
bool Run(const SingleWorkerSteps& s, const std::function<void(INotifyTarget*)>& step,
         INotifyTarget* window) {
  if (StopRequested(s.stop)) return false;
  if (step) step(window);
  return !StopRequested(s.stop);
}

// Download, local check and upgrade from the list's state; true when the upgrade completed.
// Each step goes on only from the state its predecessor must reach, and none after a stop.
bool RunAfterCheck(const SingleWorkerSteps& s, INotifyTarget* window) {
  DownLoadList& list = *s.list;
  if (list.GetState() < UpdateDownloadOk && list.GetCount() > 0) {
    if (!Run(s, s.download, window) || list.GetState() != UpdateDownloadOk) return false;
  }
  if (list.GetState() <= UpdateCheckLocalError && list.GetCount() > 0) {
    if (!Run(s, s.localCheck, window) || list.GetState() != UpdateCheckLocalOk) return false;
  }
  if (list.GetState() <= UpdateCopyError && list.GetCount() > 0) {
    // An upgrade under way ends (or rolls back) whatever comes; nothing follows it after a stop.
    if (!Run(s, s.upgrade, window)) return false;
    const int state = list.GetState();
    if (state != UpdateCopyOk && state != UpdateEnd) return false;
  }
  return true;
}

}  // namespace

SingleWorkerSteps SingleWorkerStepsOf(CUpdateApp& app, DownLoadList& list) {
  SingleWorkerSteps s;
  s.list = &list;
  s.stop = app.stop();
  s.check = [&app](INotifyTarget* w) { app.check().CheckThreadProc(w); };
  s.download = [&app](INotifyTarget* w) { app.scheduler().DownloadWithRetries(w); };
  s.localCheck = [&app](INotifyTarget* w) { app.localCheck().LocalCheckThreadProc(w, false); };
  s.upgrade = [&app](INotifyTarget* w) { app.upgrade().FinishThreadProc(w, false); };
  return s;
}

int SingleWindowWorkerThread(const SingleWorkerSteps& steps, INotifyTarget* window,
                             const std::function<void()>& clearBusy) {
  DownLoadList& list = *steps.list;
  bool goOn = true;
  if (list.GetState() <= UpdateCheckRemoteError) {
    goOn = Run(steps, steps.check, window) && list.GetState() == UpdateCheckRemoteOk;
  }
  if (goOn && RunAfterCheck(steps, window) && window) {
    window->OnCommand(WorkerCommand::UpgradeEnded);
  }
  if (clearBusy) clearBusy();
  if (window) window->OnCommand(WorkerCommand::SingleWindowWorkerEnded);
  return 1;
}

bool SingleWindowWorker::Start(INotifyTarget* window) {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) return false;
  if (thread_.joinable()) thread_.join();  // the previous worker has cleared the flag: it ends
  thread_ = std::thread(
      [this, window] { SingleWindowWorkerThread(steps_, window, [this] { busy_.store(false); }); });
  return true;
}

void SingleWindowWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace frelvane
