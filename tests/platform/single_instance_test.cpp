/*
 * Tests the single-instance guard across processes by running the instance_holder helper as
 * separate child processes. Holder spawns the helper with a pipe on each side. It reads the
 * helper's one-character answer and keeps the helper's input open, so the helper holds its guard
 * until release closes that pipe. The fixture points XDG_RUNTIME_DIR at a fresh per-process
 * folder, which lets the tests check the guard's lock files by name. TearDown also drops any guard
 * this process took.
 */
#include "platform/single_instance.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A second process holding (or trying to take) the guard, through the instance_holder helper.
class Holder {
public:
  explicit Holder(const std::string& name) {
    int to_child[2];
    int from_child[2];
    // Close-on-exec, so later helpers do not inherit this one's pipe ends and keep it waiting.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 actions turn the pipe ends into the child's stdin and stdout. Closing the parent's
    // ends inside the child means the helper sees end of input once input_ is closed here.
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    // The path is copied into a mutable string because argv needs char*, not const char*.
    std::string program = TRX_INSTANCE_HOLDER;
    char* argv[] = {program.data(), const_cast<char*>(name.c_str()), nullptr};
    // When the spawn fails, pid_ stays -1, so no answer is awaited and saw_other stays nullopt.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends. Then the helper's stdin reaches end of file only when
    // input_ closes, and a dead helper shows as end of file instead of a hang.
    close(to_child[0]);
    close(from_child[1]);
    input_ = to_child[1];
    char answer = 0;
    // Waits up to 20 seconds for the first byte. '1' gives true and any other byte gives false; a
    // timeout or failed read leaves other_ empty.
    pollfd ready{from_child[0], POLLIN, 0};
    if (pid_ > 0 && poll(&ready, 1, 20000) == 1 && read(from_child[0], &answer, 1) == 1)
      other_ = answer == '1';
    close(from_child[0]);
  }
  ~Holder() { release(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  // What the helper's guard returned; nullopt when it did not start or answer.
  std::optional<bool> saw_other() const { return other_; }

  // Lets the helper end normally (it releases the guard on its way out).
  void release() {
    // Closing the helper's input ends its read loop. reap then waits for it to exit, so its guard
    // is gone by the time release returns.
    if (input_ >= 0) close(input_);
    input_ = -1;
    reap();
  }

  // Ends the helper at once, leaving its lock file behind.
  void kill_now() {
    // SIGKILL gives the helper no chance to release its guard. reap waits for the death first, and
    // release then only closes the pipe, because pid_ is already -1.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    reap();
    release();
  }

private:
  void reap() {
    // waitpid blocks until the helper exits; resetting pid_ makes later calls do nothing.
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  std::optional<bool> other_;
};

class SingleInstanceGuard : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_runtime_ = old;
    dir_ = fs::temp_directory_path() / ("trx_guard_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    // Drops this process's guard while XDG_RUNTIME_DIR still points at dir_, in case the test took
    // it.
    trx::single_instance_guard(std::nullopt);
    if (old_runtime_)
      setenv("XDG_RUNTIME_DIR", old_runtime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<std::string> old_runtime_;
  // The guard's lock file is this name plus ".lock", inside the runtime folder.
  const std::string name_ = "TRX-Flux_Mutex";
};

TEST_F(SingleInstanceGuard, SecondProcessSeesFirstUntilItEnds) {
  Holder first(name_);
  ASSERT_EQ(first.saw_other(), false);
  EXPECT_TRUE(fs::exists(dir_ / "TRX-Flux_Mutex.lock"));

  Holder second(name_);
  EXPECT_EQ(second.saw_other(), true);
  // This process asks while first holds the guard, and the answer is true, meaning another process
  // holds it.
  EXPECT_TRUE(
      trx::single_instance_guard(name_ + "   "));  // trailing blanks are not part of the name

  first.release();
  // release has already waited for the helper to exit, so its lock file must be gone now.
  EXPECT_FALSE(fs::exists(dir_ / "TRX-Flux_Mutex.lock"));
  EXPECT_FALSE(trx::single_instance_guard(name_));  // now this process holds it
  Holder third(name_);
  EXPECT_EQ(third.saw_other(), true);

  trx::single_instance_guard(std::nullopt);  // released on request
  Holder fourth(name_);
  EXPECT_EQ(fourth.saw_other(), false);
}

TEST_F(SingleInstanceGuard, KilledHoldersLockIsTakenOver) {
  Holder first(name_);
  ASSERT_EQ(first.saw_other(), false);
  first.kill_now();
  // The killed helper left its lock file behind, yet a new holder still takes the guard because
  // the old owner is no longer running.
  ASSERT_TRUE(fs::exists(dir_ / "TRX-Flux_Mutex.lock"));  // left behind by the killed holder
  Holder second(name_);
  EXPECT_EQ(second.saw_other(), false);
}

TEST_F(SingleInstanceGuard, OldLockOfLiveHolderIsNotTaken) {
  Holder first(name_);
  ASSERT_EQ(first.saw_other(), false);
  const auto lock = dir_ / "TRX-Flux_Mutex.lock";
  // Backdating the lock by an hour shows that age alone does not make a lock stale while its
  // holder still runs.
  fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(trx::single_instance_guard(name_));
  Holder second(name_);
  EXPECT_EQ(second.saw_other(), true);
  EXPECT_TRUE(fs::exists(lock));
}

TEST_F(SingleInstanceGuard, CacheFolderWithoutRuntimeFolder) {
  // With no runtime folder, the guard uses XDG_CACHE_HOME. The cache subfolder does not exist yet,
  // and the lock file still appears in it.
  unsetenv("XDG_RUNTIME_DIR");
  const char* old_cache = std::getenv("XDG_CACHE_HOME");
  const std::optional<std::string> saved =
      old_cache ? std::optional<std::string>(old_cache) : std::nullopt;
  setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
  EXPECT_FALSE(trx::single_instance_guard("trx_guard_test"));
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "trx_guard_test.lock"));
  Holder other("trx_guard_test");
  EXPECT_EQ(other.saw_other(), true);
  // The guard is released before XDG_CACHE_HOME is restored; TearDown restores only
  // XDG_RUNTIME_DIR.
  trx::single_instance_guard(std::nullopt);
  if (saved)
    setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
