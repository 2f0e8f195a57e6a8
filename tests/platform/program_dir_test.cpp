#include "platform/program_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ProgramDir, OverrideGetsTrailingSlash) {
  {
    ScopedEnv env("TRXFLUX_PROGRAM_DIR", "/opt/trx");
    EXPECT_EQ(trx::program_dir(), "/opt/trx/");
    EXPECT_EQ(trx::program_file_path("Ellipsoid.ini"), "/opt/trx/Ellipsoid.ini");
  }
  ScopedEnv env("TRXFLUX_PROGRAM_DIR", "/opt/trx/");
  EXPECT_EQ(trx::program_file_path("WMM.COF"), "/opt/trx/WMM.COF");
}

TEST(ProgramDir, ExecutableFolderWithoutOverride) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv env("TRXFLUX_PROGRAM_DIR", value);
    const std::string dir = trx::program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(dir, TRX_TEST_BINARY_DIR)) << dir;
    EXPECT_EQ(trx::program_file_path("x.trx"), dir + "x.trx");
  }
}

}  // namespace
