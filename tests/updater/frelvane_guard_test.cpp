// One update of an installation at a time, whatever the session or user: the frelvane program,
// copied into a temporary installation, updates from nginx on loopback with a slowly served file
// while a second updater of the same installation starts beside it (another session without
// XDG_RUNTIME_DIR, emptytemp, uninstall, another user of a root-owned installation). The second
// says that an update runs and ends without changing anything; the first installs as one run does.
#include "process_fixture.hpp"

#include "xvfb_display.hpp"  // WaitFor

#include <sys/statvfs.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

class GuardTest : public test::ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    served_ = test::FreshFolder("nginx");
    nginx_ = SlowServer(served_);
    if (!nginx_->available()) GTEST_SKIP() << "nginx is not available";
  }
  // The slow update served and the old version installed, the ini naming extra lines; the file
  // of the run entry's runs.
  std::string Prepare(const std::string& extra = "Log=upd.log\n", int runMs = 2000) {
    list_ = ServeSlowUpdate(*nginx_, runMs);
    const std::string runs = SlowUpdateOldVersion();
    Ini(nginx_->Url("/upd.xml"), "QuickCheck=0\n" + extra);
    return runs;
  }
  // Whether a program of the installation (its frelvane, an elevated copy among them) runs.
  bool InstallationProgramRuns() const {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code ec;
      if (fs::read_symlink(entry.path() / "exe", ec) == app_ + "frelvane") return true;
    }
    return false;
  }

  std::string served_, list_;
  std::unique_ptr<test::NginxServer> nginx_;
};

// A second silent update started as from cron, su or ssh (no XDG_RUNTIME_DIR, the same home)
// while the first downloads: it is kept out, so no part file is written by both.
TEST_F(GuardTest, SecondUpdaterOfAnotherSessionIsKeptOut) {
  const std::string runs = Prepare();
  const pid_t first = StartDownloading({"silence"}, nginx_->Url("/upd.xml"), root_ + "cache/");
  ASSERT_GT(first, 0);
  env_ = {{"XDG_RUNTIME_DIR", ""}};
  ExpectKeptOut(first, {"silence"});
  ExpectSlowUpdateInstalledOnce(first, list_, runs, served_ + "access.log");
}

// The temp clean-up and uninstall while an update downloads change nothing: the download goes on
// and installs.
TEST_F(GuardTest, EmptyTempDuringADownloadChangesNothing) {
  const std::string runs = Prepare();
  const pid_t first = StartDownloading({"silence"}, nginx_->Url("/upd.xml"), root_ + "cache/");
  ASSERT_GT(first, 0);
  ExpectKeptOut(first, {"emptytemp"});
  ExpectSlowUpdateInstalledOnce(first, list_, runs, served_ + "access.log");
}

TEST_F(GuardTest, UninstallDuringADownloadChangesNothing) {
  const std::string runs = Prepare();
  const pid_t first = StartDownloading({"silence"}, nginx_->Url("/upd.xml"), root_ + "cache/");
  ASSERT_GT(first, 0);
  ExpectKeptOut(first, {"uninstall"});
  ExpectSlowUpdateInstalledOnce(first, list_, runs, served_ + "access.log");
}

// Two unprivileged users of a root-owned installation update it at once, each through a stand-in
// elevation program (a set-user-id root copy of the test program): one of them is told that an
// update runs and ends, the other's elevated copy installs, and while that copy works a further
// start of the other user is kept out too. No two copy phases ever overlap (the run entry, which
// runs inside the copy phase, records its runs), and the update is installed once.
TEST_F(GuardTest, UsersOfARootOwnedInstallationNeverCopyAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as other users";
  fs::create_directories(app_ + "logs");
  ::chmod((app_ + "logs").c_str(), 0777);
  const std::string runs = Prepare("Log=logs/upd.log\n", 8000);
  const std::string fakeBin = AsNobody();
  if (!SetUserIdPkexec(fakeBin)) {
    GTEST_SKIP() << "the test folder's file system ignores set-user-id programs";
  }
  constexpr unsigned kDaemon = 1;  // the second user, with private folders of its own
  for (const std::string& folder : {root_ + "cache-d", root_ + "run-d"}) {
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), kDaemon, kDaemon), 0);
    ::chmod(folder.c_str(), 0700);
  }
  struct User {
    unsigned uid;
    std::vector<std::pair<std::string, std::string>> env;
    std::string cache;
  };
  const User users[] = {
      {kNobody, {}, root_ + "cache/"},
      {kDaemon,
       {{"XDG_CACHE_HOME", root_ + "cache-d"}, {"XDG_RUNTIME_DIR", root_ + "run-d"}},
       root_ + "cache-d/"}};
  const auto start = [&](const User& user) {
    runAs_ = user.uid;
    env_ = user.env;
    return Start({"silence"});
  };
  const pid_t both[] = {start(users[0]), start(users[1])};
  const int codes[] = {Wait(both[0]), Wait(both[1])};
  // The run kept out ends with no entry; the other hands its update to the elevated copy.
  const bool oneKeptOut = (codes[0] == 0) != (codes[1] == 0);
  EXPECT_TRUE(oneKeptOut) << "exit codes " << codes[0] << " and " << codes[1] << "\n"
                          << Read(app_ + "logs/upd.log");
  if (oneKeptOut) {
    const User& other = users[codes[0] == 0 ? 0 : 1];
    ASSERT_TRUE(test::WaitFor([&] { return Read(runs).find("begin") != std::string::npos; },
                              std::chrono::seconds(60)))
        << "the elevated copy ran no run entry\n"
        << Read(app_ + "logs/upd.log");
    EXPECT_EQ(Wait(start(other)), 0);
    EXPECT_EQ(Read(runs), "begin\n") << "the other user's start did not end within the copy phase";
    EXPECT_FALSE(
        fs::exists(other.cache + "frelvane/" + ListNameFromUrl(nginx_->Url("/upd.xml")) + ".xml"))
        << "the other user's start checked for updates";
  }
  EXPECT_TRUE(test::WaitFor([&] { return !InstallationProgramRuns(); }, std::chrono::seconds(90)))
      << "an elevated copy still runs";
  EXPECT_EQ(Read(runs).find("begin\nbegin"), std::string::npos) << "copy phases overlapped";
  EXPECT_EQ(Read(runs), "begin\nend\n");
  for (const auto& [name, bytes] : SlowUpdateFiles()) {
    EXPECT_TRUE(Read(app_ + name) == bytes) << name << " is not the served file";
  }
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list_);
}

}  // namespace
}  // namespace frelvane
