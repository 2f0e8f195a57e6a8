// TRX-Flux itself as a process on an X screen of its own: how it ends. A start and exit that
// changed no setting leaves the settings file as the user left it; an exit does not put back a
// value another copy of the program stored meanwhile; a kill, a closed terminal and Ctrl+C ask the
// exit question as the close button does.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/updater/xvfb_display.hpp"

extern char** environ;

namespace trx {
namespace {

namespace fs = std::filesystem;
using frelvane::test::WaitFor;
using frelvane::test::XvfbDisplay;

// A settings file as a user may have it: comments, blank lines, CRLF line ends, keys the program
// does not know (one with a ";" in its value), and groups in an order of the user's own.
const std::string user_settings =
    "; TRX-Flux settings, edited by hand\r\n"
    "\r\n"
    "[Notes]\r\n"
    "Note=a;b\r\n"
    "\r\n"
    "[HKLM]\r\n"
    "; the projection of the Valais survey\r\n"
    "ExtPar=\"1,\\\"Krassowsky\\\",3,123,5,111,31\"\r\n"
    "FieldToShow=-90113\r\n"
    "LastPath=/home/u/surveys/\r\n"
    "Unknown = kept as typed \r\n";

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

class ProgramExit : public ::testing::Test {
protected:
  void SetUp() override {
    screen_.emplace("1024x768x24");
    if (!screen_->available()) GTEST_SKIP() << "Xvfb is not available";
    char name[] = "/tmp/trx-program-exit-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    fs::create_directory(folder_ / "config");
    write_file(settings(), user_settings);
  }
  void TearDown() override {
    for (pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    screen_.reset();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  fs::path settings() const { return folder_ / "config" / "TRX-Flux.ini"; }

  // Starts a copy of the program in a session of its own (its own runtime folder, so that its
  // single-instance lock does not meet another's); its process id.
  pid_t start_program(const std::string& session) {
    const fs::path run = folder_ / ("run-" + session);
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!entry.starts_with("DISPLAY=") && !entry.starts_with("QT_QPA_PLATFORM=") &&
          !entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("TRXFLUX_CONFIG_DIR="))
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + screen_->name());
    env.push_back("XDG_RUNTIME_DIR=" + run.string());
    env.push_back("TRXFLUX_CONFIG_DIR=" + (folder_ / "config").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char program[] = TRX_FLUX_BINARY;
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    running_.push_back(pid);
    return pid;
  }
  // The main window of the program's copy `pid` once it is on show; "" when it never came.
  std::string main_window(pid_t pid) const {
    std::string found;
    WaitFor([&] {
      const std::string mains = "\n" + screen_->Run({"xdotool", "search", "--onlyvisible", "--name",
                                                     "^TRX-Flux Main Window$"});
      const std::string of_pid =
          screen_->Run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
      std::istringstream ids(of_pid);
      for (std::string id; ids >> id;)
        if (mains.find("\n" + id + "\n") != std::string::npos) found = id;
      return !found.empty();
    });
    return found;
  }
  // The exit question once it is on show; "" when it never came.
  std::string exit_question() const { return screen_->WaitForWindow("^Confirm$"); }
  void answer(const std::string& box, const std::string& key) {
    screen_->Keys(box, {key});
    WaitFor([&] {
      if (screen_->Windows("^Confirm$").empty()) return true;
      screen_->Keys(box, {key});  // a key that came before the box took input is lost
      return WaitFor([&] { return screen_->Windows("^Confirm$").empty(); },
                     std::chrono::seconds(3));
    });
  }
  // Waits for the program's end; its wait status, nullopt when it still runs.
  std::optional<int> ended(pid_t pid) {
    int status = 0;
    const bool gone = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!gone) return std::nullopt;
    std::erase(running_, pid);
    return status;
  }
  // Exit (F12) and Yes on the exit question; the program's wait status once it has ended.
  std::optional<int> exit_by_menu(pid_t pid, const std::string& window) {
    screen_->Keys(window, {"F12"});
    const std::string box = exit_question();
    if (box.empty()) return std::nullopt;
    answer(box, "y");
    return ended(pid);
  }
  std::string seen_windows() const {
    std::string seen;
    for (const std::string& id : screen_->WindowsOfClass("trx-flux"))
      seen += " \"" + screen_->WindowName(id) + "\"";
    return seen.empty() ? " no window" : seen;
  }

  std::optional<XvfbDisplay> screen_;
  fs::path folder_;
  std::vector<pid_t> running_;
};

bool exited_normally(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// A start and an exit that changed nothing leave the settings file byte for byte as it was.
TEST_F(ProgramExit, StartAndExitLeaveTheSettingsFileAsItWas) {
  const pid_t pid = start_program("a");
  ASSERT_GT(pid, 0);
  const std::string window = main_window(pid);
  ASSERT_FALSE(window.empty()) << "the main window never came; the screen shows" << seen_windows();
  const auto status = exit_by_menu(pid, window);
  ASSERT_TRUE(exited_normally(status))
      << "Exit did not end the program; the screen shows" << seen_windows();
  EXPECT_EQ(read_file(settings()), user_settings);
}

// Two copies on one settings file from two sessions: the one that changed the projection exits
// first and stores it; the other, which changed nothing, exits later and keeps it.
TEST_F(ProgramExit, ALaterExitKeepsWhatAnotherCopyStored) {
  const pid_t first = start_program("a");
  const pid_t second = start_program("b");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  const std::string window = main_window(second);
  ASSERT_FALSE(main_window(first).empty() || window.empty())
      << "two main windows never came; the screen shows" << seen_windows();
  // The first copy's exit after a change of ellipsoid and zone: its one line changes.
  std::string changed = user_settings;
  const std::string old_set = "\\\"Krassowsky\\\",3";
  changed.replace(changed.find(old_set), old_set.size(), "\\\"WGS-84\\\",6");
  write_file(settings(), changed);
  ASSERT_TRUE(exited_normally(exit_by_menu(second, window)))
      << "the second copy did not end normally; the screen shows" << seen_windows();
  EXPECT_EQ(read_file(settings()), changed);
}

// SIGTERM, SIGHUP and SIGINT each ask the exit question; No keeps the program, Yes ends it as the
// Exit command does, the settings stored as at any exit.
TEST_F(ProgramExit, SignalsAskTheExitQuestion) {
  const pid_t pid = start_program("a");
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(main_window(pid).empty())
      << "the main window never came; the screen shows" << seen_windows();
  const struct {
    int signal;
    const char* name;
    const char* key;
  } steps[] = {{SIGTERM, "SIGTERM", "n"}, {SIGHUP, "SIGHUP", "n"}, {SIGINT, "SIGINT", "y"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_EQ(::kill(pid, step.signal), 0);
    const std::string box = exit_question();
    ASSERT_FALSE(box.empty()) << "no exit question came; the screen shows" << seen_windows();
    answer(box, step.key);
  }
  const auto status = ended(pid);
  ASSERT_TRUE(exited_normally(status))
      << "Yes did not end the program normally; the screen shows" << seen_windows();
  EXPECT_EQ(read_file(settings()), user_settings);
}

}  // namespace
}  // namespace trx
