#pragma once
// Test doubles for the updater's services: clock, file-system faults, prompter, elevation, and a
// notification target that records what it receives.

#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace frelvane::test {

class FakeClock final : public IClock {
public:
  explicit FakeClock(std::time_t now = 0) : now_(now) {}
  std::time_t Now() const override { return now_; }
  void Sleep(std::chrono::milliseconds d) override {
    slept += d;
    ++sleeps;
  }
  std::time_t now_;
  std::chrono::milliseconds slept{0};
  int sleeps = 0;
};

// Real file system with injectable errors.
class FaultyFileSystem final : public FileSystem {
public:
  int renameError = 0;     // returned by Rename and Link (0: real call)
  int renameFailures = 0;  // how many renames and links fail with renameError (-1: all)
  int replaceError = 0;    // returned by ReplaceFile
  int unlinkError = 0;
  std::string unlinkFailPath;    // only this path fails (empty: all, when unlinkError set)
  std::string renameFailTarget;  // only renames onto paths beginning with this fail (empty: all)
  int renames = 0;

  int Rename(const std::string& from, const std::string& to) override {
    ++renames;
    if (RenameFails(to)) return renameError;
    return FileSystem::Rename(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    if (RenameFails(to)) return renameError;
    return FileSystem::Link(from, to);
  }
  bool RenameFails(const std::string& to) {
    return renameError && (renameFailTarget.empty() || to.rfind(renameFailTarget, 0) == 0) &&
           (renameFailures < 0 || (renameFailures > 0 && renameFailures-- > 0));
  }
  int Unlink(const std::string& path) override {
    if (unlinkError && (unlinkFailPath.empty() || unlinkFailPath == path)) return unlinkError;
    return FileSystem::Unlink(path);
  }
  int ReplaceFile(const std::string& path, std::string_view contents) override {
    if (replaceError) return replaceError;
    return FileSystem::ReplaceFile(path, contents);
  }
};

class FakePrompter final : public IPrompter {
public:
  Answer answer = Answer::No;
  std::vector<std::string> asked;
  std::vector<Buttons> buttons;  // the buttons of each question, in order
  Answer Ask(const std::string& text, const std::string&, Buttons shown, Answer) override {
    asked.push_back(text);
    buttons.push_back(shown);
    return answer;
  }
  std::vector<MessageKind> kinds;  // the kind of each message, in order
  void ShowMessage(const std::string& text, const std::string&, MessageKind kind) override {
    asked.push_back(text);
    kinds.push_back(kind);
  }
};

// Records launch requests and reports every program as started.
class FakeLauncher final : public IProcessLauncher {
public:
  std::vector<LaunchRequest> calls;
  LaunchResult Launch(const LaunchRequest& r) override {
    calls.push_back(r);
    LaunchResult result;
    result.started = true;
    return result;
  }
};

class FakeElevation final : public IElevation {
public:
  std::vector<std::vector<std::string>> calls;
  std::vector<std::vector<std::string>> programs;  // RunElevated
  bool refused = false;                            // the prompt is declined
  std::optional<UserIdentity> askingUser;
  bool RestartElevated(const std::vector<std::string>& arguments,
                       const ElevationStarted&) override {
    calls.push_back(arguments);
    return !refused;
  }
  std::optional<UserIdentity> AskingUser() const override { return askingUser; }
  Status runFailure = Status::Ok();  // what RunElevated answers (Ok: started)
  Status RunElevated(const std::vector<std::string>& argv) override {
    if (!runFailure) return runFailure;
    programs.push_back(argv);
    return Status::Ok();
  }
};

// Records notifications as text lines "kind:value...".
class RecordingTarget : public INotifyTarget {
public:
  explicit RecordingTarget(bool needMsg = false) : needMsg_(needMsg) {}
  bool WantsStateMessages() const override { return needMsg_; }
  void OnProperties(int state, int count) override {
    Add("props:" + std::to_string(state) + "," + std::to_string(count));
  }
  void OnState(int state, int count) override {
    Add("state:" + std::to_string(state) + "," + std::to_string(count));
  }
  void OnLog(const std::string& text) override { Add("log:" + text); }
  void OnDownloadProgress(int done, int count) override {
    Add("progress:" + std::to_string(done) + "," + std::to_string(count));
  }
  void OnDescription(const std::string& text) override { Add("description:" + text); }
  void OnStatusText(const std::string& text, int64_t image) override {
    Add("status:" + text + "," + std::to_string(image));
  }
  std::vector<std::string> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

protected:
  void Add(std::string e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
  }

private:
  bool needMsg_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// Removes the folder with its content when the test process ends (never in a forked child).
inline void RemoveAtExit(const std::string& dir) {
  struct Sweeper {
    std::mutex mutex;
    std::vector<std::string> dirs;
    pid_t owner = getpid();
    ~Sweeper() {
      if (getpid() != owner) return;
      std::error_code ec;
      for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
  };
  static Sweeper sweeper;
  std::lock_guard lock(sweeper.mutex);
  sweeper.dirs.push_back(dir);
}

// A fresh folder under the test temp dir, ending in "/", removed when the test process ends.
inline std::string FreshFolder(const std::string& name) {
  static std::atomic<int> counter{0};
  std::string dir = ::testing::TempDir() + "fr-" + std::to_string(getpid()) + "-" +
                    std::to_string(counter++) + "-" + name + "/";
  // A crashed run with the same process id may have left one behind: start empty.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  RemoveAtExit(dir);
  return dir;
}

}  // namespace frelvane::test
