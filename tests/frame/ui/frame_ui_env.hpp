// Shared by the frame GUI tests: a fresh settings folder and program folder per test, and the
// test dialogs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace frame_test {

inline constexpr int picker_dialog =
    9501;  // real field 10 (-180..180), "DATEANDTIME" label 1052, buttons 1, 2
inline constexpr int no_picker_dialog =
    9502;  // no placeholder: drop-down 20, grid 21 (2 columns), buttons 1, 2
inline constexpr int angle_field = 10;
inline constexpr int option_list = 20;
inline constexpr int grid = 21;

void register_test_dialogs();

// Points TRXFLUX_CONFIG_DIR and TRXFLUX_PROGRAM_DIR at new empty folders.
class FolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/trx-frame-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "program");
    ::setenv("TRXFLUX_CONFIG_DIR", (root_ / "config").c_str(), 1);
    ::setenv("TRXFLUX_PROGRAM_DIR", (root_ / "program").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TRXFLUX_CONFIG_DIR");
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
  std::string program() const { return (root_ / "program").string() + "/"; }
};

}  // namespace frame_test
