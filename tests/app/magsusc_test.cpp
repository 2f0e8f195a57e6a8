// Rock samples: the split of a survey line (plain and gradient mode), the rock file (golden
// bytes, round trip, damaged files), the CSV table and the calculation through libKappacalc.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/rock.hpp"
#include "app/rockcalc.hpp"
#include "app/rockcsv.hpp"
#include "app/rockfile.hpp"
#include "tests/app/comma_locale.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

using test::Bytes;

ST_TRX_LINE line7(std::int32_t n, std::vector<double> fields = {}) {
  test::LINE_SHAPE shape;
  shape.line_number = 7;
  shape.first_field = 50000.0;
  shape.fields = std::move(fields);
  return test::make_line(n, LINE_KIND_SURVEY, shape);
}

TEST(RockSplit, GroupsNamesAndReadingsFollowFromAndEvery) {
  const ST_TRX_LINE line = line7(60);
  // From 1, every 25, over 60 records: groups cover records 1–25 and 26–50, and the last 10
  // records are unused. Names are "Line7-" plus the third argument plus the group index.
  const auto two = build_rocks_from_line(line, {.from = 1, .every = 25}, 0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].RockName, "Line7-0");
  EXPECT_EQ(two[1].RockName, "Line7-1");
  EXPECT_EQ(two[0].readings[0], 50000.0f);
  EXPECT_EQ(two[0].readings[24], 50024.0f);
  EXPECT_EQ(two[1].readings[0], 50025.0f);  // reading 26
  EXPECT_TRUE(two[1].complete);
  EXPECT_EQ(two[1].R, 10.0f);
  EXPECT_EQ(two[1].V, 300.0f);
  // A freshly built rock carries default R 10 and V 300 and NaN results.
  EXPECT_TRUE(std::isnan(two[1].MagSusc));  // not computed yet

  // From 12 the first group covers records 12–36. A second would need records 37–61, but the line
  // has only 60 records, so one rock is made, named "Line7-5" from the offset 5.
  const auto one = build_rocks_from_line(line, {.from = 12, .every = 25}, 5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].RockName, "Line7-5");
  EXPECT_EQ(one[0].readings[0], 50011.0f);
  EXPECT_EQ(one[0].readings[24], 50035.0f);  // reading 36

  const auto corrected =
      build_rocks_from_line(line, {.from = 1, .every = 25, .use_corrd = true}, 0);
  // Reading 4 is 50003 in Field, so its CorrD is 50003 − 20 = 49983.
  EXPECT_EQ(corrected[0].readings[3], 49983.0f);  // CorrD = Field - 20
}

TEST(RockSplit, GroupCountMatchesTheRocksMade) {
  struct Case {
    std::int32_t n, from, every, groups;
  };
  // A group counts when its 25 readings fit: start = from + g × every and start + 24 ≤ n. For
  // example, 56,1,30 gives starts 1 and 31, and 31 + 24 = 55 ≤ 56, so 2 groups. From 0 gives no
  // groups.
  for (const Case c :
       {Case{60, 1, 25, 2}, Case{60, 12, 25, 1}, Case{56, 1, 30, 2}, Case{24, 1, 25, 0},
        Case{25, 1, 25, 1}, Case{60, 37, 25, 0}, Case{100, 1, 100, 1}, Case{60, 0, 25, 0}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.from << " " << c.every);
    EXPECT_EQ(rock_group_count(c.n, c.from, c.every), c.groups);
    // Only the count function is tried with from 0.
    if (c.from >= 1) {
      EXPECT_EQ(build_rocks_from_line(line7(c.n), {.from = c.from, .every = c.every}, 0).size(),
                static_cast<std::size_t>(c.groups));
    }
  }
}

TEST(RockSplit, EveryAbove25AveragesFirstAnd26thAndFallsBackWithoutOne) {
  // 51 readings, Every 26: groups start at 1 and 27; the second has no 26th reading (52).
  const auto rocks = build_rocks_from_line(line7(51), {.from = 1, .every = 26}, 0);
  ASSERT_EQ(rocks.size(), 2u);
  // The first group's first reading is the mean of records 1 and 26: (50000 + 50025) / 2 =
  // 50012.5. Its second reading is plain record 2.
  EXPECT_EQ(rocks[0].readings[0], (50000.0f + 50025.0f) / 2);
  EXPECT_EQ(rocks[0].readings[1], 50001.0f);
  // A group starting at 27 would need record 52 for the average, so it keeps reading 27 unchanged.
  EXPECT_EQ(rocks[1].readings[0], 50026.0f);  // reading 27 itself
}

TEST(RockSplit, AReadingBelow1000LeavesTheRockIncomplete) {
  std::vector<double> fields(25, 50000.0);
  // One reading at 999.9 marks the rock incomplete, while exactly 1000 keeps it complete, so the
  // bound is inclusive at 1000.
  fields[17] = 999.9;
  const auto rocks = build_rocks_from_line(line7(25, fields), {}, 0);
  ASSERT_EQ(rocks.size(), 1u);
  EXPECT_FALSE(rocks[0].complete);
  fields[17] = 1000.0;
  EXPECT_TRUE(build_rocks_from_line(line7(25, fields), {}, 0)[0].complete);
}

TEST(RockSplit, GradientModeRemovesTheDiurnalVariationAndTheSensorsStandingOffset) {
  // Sensor 2 (Field + Grad) watches the diurnal variation; sensor 1 sees the sample and reads
  // 5 nT more than sensor 2 without it.
  ST_TRX_LINE line = line7(25);
  std::vector<float> effect(25);
  for (int k = 0; k < 25; ++k) {
    const double diurnal = 48000.0 + 7.0 * std::sin(k * 0.7);
    effect[static_cast<std::size_t>(k)] = k == 0 ? 0.0f : static_cast<float>(-12.0 + 0.5 * k);
    auto& r = (*line.records)[static_cast<std::size_t>(k)];
    r.M = 'G';
    r.Field = diurnal + 5.0 + effect[static_cast<std::size_t>(k)];
    // Field + Grad equals the diurnal value, which is what sensor 2 reads. Field itself carries
    // the 5 nT offset plus the sample effect, which is 0 at the first reading.
    r.Grad = diurnal - r.Field;
  }
  EXPECT_TRUE(line_in_gradient_mode(line));
  const auto rocks =
      build_rocks_from_line(line, {.gradient = true, .diurnal_sensor = 2, .sign = +1}, 0);
  ASSERT_EQ(rocks.size(), 1u);
  for (std::size_t k = 1; k < 25; ++k) {
    // Differences from the first reading remove both the diurnal curve and the constant 5 nT,
    // leaving exactly the effect.
    EXPECT_NEAR(rocks[0].readings[k] - rocks[0].readings[0], effect[k], 0.01) << k;
  }
}

TEST(RockName, CutToSixteenBytesOnACharacterBoundary) {
  EXPECT_EQ(cut_utf8("Line123456789-10000", 16), "Line123456789-10");
  // The two-byte UTF-8 character fits whole at bytes 15–16, so it is kept.
  EXPECT_EQ(cut_utf8("abcdefghijklmn\xC3\xA9x", 16), "abcdefghijklmn\xC3\xA9");
  // Here the character would span bytes 16–17, so it is dropped entirely rather than split.
  EXPECT_EQ(cut_utf8("abcdefghijklmno\xC3\xA9", 16), "abcdefghijklmno");  // no half character
  // An invalid byte becomes '?' and the bytes around it are kept.
  EXPECT_EQ(cut_utf8("a\xFF"
                     "b",
                     16),
            "a?b");
}

// ---- rock file ----

ST_ROCK sample_rock(std::string name, bool complete, float base) {
  ST_ROCK r;
  r.RockName = std::move(name);
  r.complete = complete;
  r.R = 12.5f;
  r.V = 250.0f;
  // Reading k is `base + k`, so each rock's readings are distinct and easy to spot in bytes.
  for (std::size_t k = 0; k < r.readings.size(); ++k) r.readings[k] = base + static_cast<float>(k);
  r.MagSusc = 0.0123456789;
  r.RemtMagntz = 1.5;
  r.Direction = 45.0f;
  r.Incidence = -30.0f;
  return r;
}

std::string rock_record(const ST_ROCK& r) {
  Bytes b;
  std::string name = r.RockName;
  name.resize(16, ' ');
  // The layout is "<RK>", a 16-byte space-padded name and the complete flag as int32 (−1 or 0) at
  // offset 20. Then come float R and V, the float readings, double MagSusc and RemtMagntz, and
  // float Direction and Incidence. With 25 readings that uses 156 bytes.
  b.raw("<RK>").raw(name).i32(r.complete ? -1 : 0).f32(r.R).f32(r.V);
  for (float v : r.readings) b.f32(v);
  b.f64(r.MagSusc).f64(r.RemtMagntz).f32(r.Direction).f32(r.Incidence);
  // The record is zero-padded to 192 bytes.
  b.s.resize(192, '\0');
  return b.s;
}

std::string header_record(std::int32_t n, float t0, float incl, float coef,
                          std::array<std::int32_t, 3> units) {
  Bytes b;
  // The header holds a 16-byte tag, int32 0, 64 spaces, the rock count, three floats and three
  // int32 units, 112 used bytes in all, zero-padded to 192.
  b.raw("TRXFlux_MagSusc>").i32(0).raw(std::string(64, ' ')).i32(n).f32(t0).f32(incl).f32(coef);
  for (auto u : units) b.i32(u);
  b.s.resize(192, '\0');
  return b.s;
}

TEST(RockFile, TwoRocksGiveTheExpectedBytes) {
  const std::vector<ST_ROCK> rocks = {sample_rock("Granite", true, 50000.0f),
                                      sample_rock("Basalt 2", false, 999.0f)};
  const RockFileSettings s{
      .t0 = 48000.5f, .inclination = 55.25f, .coefficient = 0.33333f, .units = {3, 2, 1}};
  const std::string bytes = encode_rock_file(s, rocks);
  EXPECT_EQ(bytes, header_record(2, 48000.5f, 55.25f, 0.33333f, {3, 2, 1}) + rock_record(rocks[0]) +
                       rock_record(rocks[1]));
  ASSERT_EQ(bytes.size(), 3u * 192u);
  EXPECT_EQ(bytes.substr(192, 4), "<RK>");
  // −1 is 0xFF in all four bytes whatever the byte order, so this check holds on any platform.
  EXPECT_EQ(bytes.substr(192 + 20, 4), std::string(4, '\xFF'));  // complete: -1
  EXPECT_EQ(bytes.substr(384 + 20, 4), std::string(4, '\0'));
}

TEST(RockFile, RoundTripKeepsRocksAndSettings) {
  test::TempDir dir;
  const std::string path = dir.path("rocks.tRock");
  std::vector<ST_ROCK> rocks = {sample_rock("A", true, 50000.0f), sample_rock("B", false, 10.0f),
                                sample_rock("C \xC3\xA9", true, 47000.0f)};
  rocks[1].clear_results();
  const RockFileSettings s{.t0 = rock_file_unset,
                           .inclination = -12.5f,
                           .coefficient = rock_file_unset,
                           .units = {5, 1, 2}};
  ASSERT_TRUE(write_rock_file(path, s, rocks));
  // One 192-byte header plus three 192-byte rocks.
  EXPECT_EQ(std::filesystem::file_size(path), 4u * 192u);
  RockFile back;
  ASSERT_TRUE(read_rock_file(path, back));
  ASSERT_EQ(back.rocks.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.rocks[i].RockName, rocks[i].RockName);
    EXPECT_EQ(back.rocks[i].complete, rocks[i].complete);
    EXPECT_EQ(back.rocks[i].readings, rocks[i].readings);
    EXPECT_EQ(back.rocks[i].R, rocks[i].R);
  }
  EXPECT_EQ(back.rocks[0].MagSusc, 0.0123456789);
  // Cleared results are written and read back as NaN.
  EXPECT_TRUE(std::isnan(back.rocks[1].MagSusc));
  // Unset t0 and coefficient survive the round trip as unset, while a real value such as 45123.4
  // is not taken for unset.
  EXPECT_TRUE(rock_file_value_unset(back.settings.t0));
  EXPECT_TRUE(rock_file_value_unset(back.settings.coefficient));
  EXPECT_EQ(back.settings.inclination, -12.5f);
  EXPECT_EQ(back.settings.units, (std::array<std::int32_t, 3>{5, 1, 2}));
  EXPECT_FALSE(rock_file_value_unset(45123.4f));
}

TEST(RockFile, DamagedFilesAreRefusedWithTheFileNamed) {
  const std::string good_rock = rock_record(sample_rock("A", true, 50000.0f));
  const auto with_count = [&](std::int32_t n) {
    return header_record(n, 0, 0, 0, {1, 1, 2}) + good_rock;
  };
  std::string no_marker = with_count(1);
  no_marker.replace(192, 4, "XXXX");
  std::string wrong_tag = with_count(1);
  wrong_tag[3] = 'x';
  std::string second_marker_missing = header_record(2, 0, 0, 0, {1, 1, 2}) + good_rock + good_rock;
  second_marker_missing.replace(384, 4, "<rk>");
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The file is refused whenever the tag or a "<RK>" marker differs, even in letter case. It is
  // also refused when the header or a rock's used bytes are cut, or when the count is negative or
  // exceeds the rocks present.
  const Case cases[] = {{"empty", ""},
                        {"wrong tag", wrong_tag},
                        {"header cut short", with_count(0).substr(0, 100)},
                        {"negative count", with_count(-1)},
                        {"huge count", with_count(1000000000)},
                        {"shorter than announced", with_count(2)},
                        {"last rock cut", with_count(1).substr(0, 192 + 155)},
                        {"no marker", no_marker},
                        {"second marker missing", second_marker_missing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RockFile out;
    // Seeds `out` with one rock, so the test can show a refused parse leaves the output as it was.
    out.rocks.push_back(ST_ROCK{});
    const Status st = parse_rock_file(c.bytes, out, "/data/x.tRock");
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.file, "/data/x.tRock");
    EXPECT_EQ(out.rocks.size(), 1u);  // untouched
  }
  RockFile out;
  // A last rock of exactly 156 bytes is accepted, since the zero padding is not required.
  EXPECT_TRUE(parse_rock_file(with_count(1).substr(0, 192 + 156), out));  // used bytes suffice
  // A 112-byte header with count 0 parses, and a successful parse replaces the rock read before,
  // leaving the list empty.
  EXPECT_TRUE(parse_rock_file(header_record(0, 0, 0, 0, {1, 1, 2}).substr(0, 112), out));
  EXPECT_TRUE(out.rocks.empty());
  EXPECT_FALSE(read_rock_file("/nonexistent/folder/x.tRock", out).ok());
}

TEST(RockFile, UnitSelectionsOutsideTheListsAreIgnoredAndRocksKept) {
  const std::string bytes =
      header_record(1, 0, 0, 0, {99, 0, -3}) + rock_record(sample_rock("A", true, 50000.0f));
  RockFile out;
  ASSERT_TRUE(parse_rock_file(bytes, out));
  // Each unit number outside its list becomes 0, and the rock is still read.
  EXPECT_EQ(out.settings.units, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_EQ(out.rocks.size(), 1u);
}

TEST(RockFile, RecordsOf768BytesAreRead) {
  auto wide = [](std::string record) {
    record.resize(768, '\0');
    return record;
  };
  const ST_ROCK a = sample_rock("Wide1", true, 50000.0f), b = sample_rock("Wide2", false, 5.0f);
  const std::string bytes =
      wide(header_record(2, 1, 2, 3, {1, 2, 2})) + wide(rock_record(a)) + rock_record(b);
  RockFile out;
  ASSERT_TRUE(parse_rock_file(bytes, out));
  ASSERT_EQ(out.rocks.size(), 2u);
  EXPECT_EQ(out.rocks[1].RockName, "Wide2");
  EXPECT_EQ(out.rocks[1].readings, b.readings);
}

TEST(RockFile, AFailedWriteLeavesNoFile) {
  test::TempDir dir;
  test::write_bytes(dir.path("plain"), "x");
  // The parent "plain" is a regular file, so the target cannot be created and the write must fail
  // without leaving a file.
  const std::filesystem::path target = dir.path("plain") + "/rocks.tRock";
  const Status st = write_rock_file(target, {}, {});
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(std::filesystem::exists(target));
}

// ---- CSV ----

RockCsvOptions csv_options() {
  RockCsvOptions o;
  // The trailing space in "V(cm3) " is trimmed in the CSV header.
  o.column_labels = {"RockName",   "R(cm)",     "V(cm3) ",  "MagSusc",
                     "RemtMagntz", "Direction", "Incidence"};
  o.unit_texts = {"x10-6(SI)", "A/m(SI)", "Degree"};
  for (std::size_t k = 0; k < o.reading_labels.size(); ++k) {
    o.reading_labels[k] = std::string(rock_reading_labels[k]);
  }
  return o;
}

TEST(RockCsv, SevenColumnsQuotedNamesAndEmptyLinesForIncompleteRocks) {
  ST_ROCK a = sample_rock("Granite", true, 50000.0f);
  a.R = 1500.0f;
  a.MagSusc = 0.1;
  a.Direction = 0.1f;
  ST_ROCK b = sample_rock("skip", false, 5.0f);
  ST_ROCK c = sample_rock("x", true, 50000.0f);
  c.clear_results();
  const std::vector<ST_ROCK> rocks = {a, b, c, a};
  const std::vector<std::string> names = {"Granite", "skip", "say \"hi\"", "=1+1"};
  const std::string csv = rocks_csv(rocks, names, csv_options());
  // Units are appended in brackets, and every line ends with a comma and CR LF. An incomplete rock
  // gives an empty line, and names come from `names`, quoted with inner quotes doubled. A name
  // starting with '=' gets a leading apostrophe, and cleared results give empty cells.
  EXPECT_EQ(csv,
            "RockName,R(cm),V(cm3),MagSusc[x10-6(SI)],RemtMagntz[A/m(SI)],Direction[Degree],"
            "Incidence[Degree],\r\n"
            "\"Granite\",1500.0,250.00,0.1,1.5,0.1,-30,\r\n"
            "\r\n"
            "\"say \"\"hi\"\"\",12.5,250.00,,,,,\r\n"
            "\"'=1+1\",1500.0,250.00,0.1,1.5,0.1,-30,\r\n");
}

TEST(RockCsv, T0AndReadingsColumnsGiveThirtyTwoFields) {
  RockCsvOptions o = csv_options();
  o.with_t0 = true;
  o.with_readings = true;
  o.t0 = 48123.456;
  const std::vector<ST_ROCK> rocks = {sample_rock("A", true, 50000.0f)};
  std::string csv = rocks_csv(rocks, {}, o);
  const auto eol = csv.find("\r\n");
  // `row` drops both the header's CR LF and the final one.
  const std::string head = csv.substr(0, eol), row = csv.substr(eol + 2, csv.size() - eol - 4);
  // Seven columns, T0 and readings 2–25 make 32 fields, each followed by a comma. T0 takes the
  // first reading's place.
  EXPECT_EQ(std::count(head.begin(), head.end(), ','), 32);
  EXPECT_EQ(std::count(row.begin(), row.end(), ','), 32);
  EXPECT_EQ(head.substr(head.size() - 8), "C15,C16,");
  EXPECT_NE(head.find(",T0,C61,C62,"), std::string::npos);
  // T0 is printed with two decimals: 48123.456 becomes 48123.46.
  EXPECT_NE(row.find(",48123.46,50001.00,50002.00,"), std::string::npos);
  EXPECT_EQ(row.substr(row.size() - 10), ",50024.00,");
  // With `t0_from_table`, the first reading itself (50000.00) fills the T0 column.
  o.t0_from_table = true;
  csv = rocks_csv(rocks, {}, o);
  EXPECT_NE(csv.find(",50000.00,50001.00,"), std::string::npos);
}

using RockCsvLocale = ::test::CommaDecimalLocale;

TEST_F(RockCsvLocale, TheSameBytesUnderACommaDecimalLocale) {
  const std::vector<ST_ROCK> rocks = {sample_rock("A", true, 50000.0f)};
  // Switches both the C++ and C locales to "C" for the reference bytes.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  const std::string before = rocks_csv(rocks, {}, csv_options());
  // Calls the fixture's SetUp directly to put the comma-decimal locale back.
  SetUp();  // back to the comma-decimal locale for the second write
  const std::string after = rocks_csv(rocks, {}, csv_options());
  double t0 = 0;
  // The decimal point still parses under the comma locale.
  const bool read = read_t0_text("45123.4", t0);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(read);
  EXPECT_EQ(t0, 45123.4);
}

TEST(RockCsv, AFailedWriteIsReported) {
  test::TempDir dir;
  test::write_bytes(dir.path("plain"), "x");
  const std::filesystem::path target = dir.path("plain") + "/t.csv";
  EXPECT_FALSE(write_rocks_csv(target, {}, {}, csv_options()).ok());
  EXPECT_FALSE(std::filesystem::exists(target));
}

// ---- calculation ----

TEST(RockCalc, CompleteRocksAreComputedAndIncompleteOnesKeepTheirResults) {
  ST_ROCK known;  // chi 0.01 SI, V 300, R 10, T0 50000: each orientation 11.936621 nT less
  known.complete = true;
  known.readings.fill(50000.0f - 11.936621f);
  known.readings[0] = 50000.0f;
  ST_ROCK skipped = known;
  skipped.complete = false;
  std::vector<ST_ROCK> rocks = {known, skipped};
  RockCalcSettings s{
      .demagnetisation = false, .inclination = 60.0f, .units = {1, 1, 2}, .t0_from_table = true};
  // Only the complete rock is counted and computed, and the incomplete one keeps its NaN.
  EXPECT_EQ(calculate_rocks(rocks, s), 1);
  EXPECT_NEAR(rocks[0].MagSusc, 0.01, 1e-6);  // the readings are floats
  EXPECT_TRUE(std::isnan(rocks[1].MagSusc));
  // Unit 3 is the 1e-6 factor.
  s.units[0] = 3;
  s.t0_from_table = false;
  s.t0 = 50000.0;
  s.demagnetisation = true;
  s.coefficient = 1.0f / 3.0f;
  (void)calculate_rocks(rocks, s);
  // 0.01 / (1 − 0.01/3) = 0.0100334448 SI, which is 10033.4448 in units of 1e-6, the value
  // expected here.
  EXPECT_NEAR(rocks[0].MagSusc, 0.0100334448e6, 1);  // x10-6 SI with demagnetisation
}

TEST(RockCalc, UnitFactorsAndT0Text) {
  constexpr double pi = std::numbers::pi;
  EXPECT_EQ(susceptibility_factor(1), 1.0);
  EXPECT_EQ(susceptibility_factor(2), 0.001);
  EXPECT_EQ(susceptibility_factor(3), 0.000001);
  EXPECT_EQ(susceptibility_factor(4), 4 * pi);
  EXPECT_EQ(susceptibility_factor(5), 4 * pi * 0.000001);
  // An unknown unit number falls back to factor 1.
  EXPECT_EQ(susceptibility_factor(99), 1.0);
  EXPECT_EQ(remanence_factor(2), 0.001);
  EXPECT_EQ(angle_factor(1), 1.0);
  // Angle unit 2 converts degrees to radians.
  EXPECT_EQ(angle_factor(2), pi / 180);
  double t0 = 7;
  EXPECT_TRUE(read_t0_text("45123.40", t0));
  EXPECT_EQ(t0, 45123.4);
  // Non-numeric or empty text is refused, and `t0` keeps its previous value.
  EXPECT_FALSE(read_t0_text("T0_In_Table", t0));
  EXPECT_FALSE(read_t0_text("", t0));
  EXPECT_EQ(t0, 45123.4);  // unchanged
}

}  // namespace
}  // namespace trx
