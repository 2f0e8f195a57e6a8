// The configuration store under concurrent threads and processes.
#include "updater/core/config.hpp"

#include "fakes.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>

namespace frelvane {
namespace {

// Runs body in two processes (this one and a forked child), each with four threads.
template <typename Body>
void InTwoProcessesFourThreads(Body body) {
  // The fork comes before any thread starts, so the child is a copy of this single thread only;
  // the child runs body with process 1 and this process with process 0.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  auto run = [&](int process) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { body(process, t); });
    for (auto& t : threads) t.join();
  };
  if (child == 0) {
    run(1);
    // The child leaves through _exit so it skips exit handlers and the test framework's own
    // shutdown in its copy of the process.
    _exit(0);
  }
  run(0);
  int status = 0;
  // The parent waits for its own child and requires a normal exit with status 0, so the child's
  // work is finished before any result is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

std::unique_ptr<Config> MakeConfig(const std::string& root) {
  ConfigParams p;
  p.appDir = root + "app/";
  p.baseName = "upd";
  p.folders.tempBase = root + "cache/";
  p.folders.runtime = root + "run/";
  return std::make_unique<Config>(p);
}

// Two processes, four threads each and 200 lines per thread make 1600 lines; every line must start
// with '[' and end with the whole 300-character payload, so two writes that mix into one line fail
// a check.
TEST(ConfigConcurrency, LogLinesStayWhole) {
  const std::string root = test::FreshFolder("logconc");
  std::filesystem::create_directories(root + "app");
  // The lock folder is set before the fork, so both processes use the same folder under run/.
  SetNamedLockFolder(root + "run/");
  std::ofstream(root + "app/upd.ini") << "[Frelvane]\nLog=u.log\n";
  const std::string payload(300, 'p');
  InTwoProcessesFourThreads([&](int process, int thread) {
    // Each thread builds its own Config, so threads and processes share only the files and the
    // named locks.
    auto c = MakeConfig(root);
    for (int i = 0; i < 200; ++i) {
      c->WriteLog("p" + std::to_string(process) + "t" + std::to_string(thread) + "#" +
                  std::to_string(i) + payload);
    }
  });
  auto text = ReadWholeFile(root + "app/u.log");
  ASSERT_TRUE(text);
  LineReader reader(*text);
  std::string line;
  int lines = 0;
  while (reader.ReadAnsiLine(line)) {
    ++lines;
    ASSERT_EQ(line.front(), '[');
    ASSERT_TRUE(line.size() > payload.size() &&
                line.compare(line.size() - payload.size(), payload.size(), payload) == 0)
        << line;
  }
  EXPECT_EQ(lines, 2 * 4 * 200);
}

// Process 0 writes only ListFileZip and process 1 only OwerCheckTm, 25 values per thread; thread 2
// at i = 0 writes 201.
TEST(ConfigConcurrency, InterleavedWritesOfTwoKeysKeepBoth) {
  const std::string root = test::FreshFolder("iniconc");
  std::filesystem::create_directories(root + "app");
  SetNamedLockFolder(root + "run/");
  std::ofstream(root + "app/upd.ini") << "[UPDATEINFO]\nListURL=http://h/l.xml\n";
  InTwoProcessesFourThreads([&](int process, int thread) {
    auto c = MakeConfig(root);
    const std::string key = process == 0 ? "ListFileZip" : "OwerCheckTm";
    for (int i = 0; i < 25; ++i) {
      const std::string v = std::to_string(thread * 100 + i + 1);
      ASSERT_TRUE(c->WriteIniValue("Frelvane", key, &v));
    }
  });
  auto c = MakeConfig(root);
  // Which thread wrote last varies from run to run, so only that each key survives is checked.
  EXPECT_FALSE(c->GetIniValue("Frelvane", "ListFileZip").empty());
  EXPECT_FALSE(c->GetIniValue("Frelvane", "OwerCheckTm").empty());
}

}  // namespace
}  // namespace frelvane
