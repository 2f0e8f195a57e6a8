// The local-file check: replaceability probes that change nothing, the admin-needed list, the
// application asked to end only while it runs, and the states the check leaves.
#include "apply_fixture.hpp"

#include "updater/core/localcheck.hpp"
#include "updater/core/stoprequest.hpp"

#include <filesystem>
#include <sys/wait.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

class FakeTable final : public IProcessTable {
public:
  std::vector<ProcessInfo> processes;
  std::vector<ProcessInfo> List() override { return processes; }
  bool Terminate(int pid, std::chrono::milliseconds) override {
    std::erase_if(processes, [pid](const ProcessInfo& p) { return p.pid == pid; });
    return true;
  }
};

class LocalCheckTest : public test::ApplyFixture {
protected:
  LocalCheck& Make(bool elevated = false) {
    MakeConfig(elevated);
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->RegisterHostWindow(recorder_);
    notifier_->AttachTo(list_, config_.get(), {});
    LocalCheckServices s;
    s.config = config_.get();
    s.list = &list_;
    s.folders = folders_;
    s.prompter = &prompter_;
    s.processes = &table_;
    s.notifier = notifier_.get();
    s.stop = &stop_;
    s.folderAccess = [this](const std::string& folder) {
      const auto it = access_.find(folder);
      return it == access_.end() ? 0 : it->second;
    };
    check_ = std::make_unique<LocalCheck>(s);
    return *check_;
  }
  void Queue(const std::string& name, int32_t flags = 0) {
    updatefileinfo e;
    e.name = name;
    e.flags = flags;
    list_.Append(e);
  }
  void AppRunning() {
    Write(app_ + "upd.ini", "[APPLICATION]\nApplication=demo\nName=Demo\n");
    table_.processes.push_back({4242, geteuid(), fs::weakly_canonical(app_ + "demo").string()});
  }
  std::vector<int> States() const {
    std::vector<int> states;
    for (const auto& e : recorder_->Events()) {
      if (e.rfind("props:", 0) == 0) states.push_back(std::stoi(e.substr(6)));
    }
    return states;
  }
  // Status texts go to the window (none here) and to the log.
  bool StatusSeen(const std::string& text) { return LoggedContains(text); }

  DownLoadList list_;
  FakeTable table_;
  std::map<std::string, int> access_;
  std::shared_ptr<test::RecordingTarget> recorder_ = std::make_shared<test::RecordingTarget>();
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<LocalCheck> check_;
  StopRequest stop_;
};

// Only a.dll exists on disk, so the probe tests one existing file. gone.dll is a delete entry with
// no file behind it. The check moves the list to 7 and then to 9.
TEST_F(LocalCheckTest, ReplaceableTargetsGiveStateNine) {
  Queue("bin\\a.dll");
  Queue("gone.dll", kActionDel);
  Write(app_ + "bin/a.dll", "old");
  Make();
  // The check only runs from UpdateDownloadOk (or the check-local state), so the state is set
  // directly without going through the download.
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_EQ(States(), (std::vector<int>{7, 9}));
  EXPECT_TRUE(StatusSeen("No locked files"));
  EXPECT_TRUE(check_->AdminNeeded().empty());
  // Nothing was left behind by the probes.
  EXPECT_EQ(std::distance(fs::directory_iterator(app_ + "bin"), fs::directory_iterator()), 1);
}

// From UpdateDownload the check returns at once: the notifier records no state at all, not even 7.
TEST_F(LocalCheckTest, OnlyFromDownloadOkOrCheckLocal) {
  Make();
  list_.SetStateDirect(UpdateDownload);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_TRUE(States().empty());
}

TEST_F(LocalCheckTest, AdminNeededGivesEightAndTheRequest) {
  Queue("bin\\a.dll");
  Queue("bin\\b.dll");
  Write(app_ + "bin/a.dll", "old");
  Write(app_ + "bin/b.dll", "old");
  Make();
  // Denying write access to the folder with EACCES is what makes the check put a target on the
  // admin-needed list.
  access_[app_ + "bin"] = EACCES;
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_EQ(States(), (std::vector<int>{7, 8}));
  EXPECT_TRUE(StatusSeen("request administrator privileges to continue"));
  // The entry tests stop at the first such path.
  EXPECT_EQ(check_->AdminNeeded(), (std::vector<std::string>{app_ + "bin/a.dll"}));
  EXPECT_TRUE(LoggedContains("request administrator privileges to continue"));
}

// The same EACCES folder with an elevated config still ends in 9: an elevated run has nobody to
// ask for rights.
TEST_F(LocalCheckTest, ElevatedCopyNeverFillsTheList) {
  Queue("bin\\a.dll");
  Write(app_ + "bin/a.dll", "old");
  Make(true);
  access_[app_ + "bin"] = EACCES;
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_EQ(States(), (std::vector<int>{7, 9}));
  EXPECT_TRUE(check_->AdminNeeded().empty());
}

TEST_F(LocalCheckTest, LockedListFileWithoutRunningApplicationAsksNothing) {
  Write(app_ + "upd.xml", "<update/>");
  Write(app_ + "upd.ini", "[APPLICATION]\nApplication=demo\n");
  Make();
  // The folder key is app_ without its closing slash, the form under which the check asks about
  // the installation folder. EROFS there makes upd.xml itself not replaceable, although no entry
  // is queued.
  access_[app_.substr(0, app_.size() - 1)] = EROFS;
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_EQ(States(), (std::vector<int>{7, 8}));
}

// The prompter answers Yes, so the check ends the running application through
// FakeTable::Terminate. It then tests the files again and reaches 9.
TEST_F(LocalCheckTest, RunningApplicationEndedOnYesThenTestedAgain) {
  AppRunning();
  Make();
  prompter_.answer = Answer::Yes;
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0],
            "Find main program [Demo] not closed, Close it now?\n" + app_ + "demo");
  EXPECT_TRUE(table_.processes.empty());
  EXPECT_EQ(States(), (std::vector<int>{7, 9}));
}

// No answer is set here. The process stays in the table, and the check ends in 8 with the
// not-closed status naming the Application value.
TEST_F(LocalCheckTest, RunningApplicationLeftOnNoGivesEight) {
  AppRunning();
  Make();
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_EQ(table_.processes.size(), 1u);
  EXPECT_EQ(States(), (std::vector<int>{7, 8}));
  EXPECT_TRUE(StatusSeen("The main program has not closed demo"));
}

TEST_F(LocalCheckTest, SimplestWindowEndsTheApplicationWithoutAQuestion) {
  AppRunning();
  Make();
  // Setting updateskin to mostsimple after Make still takes effect, because the check holds
  // config_ by pointer.
  config_->dictionary().SetAt("updateskin", "mostsimple");
  list_.SetStateDirect(UpdateDownloadOk);
  check_->LocalCheckThreadProc(nullptr, false);
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_EQ(States(), (std::vector<int>{7, 9}));
}

// The window closed while the check ran: the running application is neither asked about nor
// ended (also where the minimal window ends it unasked), and a locked target gets no Retry box;
// the check ends in state 8.
TEST_F(LocalCheckTest, AfterAStopNothingIsAskedAndTheApplicationRuns) {
  // Both window kinds run through one fixture, so each pass clears the process table and the
  // prompts and builds a new check before running.
  for (const bool simplest : {false, true}) {
    SCOPED_TRACE(simplest ? "minimal window" : "plain window");
    table_.processes.clear();
    AppRunning();
    Queue("x.dll");
    Write(app_ + "x.dll", "x");
    Make();
    // EROFS on the installation folder makes x.dll locked, which would offer a Retry box if
    // nothing had stopped the check.
    access_[app_.substr(0, app_.size() - 1)] = EROFS;
    if (simplest) config_->dictionary().SetAt("updateskin", "mostsimple");
    prompter_.answer = Answer::Yes;
    prompter_.asked.clear();
    // The stop is requested before the check starts, so every question the check could ask comes
    // after the stop.
    stop_.Request();
    list_.SetStateDirect(UpdateDownloadOk);
    test::RecordingTarget window;
    // A window is passed, unlike most tests here, because a Retry box is only offered when there
    // is a window.
    check_->LocalCheckThreadProc(&window, false);
    // The streamed front() is only evaluated when the expectation fails, that is when asked is not
    // empty.
    EXPECT_TRUE(prompter_.asked.empty()) << prompter_.asked.front();
    EXPECT_EQ(table_.processes.size(), 1u);
    EXPECT_EQ(list_.GetState(), UpdateCheckLocalError);
  }
}

// IsFileLocked returns true for a replaceable path, as the cases of the probe test below show. So
// false here means that x.dll on a read-only file system cannot be replaced, and it is still not
// put on the admin list.
TEST_F(LocalCheckTest, ReadOnlyFileSystemIsNotReplaceable) {
  Write(app_ + "x.dll", "x");
  Make();
  access_[app_.substr(0, app_.size() - 1)] = EROFS;
  EXPECT_FALSE(check_->IsFileLocked(app_ + "x.dll"));
  EXPECT_TRUE(check_->AdminNeeded().empty());
}

TEST_F(LocalCheckTest, LockedTargetOfferedForRetryOnAPlainWindow) {
  Queue("x.dll");
  Write(app_ + "x.dll", "x");
  Make();
  access_[app_.substr(0, app_.size() - 1)] = EROFS;
  list_.SetStateDirect(UpdateDownloadOk);
  test::RecordingTarget window;
  // The prompter's unset answer counts as No, which the check takes as Cancel on the Retry box.
  check_->LocalCheckThreadProc(&window, false);  // No = Cancel
  EXPECT_EQ(States(), (std::vector<int>{7, 8}));
  ASSERT_FALSE(prompter_.asked.empty());
  EXPECT_EQ(prompter_.asked.back(), "Can't overwrite the file,Please close it.\n" + app_ + "x.dll");
}

// The real probes, run as another user (the test runs as root in CI).
TEST_F(LocalCheckTest, ProbesAsAnotherUserChangeNothing) {
  // Dropping to another user with setresuid needs root, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  // /dev/shm keeps the folder outside the root-only test area. Mode 0755 lets the other user enter
  // it, "open" (0777) lets anyone write, and "closed" (0555) lets nobody but root write.
  char shared[] = "/dev/shm/frelvane-probe-XXXXXX";
  ASSERT_TRUE(mkdtemp(shared));
  const std::string dir = std::string(shared) + "/";
  ::chmod(shared, 0755);
  fs::create_directories(dir + "open");
  fs::create_directories(dir + "closed");
  ::chmod((dir + "open").c_str(), 0777);
  ::chmod((dir + "closed").c_str(), 0555);
  Write(dir + "open/ro.dll", "x");
  ::chmod((dir + "open/ro.dll").c_str(), 0444);
  Make();
  // Each case: path, expected result, expected to land in the admin list.
  const std::tuple<std::string, bool, bool> cases[] = {
      {dir + "open/new.dll", true, false},
      {dir + "closed/new.dll", true, true},
      {dir + "closed/sub/deeper/new.dll", true, true},
      {dir + "open/ro.dll", true, false},
  };
  LocalCheckServices s;
  s.config = config_.get();
  s.list = &list_;
  s.processes = &table_;
  // Each probe runs in a forked child, so the uid drop never reaches the test process.
  for (const auto& [path, replaceable, admin] : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child drops its real, effective and saved uid to 65534. Exit code 9 marks a failed
      // drop and matches no expected code.
      if (setresuid(65534, 65534, 65534) != 0) _exit(9);
      LocalCheck check(s);
      const bool r = check.IsFileLocked(path);
      // The exit code packs both answers into two bits: 1 means the path is replaceable, 2 means
      // the admin list is not empty. closed/new.dll is expected to give 1|2 = 3.
      _exit((r ? 1 : 0) | (check.AdminNeeded().empty() ? 0 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), (replaceable ? 1 : 0) | (admin ? 2 : 0)) << path;
  }
  // "open" still holds only ro.dll, and ro.dll keeps mode 0444. So the probes created, removed and
  // chmod-ed nothing for good.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "open"), fs::directory_iterator()), 1);
  struct stat st {};
  ::stat((dir + "open/ro.dll").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  fs::remove_all(shared);
}

// A program file stays replaceable while it runs. The ready file proves the sleeper has started
// before the probe.
TEST_F(LocalCheckTest, RunningProgramFileIsReplaceable) {
  const std::string sleeper = CopyProgram(app_ + "sleeper");
  PosixProcessLauncher launcher;
  LaunchRequest r;
  r.argv = {sleeper, "2000"};
  ASSERT_TRUE(launcher.Launch(r).started);
  ASSERT_TRUE(WaitForFile(sleeper + ".ready"));
  Make();
  LocalCheckServices s;
  s.config = config_.get();
  LocalCheck real(s);
  EXPECT_TRUE(real.IsFileLocked(sleeper));
  // The sleeper is ended here, so the process does not outlive the test.
  KillProcessByPath(RealProcessTable(), sleeper, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace frelvane
