// Numbers never depend on the locale: the free-form reader, the format engine, the site files
// and the coefficient files read and write the same under a comma-decimal locale as under "C".
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include "app/trxloc.hpp"
#include "app/wmmmodel.hpp"
#include "frame/format.hpp"
#include "frame/freeform.hpp"

namespace {

namespace fs = std::filesystem;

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
      fs::remove_all(folder_, ec);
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

  fs::path folder_;
};

TEST_F(CommaDecimalLocale, NumbersReadAndWriteAsUnderC) {
  double field = 0.0, scaled = 0.0;
  float small = 0.0f;
  ASSERT_TRUE(trx::read_free("48000.125, 1.5D3 +.5", {&field, &scaled, &small}).ok());
  EXPECT_EQ(field, 48000.125);
  EXPECT_EQ(scaled, 1500.0);
  EXPECT_EQ(small, 0.5f);

  EXPECT_EQ(trx::format_values("(F9.3,1X,F6.1)", {48000.125, 1500.0}), "48000.125 1500.0");

  const trx::LocationFile sites = trx::parse_location_file("[S]\nOne 116.5 39.25 43.5\n");
  const auto* places = sites.places_of("S");
  ASSERT_TRUE(places != nullptr && places->size() == 1);
  EXPECT_EQ((*places)[0].longitude, 116.5f);
  EXPECT_EQ((*places)[0].latitude, 39.25f);
  EXPECT_EQ((*places)[0].elevation, 43.5f);

  // A published test value of the coefficient file, as in the model's own tests.
  trx::WmmModel model;
  const trx::Status read = model.read_cof_file(TRX_GEOMAG_DATA_DIR "/WMM2020.COF");
  ASSERT_TRUE(read.ok()) << read.message();
  const auto f = model.field(66, 14, 143, 2020.0f, model.epoch());
  EXPECT_NEAR(f.declination, 0.12, 0.01);
  EXPECT_NEAR(f.inclination, 13.08, 0.01);
  EXPECT_NEAR(f.total, 35847.5, 0.3);
}

}  // namespace
