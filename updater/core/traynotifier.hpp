#pragma once
// The tray notifier's behaviour without widgets: the periodic check on its own thread
// (TrayCheckWorker), the state shown in the tip and the window, the countdown to an automatic
// update and the update started from the tray; and the minimal window's step texts. The widgets
// (tray icon, popup window, 500 ms timer) live in updater/ui/ and call in here; time comes from
// the IClock seam, so tests run the timing on a fake clock.
// Thread rule: TrayNotifier's members are called on one thread (the GUI thread). The check runs
// on a thread of its own; what it reports (states, its end) is carried back through
// TrayServices::post and handled on the GUI thread. At most one check thread runs; it is joined
// when its end is handled and before the notifier is destroyed.
// Ownership: the services and the view outlive the notifier.
// Failure: a failed check shows in the state ("Can't connection update server!"); the next
// period checks again. Nothing throws.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace frelvane {

inline constexpr int kCountdownStart = 120;  // seconds from a check that found entries
inline constexpr std::chrono::milliseconds kTrayTimerPeriod{500};
inline constexpr std::size_t kTrayTipUnits = 128;  // the tip holds at most 128 characters
inline constexpr int kDefaultCheckMinutes = 5;     // a period below one minute
inline constexpr int kMaxCheckMinutes = 60;        // a period above 59 minutes
// The dictionary's cached [Frelvane] Skin and the skin of the countdown's update.
inline constexpr char kSkinCacheKey[] = "FrelvaneSkin";
inline constexpr char kCountdownSkin[] = "MostSimple";

// Seconds between periodic checks for a [Frelvane] CheckTmSpan text (minutes): below 1 (or not a
// number) counts as 5 minutes, above 59 as 60.
int64_t CheckPeriodSeconds(const std::string& checkTmSpan);

// The minimal window's step text key for a state: modes 1 and 2 only check, mode 0 updates.
std::string MostSimpleStepKey(int state, int mode);

// What the notifier's window does on request. Called on the GUI thread.
class ITrayView {
public:
  virtual ~ITrayView() = default;
  virtual void ShowNotifierWindow() = 0;  // bottom-right when parked, shown and raised
  virtual void HideWindow() = 0;
  virtual void Repaint() = 0;
  virtual void SetTip(const std::string& tip) = 0;
  virtual void End() = 0;  // the notifier ends (its modal run returns)
};

// Of the context: config, list, notifier, language (null: English) and clock.
struct TrayServices : ServiceContext {
  // The update check without a window; runs on the check thread.
  std::function<void()> check;
  // After a check, on the check thread: deletes the temporary files.
  std::function<void()> afterCheck;
  // The update user interface exactly as at program start, modal (GUI thread).
  std::function<void()> showUpdateUI;
  // Forgets the download scheduler's counters (the list is replaced).
  std::function<void()> resetScheduler;
  // Carries a call to the GUI thread, in order; may drop it once the window is gone.
  std::function<void(std::function<void()>)> post;
};

class TrayNotifier final {
public:
  TrayNotifier(TrayServices services, ITrayView& view);
  ~TrayNotifier();
  TrayNotifier(const TrayNotifier&) = delete;
  TrayNotifier& operator=(const TrayNotifier&) = delete;

  // The first check, at once.
  void Start();
  // The 500 ms timer: the countdown, the update it starts, the periodic check.
  void OnTimer();
  // A state message of the check (state, entry count).
  void OnState(int state, int count);

  // The hot areas and the tray menu.
  void OnClose();
  void OnCancel();
  void OnCheckAgain();
  void OnUpdate();
  void RunUpdateFromTray();

  // Joins a running check and leaves the notifier's registry (before the window goes).
  void Stop();
  // True from a check thread's start until its last step; a window waits on it while serving
  // events before Stop, since the check may be asking a question on the window's thread.
  const std::atomic<bool>& CheckThreadRunning() const { return threadRunning_; }

  int countdown() const { return countdown_; }
  int stateView() const { return stateView_; }
  int count() const { return count_; }
  bool running() const { return running_; }
  bool checking() const { return checking_ || stateView_ == UpdateCheckRemote; }
  std::time_t lastCheckStart() const { return lastCheckStart_; }
  const std::string& statusText() const { return statusText_; }
  const std::string& tip() const { return tip_; }
  // The texts the window draws: name (bold), status, countdown line ("" when off).
  std::string NameText() const;
  std::string CountdownText() const;
  std::string Tr(const char* section, const std::string& key) const;

private:
  class Target;
  void StartCheck();
  // The check thread's body: registered for the check's states, the check, the clean-up.
  void TrayCheckWorker();
  void CheckEnded();
  void UpdateTrayTip();
  void SetTipText(const std::string& text);
  void CountdownUpdate();
  const CLanguage& Language() const { return s_.language ? *s_.language : EnglishLanguage(); }

  TrayServices s_;
  ITrayView& view_;
  std::shared_ptr<Target> target_;
  std::thread worker_;
  std::atomic<bool> threadRunning_{false};
  bool checking_ = false;  // a check thread was started and its end not yet handled
  bool running_ = false;   // an update user interface is open
  int countdown_ = -1;
  std::time_t countdownSetAt_ = 0;
  std::time_t lastCheckStart_ = 0;
  int stateView_ = UpdateNone;
  int count_ = 0;
  std::string statusText_;
  std::string tip_;
};

}  // namespace frelvane
