/*
 * Tests the geomagnetic model code: reading coefficient files, computing the field from them,
 * choosing a file by release date and listing the files of a folder. Published coefficient files
 * are read from kDataDir, while the GeomagFolder fixture gives each test an empty temporary folder
 * and its write helper puts hand-made files there. zero_coefficients supplies a complete all-zero
 * list, so a test can append only the lines it cares about; later lines replace earlier ones for
 * the same degree and order. Float results are checked against published values, against an
 * independent dipole field and against synthesize_field<double> over the same coefficients.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/coflist.hpp"
#include "app/wmmmodel.hpp"

namespace {

namespace fs = std::filesystem;

// Built from a compile-time macro; the trailing slash lets load and head_of simply append a file
// name.
const std::string kDataDir = TRX_GEOMAG_DATA_DIR "/";

// A fresh, empty folder per test.
class GeomagFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in this writable array in place, which is why it is not a string
    // literal.
    char pattern[] = "/tmp/trx-geomag-test-XXXXXX";
    // An ASSERT in SetUp stops the test before it touches a folder that was never made.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when the folder is already gone.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The trailing slash matters: tests compare the Status file name with folder() + name, so it
  // must be the exact path handed to the reader.
  std::string folder() const { return root_.string() + "/"; }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = folder() + name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path root_;
};

// A coefficient line "n m 0 0 0 0" for every degree and order 1..12: a complete model of 0s
// that test files put before the lines they show.
std::string zero_coefficients() {
  std::string text;
  // Degrees 1 to 12 with orders 0 to n give 2 + 3 + ... + 13 = 90 lines.
  for (int n = 1; n <= trx::kWmmMaxDegree; ++n) {
    for (int m = 0; m <= n; ++m) text += std::to_string(n) + " " + std::to_string(m) + " 0 0 0 0\n";
  }
  return text;
}

// The first `lines` lines of a published coefficient file.
std::string head_of(const std::string& file, int lines) {
  std::ifstream in(kDataDir + file);
  std::string text, line;
  // Stops early without error when the file has fewer lines than asked.
  for (int i = 0; i < lines && std::getline(in, line); ++i) text += line + "\n";
  return text;
}

trx::WmmModel load(const std::string& file) {
  trx::WmmModel model;
  // EXPECT rather than ASSERT, because gtest's fatal asserts cannot be used in a function
  // returning a value; a failed read is reported and the test goes on.
  const trx::Status s = model.read_cof_file(kDataDir + file);
  EXPECT_TRUE(s.ok()) << s.message();
  return model;
}

// The test values published with the coefficient files. Tolerance: declination and
// inclination 0.01 degrees, total field 0.3 nT (the float synthesis is within 0.2 nT of a
// double one; the published values are rounded to 0.01 degrees and 0.1 nT).
struct OfficialCase {
  const char* file;
  float year, alt_km, lat, lon;
  float decl, incl, total;
};

TEST(WmmModel, MatchesPublishedTestValues) {
  const OfficialCase cases[] = {
      {"WMM2020.COF", 2020.0f, 66, 14, 143, 0.12f, 13.08f, 35847.5f},
      {"WMM2020.COF", 2020.0f, 18, 0, 21, 1.05f, -26.46f, 32745.6f},
      {"WMM2020.COF", 2020.5f, 6, -36, -137, 20.16f, -52.21f, 41630.3f},
      {"WMM2020.COF", 2020.5f, 63, 26, 81, 0.43f, 40.84f, 45914.9f},
      {"WMM2025.COF", 2025.0f, 0, 80, 0, 1.28f, 83.21f, 55178.5f},
      {"WMM2025.COF", 2027.5f, 100, -80, 240, 67.93f, -72.10f, 51825.7f},
  };
  for (const auto& c : cases) {
    auto model = load(c.file);
    // The model's own epoch is passed, so each case uses the epoch of the file just loaded.
    const auto f = model.field(c.alt_km, c.lat, c.lon, c.year, model.epoch());
    const std::string where = std::string(c.file) + " at " + std::to_string(c.year) + ", " +
                              std::to_string(c.lat) + ", " + std::to_string(c.lon);
    EXPECT_NEAR(f.declination, c.decl, 0.01) << where;
    EXPECT_NEAR(f.inclination, c.incl, 0.01) << where;
    EXPECT_NEAR(f.total, c.total, 0.3) << where;
  }
}

// A dipole model (degree 1 only) against the field of a point dipole evaluated in
// earth-centred Cartesian coordinates with 30-digit arithmetic and projected onto the
// geodetic north, east and up directions (a derivation independent of the spherical-harmonic
// recursions). Tolerance: 1e-4 degrees and 0.02 nT (float rounding).
TEST_F(GeomagFolder, DipoleMatchesCartesianField) {
  // The degree-1 lines come after the zero filler and replace its zeros; the line of 9s ends the
  // list.
  const std::string path = write("dipole.cof",
                                 "    2020.0   TEST-DIPOLE   01/01/2020\n" +
                                     zero_coefficients() +  // degrees 2 to 12 all 0
                                     "  1  0  -30000.0   0.0   10.0   0.0\n"
                                     "  1  1   -1500.0   4800.0   8.0  -20.0\n"
                                     "999999999999999999999999999999999999999999999999\n");
  struct Case {
    float alt, lat, lon, year;
    double decl, incl, total;
  };
  const Case cases[] = {
      {0, 0, 0, 2020.0f, -9.090277, 5.639337, 30429.8254},
      {0, 45, 30, 2022.5f, -12.346839, 60.805117, 46615.7458},
      {100, -60, -120, 2020.0f, 11.513816, -69.048489, 49668.9401},
      {0, 89.5f, 10, 2020.0f, -94.317938, 85.235415, 60628.5767},
      {5, -33.3f, 200, 2021.0f, 11.165088, -51.355962, 41258.1437},
      {0, 90, 0, 2020.0f, -107.354025, 85.208937, 60621.8551},  // the poles: limit terms
      {0, -90, 0, 2020.0f, -72.645975, -85.208937, 60621.8551},
  };
  trx::WmmModel model;
  ASSERT_TRUE(model.read_cof_file(path).ok());
  for (const auto& c : cases) {
    const auto f = model.field(c.alt, c.lat, c.lon, c.year, model.epoch());
    // The same synthesis in double precision serves as a reference, which is why the float
    // tolerances are wider than the double ones (2e-3 against 1e-5 degrees for declination).
    const auto d = trx::synthesize_field<double>(model.coefficients(), c.alt, c.lat, c.lon, c.year);
    const std::string where = std::to_string(c.lat) + ", " + std::to_string(c.lon);
    EXPECT_NEAR(f.declination, c.decl, 2e-3) << where;
    EXPECT_NEAR(f.inclination, c.incl, 1e-4) << where;
    EXPECT_NEAR(f.total, c.total, 0.02) << where;
    EXPECT_NEAR(d.declination, c.decl, 1e-5) << "double " << where;
    EXPECT_NEAR(d.inclination, c.incl, 1e-5) << "double " << where;
    EXPECT_NEAR(d.total, c.total, 1e-3) << "double " << where;
  }
}

TEST(WmmModel, FloatWithinAFractionOfANanoteslaOfDouble) {
  auto model = load("WMM2025.COF");
  // A fixed seed makes the 3000 points the same on every run; longitudes from -180 to 360 cover
  // both the signed and the 0 to 360 conventions.
  std::mt19937 rng(20250101);
  std::uniform_real_distribution<float> lat(-90, 90), lon(-180, 360), alt(-1, 100),
      year(2025, 2030);
  double worst = 0;
  for (int i = 0; i < 3000; ++i) {
    const float a = alt(rng), la = lat(rng), lo = lon(rng), t = year(rng);
    const auto f = model.field(a, la, lo, t, model.epoch());
    const auto d = trx::synthesize_field<double>(model.coefficients(), a, la, lo, t);
    // worst is kept so the final check covers the largest gap over all points, while the ASSERT
    // stops at the first point beyond 0.3 nT.
    worst = std::max(worst, std::fabs(f.total - d.total));
    ASSERT_NEAR(f.total, d.total, 0.3) << la << ", " << lo << ", " << a << " km, " << t;
  }
  EXPECT_LT(worst, 0.3);
}

TEST(WmmModel, PolesFiniteAndGridVariation) {
  auto model = load("WMM2025.COF");
  for (float lat : {90.0f, -90.0f}) {
    const auto f = model.field(0, lat, 45, 2026.0f, model.epoch());
    EXPECT_TRUE(std::isfinite(f.declination) && std::isfinite(f.total)) << lat;
    EXPECT_GT(f.total, 50000.0f) << lat;
  }
  // North of the band, grid variation is declination minus longitude: at longitude 25 it is
  // declination - 25.
  const auto north = model.field(0, 60, 25, 2026.0f, model.epoch());
  EXPECT_FLOAT_EQ(north.grid_variation, north.declination - 25.0f);
  // South, the longitude is added: at longitude -70 it is declination - 70.
  const auto south = model.field(0, -60, -70, 2026.0f, model.epoch());
  EXPECT_FLOAT_EQ(south.grid_variation, south.declination - 70.0f);
  // At latitude 40, outside both polar bands, -999 marks it as undefined.
  EXPECT_EQ(model.field(0, 40, 25, 2026.0f, model.epoch()).grid_variation, -999.0f);
}

TEST(WmmModel, NewTimeAndNewFileRecomputeEverything) {
  auto model = load("WMM2025.COF");
  const auto a = model.field(0, 30, 110, 2025.0f, model.epoch());
  // last_time remembers the latest time asked for, here 2029.
  const auto b = model.field(0, 30, 110, 2029.0f, model.epoch());
  EXPECT_NE(a.total, b.total);
  EXPECT_EQ(model.last_time(), 2029.0f);
  EXPECT_EQ(model.field(0, 30, 110, 2025.0f, model.epoch()).total, a.total);
  // Reading a new file resets the remembered time and latitude to -1000, so the next call
  // recomputes instead of reusing values from the old model.
  ASSERT_TRUE(model.read_cof_file(kDataDir + "WMM2020.COF").ok());
  EXPECT_EQ(model.last_time(), -1000.0f);
  EXPECT_EQ(model.last_latitude(), -1000.0f);
  const auto c = model.field(0, 30, 110, 2025.0f, model.epoch());
  const auto fresh = load("WMM2020.COF").field(0, 30, 110, 2025.0f, 2020.0f);
  EXPECT_EQ(c.total, fresh.total);
  // A model with no file read yields a total field of 0 rather than failing.
  trx::WmmModel empty;
  EXPECT_EQ(empty.field(0, 30, 110, 2025.0f, 0).total, 0.0f);
}

TEST_F(GeomagFolder, LoaderStoresOnlyValidIndicesAndStopsAtNines) {
  // The header uses commas and is followed by a blank line, and both are accepted.
  const std::string path = write("odd.cof",
                                 "2020.0, ODD, 1/1/2020\n"
                                 "\n" +
                                     zero_coefficients() +
                                     "1 0 -30000 0 0 0\n"
                                     "1 2 999 999 0 0\n"    // m > n: skipped
                                     "13 0 999 0 0 0\n"     // beyond degree 12: ignored
                                     "-1 -3 999 999 0 0\n"  // negative: skipped
                                     "2 0 -2000 50 0 0\n"   // h of order 0 is not stored
                                     "999999999999999999999999999999999999999999999999\n"
                                     "2 1 777 777 0 0\n");  // after the end line: not read
  std::string text;
  ASSERT_TRUE(trx::read_small_file(path, 4096, text).ok());
  const auto parsed = trx::parse_cof(text, path);
  ASSERT_TRUE(parsed.status.ok()) << parsed.status.message();
  // 90 filler lines plus the valid "1 0" and "2 0" lines; the skipped, ignored and unread lines
  // add nothing.
  EXPECT_EQ(parsed.lines_stored, 90 + 2);
  const auto& c = parsed.coefficients;
  EXPECT_EQ(c.model_name, "ODD");
  EXPECT_EQ(c.g[1][0], -30000.0f);
  // Stored coefficients are scaled: degree 2, order 0 gives -2000 × 1.5, while g[1][0] keeps
  // -30000, so degree 1, order 0 is scaled by 1.
  EXPECT_FLOAT_EQ(c.g[2][0], -2000.0f * 1.5f);  // Schmidt factor of degree 2, order 0
  EXPECT_EQ(c.h[2][0], 0.0f);
  EXPECT_EQ(c.g[2][1], 0.0f);
  for (int n = 0; n <= trx::kWmmMaxDegree; ++n) {
    for (int m = 0; m <= trx::kWmmMaxDegree; ++m) {
      if ((n == 1 && m == 0) || (n == 2 && m == 0)) continue;  // the rest are the filler's 0s
      EXPECT_EQ(c.g[n][m], 0.0f) << n << "," << m;
      EXPECT_EQ(c.h[n][m], 0.0f) << n << "," << m;
    }
  }
}

// The short file has the filler and one line but no line of 9s; loading it over WMM2020 must leave
// none of the old coefficients, so g[12][12] is 0 and the field equals a fresh model's.
TEST_F(GeomagFolder, ShortFileReplacesTheWholeModel) {
  const std::string shorter =
      write("short.cof", "2020.0 SHORT 1/1/2020\n" + zero_coefficients() + "1 0 -29000 0 0 0\n");
  auto model = load("WMM2020.COF");
  ASSERT_TRUE(model.read_cof_file(shorter).ok());
  trx::WmmModel fresh;
  ASSERT_TRUE(fresh.read_cof_file(shorter).ok());
  EXPECT_EQ(model.field(0, 30, 110, 2020.0f, 2020.0f).total,
            fresh.field(0, 30, 110, 2020.0f, 2020.0f).total);
  EXPECT_EQ(model.coefficients().g[12][12], 0.0f);
}

TEST_F(GeomagFolder, FailedReadsLeaveTheModelAndNameTheFile) {
  auto model = load("WMM2020.COF");
  const float before = model.field(0, 30, 110, 2020.0f, 2020.0f).total;
  // A missing file, an empty one, a header followed by 9s only, and a header whose items are in
  // the wrong order each fail, name the file and leave the loaded model unchanged.
  const std::string cases[] = {
      folder() + "missing.cof",
      write("empty.cof", ""),
      write("header_only.cof", "2020.0 WMM-2020 12/10/2019\n99999999999999999999\n"),
      write("no_header.cof", "WMM-2020 2020.0\n1 0 -29000 0 0 0\n"),
  };
  for (const auto& path : cases) {
    const trx::Status s = model.read_cof_file(path);
    EXPECT_FALSE(s.ok()) << path;
    EXPECT_EQ(s.file, path);
    EXPECT_EQ(model.field(0, 30, 110, 2020.0f, 2020.0f).total, before) << path;
  }
}

// Coefficients that are not numbers or absurdly large, and a list that stops before degree
// 12, are refused with the line named; a complete list without its end line of 9s is valid.
TEST_F(GeomagFolder, DamagedCoefficientsAreRefusedWithTheirLine) {
  auto model = load("WMM2020.COF");
  const float before = model.field(0, 30, 110, 2020.0f, 2020.0f).total;
  const std::string header = "2020.0 BAD 12/10/2019\n";
  const struct {
    const char* name;
    std::string text;
    std::int64_t line;
  } cases[] = {
      {"nan.cof", header + "1 0 nan 0 0 0\n" + zero_coefficients(), 2},
      {"inf.cof", header + zero_coefficients() + "3 1 0 inf 0 0\n", 92},
      {"huge.cof", header + "1 0 0 0 1e37 0\n" + zero_coefficients(), 2},
      {"cut.cof", head_of("WMM2020.COF", 30), 31},  // 29 coefficient lines, then the end
      {"gap.cof", header + "1 0 0 0 0 0\n1 1 0 0 0 0\n" + "9999999999999999999999\n", 4},
  };
  for (const auto& c : cases) {
    const trx::Status s = model.read_cof_file(write(c.name, c.text));
    EXPECT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.file, folder() + c.name);
    EXPECT_EQ(s.line, c.line) << c.name << ": " << s.message();
    EXPECT_EQ(model.field(0, 30, 110, 2020.0f, 2020.0f).total, before) << c.name;
  }
  // A header plus 90 coefficient lines make a complete list, so the missing 9s line is accepted
  // and the field matches the same file read in full.
  const std::string no_nines = write("no_nines.cof", head_of("WMM2020.COF", 91));
  ASSERT_TRUE(model.read_cof_file(no_nines).ok());
  EXPECT_EQ(model.field(0, 30, 110, 2020.0f, 2020.0f).total, before);
}

TEST(CofHeader, ReadsFiveItems) {
  trx::CofEntry e;
  // The header holds the epoch, the model name and a month/day/year date.
  ASSERT_TRUE(trx::read_cof_header("    2015.0            WMM-2015        12/15/2014", "a.cof", e));
  EXPECT_EQ(e.epoch, 2015.0f);
  EXPECT_EQ(e.model_name, "WMM-2015");
  EXPECT_EQ(e.release_month, 12);
  EXPECT_EQ(e.release_day, 15);
  EXPECT_EQ(e.release_year, 2014);
  EXPECT_EQ(trx::cof_item_text(e), "WMM-2015        12/15/2014");
  // The name is padded to 16 characters and followed by the 10-character date.
  EXPECT_EQ(trx::cof_item_text(e).size(), 26u);  // 16 + 10; the list item pads no further
  for (const char* bad : {"", "2015.0 WMM-2015", "2015.0 WMM-2015 12/15", "x WMM 1/2/2014",
                          "2015.0 WMM 12/15/20x14"}) {
    trx::CofEntry keep;
    keep.model_name = "kept";
    // A refused header must leave the entry untouched.
    EXPECT_FALSE(trx::read_cof_header(bad, "a.cof", keep)) << bad;
    EXPECT_EQ(keep.model_name, "kept");
  }
}

TEST(DecimalYear, FixedMonthLengths) {
  // March 1 is day 31 + 28 + 1 = 60 of a 365-day year even in 2020, and December 31 gives 365/365,
  // so the result is exactly the next year.
  EXPECT_FLOAT_EQ(trx::decimal_year(2021, 3, 1), 2021.0f + 60.0f / 365.0f);
  EXPECT_FLOAT_EQ(trx::decimal_year(2020, 3, 1), 2020.0f + 60.0f / 365.0f);  // no leap day
  EXPECT_FLOAT_EQ(trx::decimal_year(2020, 1, 1), 2020.0f + 1.0f / 365.0f);
  EXPECT_FLOAT_EQ(trx::decimal_year(2020, 12, 31), 2021.0f);
}

TEST_F(GeomagFolder, AutomaticChoiceByReleaseDate) {
  write("a2014.cof", "2015.0 WMM-2015 12/15/2014\n");
  write("b2024.COF", "2025.0 WMM-2025 11/13/2024\n");
  write("c2019.cof", "2020.0 WMM-2020 12/10/2019\n");
  std::vector<trx::CofEntry> list;
  ASSERT_EQ(trx::list_cof_files(folder(), list), 3);
  ASSERT_EQ(list[0].model_name, "WMM-2025");  // newest first
  ASSERT_EQ(list[1].model_name, "WMM-2020");
  ASSERT_EQ(list[2].model_name, "WMM-2015");
  struct Case {
    int y, m, d;
    const char* file;
    bool fallback;
  };
  // Selection 0 is automatic: the newest file released strictly before the date, so 2019-12-10,
  // the release day of c2019, still picks a2014. With none earlier, the oldest file is returned
  // and fallback is set.
  const Case cases[] = {
      {2020, 3, 1, "c2019.cof", false},
      {2019, 12, 10, "a2014.cof", false},  // released strictly earlier
      {2019, 12, 11, "c2019.cof", false},
      {2014, 1, 1, "a2014.cof", true},  // none earlier: the oldest, and the caller says so
      {2030, 1, 1, "b2024.COF", false},
  };
  for (const auto& c : cases) {
    const auto choice = trx::choose_cof(list, 0, c.y, c.m, c.d);
    ASSERT_GE(choice.index, 0);
    EXPECT_EQ(list[choice.index].file_name, c.file) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(choice.fallback, c.fallback) << c.y << "-" << c.m << "-" << c.d;
  }
  // A selection k above 0 picks list item k - 1; 4 is past the three items and the empty list has
  // none, so both give -1.
  EXPECT_EQ(trx::choose_cof(list, 2, 2020, 1, 1).index, 1);  // a chosen item
  EXPECT_EQ(trx::choose_cof(list, 4, 2020, 1, 1).index, -1);
  EXPECT_EQ(trx::choose_cof({}, 0, 2020, 1, 1).index, -1);
}

TEST_F(GeomagFolder, ListingFindsAnyCaseAndSkipsBadHeaders) {
  // The .COF extension is matched in any case. notes.txt, the bad header and the directory named
  // dir.cof are all left out.
  write("WMM.COF", "2025.0 WMM-2025 11/13/2024\n");
  write("bad.cof", "no header here\n");
  write("notes.txt", "2025.0 WMM-2025 11/13/2024\n");
  fs::create_directory(root_ / "dir.cof");
  std::vector<trx::CofEntry> list;
  ASSERT_EQ(trx::list_cof_files(folder(), list), 1);
  EXPECT_EQ(list[0].file_name, "WMM.COF");
  // The list starts with one entry; a missing folder gives 0 and empties it.
  std::vector<trx::CofEntry> none{{}};
  EXPECT_EQ(trx::list_cof_files(folder() + "absent/", none), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(GeomagFolder, ListingKeepsTheFirstThirtyByNameNewestFirst) {
  // Dates vary with i: m04 is released 1/5/2001. Only the first 30 names in name order are kept,
  // so m30 is dropped before sorting.
  for (int i = 0; i < 31; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%02d.cof", i);
    write(name, "2000.0 M" + std::to_string(i) + " 1/" + std::to_string(i % 28 + 1) + "/" +
                    std::to_string(2000 + i % 3) + "\n");
  }
  std::vector<trx::CofEntry> list;
  ASSERT_EQ(trx::list_cof_files(folder(), list), 30);
  for (const auto& e : list) EXPECT_NE(e.file_name, "m30.cof");  // the 31st name is left out
  for (std::size_t i = 1; i < list.size(); ++i) {
    const auto key = [](const trx::CofEntry& e) {
      // The release date packed as yyyymmdd, so comparing keys compares dates.
      return e.release_year * 10000 + e.release_month * 100 + e.release_day;
    };
    EXPECT_GE(key(list[i - 1]), key(list[i])) << i;
  }
}

}  // namespace
