// The tray notifier without widgets, on a fake clock: the check period, the single check of a
// notifier without a period, the countdown and the update it starts with the minimal window,
// "update" and the countdown while a check runs, two tray updates in a row with fake downloads,
// and the tip texts. The check runs on its own thread; its reports come back through a queue the
// test pumps, as the window's event loop would.
#include "updater/core/traynotifier.hpp"

#include "fakes.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Records what the tray notifier asks of its window: how often it was shown, repainted and ended,
// whether it is visible, and each tip text in order.
class FakeView final : public ITrayView {
public:
  void ShowNotifierWindow() override {
    ++shown;
    visible = true;
  }
  void HideWindow() override { visible = false; }
  void Repaint() override { ++repaints; }
  void SetTip(const std::string& tip) override { tips.push_back(tip); }
  void End() override { ++ended; }
  int shown = 0, repaints = 0, ended = 0;
  bool visible = false;
  std::vector<std::string> tips;
};

// Holds the fake check until the test opens it.
class CheckGate {
public:
  // Called on the check thread: marks the check as entered, wakes any WaitEntered, then blocks
  // until Open.
  void Wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  // Returns false if the check has not reached the gate within 10 s.
  bool WaitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return entered_; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false, open_ = false;
};

class TrayTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("tray");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
  }
  // Stop comes first, then a last Pump runs whatever was posted before or during it.
  void TearDown() override {
    if (tray_) tray_->Stop();
    Pump();
  }
  void Make(const std::string& ini) {
    // The old notifier goes first, while the config and notifier it points to still exist.
    tray_.reset();
    // Every ini gets the application name Demo, which the tips show in brackets.
    std::ofstream(app_ + "upd.ini") << "[APPLICATION]\nName=Demo\n" << ini;
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    // Config and tray share the fake clock, so only Tick and direct changes move time.
    p.clock = &clock_;
    config_ = std::make_unique<Config>(p);
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->AttachTo(list_, nullptr, {});
    TrayServices s;
    s.config = config_.get();
    s.list = &list_;
    s.notifier = notifier_.get();
    s.clock = &clock_;
    // The fake check empties the list and enters UpdateCheckRemote. It may then wait at the gate,
    // appends found_ entries named f<i>.bin, and ends in UpdateCheckRemoteOk.
    s.check = [this] {
      ++checks_;
      list_.RemoveAll();
      list_.SetState(UpdateCheckRemote, nullptr);
      if (gate_) gate_->Wait();
      for (int i = 0; i < found_; ++i) {
        updatefileinfo e;
        e.name = "f" + std::to_string(i) + ".bin";
        list_.Append(e);
      }
      list_.SetState(UpdateCheckRemoteOk, nullptr);
    };
    s.afterCheck = [this] { ++cleanups_; };
    // Records the Skin ini value at the moment the update window opens, then runs the test's
    // update.
    s.showUpdateUI = [this] {
      skins_.push_back(config_->GetIniValue("Frelvane", "Skin"));
      if (update_) update_();
    };
    s.resetScheduler = [this] {
      ++resets_;
      if (scheduler_) scheduler_->Reset();
    };
    // Posted functions are queued here and run only when the test pumps, on the test's thread.
    s.post = [this](std::function<void()> f) {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(std::move(f));
    };
    tray_ = std::make_unique<TrayNotifier>(s, view_);
  }
  // Each function runs outside the lock, so it may post more. The loop goes on until the queue is
  // empty, new posts included.
  void Pump() {
    for (;;) {
      std::function<void()> f;
      {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) return;
        f = std::move(queue_.front());
        queue_.pop_front();
      }
      f();
    }
  }
  // Runs the queued reports until the check has ended.
  bool FinishCheck() {
    // At most 5000 rounds with 1 ms sleeps, at least 5 s, before giving up.
    for (int i = 0; i < 5000; ++i) {
      Pump();
      if (!tray_->checking()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  void Tick(int seconds) {
    clock_.now_ += seconds;
    tray_->OnTimer();
  }

  std::string root_, app_;
  // The fake clock starts at 1,000,000 seconds.
  test::FakeClock clock_{1'000'000};
  std::unique_ptr<Config> config_;
  DownLoadList list_;
  std::unique_ptr<Notifier> notifier_;
  FakeView view_;
  std::unique_ptr<TrayNotifier> tray_;
  // Atomic because the check thread updates them while the test reads them.
  std::atomic<int> checks_{0}, cleanups_{0};
  int found_ = 0, resets_ = 0;
  std::unique_ptr<CheckGate> gate_;
  std::vector<std::string> skins_;
  std::string tips_;
  std::function<void()> update_;
  std::unique_ptr<DownloadScheduler> scheduler_;
  std::mutex queueMutex_;
  std::deque<std::function<void()>> queue_;
};

// The text counts minutes: 1 gives 60 s and 59 gives 3540 s. Values above 60 stop at 3600 s, and
// zero, negative, empty or non-numeric text gives 300 s.
TEST(TrayTiming, CheckPeriodIsClampedToFiveAndSixtyMinutes) {
  const struct {
    const char* text;
    int64_t seconds;
  } cases[] = {{"0", 300}, {"", 300},    {"-3", 300},  {"abc", 300},
               {"1", 60},  {"59", 3540}, {"60", 3600}, {"90", 3600}};
  for (const auto& c : cases) EXPECT_EQ(CheckPeriodSeconds(c.text), c.seconds) << c.text;
}

TEST(TrayTiming, MinimalWindowStepTexts) {
  EXPECT_EQ(MostSimpleStepKey(UpdateNone, 1), "check update files,please wait...");
  EXPECT_EQ(MostSimpleStepKey(UpdateCheckRemoteOk, 2), "check update files,please wait...");
  EXPECT_EQ(MostSimpleStepKey(UpdateCheckRemote, 0), "Step1:Check update files");
  EXPECT_EQ(MostSimpleStepKey(UpdateDownloadOk, 0), "Step2:Download to temporary directory");
  EXPECT_EQ(MostSimpleStepKey(UpdateCheckLocalError, 0), "Step3:Check local files");
  EXPECT_EQ(MostSimpleStepKey(UpdateCopyOk, 0), "Step4:Copy files and finish");
  EXPECT_EQ(MostSimpleStepKey(UpdateEnd, 1), "update finished");
}

// For each period, the first check runs at Start. One second short of the period nothing starts,
// and the tick that completes it starts a check stamped with the current fake time. "0" stands for
// 300 s and "90" for 3600 s.
TEST_F(TrayTest, ChecksAgainAfterThePeriodOnly) {
  for (const auto& [span, seconds] : {std::pair{"0", 300}, std::pair{"90", 3600}}) {
    SCOPED_TRACE(span);
    checks_ = 0;
    cleanups_ = 0;
    Make(std::string("[Frelvane]\nCheckTmSpan=") + span + "\n");
    tray_->Start();
    ASSERT_TRUE(FinishCheck());
    EXPECT_EQ(checks_.load(), 1);
    EXPECT_EQ(cleanups_.load(), checks_.load());
    EXPECT_EQ(view_.ended, 0);
    Tick(seconds - 1);
    EXPECT_FALSE(tray_->checking());
    Tick(1);
    EXPECT_EQ(tray_->lastCheckStart(), clock_.now_);
    ASSERT_TRUE(FinishCheck());
    EXPECT_EQ(checks_.load(), 2);
    // Stopped before the next round's Make replaces the notifier.
    tray_->Stop();
  }
}

// With no CheckTmSpan there is only the first check. When it finds nothing, the view is ended once
// and the tip shows the result under the application name.
TEST_F(TrayTest, WithoutAPeriodOneCheckThatFindsNothingEndsTheNotifier) {
  Make("[Frelvane]\n");
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  EXPECT_EQ(checks_.load(), 1);
  EXPECT_EQ(view_.ended, 1);
  EXPECT_EQ(tray_->statusText(), "Find nothing to update.");
  EXPECT_EQ(view_.tips.back(), "[Demo]\nFind nothing to update.");
}

// A check that finds two files shows the window and starts a 120 s countdown, one second per
// second of fake time. At zero the update opens with kCountdownSkin in the ini. Afterwards Skin is
// Blue again, the scheduler has been reset once and the countdown is gone.
TEST_F(TrayTest, CountdownStartsTheUpdateWithTheMinimalWindowOnce) {
  Make("[Frelvane]\nCheckTmSpan=30\nSkin=Blue\n");
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Blue");
  found_ = 2;
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  EXPECT_TRUE(view_.visible);  // shown by the state message with entries
  EXPECT_EQ(tray_->statusText(), "Found 2 files need to update...");
  EXPECT_EQ(tray_->countdown(), kCountdownStart);
  EXPECT_EQ(tray_->CountdownText(), "Update after 120 seconds.");
  update_ = [this] { list_.SetState(UpdateCopyOk, nullptr); };
  Tick(1);
  EXPECT_EQ(tray_->countdown(), 119);
  Tick(118);
  EXPECT_EQ(tray_->countdown(), 1);
  EXPECT_TRUE(skins_.empty());
  Tick(1);
  ASSERT_EQ(skins_.size(), 1u);
  EXPECT_EQ(skins_[0], kCountdownSkin);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Blue");  // put back afterwards
  EXPECT_EQ(tray_->countdown(), -1);
  EXPECT_EQ(tray_->statusText(), "Upgrade is completed");
  EXPECT_EQ(resets_, 1);
  // 200 s more, far below the 30 minute period, opens no second update.
  Tick(200);
  EXPECT_EQ(skins_.size(), 1u);
}

TEST_F(TrayTest, CancelRemovesTheCountdownAndASlowTickTakesSeveralSeconds) {
  Make("[Frelvane]\nCheckTmSpan=30\n");
  found_ = 2;
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  // One tick ten seconds late takes ten seconds off: 120 − 10 = 110.
  Tick(10);
  EXPECT_EQ(tray_->countdown(), 110);
  // Cancel removes the countdown, so even 500 s later no update opens.
  tray_->OnCancel();
  EXPECT_EQ(tray_->countdown(), -1);
  EXPECT_EQ(tray_->CountdownText(), "");
  Tick(500);
  EXPECT_TRUE(skins_.empty());
}

TEST_F(TrayTest, ASlowCheckNeverShortensTheCountdown) {
  Make("[Frelvane]\nCheckTmSpan=30\n");
  found_ = 2;
  gate_ = std::make_unique<CheckGate>();
  tray_->Start();
  ASSERT_TRUE(gate_->WaitEntered());
  // Time moves while the check is held at the gate.
  clock_.now_ += 90;  // the check takes 90 s
  gate_->Open();
  ASSERT_TRUE(FinishCheck());
  Tick(1);
  // The result is 119, not 120 − 91: the countdown starts when the check ends, so the 90 s spent
  // checking do not count.
  EXPECT_EQ(tray_->countdown(), 119);
}

TEST_F(TrayTest, CountdownReachingZeroDuringACheckWaitsForItsEnd) {
  Make("[Frelvane]\nCheckTmSpan=1\n");
  found_ = 2;
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  gate_ = std::make_unique<CheckGate>();
  Tick(100);  // the period of one minute has passed: a check starts
  // 120 − 100 leaves 20, while the new check is held at the gate.
  EXPECT_EQ(tray_->countdown(), 20);
  ASSERT_TRUE(gate_->WaitEntered());
  Tick(30);
  // 20 − 30 stops at 0 rather than going below it.
  EXPECT_EQ(tray_->countdown(), 0);
  EXPECT_TRUE(skins_.empty());  // waits while the check writes the list
  tray_->OnUpdate();            // "update" during a check does nothing
  EXPECT_TRUE(skins_.empty());
  EXPECT_EQ(tray_->countdown(), 0);
  // Neither the countdown nor OnUpdate started an update while the check held the list.
  EXPECT_FALSE(tray_->running());
  gate_->Open();
  ASSERT_TRUE(FinishCheck());
  EXPECT_EQ(checks_.load(), 2);
  EXPECT_EQ(tray_->countdown(), 0);  // the check's end does not start it
  EXPECT_TRUE(skins_.empty());
  tray_->OnTimer();  // the first tick after the check
  // That tick starts the waiting update, with no change of the clock.
  EXPECT_EQ(skins_.size(), 1u);
}

// With a period shorter than the countdown, each periodic check finds the entries again: the
// running countdown goes on from the check that started it, so the update still comes.
TEST_F(TrayTest, ALaterCheckWithEntriesDoesNotRestartTheCountdown) {
  Make("[Frelvane]\nCheckTmSpan=1\n");
  found_ = 2;
  update_ = [this] { list_.SetState(UpdateCopyOk, nullptr); };
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  Tick(60);  // a minute: the next periodic check starts and finds the entries again
  ASSERT_TRUE(FinishCheck());
  EXPECT_EQ(checks_.load(), 2);
  // 120 − 60 = 60, so the second check's entries leave the running countdown alone.
  EXPECT_EQ(tray_->countdown(), 60);
  Tick(60);
  EXPECT_EQ(skins_.size(), 1u);  // the update started two minutes after the first check
}

TEST_F(TrayTest, UpdateClickedDuringACheckDoesNothing) {
  Make("[Frelvane]\nCheckTmSpan=10\n");
  gate_ = std::make_unique<CheckGate>();
  tray_->Start();
  ASSERT_TRUE(gate_->WaitEntered());
  // Runs the state report the check posted before reaching the gate.
  Pump();
  EXPECT_EQ(tray_->statusText(), "Check update files");
  tray_->OnUpdate();
  // Neither call acts during the check: no window, no scheduler reset, and no second check
  // afterwards.
  tray_->OnCheckAgain();
  EXPECT_TRUE(skins_.empty());
  EXPECT_EQ(resets_, 0);
  gate_->Open();
  ASSERT_TRUE(FinishCheck());
  EXPECT_EQ(checks_.load(), 1);
  // Once the check has ended, the same click opens the update at once.
  tray_->OnUpdate();
  EXPECT_EQ(skins_.size(), 1u);
  EXPECT_EQ(skins_[0], "");  // the user's update uses the configured window
}

// Each tray update resets the scheduler once, so resets_ ends at 2. DoneCount gives 3 and then 2,
// the files of each update alone.
TEST_F(TrayTest, TwoTrayUpdatesInARowCountTheirOwnFiles) {
  Make("[Frelvane]\nCheckTmSpan=10\n");
  test::RecordingTarget window;
  SchedulerServices d;
  d.list = &list_;
  d.config = config_.get();
  d.folders.appDir = app_;
  d.tempArea = root_ + "tmp/area";
  // Every download succeeds without doing anything.
  d.download = [](INotifyTarget*, int, const std::string&, const std::string&, const StopRequest*) {
    return Status::Ok();
  };
  scheduler_ = std::make_unique<DownloadScheduler>(d);
  int files = 3;
  std::vector<int> done;
  update_ = [&] {  // the update window: its check finds `files`, downloads them, copies
    for (int i = 0; i < files; ++i) {
      updatefileinfo e;
      e.name = "u" + std::to_string(i) + ".bin";
      list_.Append(e);
    }
    list_.SetState(UpdateCheckRemoteOk, nullptr);
    scheduler_->DownloadAllFiles(&window);
    done.push_back(scheduler_->DoneCount());
    // Only a full download moves on to the copy state, which the tray reports as completed.
    if (list_.GetState() == UpdateDownloadOk) list_.SetState(UpdateCopyOk, nullptr);
  };
  tray_->Start();
  ASSERT_TRUE(FinishCheck());
  tray_->OnUpdate();
  files = 2;
  tray_->OnUpdate();
  EXPECT_EQ(done, (std::vector<int>{3, 2}));
  EXPECT_EQ(resets_, 2);
  EXPECT_EQ(tray_->statusText(), "Upgrade is completed");
  EXPECT_EQ(view_.tips.back(), "[Demo]\nUpgrade is completed");
  EXPECT_TRUE(view_.visible);  // shown again after the update
  // The window got the scheduler's status text for the second update's two files.
  const auto events = window.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "status:Download completed 2/2.,-1"),
            events.end());

  // An update that stops in UpdateDownloadError is reported as aborted.
  update_ = [&] {
    list_.Append(updatefileinfo{});
    list_.SetState(UpdateDownloadError, nullptr);
  };
  tray_->OnUpdate();
  EXPECT_EQ(tray_->statusText(), "Upgrade is abort");
}

// OnState sets the status text and the tip "[<name>]\n<text>". A state without a text clears the
// status text and leaves the tip as it was.
TEST_F(TrayTest, TipTextsByStateAndCutAt128) {
  Make("[Frelvane]\nCheckTmSpan=10\n");
  const struct {
    int state, count;
    const char* text;
  } cases[] = {{UpdateCheckRemote, 0, "Check update files"},
               {UpdateCheckRemoteError, 0, "Can't connection update server!"},
               {UpdateCheckRemoteOk, 3, "Found 3 files need to update..."},
               {UpdateCheckRemoteOk, 0, "Find nothing to update."}};
  for (const auto& c : cases) {
    tray_->OnState(c.state, c.count);
    EXPECT_EQ(tray_->statusText(), c.text);
    EXPECT_EQ(view_.tips.back(), std::string("[Demo]\n") + c.text);
  }
  const std::size_t tips = view_.tips.size();
  tray_->OnState(UpdateDownload, 3);  // no text: the tip stays
  EXPECT_EQ(tray_->statusText(), "");
  EXPECT_EQ(view_.tips.size(), tips);

  // A 200 character name makes the tip too long. It is cut to 128 characters, the bracket plus 127
  // n's, so the newline and the text are lost.
  config_->dictionary().SetAt("APPLICATIONName", std::string(200, 'n'));
  tray_->OnState(UpdateCheckRemoteOk, 0);
  EXPECT_EQ(view_.tips.back(), "[" + std::string(127, 'n'));

  // While an update runs the tip says so.
  update_ = [this] { tips_ = view_.tips.back(); };
  // The name goes back to Demo before the update reads the tip.
  config_->dictionary().SetAt("APPLICATIONName", "Demo");
  tray_->OnUpdate();
  EXPECT_EQ(tips_, "[Demo]\nupdater is running...");
}

}  // namespace
}  // namespace frelvane
