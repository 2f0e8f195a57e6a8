// A test fixture that switches the C and C++ locales to one that writes a decimal comma.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <stdexcept>
#include <string>

namespace test {

// Switches the C and C++ locales to a comma-decimal one for the test. When none is installed,
// one is made with localedef in a private folder (LOCPATH); without either the test is skipped.
class CommaDecimalLocale : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (use(name)) return;
    }
    char pattern[] = "/tmp/trx-locale-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no folder for a generated locale";
    folder_ = pattern;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder_.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    (void)std::system(command.c_str());  // warnings give a non-zero status; use() decides
    ::setenv("LOCPATH", folder_.c_str(), 1);
    if (use("de_DE.UTF-8")) return;
    GTEST_SKIP() << "no comma-decimal locale is installed and localedef could not make one";
  }

  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    if (!folder_.empty()) {
      ::unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(folder_, ec);
    }
  }

private:
  // True when the locale could be set and really writes a decimal comma.
  static bool use(const char* name) {
    try {
      std::locale::global(std::locale(name));
    } catch (const std::runtime_error&) {
      return false;
    }
    if (std::setlocale(LC_ALL, name) == nullptr) return false;
    char text[8];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
  }

  std::filesystem::path folder_;
};

}  // namespace test
