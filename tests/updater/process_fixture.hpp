#pragma once
// The fixture of the tests that run the frelvane program itself: a temporary installation with a
// copy of the program, its private folders, and nginx on loopback serving a list of two files,
// a command file and a sub-list. A run has no display, Qt's offscreen platform, or an X display
// (tests/updater/xvfb_display.hpp) where a test drives real windows.
#include "apply_fixture.hpp"
#include "nginx_server.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/filehash.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace frelvane::test {

namespace fs = std::filesystem;

inline std::string Sha256Of(const std::string& bytes) {
  const std::string path = test::FreshFolder("sha") + "f";
  std::ofstream(path, std::ios::binary) << bytes;
  return FileDigestHex(path, "sha256");
}

class ProcessTest : public ::testing::Test {
protected:
  static constexpr const char* kOffscreen = "offscreen";

  void SetUp() override { NewInstallation(); }
  // A fresh installation with a copy of the program and its private folders, in a new folder or
  // in root (emptied first); the runs that follow use it.
  void NewInstallation(const std::string& root = {}) {
    root_ = root.empty() ? test::FreshFolder("process") : root;
    if (!root.empty()) fs::remove_all(root_);
    app_ = root_ + "app/";
    fs::create_directories(app_);
    fs::create_directories(root_ + "cache");
    fs::create_directories(root_ + "run");
    ::chmod((root_ + "run").c_str(), 0700);
    fs::copy_file(FRELVANE_PROGRAM, app_ + "frelvane");
    ::chmod((app_ + "frelvane").c_str(), 0755);
  }
  void Ini(const std::string& listUrl, const std::string& extra = "") {
    std::ofstream(app_ + "frelvane.ini")
        << "[UPDATEINFO]\nListURL=" << listUrl << "\n[Frelvane]\n"
        << extra << "ShowWhenCheck=0\n";  // the first of two equal keys wins
  }
  // Runs the copied program with the given arguments, private folders in the test; no display
  // unless asked (then the offscreen platform). errFile: where its stderr goes ("": inherited).
  // The exit code; 128 + the signal for a program killed by a signal, -1 for a stuck run.
  int Run(const std::vector<std::string>& args, bool display = false,
          const std::string& errFile = "") {
    return Wait(Start(args, display ? kOffscreen : "", errFile));
  }
  // Starts the copied program as Run does, on the screen named by display: "" none, kOffscreen
  // Qt's offscreen platform, else an X display name (":5"). Its process id.
  pid_t Start(const std::vector<std::string>& args, const std::string& display = "",
              const std::string& errFile = "") {
    const pid_t child = fork();
    if (child == 0) {
      if (!path_.empty()) ::setenv("PATH", path_.c_str(), 1);
      if (asNobody_ &&
          (::setgroups(0, nullptr) != 0 || ::setgid(runAs_) != 0 || ::setuid(runAs_) != 0)) {
        _exit(126);
      }
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::unsetenv("QT_QPA_PLATFORM");
      if (display == kOffscreen) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      } else if (!display.empty()) {
        ::setenv("DISPLAY", display.c_str(), 1);
      }
      if (!errFile.empty()) {
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
      }
      ::alarm(120);  // a window that never closes ends the run instead of the test
      ::setenv("XDG_CACHE_HOME", (root_ + "cache").c_str(), 1);
      ::setenv("XDG_RUNTIME_DIR", (root_ + "run").c_str(), 1);
      for (const auto& [name, value] : env_) {
        if (value.empty()) {
          ::unsetenv(name.c_str());
        } else {
          ::setenv(name.c_str(), value.c_str(), 1);
        }
      }
      std::vector<char*> argv;
      const std::string program = program_.empty() ? app_ + "frelvane" : program_;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      _exit(127);
    }
    return child;
  }
  // Waits for a program Start began, as Run answers. A run that has not ended after a minute is
  // stuck (say, waiting on a lock another process holds): it is killed rather than hanging the
  // test.
  static int Wait(pid_t child) {
    int status = 0;
    for (int waited_ms = 0; ::waitpid(child, &status, WNOHANG) == 0; waited_ms += 10) {
      if (waited_ms >= 60000) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Whether the program Start began still runs (false once it ended; it is then reaped).
  static bool Running(pid_t child, int& code) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == 0) return true;
    code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return false;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    return ReadWholeFile(path).value_or("<missing>");
  }
  // Serves a list of two files, a command file run after the copy, and a sub-list of one file.
  std::string Serve(test::NginxServer& nginx, const std::string& corruptedB,
                    const std::string& post = "<c><path name='{app}made-by-command'/></c>") {
    const std::string a = "new a", b = "new b", sub = "new s";
    Write(nginx.www() + "files/a.dll", a);
    Write(nginx.www() + "files/lib/b.so", corruptedB.empty() ? b : corruptedB);
    Write(nginx.www() + "files/post.xml", post);
    Write(nginx.www() + "files/s.dat", sub);
    Write(nginx.www() + "files/sub.xml",
          "<update><file path='s.dat' ver='3' sha256='" + Sha256Of(sub) + "'/></update>");
    const std::string list =
        "<update><fileurl>{listurl-base}/files/{filename}</fileurl>"
        "<file path='a.dll' ver='2' sha256='" +
        Sha256Of(a) +
        "'/>"
        "<file path='lib/b.so' ver='2' sha256='" +
        Sha256Of(b) +
        "'/>"
        "<file path='post.xml' ver='1' oper='run' sha256='" +
        Sha256Of(post) +
        "'/>"
        "<include>sub.xml</include></update>";
    Write(nginx.www() + "upd.xml", list);
    return list;
  }
  void CopyWindowLibrary() {
    fs::copy_file(fs::path(FRELVANE_PROGRAM).parent_path() / "libfrelvane_ui.so",
                  app_ + "libfrelvane_ui.so");
  }
  void OldInstallation() {
    Write(app_ + "frelvane.xml", "<update><file path='a.dll' ver='1'/></update>");
    Write(app_ + "a.dll", "old a");
  }

  // The configured application: a copy of the test program that leaves "<path>.out" when it ran.
  std::string Application(const std::string& relative = "echo-app") {
    const std::string path = app_ + relative;
    fs::create_directories(fs::path(path).parent_path());
    fs::copy_file(FRELVANE_TESTPROG, path, fs::copy_options::overwrite_existing);
    ::chmod(path.c_str(), 0755);
    return path + ".out";
  }
  static bool WaitForFile(const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(path) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(path);
  }

  // Lets the program run as the unprivileged user nobody against an installation only root may
  // change: the private folders, bin/ (where the application writes) and fakebin/ (where a test
  // puts its pkexec, looked for first on PATH) belong to nobody. fakebin/'s path.
  std::string AsNobody() {
    const std::string fakeBin = root_ + "fakebin/";
    fs::create_directories(fakeBin);
    fs::create_directories(app_ + "bin");
    for (const std::string& own : {root_ + "cache", root_ + "run", app_ + "bin", fakeBin}) {
      EXPECT_EQ(::chown(own.c_str(), kNobody, kNobody), 0) << own;
    }
    asNobody_ = true;
    path_ = fakeBin + ":/usr/bin:/bin";
    return fakeBin;
  }

  // nginx serving the folder's www/, /slow/ at 32 KiB/s a connection, each request logged in the
  // folder's access.log (NginxServer::Served).
  static std::unique_ptr<test::NginxServer> SlowServer(const std::string& folder) {
    return std::make_unique<test::NginxServer>(folder, "", "",
                                               test::NginxServer::AccessLog(folder + "access.log") +
                                                   " location /slow/ { limit_rate 32k; }");
  }
  // The files of the update ServeSlowUpdate serves, with their bytes: a small one and one that
  // takes its download many seconds.
  static std::map<std::string, std::string> SlowUpdateFiles() {
    return {{"tool.txt", "tool v2"}, {"big.bin", std::string(std::size_t{4} << 20, 'b')}};
  }
  // Serves the slow update from /slow/ of a SlowServer, with a run entry that runs the
  // installation's counting program (SlowUpdateOldVersion) for runMs and waits for it. The list.
  std::string ServeSlowUpdate(test::NginxServer& nginx, int runMs = 2000) {
    std::string list = "<update><fileurl>{listurl-base}/slow/{filename}</fileurl>";
    for (const auto& [name, bytes] : SlowUpdateFiles()) {
      Write(nginx.www() + "slow/" + name, bytes);
      list += "<file path='" + name + "' ver='2' sha256='" + Sha256Of(bytes) + "'/>";
    }
    list += "<run path='{app}count-run' param='" + std::to_string(runMs) + "' wait='1'/></update>";
    Write(nginx.www() + "upd.xml", list);
    return list;
  }
  // The installation of the version before the slow update, with its counting program; the file
  // in which the program records its runs.
  std::string SlowUpdateOldVersion() {
    Write(app_ + "frelvane.xml",
          "<update><file path='tool.txt' ver='1'/><file path='big.bin' ver='1'/></update>");
    Write(app_ + "tool.txt", "tool v1");
    Write(app_ + "big.bin", "big v1");
    const std::string program = app_ + "count-run";
    fs::copy_file(FRELVANE_TESTPROG, program, fs::copy_options::overwrite_existing);
    ::chmod(program.c_str(), 0755);
    return program + ".runs";
  }
  // Starts the program with args and waits until it downloads the big file of the slow update of
  // listUrl into the temp area of the private folders in cache (a part file there); -1 (the
  // failure reported) when that download does not begin.
  pid_t StartDownloading(const std::vector<std::string>& args, const std::string& listUrl,
                         const std::string& cache) {
    const pid_t pid = Start(args);
    const std::string part =
        cache + "frelvane/" + ListNameFromUrl(listUrl) + "/big.bin" + kPartSuffix;
    if (WaitForFile(part)) return pid;
    ADD_FAILURE() << "no download began: " << part << " never came";
    ::kill(pid, SIGKILL);
    Wait(pid);
    return -1;
  }

  // Runs the program with args beside the update first (StartDownloading), which must still run
  // when it has ended: it ends at once, and the log (Log=upd.log) says that an update of this
  // installation is already running.
  void ExpectKeptOut(pid_t first, const std::vector<std::string>& args) {
    EXPECT_NE(Run(args), -1) << "still running after a minute";
    int code = -1;
    EXPECT_TRUE(Running(first, code))
        << "the update ended (" << code
        << ") before the second run did: its download is too quick to show anything";
    const std::string log = Read(app_ + "upd.log");
    EXPECT_NE(log.find("An update of this installation is already running."), std::string::npos)
        << log;
  }
  // The update first ends having installed the slow update as one run does: the served files and
  // list, the run entry once (runs), no hash error, and each range of the big file fetched once
  // (accessLog of the SlowServer).
  void ExpectSlowUpdateInstalledOnce(pid_t first, const std::string& list, const std::string& runs,
                                     const std::string& accessLog) {
    EXPECT_NE(Wait(first), -1) << "the update still ran after a minute";
    for (const auto& [name, bytes] : SlowUpdateFiles()) {
      EXPECT_TRUE(Read(app_ + name) == bytes) << name << " is not the served file";
    }
    EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
    EXPECT_EQ(Read(runs), "begin\nend\n");
    const std::string log = Read(app_ + "upd.log");
    EXPECT_EQ(log.find("does not match its hash"), std::string::npos) << log;
    std::set<std::string> ranges;
    for (const auto& r : test::NginxServer::Served(accessLog)) {
      if (r.request.rfind("GET /slow/big.bin ", 0) != 0) continue;
      EXPECT_TRUE(ranges.insert(r.range).second) << "range fetched twice: " << r.range;
    }
  }

  // Puts a set-user-id copy of the test program (owned by root) in fakeBin as the stand-in for
  // pkexec; false, and nothing put, where the test folder's file system ignores set-user-id bits.
  static bool SetUserIdPkexec(const std::string& fakeBin) {
    struct statvfs mount {};
    if (::statvfs(fakeBin.c_str(), &mount) != 0 || (mount.f_flag & ST_NOSUID)) return false;
    fs::copy_file(FRELVANE_TESTPROG, fakeBin + "pkexec");
    EXPECT_EQ(::chmod((fakeBin + "pkexec").c_str(), 04755), 0);
    return true;
  }

  static constexpr unsigned kNobody = 65534;
  unsigned runAs_ = kNobody;  // user and group of a run as another user (asNobody_)
  std::string root_, app_;
  std::string path_;       // PATH of the program ("": inherited)
  std::string program_;    // the program Start runs ("": the installation's frelvane)
  bool asNobody_ = false;  // the program runs as the unprivileged user nobody
  // Further environment of the program: a variable with an empty value is removed.
  std::vector<std::pair<std::string, std::string>> env_;
};

}  // namespace frelvane::test
