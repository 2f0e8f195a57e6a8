/*
 * Checks how the program folder and the per-user data folder are chosen from environment
 * variables: a TRXFLUX_PROGRAM_DIR override, or else the folder holding the test binary, plus a
 * folder under XDG_DATA_HOME. Each test changes variables only through ScopedEnv, which puts the
 * earlier value back, or removes the variable, when it leaves scope, so no test leaks settings
 * into the next. Every folder returned ends in a slash, so file names are appended to it directly.
 */
#include "platform/program_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
  // The old value is read before anything changes; a null value unsets the variable, so both an
  // unset and a set variable can be tested.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Restoring in the destructor puts the variable back even when an ASSERT leaves the test early.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty when the variable was unset beforehand, so the destructor unsets it again instead of
  // setting it to an empty string.
  std::optional<std::string> old_;
};

TEST(ProgramDir, OverrideGetsTrailingSlash) {
  {
    // No trailing slash is given here, and one is added; the second override below already ends in
    // a slash and shows it is not doubled.
    ScopedEnv env("TRXFLUX_PROGRAM_DIR", "/opt/trx");
    EXPECT_EQ(trx::program_dir(), "/opt/trx/");
    EXPECT_EQ(trx::program_file_path("Ellipsoid.ini"), "/opt/trx/Ellipsoid.ini");
  }
  ScopedEnv env("TRXFLUX_PROGRAM_DIR", "/opt/trx/");
  EXPECT_EQ(trx::program_file_path("WMM.COF"), "/opt/trx/WMM.COF");
}

TEST(ProgramDir, ExecutableFolderWithoutOverride) {
  // Both an unset and an empty override fall back to the executable's folder.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("TRXFLUX_PROGRAM_DIR", value);
    const std::string dir = trx::program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // equivalent compares the folders themselves, so different spellings of the same path still
    // match.
    EXPECT_TRUE(std::filesystem::equivalent(dir, TRX_TEST_BINARY_DIR)) << dir;
    EXPECT_EQ(trx::program_file_path("x.trx"), dir + "x.trx");
  }
}

// Run-time files go to the program folder while it is writable, else to the per-user data
// folder; readers look in both.
TEST(ProgramDir, WritableDataFolderFallsBackToUserFolder) {
  namespace fs = std::filesystem;
  // A per-process name keeps parallel runs apart, and the folder is cleared first in case an
  // earlier run left it.
  const fs::path root = fs::path(::testing::TempDir()) / ("data-dir-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "program");
  fs::create_directories(root / "user");
  ScopedEnv program("TRXFLUX_PROGRAM_DIR", (root / "program").c_str());
  ScopedEnv user("XDG_DATA_HOME", (root / "user").c_str());
  const std::string user_dir = (root / "user").string() + "/Velmorande/TRX-Flux/";
  EXPECT_EQ(trx::user_data_dir(), user_dir);

  const std::string in_program = (root / "program").string() + "/trxfmt/";
  // The subfolder is created in the program folder, because that folder is writable at this point.
  EXPECT_EQ(trx::writable_data_dir("trxfmt/"), in_program);
  EXPECT_TRUE(fs::is_directory(in_program));
  EXPECT_TRUE(fs::is_empty(in_program));  // the probe file is gone
  EXPECT_EQ(trx::data_dirs("trxfmt/"),
            (std::vector<std::string>{in_program, user_dir + "trxfmt/"}));

  // With the owner write bit removed the program folder cannot take the new subfolder. The bit is
  // added back before any check can fail, so the final remove_all can still delete the tree.
  if (::geteuid() != 0) {  // permissions do not bind root
    fs::permissions(root / "program", fs::perms::owner_write, fs::perm_options::remove);
    // The subfolder made earlier is removed, so writable_data_dir has to try creating it again.
    fs::remove_all(in_program);
    const std::string fallback = trx::writable_data_dir("other/");
    fs::permissions(root / "program", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(fallback, user_dir + "other/");
    EXPECT_TRUE(fs::is_directory(fallback));
  }
  {
    // A program "folder" that is a file cannot be written into either.
    std::ofstream(root / "program" / "plain").put('x');
    // A plain file stands in as the program folder, so the fallback is tested even when running as
    // root.
    ScopedEnv plain("TRXFLUX_PROGRAM_DIR", (root / "program" / "plain").c_str());
    EXPECT_EQ(trx::writable_data_dir("trxfmt/"), user_dir + "trxfmt/");
  }
  fs::remove_all(root);
}

}  // namespace
