// The ellipsoid list: entries, lines passed over, the cap of 19, and files that give none.
#include "survey/ellipsoid.hpp"
#include "survey/gausskrueger.hpp"
#include "tests/survey/native_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace trx {
namespace {

using ::testing::HasSubstr;

// The expected table of five entries shows which lines are passed over. These are a line with no
// name, non-numeric or NaN values, a negative semi-major axis and an inverse flattening of 0.5. A
// zero inverse flattening is kept, and means a sphere.
TEST(Ellipsoid, LinesGiveEntriesOrArePassedOver) {
  // Text after the section header is allowed, and CRLF ends lines.
  std::string ini = "[Ellipsoid]  comment\r\n\r\nWGS-84=6378137,298.257223563\r\n";
  ini += "=6378137,298\nX=abc,def\nNaN=NaN,298\nNeg=-1,298\nFlat=6378137,0.5\n";
  // The Sphere line ends in a lone CR. The Krassovsky line puts spaces around '=' and separates
  // its numbers with a space instead of a comma.
  ini += "Sphere=6371000,0\rKrassovsky1940 = 6378245 298.3\n";
  ini += "A name of more than thirty-two characters=6378137,298.257223563\n";
  ini += std::string(40, '\x98') + "=6378137,298.3\n";
  std::vector<Ellipsoid> table;
  ASSERT_TRUE(parse_ellipsoid_ini(ini, "Ellipsoid.ini", table).ok());
  ASSERT_EQ(table.size(), 5U);
  EXPECT_EQ(table[0].name, "WGS-84");
  EXPECT_EQ(table[0].a, 6378137.0);
  EXPECT_EQ(table[0].inverse_flattening, 298.257223563);
  EXPECT_EQ(table[1].name, "Sphere");
  EXPECT_EQ(table[1].flattening(), 0.0);
  EXPECT_EQ(table[2].name, "Krassovsky1940");
  EXPECT_EQ(table[3].name, "A name of more than thirty-two c");
  EXPECT_EQ(table[4].name, std::string(32, '\x98'));  // no UTF-8: cut at 32 bytes
  // An unknown name yields index 0, the same as the first entry.
  EXPECT_EQ(find_ellipsoid(table, "Krassovsky1940"), 2U);
  EXPECT_EQ(find_ellipsoid(table, "none"), 0U);

  // A sphere projects to finite values.
  const GkPoint p = gauss_krueger(118, 40, 6, 117, table[1].a, table[1].flattening());
  EXPECT_TRUE(std::isfinite(p.easting) && std::isfinite(p.northing));
}

// The list the build lays out in the program folder.
TEST(Ellipsoid, ShippedListHasTheUsualEllipsoids) {
  std::vector<Ellipsoid> table;
  // The path climbs from the test data folder to the resources laid out for the program folder.
  const std::string file =
      std::string(TRX_TEST_DATA_DIR) + "/../../resources/main/programdir/Ellipsoid.ini";
  ASSERT_TRUE(read_ellipsoid_ini(file, table).ok());
  ASSERT_EQ(table.size(), 5U);
  EXPECT_EQ(table[0].name, "WGS-84");
  EXPECT_EQ(table[0].inverse_flattening, 298.257223563);
  EXPECT_EQ(table[1].name, "CGCS2000");
  EXPECT_EQ(table[3].name, "Krassovsky1940");
  EXPECT_EQ(table[3].a, 6378245.0);
}

TEST(Ellipsoid, AtMostNineteenEntries) {
  std::string ini = "[Ellipsoid]\n";
  // 25 entries are offered; only the first 19, E0 to E18, are kept.
  for (int i = 0; i < 25; ++i) ini += "E" + std::to_string(i) + "=6378137,298.3\n";
  std::vector<Ellipsoid> table;
  ASSERT_TRUE(parse_ellipsoid_ini(ini, "Ellipsoid.ini", table).ok());
  ASSERT_EQ(table.size(), 19U);
  EXPECT_EQ(table.back().name, "E18");
}

TEST(Ellipsoid, FilesGivingNoEntryAreRefusedWithAReason) {
  const struct Case {
    const char* bytes;
    const char* reason;
  } cases[] = {
      {"[Ellipsoids]\nWGS-84=6378137,298.257223563\n", "does not begin with"},
      {"", "does not begin with"},
      {"[Ellipsoid]\n=1,2\nX=abc,def\n", "no usable line"},
  };
  for (const Case& c : cases) {
    // The table starts with an "old" entry, so each refusal must be seen to empty it instead of
    // leaving earlier content.
    std::vector<Ellipsoid> table{Ellipsoid{"old", 1, 0}};
    const Status st = parse_ellipsoid_ini(c.bytes, "Ellipsoid.ini", table);
    EXPECT_THAT(st.reason, HasSubstr(c.reason)) << c.bytes;
    EXPECT_EQ(st.file, "Ellipsoid.ini");
    EXPECT_TRUE(table.empty());
  }
  // A missing file is reported and not created.
  test::TempDir dir;
  std::vector<Ellipsoid> table;
  const std::string missing = dir.path("Ellipsoid.ini");
  EXPECT_THAT(read_ellipsoid_ini(missing, table).reason, HasSubstr("cannot be opened"));
  EXPECT_FALSE(std::filesystem::exists(missing));
  // Once written, the same path reads with a single entry.
  test::write_bytes(missing, "[Ellipsoid]\nWGS-84=6378137,298.257223563\n");
  EXPECT_TRUE(read_ellipsoid_ini(missing, table).ok());
  EXPECT_EQ(table.size(), 1U);
}

}  // namespace
}  // namespace trx
