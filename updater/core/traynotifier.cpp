#include "updater/core/traynotifier.hpp"

#include "updater/core/textutil.hpp"

#include <algorithm>
#include <charconv>

namespace frelvane {

int64_t CheckPeriodSeconds(const std::string& checkTmSpan) {
  const std::string text = Trim(checkTmSpan);
  long long minutes = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), minutes);
  if (ec != std::errc() || end == text.data()) minutes = 0;
  if (minutes < 1) minutes = kDefaultCheckMinutes;
  if (minutes > kMaxCheckMinutes - 1) minutes = kMaxCheckMinutes;
  return minutes * 60;
}

std::string MostSimpleStepKey(int state, int mode) {
  if (state >= UpdateEnd) return LanguageKey("update finished");
  if (state >= UpdateCopy) return LanguageKey("Step4:Copy files and finish");
  if (state >= UpdateCheckLocal) return LanguageKey("Step3:Check local files");
  if (state >= UpdateDownload) return LanguageKey("Step2:Download to temporary directory");
  return mode == 0 ? LanguageKey("Step1:Check update files")
                   : LanguageKey("check update files,please wait...");
}

// The notifier as the check's registered window: its state messages go to the GUI thread.
class TrayNotifier::Target final : public INotifyTarget {
public:
  explicit Target(TrayNotifier* owner) : owner_(owner) {}
  bool WantsStateMessages() const override { return true; }
  void OnState(int state, int count) override {
    owner_->s_.post([o = owner_, state, count] { o->OnState(state, count); });
  }

private:
  TrayNotifier* owner_;
};

TrayNotifier::TrayNotifier(TrayServices services, ITrayView& view)
    : s_(std::move(services)),
      view_(view),
      target_(std::make_shared<Target>(this)),
      lastCheckStart_(s_.clock->Now()) {}

TrayNotifier::~TrayNotifier() { Stop(); }

void TrayNotifier::Stop() {
  if (worker_.joinable()) worker_.join();
  if (s_.notifier) s_.notifier->UnregisterHostWindow(target_.get());
}

std::string TrayNotifier::Tr(const char* section, const std::string& key) const {
  return Language().Translate(section, key);
}

std::string TrayNotifier::NameText() const { return s_.config->GetIniValue("APPLICATION", "Name"); }

std::string TrayNotifier::CountdownText() const {
  if (countdown_ < 0) return {};
  return Language().Format("TRYICON", "Update after %d seconds.", {int64_t{countdown_}});
}

void TrayNotifier::Start() { StartCheck(); }

void TrayNotifier::StartCheck() {
  if (checking_) return;
  if (worker_.joinable()) worker_.join();  // an end whose report was dropped
  checking_ = true;
  lastCheckStart_ = s_.clock->Now();
  threadRunning_ = true;
  worker_ = std::thread([this] { TrayCheckWorker(); });
}

void TrayNotifier::TrayCheckWorker() {
  if (s_.notifier) s_.notifier->RegisterHostWindow(target_);
  s_.list->SetState(UpdateNone, nullptr);
  if (s_.check) s_.check();
  if (s_.notifier) s_.notifier->UnregisterHostWindow(target_.get());
  if (s_.afterCheck) s_.afterCheck();
  s_.post([this] { CheckEnded(); });
  threadRunning_ = false;
}

void TrayNotifier::CheckEnded() {
  if (worker_.joinable()) worker_.join();
  checking_ = false;
  const std::string span = s_.config->GetIniValue("Frelvane", "CheckTmSpan");
  // A check with entries starts the countdown; a running one goes on from the check that started
  // it (restarted by every periodic check, it would never end when the period is shorter), and
  // one already at 0 starts the update at the next tick.
  if (count_ > 0 && countdown_ < 0) {
    countdown_ = kCountdownStart;
    countdownSetAt_ = s_.clock->Now();
  }
  view_.Repaint();
  // Without a period the notifier only checks once.
  if (span.empty() && count_ == 0 && stateView_ == UpdateCheckRemoteOk) view_.End();
}

void TrayNotifier::OnState(int state, int count) {
  stateView_ = state;
  count_ = count;
  UpdateTrayTip();
  view_.Repaint();
  if (state == UpdateCheckRemoteOk && count > 0) view_.ShowNotifierWindow();
}

void TrayNotifier::UpdateTrayTip() {
  std::string text;
  if (running_) {
    text = Tr("TRYICON", "updater is running...");
  } else if (stateView_ == UpdateCheckRemoteError) {
    text = Tr("MAIN", "Can't connection update server!");
  } else if (stateView_ == UpdateCheckRemoteOk && count_ > 0) {
    text = Language().Format("MAIN", "Found %d files need to update...", {int64_t{count_}});
  } else if (stateView_ == UpdateCheckRemoteOk) {
    text = Tr("MAIN", "Find nothing to update.");
  } else if (stateView_ == UpdateCheckRemote) {
    text = Tr("MAIN", "Check update files");
  }
  statusText_ = text;
  if (!text.empty()) SetTipText(text);
}

void TrayNotifier::SetTipText(const std::string& text) {
  tip_ = CutToUtf16Units("[" + NameText() + "]\n" + text, kTrayTipUnits);
  view_.SetTip(tip_);
}

void TrayNotifier::OnTimer() {
  if (countdown_ >= 0) {
    // One per second of wall time from the moment it was set to 120, which is after the start
    // of the check that set it, so a slow check never shortens it; it never rises again.
    const int64_t left = kCountdownStart - std::max<int64_t>(0, s_.clock->Now() - countdownSetAt_);
    const int value = static_cast<int>(std::clamp<int64_t>(left, 0, countdown_));
    if (value != countdown_) {
      countdown_ = value;
      view_.Repaint();
    }
    // A countdown at 0 waits for a running check and starts at the first tick after it.
    if (countdown_ == 0 && !checking() && !running_) {
      countdown_ = -1;
      CountdownUpdate();
    }
  }
  if (checking() || running_) return;
  const int64_t period = CheckPeriodSeconds(s_.config->GetIniValue("Frelvane", "CheckTmSpan"));
  if (s_.clock->Now() - lastCheckStart_ >= period) StartCheck();
}

void TrayNotifier::CountdownUpdate() {
  // The countdown's update always uses the minimal window.
  dictionary& d = s_.config->dictionary();
  std::string saved;
  d.Lookup(kSkinCacheKey, saved);
  d.SetAt(kSkinCacheKey, kCountdownSkin);
  RunUpdateFromTray();
  d.SetAt(kSkinCacheKey, saved);
}

void TrayNotifier::OnClose() {
  countdown_ = -1;
  view_.HideWindow();
}

void TrayNotifier::OnCancel() {
  countdown_ = -1;
  view_.Repaint();
}

void TrayNotifier::OnCheckAgain() {
  if (running_) return;
  countdown_ = -1;
  view_.Repaint();
  if (!checking()) StartCheck();
}

void TrayNotifier::OnUpdate() {
  // While a check writes the list, and while an update runs, "update" does nothing.
  if (running_ || checking()) return;
  countdown_ = -1;
  RunUpdateFromTray();
}

void TrayNotifier::RunUpdateFromTray() {
  if (running_ || checking()) return;
  view_.HideWindow();
  running_ = true;
  UpdateTrayTip();
  view_.Repaint();  // "updater is running..." while the update's window is open
  if (s_.notifier) s_.notifier->UnregisterHostWindow(target_.get());
  if (s_.resetScheduler) s_.resetScheduler();
  s_.list->RemoveAll();
  s_.list->set_description("");
  s_.list->SetState(UpdateNone, nullptr);
  if (s_.showUpdateUI) s_.showUpdateUI();
  const int state = s_.list->GetState();
  const int count = s_.list->GetCount();
  std::string result;
  if (state == UpdateCopyOk) {
    result = Tr("MAIN", "Upgrade is completed");
  } else if (count > 0) {
    result = Tr("MAIN", "Upgrade is abort");
  }
  // The notifier heard none of the update's states: it shows where the update ended, so the
  // tip does not bring back the check result the update replaced.
  stateView_ = state;
  count_ = count;
  lastCheckStart_ = s_.clock->Now();
  running_ = false;
  UpdateTrayTip();
  if (!result.empty()) {
    statusText_ = result;
    SetTipText(result);
  }
  view_.Repaint();
  if (s_.config->GetIniValue("Frelvane", "CheckTmSpan").empty()) {
    view_.End();
  } else {
    view_.ShowNotifierWindow();
  }
}

}  // namespace frelvane
