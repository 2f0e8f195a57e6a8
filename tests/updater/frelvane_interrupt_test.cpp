// The frelvane program stopped while it places the files of an update from nginx on loopback: a
// kill (SIGKILL) between two placed files is resolved by the next start, even when the server
// cannot be reached, before the application starts; SIGTERM, SIGINT and SIGHUP end the copy with
// the installation whole; the elevated copy the same. The program is held between two placed
// files by a host that withholds its acknowledgement of the log line of a placed file.
#include "process_fixture.hpp"
#include "updater/core/copyjournal.hpp"
#include "updater/core/hostside.hpp"
#include "updater/core/processtable.hpp"

#include <poll.h>
#include <sys/statvfs.h>

#include <functional>
#include <optional>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::Sha256Of;

constexpr int kFiles = 40;
constexpr int kPlacedBeforeStop = 5;
constexpr uint64_t kHostToken = 4713;

class InterruptedCopy : public test::ProcessTest {
protected:
  static std::string Name(int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i); }
  // Serves kFiles changed files and a command file run after the copy. The list served.
  std::string ServeMany(test::NginxServer& nginx) {
    std::string list = "<update><fileurl>{listurl-base}/files/{filename}</fileurl>";
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = Name(i), bytes = "new " + name;
      Write(nginx.www() + "files/" + name, bytes);
      list += "<file path='" + name + "' ver='2' sha256='" + Sha256Of(bytes) + "'/>";
    }
    const std::string post = "<c><path name='{app}made-by-command'/></c>";
    Write(nginx.www() + "files/post.xml", post);
    list += "<file path='post.xml' ver='1' oper='run' sha256='" + Sha256Of(post) + "'/></update>";
    Write(nginx.www() + "upd.xml", list);
    return list;
  }
  // The old version of every file, and the local list that says so.
  void OldFiles() {
    std::string local = "<update>";
    for (int i = 0; i < kFiles; ++i) {
      Write(app_ + Name(i), "old " + Name(i));
      local += "<file path='" + Name(i) + "' ver='1'/>";
    }
    Write(app_ + "frelvane.xml", local + "</update>");
  }
  // How many of the files hold the version given ("old" or "new").
  int FilesAt(const std::string& version) {
    int n = 0;
    for (int i = 0; i < kFiles; ++i) n += Read(app_ + Name(i)) == version + " " + Name(i);
    return n;
  }
  // What a copy leaves beside its targets: staged copies, ".__old" backups and its journal.
  std::vector<std::string> Leftovers() {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(app_)) {
      const std::string name = e.path().filename().string();
      const bool staged = name.size() == 10 && name[0] == 'f' && name[3] == '.';
      if (staged || name.find(".__old") != std::string::npos || name.rfind(kCopyJournal, 0) == 0) {
        found.push_back(name);
      }
    }
    return found;
  }
  void ExpectWhole(const std::string& when) {
    SCOPED_TRACE(when);
    const int oldFiles = FilesAt("old"), newFiles = FilesAt("new");
    EXPECT_TRUE(oldFiles == kFiles || newFiles == kFiles)
        << oldFiles << " old and " << newFiles << " new files";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }

  // Starts the silent road for the test's host and serves the host's frames until the program
  // ends; once it logged placed files, act runs with its process id before that log line is
  // acknowledged, so the program waits there between two placed files. The program's exit code;
  // false in reached when act never ran.
  int RunUntilPlaced(int placed, const std::function<void(pid_t)>& act, bool& reached) {
    reached = false;
    const std::string runtime = root_ + "run/frelvane/";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::string error;
    const auto host = FrelvaneHost::Listen(runtime, kHostToken, error);
    EXPECT_TRUE(host) << error;
    if (!host) return -1;
    host->SetProperty(hostproto::kPropNeedMsg, hostproto::kNeedMsgValue);
    const pid_t child = Start({"silence", std::to_string(kHostToken)});
    EXPECT_TRUE(host->Accept(std::chrono::seconds(60), error)) << error;
    int seen = 0;
    const auto handler = [&](const hostproto::Frame& f) {
      if (f.message != hostproto::kMsgLog || f.text.find("update file[") == std::string::npos) {
        return;
      }
      if (++seen == placed) {
        reached = true;
        act(child);
      }
    };
    while (host->ServeOne(handler, std::chrono::seconds(60)) == FrelvaneHost::Serve::Frame) {}
    return Wait(child);
  }

  void Configure(const std::string& listUrl) {
    Ini(listUrl, "Log=upd.log\n[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
  }
};

// Killed between two placed files: the installation is mixed until the next start, which (with
// the server gone) puts it wholly back before the application starts; the run after that, with
// the server back, completes the update and runs its command file.
TEST_F(InterruptedCopy, KillBetweenTwoFilesIsResolvedByTheNextStart) {
  auto nginx = std::make_optional<test::NginxServer>(test::FreshFolder("nginx"));
  if (!nginx->available()) GTEST_SKIP() << "nginx is not available";
  ServeMany(*nginx);
  OldFiles();
  const std::string started = Application();
  Configure(nginx->Url("/upd.xml"));
  bool reached = false;
  EXPECT_EQ(RunUntilPlaced(
                kPlacedBeforeStop, [](pid_t p) { ::kill(p, SIGKILL); }, reached),
            128 + SIGKILL);
  ASSERT_TRUE(reached) << Read(app_ + "upd.log");
  EXPECT_GE(FilesAt("new"), kPlacedBeforeStop);  // the kill came in the middle of the copy
  EXPECT_LT(FilesAt("new"), kFiles);
  EXPECT_FALSE(fs::exists(started));

  nginx.reset();  // the next start cannot reach the server
  EXPECT_NE(Run({"silence"}), -1);
  ExpectWhole("after the next start");
  EXPECT_NE(Read(app_ + "upd.log").find("An interrupted update was undone"), std::string::npos);
  EXPECT_TRUE(WaitForFile(started)) << Read(app_ + "upd.log");
  EXPECT_FALSE(fs::exists(app_ + "made-by-command"));

  nginx.emplace(test::FreshFolder("nginx"));
  ASSERT_TRUE(nginx->available());
  const std::string list = ServeMany(*nginx);
  Configure(nginx->Url("/upd.xml"));
  EXPECT_NE(Run({"silence"}), -1);
  EXPECT_EQ(FilesAt("new"), kFiles);
  EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// SIGTERM, SIGINT and SIGHUP between two placed files: the copy ends whole (here rolled back, as a
// failed copy is), the program ends, and nothing is left beside the targets.
TEST_F(InterruptedCopy, StopSignalDuringTheCopyEndsWithTheInstallationWhole) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    NewInstallation();
    test::NginxServer nginx(test::FreshFolder("nginx"));
    if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
    ServeMany(nginx);
    OldFiles();
    const std::string started = Application();
    Configure(nginx.Url("/upd.xml"));
    bool reached = false;
    EXPECT_EQ(RunUntilPlaced(
                  kPlacedBeforeStop, [signal](pid_t p) { ::kill(p, signal); }, reached),
              128 + signal);
    ASSERT_TRUE(reached) << Read(app_ + "upd.log");
    ExpectWhole("after the signal");
    EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
    EXPECT_NE(Read(app_ + "upd.log").find("the update stops"), std::string::npos);
  }
}

// Waits up to a minute for one byte on fd; false when none came.
bool AwaitByte(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte = 0;
  return ::poll(&p, 1, 60000) == 1 && ::read(fd, &byte, 1) == 1;
}

// The host of an unprivileged user, as a process of that user (the elevated copy accepts only the
// asking user's host): serves every updater that connects; at the placed-th placed file it says
// so on told and waits on resume before it acknowledges that line, and ends with that updater.
pid_t StartHostAsNobody(const std::string& runtime, int placed, int told, int resume) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  constexpr unsigned kNobody = 65534;
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(2);
  std::string error;
  const auto host = FrelvaneHost::Listen(runtime, kHostToken, error);
  if (!host) _exit(3);
  host->SetProperty(hostproto::kPropNeedMsg, hostproto::kNeedMsgValue);
  int seen = 0;
  const auto handler = [&](const hostproto::Frame& f) {
    if (f.message == hostproto::kMsgLog && f.text.find("update file[") != std::string::npos &&
        ++seen == placed) {
      char byte = 'k';
      if (::write(told, &byte, 1) != 1 || !AwaitByte(resume)) _exit(4);
    }
  };
  // The asking copy first (when it came after the host listened), then the elevated copy it
  // starts, which is held.
  while (seen < placed && host->Accept(std::chrono::seconds(60), error)) {
    // A copy that stays silent (the prefetch a check starts) is dropped, so the next one is
    // greeted within its time-out.
    while (host->ServeOne(handler, std::chrono::seconds(1)) == FrelvaneHost::Serve::Frame) {}
    host->Disconnect();
  }
  _exit(0);
}

// An update that needs administrator rights: the elevated copy (a stand-in pkexec runs it as
// root) is killed between two placed files. The next start of the unprivileged user, with the
// server gone, cannot change the installation itself: its elevated copy puts it wholly back, and
// the application starts as that user.
TEST_F(InterruptedCopy, KilledElevatedCopyIsResolvedThroughTheElevatedCopyOfTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  auto nginx = std::make_optional<test::NginxServer>(test::FreshFolder("nginx"));
  if (!nginx->available()) GTEST_SKIP() << "nginx is not available";
  ServeMany(*nginx);
  OldFiles();
  const std::string started = Application("bin/echo-app");
  Ini(nginx->Url("/upd.xml"),
      "Log=bin/upd.log\n[APPLICATION]\nApplication=bin/echo-app\n[Frelvane]\n");
  const std::string fakeBin = AsNobody();
  if (!SetUserIdPkexec(fakeBin)) {
    GTEST_SKIP() << "the test folder's file system ignores set-user-id programs";
  }
  const std::string runtime = root_ + "run/frelvane/";
  fs::create_directories(runtime);
  ASSERT_EQ(::chown(runtime.c_str(), kNobody, kNobody), 0);
  ::chmod(runtime.c_str(), 0700);
  int told[2], resume[2];
  ASSERT_EQ(::pipe(told), 0);
  ASSERT_EQ(::pipe(resume), 0);
  const pid_t host = StartHostAsNobody(runtime, kPlacedBeforeStop, told[1], resume[0]);
  EXPECT_EQ(Run({"silence", std::to_string(kHostToken)}), kFiles + 1);  // the asking copy
  const bool reached = AwaitByte(told[0]);
  EXPECT_TRUE(reached) << Read(app_ + "bin/upd.log");
  for (const int pid : FindProcessesByPath(RealProcessTable(), app_ + "frelvane")) {
    ::kill(pid, SIGKILL);
  }
  const char byte = 'r';
  EXPECT_EQ(::write(resume[1], &byte, 1), 1);
  EXPECT_EQ(Wait(host), 0);
  for (const int fd : {told[0], told[1], resume[0], resume[1]}) ::close(fd);
  ASSERT_TRUE(reached);
  EXPECT_GE(FilesAt("new"), kPlacedBeforeStop);
  EXPECT_LT(FilesAt("new"), kFiles);
  EXPECT_FALSE(fs::exists(started));

  nginx.reset();
  EXPECT_NE(Run({"silence"}), -1);
  ASSERT_TRUE(WaitForFile(started)) << Read(app_ + "bin/upd.log");
  ExpectWhole("after the next start");
  EXPECT_NE(Read(app_ + "bin/upd.log").find("An interrupted update was undone"), std::string::npos);
}

}  // namespace
}  // namespace frelvane
