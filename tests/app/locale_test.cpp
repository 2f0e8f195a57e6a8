// Numbers never depend on the locale: the free-form reader, the format engine, the site files
// and the coefficient files read and write the same under a comma-decimal locale as under "C".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include "app/trxloc.hpp"
#include "tests/app/comma_locale.hpp"
#include "app/wmmmodel.hpp"
#include "frame/format.hpp"
#include "frame/freeform.hpp"

namespace {

namespace fs = std::filesystem;
using test::CommaDecimalLocale;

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
