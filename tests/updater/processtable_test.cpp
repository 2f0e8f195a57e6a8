// The process table: exact canonical paths, same user only, and ending programs.
#include "apply_fixture.hpp"

#include "updater/core/processtable.hpp"
#include "updater/core/seams.hpp"

#include <filesystem>
#include <unistd.h>

namespace frelvane {
namespace {

// Stands in for the system table: List returns whatever the test puts in processes, and Terminate
// only records the pid it was asked to end.
class FakeTable final : public IProcessTable {
public:
  std::vector<ProcessInfo> processes;
  std::vector<int> terminated;
  std::vector<ProcessInfo> List() override { return processes; }
  // The grace period is ignored and every request reports success, so the kill count depends only
  // on which pids the matcher picks.
  bool Terminate(int pid, std::chrono::milliseconds) override {
    terminated.push_back(pid);
    return true;
  }
};

TEST(ProcessTable, MatchesTheExactPathOfOwnUsersOthers) {
  const uid_t me = geteuid();
  FakeTable table;
  // Only 100 and 105 should match: 101 has a different name, 102 belongs to another user, the
  // getpid entry is this test process itself, 103 has a suffix, and 104 differs only in letter
  // case.
  table.processes = {
      {100, me, "/opt/app/demo"},     {101, me, "/opt/other/mydemo"},
      {102, me + 1, "/opt/app/demo"}, {static_cast<int>(getpid()), me, "/opt/app/demo"},
      {103, me, "/opt/app/demo.old"}, {104, me, "/opt/app/DEMO"},
      {105, me, "/opt/app/demo"},
  };
  EXPECT_EQ(FindProcessesByPath(table, "/opt/app/demo"), (std::vector<int>{100, 105}));
  // An empty path and a bare relative name both match nothing, even though every entry ends in
  // "demo".
  EXPECT_TRUE(FindProcessesByPath(table, "").empty());
  EXPECT_TRUE(FindProcessesByPath(table, "demo").empty());
  // The count returned is the number of Terminate calls, made in the order the matches were
  // listed.
  EXPECT_EQ(KillProcessByPath(table, "/opt/app/demo"), 2);
  EXPECT_EQ(table.terminated, (std::vector<int>{100, 105}));
}

TEST(ProcessTable, CanonicalProgramPath) {
  const std::string dir = test::FreshFolder("canon");
  std::filesystem::create_directories(dir + "real");
  std::filesystem::create_directory_symlink(dir + "real", dir + "link");
  // An empty or blank program name gives an empty path rather than the folder itself.
  EXPECT_EQ(CanonicalProgramPath(dir, ""), "");
  EXPECT_EQ(CanonicalProgramPath(dir, "  "), "");
  const std::string real = std::filesystem::canonical(dir + "real").string();
  // Backslashes count as separators, ".." is resolved, and the link is followed to the real
  // folder, even though "demo" itself does not exist.
  EXPECT_EQ(CanonicalProgramPath(dir, "link\\x\\..\\demo"), real + "/demo");
  // An absolute name ignores the folder argument and is only normalised.
  EXPECT_EQ(CanonicalProgramPath(dir, "/opt/../opt/demo"), "/opt/demo");
}

class RealProcesses : public test::ApplyFixture {};

TEST_F(RealProcesses, DeletedProgramFileStillMatchesAndEndsOnSigterm) {
  const std::string sleeper = CopyProgram(app_ + "sleeper");
  PosixProcessLauncher launcher;
  LaunchRequest r;
  r.argv = {sleeper, "60000"};
  ASSERT_TRUE(launcher.Launch(r).started);
  ASSERT_TRUE(WaitForFile(sleeper + ".ready"));
  // The canonical path is taken before the rename, because afterwards the same path names the new
  // file.
  const std::string path = std::filesystem::canonical(sleeper).string();
  // Replaced by rename while running: the old program now shows as " (deleted)".
  Write(app_ + "new", "x");
  std::filesystem::rename(app_ + "new", sleeper);
  // The running process still matches the path after its program file has been replaced.
  const auto pids = FindProcessesByPath(RealProcessTable(), path);
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_TRUE(RealProcessTable().Terminate(pids[0], std::chrono::seconds(5)));
  // No done marker means the sleeper was ended by the signal and did not finish on its own.
  EXPECT_FALSE(std::filesystem::exists(sleeper + ".done"));
  EXPECT_TRUE(FindProcessesByPath(RealProcessTable(), path).empty());
}

TEST_F(RealProcesses, StubbornProgramIsKilledAfterTheGrace) {
  const std::string stubborn = CopyProgram(app_ + "stubborn");
  PosixProcessLauncher launcher;
  LaunchRequest r;
  r.argv = {stubborn};
  ASSERT_TRUE(launcher.Launch(r).started);
  ASSERT_TRUE(WaitForFile(stubborn + ".ready"));
  // With a 200 ms grace period, a program that keeps running is still ended, and the count of one
  // shows it was matched once.
  EXPECT_EQ(KillProcessByPath(RealProcessTable(), stubborn, std::chrono::milliseconds(200)), 1);
  EXPECT_TRUE(FindProcessesByPath(RealProcessTable(), stubborn).empty());
}

}  // namespace
}  // namespace frelvane
