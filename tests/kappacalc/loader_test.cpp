// trx-flux and its susceptibility library: the program finds libKappacalc.so in its own folder
// (in the build tree and wherever the folder is copied), and a missing library or one without
// the entry points stops it at start with the loader's message naming what is missing, before
// any window opens (nothing can be lost), instead of a crash in the middle of a session.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code = -1;
  bool signalled = false;
  std::string errors;
};

// Runs `program` (the loader acts before main, so no display is needed) with its error
// output (and standard output) captured; gives up after 20 s by running it through timeout(1).
Outcome run(const fs::path& program, const fs::path& folder, bool trace = false) {
  const std::string err = (folder / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  std::string p = program.string();
  std::vector<char*> argv = {const_cast<char*>("timeout"), const_cast<char*>("20"), p.data(),
                             nullptr};
  pid_t pid = 0;
  Outcome r;
  // With LD_TRACE_LOADED_OBJECTS the loader lists where it found each library and stops.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  if (trace) env_text.emplace_back("LD_TRACE_LOADED_OBJECTS=1");
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  // The trace stops whatever runs first, so the program runs without timeout(1) then.
  char** args = trace ? argv.data() + 2 : argv.data();
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.signalled = WIFSIGNALED(status);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  std::ifstream in(err);
  r.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

class LoaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("kappacalc-loader-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(TRX_FLUX_BINARY, folder_ / "trx-flux");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path folder_;
};

TEST_F(LoaderTest, TheProgramTakesTheLibraryBesideIt) {
  fs::copy_file(KAPPACALC_LIBRARY, folder_ / "libKappacalc.so");
  const Outcome r = run(folder_ / "trx-flux", folder_, true);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_NE(r.errors.find("=> " + (folder_ / "libKappacalc.so").string()), std::string::npos)
      << r.errors;
}

TEST_F(LoaderTest, AMissingLibraryStopsTheStartWithAMessageNamingIt) {
  const Outcome r = run(folder_ / "trx-flux", folder_);
  EXPECT_FALSE(r.signalled);
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_NE(r.errors.find("libKappacalc.so"), std::string::npos) << r.errors;
}

TEST_F(LoaderTest, ALibraryWithoutTheEntryPointsStopsTheStartWithAMessageNamingIt) {
  fs::copy_file(KAPPACALC_STUB, folder_ / "libKappacalc.so");
  const Outcome r = run(folder_ / "trx-flux", folder_);
  EXPECT_FALSE(r.signalled);
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_NE(r.errors.find("CalcMagSusc"), std::string::npos) << r.errors;
}

}  // namespace
