// The minimal window and the tray notifier on the offscreen platform: the minimal window's check
// road (step text, result, closing by itself, Escape and the close box ignored), its update road
// (the program starts without a question), the administrator request, the appenter continuation;
// the notifier's window after a check that found files (countdown line, Cancel, close), its single
// check without a period, and an update from the window through a fake update window. Every
// worker is faked; the notifier's timer runs on a fake clock.
#include "updater/ui/dlgmostsimple.hpp"
#include "updater/ui/dlgupdatericon.hpp"

#include "fakes.hpp"
#include "ui_test_util.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Holds a fake worker until the test opens it.
class Gate {
public:
  // The predicate makes Wait return at once if Open came first, and it ignores spurious wakeups.
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  // The gate is one-shot: once open it never closes, and notify_all releases every waiter.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class SimpleWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("simplewin");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
  }
  // The Config gets the fake clock and the fake prompter. The notifier is attached to list_, so
  // the list's state changes reach the windows registered with it.
  void MakeConfig(const std::string& ini) {
    std::ofstream(app_ + "upd.ini") << "[APPLICATION]\nName=Demo\n" << ini;
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    p.clock = &clock_;
    p.prompter = &prompter_;
    config_ = std::make_unique<Config>(p);
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->AttachTo(list_, nullptr, {});
  }
  // Each callback only counts its calls. restartElevated and runMainApplication always report
  // success, since a pre-increment from zero or more is always above zero.
  MostSimpleServices Simple() {
    MostSimpleServices s;
    s.config = config_.get();
    s.list = &list_;
    s.prompter = &prompter_;
    s.notifier = notifier_.get();
    s.adminNeeded = [this] { return admin_; };
    s.clearAdminNeeded = [this] { admin_.clear(); };
    s.restartElevated = [this] { return ++elevations_ > 0; };
    s.runMainApplication = [this] { return ++runs_ > 0; };
    s.appEnterContinue = [this] { ++continued_; };
    return s;
  }
  void Queue(int n) {
    for (int i = 0; i < n; ++i) {
      updatefileinfo e;
      e.name = "f" + std::to_string(i) + ".bin";
      list_.Append(e);
    }
  }
  // sendEvent delivers the key press synchronously to w, so its effect can be checked on the very
  // next line.
  void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  }
  // Only a press is sent, with its global position taken from mapToGlobal.
  void Click(QWidget* w, const QPoint& at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  }
  void Shot(QWidget* w, const char* name) {
    w->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/" + name);
  }

  std::string root_, app_;
  test::FakeClock clock_{2'000'000};
  test::FakePrompter prompter_;
  std::unique_ptr<Config> config_;
  DownLoadList list_;
  std::unique_ptr<Notifier> notifier_;
  std::vector<std::string> admin_;
  int elevations_ = 0, runs_ = 0, continued_ = 0;
};

// The fake check stops at UpdateCheckRemote until the gate opens. That holds the step text steady
// while Escape, Return and close() are tried against the dialog.
TEST_F(SimpleWindowTest, CheckModeShowsItsStepsThenClosesByItself) {
  MakeConfig("");
  Gate gate;
  auto s = Simple();
  s.check = [&](INotifyTarget* window) {
    list_.SetState(UpdateCheckRemote, window);
    gate.Wait();
    list_.SetState(UpdateCheckRemoteOk, window);
    notifier_->SendStatusText(window, "Find nothing to update.", -1);
  };
  CDlgMostSimple dialog(std::move(s), kMostSimpleCheck);
  dialog.show();
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.windowTitle(), "Demo");
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.stateView() == UpdateCheckRemote; }));
  EXPECT_EQ(dialog.StepText(), "check update files,please wait...");
  Key(&dialog, Qt::Key_Escape);
  Key(&dialog, Qt::Key_Return);
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());  // neither key nor close box ends it
  gate.Open();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.workerEnded(); }));
  EXPECT_EQ(dialog.statusText(), "Find nothing to update.");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(runs_, 0);  // mode 1 starts nothing
  EXPECT_EQ(continued_, 0);
  // After the worker ends, the dialog is no longer among the notifier's targets.
  EXPECT_TRUE(notifier_->Targets().empty());
}

// The list already reports UpdateCheckRemoteOk, so in appenter mode the check is skipped and only
// appEnterContinue runs, exactly once.
TEST_F(SimpleWindowTest, CheckModeDoesNotCheckAgainAfterACheck) {
  MakeConfig("");
  list_.SetStateDirect(UpdateCheckRemoteOk);
  int checks = 0;
  auto s = Simple();
  s.check = [&](INotifyTarget*) { ++checks; };
  CDlgMostSimple dialog(std::move(s), kMostSimpleAppEnter);
  dialog.show();
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.workerEnded(); }));
  EXPECT_EQ(checks, 0);
  EXPECT_EQ(continued_, 1);  // appenter: the question and what follows
}

// restartNeeded is set, yet the program is started without asking anything. The worker announces
// its own end as well, so the dialog may receive two end notices.
TEST_F(SimpleWindowTest, UpdateModeRunsTheWholeUpdateAndStartsTheProgramWithoutAQuestion) {
  MakeConfig("");
  list_.set_restartNeeded(1);
  Gate gate;
  auto s = Simple();
  s.updateWorker = [&](INotifyTarget* window) {
    // The three states before the gate give the "Step2" download text.
    for (int state : {UpdateCheckRemote, UpdateCheckRemoteOk, UpdateDownload}) {
      list_.SetState(state, window);
    }
    notifier_->SendStatusText(window, "Downloading, complete 1/2, total thread 2 ...", -1);
    gate.Wait();
    for (int state : {UpdateDownloadOk, UpdateCheckLocalOk, UpdateCopyOk}) {
      list_.SetState(state, window);
    }
    window->OnCommand(WorkerCommand::SingleWindowWorkerEnded);  // a worker that says so itself
  };
  CDlgMostSimple dialog(std::move(s), kMostSimpleUpdate);
  dialog.show();
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return dialog.statusText() == "Downloading, complete 1/2, total thread 2 ..."; }));
  EXPECT_EQ(dialog.StepText(), "Step2:Download to temporary directory");
  Shot(&dialog, "mostsimple_download.png");
  gate.Open();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.workerEnded(); }));
  EXPECT_EQ(dialog.stateView(), UpdateCopyOk);
  EXPECT_EQ(dialog.StepText(), "Step4:Copy files and finish");
  // The predicate is never true, so this only waits 30 ms to let a second end notice be handled,
  // and runs_ must still be 1 afterwards.
  test::WaitUntil([] { return false; }, 30ms);  // the second end notice changes nothing
  EXPECT_EQ(runs_, 1);
  EXPECT_TRUE(prompter_.asked.empty());  // no reboot question
}

// The worker leaves a target that needs administrator rights and an UpdateCheckLocalError state.
// The dialog then asks once, restarts elevated and does not start the program.
TEST_F(SimpleWindowTest, TargetsNeedingAdministratorRightsAskAndRestartElevated) {
  MakeConfig("");
  auto s = Simple();
  s.updateWorker = [this](INotifyTarget* window) {
    admin_ = {"/opt/app/a.dll"};
    list_.SetState(UpdateCheckLocalError, window);
  };
  CDlgMostSimple dialog(std::move(s), kMostSimpleUpdate);
  dialog.show();
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.workerEnded(); }));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0], "request administrator privileges to continue");
  EXPECT_EQ(elevations_, 1);
  EXPECT_EQ(runs_, 0);
}

class TrayWindowTest : public SimpleWindowTest {
protected:
  // The fake check clears the list and goes through UpdateCheckRemote to UpdateCheckRemoteOk with
  // found_ entries queued, passing no window. The fake update records the Skin value in effect
  // while it runs, then completes with one entry.
  TrayServices Tray() {
    TrayServices s;
    s.config = config_.get();
    s.list = &list_;
    s.notifier = notifier_.get();
    s.clock = &clock_;
    s.check = [this] {
      list_.RemoveAll();
      list_.SetState(UpdateCheckRemote, nullptr);
      Queue(found_);
      list_.SetState(UpdateCheckRemoteOk, nullptr);
    };
    s.showUpdateUI = [this] {
      ++updates_;
      skin_ = config_->GetIniValue("Frelvane", "Skin");
      Queue(1);
      list_.SetState(UpdateCopyOk, nullptr);
    };
    return s;
  }
  int found_ = 0, updates_ = 0;
  std::string skin_;
};

// CheckTmSpan gives a period and two files are found, so the countdown starts at kCountdownStart.
// Escape leaves the window open, and Cancel stops the countdown (-1) and removes its hot area.
TEST_F(TrayWindowTest, AFoundCheckShowsTheWindowWithTheCountdownAndCancelRemovesIt) {
  MakeConfig("[Frelvane]\nCheckTmSpan=10\n");
  found_ = 2;
  CDlgUpdaterIcon dialog(Tray());
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.notifier().countdown() == kCountdownStart; }));
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.size(), QSize(219, 141));
  EXPECT_EQ(dialog.notifier().statusText(), "Found 2 files need to update...");
  EXPECT_EQ(dialog.notifier().CountdownText(), "Update after 120 seconds.");
  const QRect cancel = dialog.HotArea("cancel");
  ASSERT_FALSE(cancel.isEmpty());
  Shot(&dialog, "tray_found.png");

  Key(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.ended());
  Click(&dialog, cancel.center());
  EXPECT_EQ(dialog.notifier().countdown(), -1);
  EXPECT_TRUE(dialog.HotArea("cancel").isEmpty());

  // "close" only hides the window (minimises it without a notification area).
  Click(&dialog, dialog.HotArea("close").center());
  EXPECT_FALSE(dialog.ended());
  // Without a tray the window is minimised instead of hidden.
  EXPECT_TRUE(dialog.trayAvailable() ? !dialog.isVisible() : dialog.isMinimized());
  dialog.OnMenuCommand(kTrayShowWindow);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isMinimized());
  dialog.OnMenuCommand(kTrayExit);
  EXPECT_TRUE(dialog.ended());
}

// Moving the fake clock forward by kCountdownStart ends the countdown, and the update runs. During
// the update Skin reads kCountdownSkin, and afterwards the configured "Blue" is back.
TEST_F(TrayWindowTest, TheCountdownRunsTheUpdateWithTheMinimalWindowOnTheTimer) {
  MakeConfig("[Frelvane]\nCheckTmSpan=10\nSkin=Blue\n");
  found_ = 2;
  CDlgUpdaterIcon dialog(Tray());
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.notifier().countdown() == kCountdownStart; }));
  clock_.now_ += kCountdownStart;  // the 500 ms timer sees the time is up
  ASSERT_TRUE(test::WaitUntil([&] { return updates_ == 1; }));
  EXPECT_EQ(skin_, kCountdownSkin);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Blue");
  EXPECT_EQ(dialog.notifier().statusText(), "Upgrade is completed");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.ended());
  Shot(&dialog, "tray_completed.png");
}

// With no CheckTmSpan and nothing found, the notifier ends after its single check and runs no
// update.
TEST_F(TrayWindowTest, WithoutAPeriodTheNotifierEndsAfterACheckThatFoundNothing) {
  MakeConfig("");
  CDlgUpdaterIcon dialog(Tray());
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.ended(); }));
  EXPECT_EQ(dialog.notifier().statusText(), "Find nothing to update.");
  EXPECT_EQ(updates_, 0);
}

// The click runs the update before returning, since updates_ is already 1 on the next line. No
// Skin is configured, so skin_ is empty. Without a period the notifier then ends.
TEST_F(TrayWindowTest, UpdateClickedRunsTheUpdateOnceAndEndsWithoutAPeriod) {
  MakeConfig("[Frelvane]\n");
  found_ = 1;
  CDlgUpdaterIcon dialog(Tray());
  dialog.OnInitDialog();
  ASSERT_TRUE(test::WaitUntil([&] { return dialog.notifier().countdown() == kCountdownStart; }));
  Click(&dialog, dialog.HotArea("update").center());
  EXPECT_EQ(updates_, 1);
  EXPECT_EQ(skin_, "");  // the configured window
  EXPECT_TRUE(dialog.ended());
}

}  // namespace
}  // namespace frelvane
