// State changes, the notification registry, event commands and the host channel.
#include "updater/core/state.hpp"

#include "fakes.hpp"
#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/hostchannel.hpp"
#include "updater/core/hostside.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls pred until it holds or the limit (long enough for a busy machine) is reached.
bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return pred();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The host target made with false gets the props, log and status events but no state, progress or
// description events. The own target made with true gets all of them. The page is never
// registered, so it sees only the status text addressed to it.
TEST(Notifier, FiltersOrderAndTexts) {
  Notifier n("/app/");
  auto host = std::make_shared<test::RecordingTarget>(false);
  auto own = std::make_shared<test::RecordingTarget>(true);
  auto page = std::make_shared<test::RecordingTarget>(true);  // unregistered page of the updater
  n.RegisterHostWindow(host);
  n.RegisterHostWindow(own);
  DownLoadList list;
  // One entry makes the list count 1, which is the second number of the props and state events
  // expected below.
  list.Append(updatefileinfo{});
  // With no config and no launcher, no event command can run, so only the registry reacts to the
  // state change.
  n.AttachTo(list, nullptr, nullptr);
  list.SetState(UpdateDownload);
  // Expected below: the leading app folder is cut from the log text, and the user and password in
  // the URL become ***.
  n.NotifyLog("Copy /app/a.dll from http://u:p@h/x");
  n.SendProgress(1, 2);
  n.SendDescriptionToHosts("d");
  // An empty description is not sent, so the targets that get descriptions receive only
  // "description:d".
  n.SendDescriptionToHosts("");
  // The {zip}{process} prefix is cut in both calls. The app folder is cut for the registered host
  // ("x") but kept for the unregistered page ("/app/x").
  n.SendStatusText(host.get(), "{zip}{process}/app/x", -1);
  n.SendStatusText(page.get(), "{zip}{process}/app/x", 3);
  // A null target is accepted and nothing is recorded for it.
  n.SendStatusText(nullptr, "nobody", 0);

  EXPECT_EQ(host->Events(), (std::vector<std::string>{
                                "props:4,1", "log:Copy a.dll from http://***@h/x", "status:x,-1"}));
  EXPECT_EQ(own->Events(), (std::vector<std::string>{"props:4,1", "state:4,1",
                                                     "log:Copy a.dll from http://***@h/x",
                                                     "progress:1,2", "description:d"}));
  EXPECT_EQ(page->Events(), (std::vector<std::string>{"status:/app/x,3"}));

  // After unregistering, the next state change no longer reaches the host, so its three events
  // stay three.
  n.UnregisterHostWindow(host.get());
  list.SetState(UpdateEnd);
  EXPECT_EQ(host->Events().size(), 3u);
}

TEST(Notifier, LongTextsCutAtCodePointBoundary) {
  Notifier n("/app/");
  auto host = std::make_shared<test::RecordingTarget>(true);
  n.RegisterHostWindow(host);
  // 1500 units are cut to the limit of 1023.
  n.NotifyLog(std::string(1500, 'a'));
  // 1022 ASCII units, then a character needing two units: it does not fit and is not split.
  n.NotifyLog(std::string(1022, 'b') + "\xF0\x9F\x98\x80" + "tail");
  // Descriptions have no such limit: all 3000 units arrive unchanged.
  const std::string description(3000, 'd');
  n.SendDescriptionToHosts(description);
  const auto events = host->Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "log:" + std::string(1023, 'a'));
  // 1022 units plus the two units of the character make 1024, one over the limit of 1023, so the
  // text ends before the character and "tail" is lost with it.
  EXPECT_EQ(events[1], "log:" + std::string(1022, 'b'));
  EXPECT_EQ(events[2], "description:" + description);
}

// Each test gets a fresh root with an app folder inside it, and the named locks are placed under
// root/run/.
class EventCommands : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("events");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
  }
  // Writes a shell script with mode 0755 into the root and returns its path, for use as an event
  // command.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = root_ + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string root_, app_;
};

// Commands under [UpdateEvent] start detached when the list enters the named state, while those
// under [UpdateEventWaitClose] hold SetState until they end. A command that cannot start is logged
// and the state still changes.
TEST_F(EventCommands, RunWaitAndFailures) {
  const std::string append = Script("append.sh", "echo ran >> \"$1\"");
  const std::string slow = Script("slow.sh", "sleep 0.3; touch \"$1\"");
  // The marks path is quoted and passed as the script's first argument, and the UpdateDownload
  // command names a program that does not exist.
  std::ofstream(app_ + "upd.ini") << "[UpdateEvent]\nUpdateCheckRemoteOk=" << append << " \""
                                  << root_ << "marks\"\nUpdateDownload=" << root_
                                  << "missing-program\n"
                                  << "[UpdateEventWaitClose]\nUpdateEnd=" << slow << " " << root_
                                  << "done\n";
  ConfigParams p;
  p.appDir = app_;
  p.baseName = "upd";
  Config config(p);
  std::vector<std::string> logged;
  std::mutex logMutex;
  auto log = [&](const std::string& l) {
    std::lock_guard lock(logMutex);
    logged.push_back(l);
  };
  PosixProcessLauncher launcher;
  Notifier n(app_);
  DownLoadList list;
  // The launcher's failures reach the test only through log.
  n.AttachTo(list, &config, MakeLauncherRunCommand(launcher, log));

  list.SetState(UpdateCheckRemoteOk);
  // The command runs detached: its line is awaited, then a second line would have time to come.
  ASSERT_TRUE(Eventually([&] { return !ReadWholeFile(root_ + "marks").value_or("").empty(); }));
  // Waits long enough for a second run of the same command to show up as a second line.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(ReadWholeFile(root_ + "marks").value_or("<missing>"), "ran\n");  // once

  list.SetState(UpdateEnd);
  // No polling here: slow.sh sleeps 0.3 s before touching done, so the file existing right after
  // SetState shows the change waited for it.
  EXPECT_TRUE(fs::exists(root_ + "done"));  // the waiting command held the state change

  list.SetState(UpdateDownload);
  EXPECT_EQ(list.GetState(), UpdateDownload);
  // Only the missing program produces a log line; the two commands that ran added none.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("missing-program"), std::string::npos);

  list.SetState(14);  // outside the states: nothing runs
  // The list still stores the unknown value.
  EXPECT_EQ(list.GetState(), 14);
  EXPECT_EQ(logged.size(), 1u);
}

// Whitespace separates words and double quotes group them. The quotes are removed, and quoted
// parts touching plain text join into one word (d"e"f gives def). "" gives an empty word, and
// single quotes and ; are kept as ordinary characters.
TEST(CommandLine, SplitsWithoutShell) {
  EXPECT_EQ(SplitCommandLine("a  \"b c\" d\"e\"f \"\" 'x;rm'"),
            (std::vector<std::string>{"a", "b c", "def", "", "'x;rm'"}));
  // Inside double quotes, a backslash before a quote makes a literal quote.
  EXPECT_EQ(SplitCommandLine("\"say \\\"hi\\\"\""), (std::vector<std::string>{"say \"hi\""}));
}

// Builds a launch request; an empty waitUntil leaves the wait without an end condition.
LaunchRequest Request(std::vector<std::string> argv, bool wait,
                      std::function<bool()> waitUntil = {}) {
  LaunchRequest r;
  r.argv = std::move(argv);
  r.wait = wait;
  r.waitUntil = std::move(waitUntil);
  return r;
}

TEST(ProcessLauncher, WaitsReportsAndFails) {
  PosixProcessLauncher launcher;
  // A waited launch reports the program's own exit code.
  const auto ok = launcher.Launch(Request({"sh", "-c", "exit 3"}, true));
  EXPECT_TRUE(ok.started);
  EXPECT_EQ(ok.exitCode, 3);
  // A program that cannot be executed gives started false with an error text.
  const auto missing = launcher.Launch(Request({"/nonexistent/program"}, true));
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
  const auto detached = launcher.Launch(Request({"true"}, false));
  EXPECT_TRUE(detached.started);
  // waitpid with -1 and WNOHANG returns -1 when this process has no child at all, so the detached
  // launch left no unreaped child behind.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left to reap

  // A wait with an end condition: the program's own end (a refused elevation prompt), or the
  // condition first, after which the program runs on.
  const auto refused =
      launcher.Launch(Request({"sh", "-c", "exit 126"}, true, [] { return false; }));
  EXPECT_FALSE(refused.running);
  EXPECT_EQ(refused.exitCode, 126);
  int polls = 0;
  // waitUntil turns true on its second call, and Launch then returns while sleep still runs. The
  // count of exactly two shows the polling stops once the condition holds.
  const auto began =
      launcher.Launch(Request({"sleep", "30"}, true, [&polls] { return ++polls == 2; }));
  EXPECT_TRUE(began.running);
  EXPECT_EQ(polls, 2);
  ASSERT_GT(began.pid, 0);
  ::kill(began.pid, SIGKILL);
  // The launcher left this child running and unreaped, so after the kill the test reaps it itself.
  EXPECT_EQ(waitpid(began.pid, nullptr, 0), began.pid);
}

// A host served on its own thread, recording frames and what it saw while handling them.
class HostFixture : public ::testing::Test {
protected:
  // Listens in a fresh runtime folder under token 42; a failed listen stops the test with the
  // error text.
  void SetUp() override {
    runtime_ = test::FreshFolder("run");
    std::string error;
    host_ = FrelvaneHost::Listen(runtime_, 42, error);
    ASSERT_TRUE(host_) << error;
  }
  void TearDown() override {
    // The serving thread is joined before the fixture goes away, since a std::thread destroyed
    // while joinable ends the program.
    if (server_.joinable()) server_.join();
  }
  // Accepts one client within 5 s, then handles frames until ServeOne returns anything but Frame.
  // For state frames, the host's state property is read inside the handler, which shows whether it
  // was set before the frame was handed over.
  void Serve() {
    server_ = std::thread([this] {
      std::string error;
      if (!host_->Accept(5s, error)) return;
      while (host_->ServeOne(
                 [this](const hostproto::Frame& f) {
                   std::lock_guard lock(mutex_);
                   std::string line = std::to_string(f.message) + " " + std::to_string(f.wparam) +
                                      " " + std::to_string(f.lparam) + " " + f.text;
                   if (f.message == hostproto::kMsgState)
                     line += " seen=" + std::to_string(host_->Property(hostproto::kPropState));
                   frames_.push_back(line);
                 },
                 10s) == FrelvaneHost::Serve::Frame) {}
    });
  }
  std::vector<std::string> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::string runtime_;
  std::unique_ptr<FrelvaneHost> host_;
  std::thread server_;
  // Guards frames_, which the serving thread writes and the test reads.
  std::mutex mutex_;
  std::vector<std::string> frames_;
};

TEST_F(HostFixture, FramesAckedInOrderAndStateVisibleWhileHandled) {
  // Properties set before Serve are what the client reads when it connects.
  host_->SetProperty(hostproto::kPropNeedMsg, hostproto::kNeedMsgValue);
  host_->SetProperty(hostproto::kPropPaused, hostproto::kNeedMsgValue);
  Serve();
  std::string error;
  auto conn = HostConnection::Connect(runtime_, 42, 5s, nullptr, error);
  ASSERT_TRUE(conn) << error;
  EXPECT_TRUE(conn->WantsStateMessages());
  EXPECT_EQ(conn->HostProperty(hostproto::kPropPaused), hostproto::kNeedMsgValue);

  Notifier n("/app/");
  n.RegisterHostWindow(conn);
  DownLoadList list;
  n.AttachTo(list, nullptr, nullptr);
  list.SetState(UpdateCheckRemoteOk);
  n.NotifyLog("copied /app/a.dll");
  n.SendProgress(2, 3);
  n.SendDescriptionToHosts("news");
  n.SendStatusText(conn.get(), "status", -1);
  // Every send waited for its acknowledgement: the host has handled them all by now.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"3 3 0 frelvane.exe", "3 0 0 updatefilecount",
                                                "1974 3 0  seen=3", "1975 0 0 copied a.dll",
                                                "1976 2 3 ", "1977 0 0 news", "1040 0 -1 status"}));
  // The state frame's seen=3 shows the host's state property was set before the frame reached the
  // handler, and the log frame lost its /app/ folder.
  EXPECT_EQ(host_->Property(hostproto::kPropState), 3);
  // A property changed on the host side reaches the connection's copy without any send from the
  // updater.
  host_->SetProperty(hostproto::kPropPaused, 0);
  EXPECT_TRUE(Eventually([&] { return conn->HostProperty(hostproto::kPropPaused) == 0; }));

  host_->Disconnect();  // the host window is gone
  // The connection notices on its own that the host is gone; no send is needed.
  EXPECT_TRUE(Eventually([&] { return !conn->connected(); }));
}

// With acknowledgements off, the first send waits out the connection's 200 ms time-out. The
// connection is then dropped, the time-out is logged once, and later sends no longer wait.
TEST_F(HostFixture, SilentHostIsDroppedAfterTheTimeOut) {
  host_->SetProperty(hostproto::kPropNeedMsg, hostproto::kNeedMsgValue);
  host_->SetAutoAck(false);
  Serve();
  std::string error;
  std::vector<std::string> logged;
  auto conn = HostConnection::Connect(
      runtime_, 42, 200ms, [&](const std::string& l) { logged.push_back(l); }, error);
  ASSERT_TRUE(conn) << error;
  Notifier n("/app/");
  n.RegisterHostWindow(conn);
  DownLoadList list;
  n.AttachTo(list, nullptr, nullptr);
  auto start = std::chrono::steady_clock::now();
  list.SetState(UpdateDownload);
  // SetState returns only after the time-out, yet the state is still changed.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(list.GetState(), UpdateDownload);
  EXPECT_FALSE(conn->connected());
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) n.NotifyLog("line");
  // Waiting for an acknowledgement each time would take 50 x 200 ms; half of that is the bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
  // Only one log line in all: the time-out, not one per skipped send.
  EXPECT_EQ(logged.size(), 1u);
}

// Runs the test host program as a child with token 77, its standard output sent to frames.txt, and
// compares every line it printed.
TEST(TestHostProgram, PrintsEveryFrame) {
  const std::string runtime = test::FreshFolder("testhost");
  const std::string out = runtime + "frames.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output becomes the file, so the host's printf lines land there.
    dup2(fd, 1);
    execl(FRELVANE_TESTHOST, FRELVANE_TESTHOST, runtime.c_str(), "77", "--needmsg",
          "--accept-timeout=10", static_cast<char*>(nullptr));
    // Reached only if execl fails; 127 then shows up as a failed exit below.
    _exit(127);
  }
  std::shared_ptr<HostConnection> conn;
  std::string error;
  // The host program listens once it has started, which takes a while on a busy machine.
  Eventually(
      [&] { return (conn = HostConnection::Connect(runtime, 77, 5s, nullptr, error)) != nullptr; });
  ASSERT_TRUE(conn) << error;
  // The configuration store's log reaches the host through the registry, without the folder.
  ConfigParams p;
  p.appDir = runtime;
  p.baseName = "upd";
  Config config(p);
  Notifier n(runtime);
  // Config's log hook forwards to the notifier, which cuts the runtime folder from the text before
  // it reaches the host.
  config.SetHooks({[&](const std::string& t) { n.NotifyLog(t); }, nullptr});
  n.RegisterHostWindow(conn);
  DownLoadList list;
  n.AttachTo(list, &config, nullptr);
  list.SetState(UpdateCheckRemoteOk);
  config.WriteLog("Copy " + runtime + "a.dll");
  n.SendProgress(1, 1);
  n.SendDescriptionToHosts("what is new");
  n.UnregisterHostWindow(conn.get());
  conn.reset();  // end of stream: the test host ends
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A 0 exit shows the host saw the closed stream and left its serving loop normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadWholeFile(out).value_or(""), "listening " + runtime +
                                                 "host-77\n"
                                                 "3 3 0 frelvane.exe\n"
                                                 "3 0 0 updatefilecount\n"
                                                 "1974 3 0 \n"
                                                 "1975 0 0 Copy a.dll\n"
                                                 "1976 1 1 \n"
                                                 "1977 0 0 what is new\n");
}

// Needs root to switch a child to another user id. Each side of the channel must refuse a peer
// that runs as another user.
TEST_F(HostFixture, PeersOfAnotherUserAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Folders another user can reach (the test temp folder may be private).
  char shared[] = "/dev/shm/frelvane-uid-XXXXXX";
  // mkdtemp replaces the X's with a unique name and creates the folder, and mode 0777 lets the
  // other user create its socket in it.
  ASSERT_TRUE(mkdtemp(shared));
  ::chmod(shared, 0777);
  const std::string dir = std::string(shared) + "/";
  // A fake host of another user: the updater refuses to talk to it.
  int ready[2];
  // The child writes one byte here after Listen, so the test connects only once the fake host
  // exists or has failed.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Setting the real, effective and saved ids together leaves the child no way back to root.
    if (setresuid(65534, 65534, 65534) != 0) _exit(1);
    std::string error;
    auto fake = FrelvaneHost::Listen(dir, 7, error);
    (void)!write(ready[1], fake ? "y" : "n", 1);
    if (fake) fake->Accept(3s, error);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  std::string error;
  // The connection to the other user's host is refused with an error naming another user.
  EXPECT_FALSE(HostConnection::Connect(dir, 7, 1s, nullptr, error));
  EXPECT_NE(error.find("another user"), std::string::npos);
  waitpid(child, nullptr, 0);

  // An updater of another user: the host refuses it.
  std::string listenError;
  host_ = FrelvaneHost::Listen(dir, 42, listenError);
  ASSERT_TRUE(host_) << listenError;
  ::chmod(host_->path().c_str(), 0777);
  // The socket file was just opened to every user, so the other user can connect at all, and only
  // the host's own check of the peer can refuse it.
  Serve();
  const pid_t intruder = fork();
  ASSERT_GE(intruder, 0);
  if (intruder == 0) {
    if (setresuid(65534, 65534, 65534) != 0) _exit(1);
    // A raw client, so that only the host's check is exercised: the host closes on it unread.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s",
                  hostproto::SocketPath(dir, 42).c_str());
    // The exit codes tell the parent which step failed: 1 for the user switch, 3 for the connect,
    // and 2 for a byte read back.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(3);
    const std::string hello = hostproto::EncodeFrame({hostproto::kHello, 0, 0, {}});
    (void)!send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);  // the host may have closed already
    char b;
    _exit(read(fd, &b, 1) <= 0 ? 0 : 2);  // end of stream or reset, never an acknowledgement
  }
  int status = 0;
  waitpid(intruder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // Exit code 0 means the read found end of stream or an error, never a byte from the host.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The host still serves its own user afterwards.
  auto conn = HostConnection::Connect(dir, 42, 2s, nullptr, error);
  EXPECT_TRUE(conn) << error;
  conn.reset();
  // Removes the shared folder and closes both ends of the ready pipe.
  fs::remove_all(shared);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace frelvane
