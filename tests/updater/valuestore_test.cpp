// Value store and named locks, across threads and processes.
#include "updater/core/downloadlist.hpp"
#include "updater/core/valuestore.hpp"
#include "fakes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace frelvane {
namespace {

using namespace std::chrono_literals;

class NamedLocks : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "locks-" + std::to_string(getpid()) + "/";
    // A run with the same process id may have left its marks behind: start empty.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    SetNamedLockFolder(folder_);
    test::RemoveAtExit(folder_);
  }
  std::string folder_;
};

TEST(ValueStore, Table) {
  EXPECT_EQ(AddThreadValue(7, 1, 1), 1);    // first add on an absent key
  EXPECT_EQ(AddThreadValue(7, 1, -3), -2);  // negative values
  EXPECT_EQ(GetThreadValue(7, 1), -2);
  SetThreadValue(7, 1, 0);
  EXPECT_EQ(GetThreadValue(7, 1), 0);
  EXPECT_FALSE(HasThreadValue(7, 1));  // 0 removes the key
  SetThreadValue(1, 2, 5);
  EXPECT_EQ(GetThreadValue(2, 1), 0);  // (1,2) and (2,1) differ
  EXPECT_EQ(AddThreadValue(1, 2, -5), 0);
  EXPECT_FALSE(HasThreadValue(1, 2));
}

TEST(ValueStore, ConcurrentAddsSumExactly) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 100000; ++i) AddThreadValue(9, 9, 1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(GetThreadValue(9, 9), 800000);
  SetThreadValue(9, 9, 0);
}

TEST_F(NamedLocks, ExcludesAnotherProcess) {
  const std::string marks = folder_ + "marks";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedLock lock = AcquireNamedLock(0xC0001);
    std::ofstream(marks, std::ios::app) << "in child\n";
    std::this_thread::sleep_for(200ms);
    std::ofstream(marks, std::ios::app) << "out child\n";
    lock.Release();
    _exit(0);
  }
  // Wait until the child holds the lock (its first mark), then take it. A child slow to start on
  // a busy machine must not let the parent take the lock first.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::ifstream(marks).peek() == EOF) {
    ASSERT_TRUE(std::chrono::steady_clock::now() < until) << "the child never took the lock";
    std::this_thread::sleep_for(1ms);
  }
  auto lock = TryAcquireNamedLock(0xC0001, 5s);
  ASSERT_TRUE(lock.has_value());
  EXPECT_TRUE(lock->crossProcess());
  std::ofstream(marks, std::ios::app) << "in parent\n";
  lock->Release();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::stringstream got;
  got << std::ifstream(marks).rdbuf();
  EXPECT_EQ(got.str(), "in child\nout child\nin parent\n");
}

TEST_F(NamedLocks, DifferentKeysAndReentry) {
  NamedLock a = AcquireNamedLock(0xF0001);
  auto b = TryAcquireNamedLock(0xF0002, 100ms);  // another key is another lock
  EXPECT_TRUE(b.has_value());
  // Not re-entrant: the same thread taking the key again times out.
  EXPECT_FALSE(TryAcquireNamedLock(0xF0001, 50ms).has_value());
  // Another thread waits until the key is released.
  std::atomic<bool> got = false;
  std::thread other([&] {
    NamedLock l = AcquireNamedLock(0xF0001);
    got = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(got.load());
  a.Release();
  other.join();
  EXPECT_TRUE(got.load());
}

TEST_F(NamedLocks, KilledHolderReleases) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedLock lock = AcquireNamedLock(0xB0001);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_FALSE(TryAcquireNamedLock(0xB0001, 50ms).has_value());
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(TryAcquireNamedLock(0xB0001, 2s).has_value());
  close(ready[0]);
  close(ready[1]);
}

TEST_F(NamedLocks, ConcurrentListAppends) {
  DownLoadList list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&list] {
      for (int i = 0; i < 1000; ++i) AddListEntry(updatefileinfo{}, list);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(list.GetCount(), 8000);
}

}  // namespace
}  // namespace frelvane
