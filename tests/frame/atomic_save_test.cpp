// Atomic saving: new and replaced files, kept permissions and links, and failures that leave
// the old file and no temporary file behind.
#include "frame/atomic_save.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class AtomicSave : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("trx-atomic-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // Names in the folder other than the ones given (left-over temporary files).
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(AtomicSave, CreatesAndReplacesFiles) {
  const fs::path target = dir_ / "a.trx";
  ASSERT_TRUE(trx::atomic_save(target, "first\r\n").ok());
  EXPECT_EQ(slurp(target), "first\r\n");

  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(trx::atomic_save(target, "").ok());
  EXPECT_EQ(slurp(target), "");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
  EXPECT_EQ(entries(), 1u) << "no temporary file left";
}

TEST_F(AtomicSave, LongestFileNamesCanBeSaved) {
  // The temporary file beside the target must not need a longer name than the target's own.
  for (const std::size_t length : {std::size_t{200}, std::size_t{255}}) {
    const fs::path target = dir_ / (std::string(length - 4, 'n') + ".trx");
    const trx::Status st = trx::atomic_save(target, "data");
    ASSERT_TRUE(st.ok()) << length << ": " << st.message();
    EXPECT_EQ(slurp(target), "data");
    fs::remove(target);
    EXPECT_EQ(entries(), 0u);
  }
}

TEST_F(AtomicSave, ManySmallAndLargeWrites) {
  const fs::path target = dir_ / "big.trx";
  std::string expected;
  trx::AtomicFile file(target);
  ASSERT_TRUE(file.status().ok()) << file.status().message();
  EXPECT_EQ(entries(), 1u);  // the temporary file only
  EXPECT_FALSE(fs::exists(target));
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "S 07.03.2019 " + std::to_string(i) + "\r\n";
    expected += line;
    ASSERT_TRUE(file.write(line));
  }
  const std::string block(200000, 'x');
  expected += block;
  ASSERT_TRUE(file.write(block));
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(slurp(target), expected);
  EXPECT_FALSE(file.commit().ok()) << "a second commit is refused";
  EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicSave, SymbolicLinkStaysALink) {
  const fs::path real = dir_ / "real.trx";
  const fs::path link = dir_ / "link.trx";
  put(real, "old");
  fs::create_symlink(real, link);
  ASSERT_TRUE(trx::atomic_save(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(real), "new");
  EXPECT_EQ(entries(), 2u);
}

TEST_F(AtomicSave, FailuresKeepTheOldFileAndLeaveNoTemporary) {
  // A folder that does not exist.
  const trx::Status missing = trx::atomic_save(dir_ / "no" / "a.trx", "x");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.file, (dir_ / "no" / "a.trx").string());
  EXPECT_NE(missing.reason.find("No such file or directory"), std::string::npos) << missing.reason;

  // A folder where the file should go.
  fs::create_directory(dir_ / "sub");
  put(dir_ / "sub" / "keep", "k");
  const trx::Status folder = trx::atomic_save(dir_ / "sub", "x");
  EXPECT_FALSE(folder.ok());
  EXPECT_NE(folder.reason.find("cannot replace the file"), std::string::npos) << folder.reason;
  EXPECT_EQ(slurp(dir_ / "sub" / "keep"), "k");

  // An abandoned save.
  const fs::path target = dir_ / "a.trx";
  put(target, "old");
  {
    trx::AtomicFile file(target);
    ASSERT_TRUE(file.write("half"));
  }
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(entries(), 2u) << "only sub/ and a.trx";
}

TEST_F(AtomicSave, WriteErrorIsReportedAndTheOldFileKept) {
  const fs::path target = dir_ / "a.trx";
  put(target, "old");
  // Files may not grow beyond 4 KiB in this process: the writes fail with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const trx::Status st = trx::atomic_save(target, std::string(300000, 'y'));
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("a.trx: cannot write: File too large"), std::string::npos)
      << st.message();
  EXPECT_EQ(slurp(target), "old");
  EXPECT_EQ(entries(), 1u);
}

// A save killed during its write leaves its temporary file; the next save of that file removes
// it, and only it: not another file's, not a name of another pattern, not a file that is too
// new to tell from a save just starting, and not the file of a save still running.
TEST_F(AtomicSave, TheNextSaveRemovesWhatKilledSavesOfItsFileLeft) {
  const fs::path target = dir_ / "data.trx";
  put(target, "old");
  const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const std::string killed = ".data.trx.0123456789abcdef.tmp";
  const std::string kept[] = {".data.trx.fedcba9876543210.tmp",  // new: may be starting
                              ".other.trx.0123456789abcdef.tmp", ".data.trx.0123456789abcdeg.tmp",
                              ".data.trx.01234.tmp", "data.trx.0123456789abcdef.tmp"};
  put(dir_ / killed, "half a survey");
  fs::last_write_time(dir_ / killed, an_hour_ago);
  for (const std::string& name : kept) {
    put(dir_ / name, "x");
    if (name != kept[0]) fs::last_write_time(dir_ / name, an_hour_ago);
  }
  trx::AtomicFile running(target);  // another save of the same file, still writing
  ASSERT_TRUE(running.write("other"));
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator(dir_)) before.insert(e.path().filename().string());
  for (const std::string& name : before) {  // the running save's file, made to look old too
    if (name.starts_with(".data.trx.") && name != killed &&
        std::find(std::begin(kept), std::end(kept), name) == std::end(kept))
      fs::last_write_time(dir_ / name, an_hour_ago);
  }

  ASSERT_TRUE(trx::atomic_save(target, "new").ok());
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator(dir_)) after.insert(e.path().filename().string());
  before.erase(killed);
  EXPECT_EQ(after, before);
  EXPECT_EQ(slurp(target), "new");
  ASSERT_TRUE(running.commit().ok()) << "the running save lost its temporary file";
  EXPECT_EQ(slurp(target), "other");
}

}  // namespace
