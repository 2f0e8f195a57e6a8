// SD-card files: the block chain, the count's back-in-time stop, reading values, times and
// coordinates, and damaged cards (which add nothing and say why).
#include "survey/tarncard.hpp"
#include "frame/freeform.hpp"
#include "tests/survey/instrument_fixtures.hpp"
#include "tests/survey/native_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace trx {
namespace {

using test::Bytes;
using ::testing::HasSubstr;

using test::Spth;
using test::TrnBuilder;

Spth at_minute(int minute) {
  Spth h;
  h.mark_time = ST_TIME{10, static_cast<std::int16_t>(minute), 0};
  return h;
}

std::vector<ST_TRX_RECORD> read_all(std::string_view bytes, TarnTiming& timing) {
  std::vector<ST_TRX_RECORD> out;
  const Status st = read_tarn_card(bytes, "card.trn", -1, timing, out);
  EXPECT_TRUE(st.ok()) << st.message();
  return out;
}
std::vector<ST_TRX_RECORD> read_all(std::string_view bytes) {
  TarnTiming timing;
  return read_all(bytes, timing);
}

TEST(TarnCard, GoldenFileReadsAsWritten) {
  const std::string bytes = test::read_bytes(test::data_path("tarn_two_readings.trn"));
  ASSERT_EQ(bytes.size(), 2048U);
  EXPECT_EQ(count_tarn_readings(bytes), 2);
  TarnTiming timing;
  const auto r = read_all(bytes, timing);
  ASSERT_EQ(r.size(), 2U);
  EXPECT_EQ(r[0].M, 'S');
  EXPECT_EQ(r[0].Field, 47850.25);
  EXPECT_EQ(r[0].Err, 0.5F);
  EXPECT_EQ(r[0].Line, 12);
  EXPECT_EQ(r[0].Pos, 3);
  EXPECT_NEAR(r[0].Latitude, 39.968723, 1e-6);
  EXPECT_NEAR(r[0].Longitude, 116.502057, 1e-6);
  EXPECT_EQ(r[0].GPS_Z, 1234.5);
  EXPECT_EQ(r[0].Date, (ST_TIME{2019, 3, 7}));
  EXPECT_EQ(r[0].Time, (ST_TIME{18, 15, 6}));  // mark + 8 h + round(2.5) s + 1 s
  EXPECT_EQ(r[0].A, 9);
  EXPECT_EQ(r[1].M, 'Z');
  EXPECT_EQ(r[1].Field, 47851.5);
  EXPECT_EQ(r[1].Grad, 1.5);
  EXPECT_EQ(r[1].Err, 99.99F);
  EXPECT_EQ(r[1].Line, 99999);
  EXPECT_EQ(r[1].Pos, -4);
  EXPECT_NEAR(r[1].Latitude, -39.968723, 1e-6);
  EXPECT_NEAR(r[1].Longitude, -116.502057, 1e-6);
  EXPECT_EQ(r[1].GPS_Z, 0.0);
  EXPECT_EQ(r[1].Time, (ST_TIME{18, 16, 1}));
}

TEST(TarnCard, ChainAndCount) {
  // A reading a minute earlier ends the count.
  EXPECT_EQ(count_tarn_readings(TrnBuilder().spth(at_minute(5)).spth(at_minute(4)).b.s), 1);
  // "SPTD" of length 1500 is stepped over by 1536; other tags by 512.
  TrnBuilder steps;
  steps.spth(at_minute(1)).block("SPTD", 1500, 1536).block("SPGX", 3000, 512).spth(at_minute(2));
  EXPECT_EQ(count_tarn_readings(steps.b.s), 2);
  // A sensorless header between two good ones is passed over by both count and read, but its
  // stamp still takes part in the back-in-time rule.
  Spth none = at_minute(2);
  none.status = 1;
  EXPECT_EQ(count_tarn_readings(TrnBuilder().spth(at_minute(1)).spth(none).spth(at_minute(3)).b.s),
            2);
  EXPECT_EQ(read_all(TrnBuilder().spth(at_minute(1)).spth(none).spth(at_minute(3)).b.s).size(), 2U);
  Spth late_none = at_minute(9);
  late_none.status = 0;
  EXPECT_EQ(
      count_tarn_readings(TrnBuilder().spth(at_minute(1)).spth(late_none).spth(at_minute(3)).b.s),
      1);
  // Negative length, a step past the end, a cut header: the chain ends there.
  Spth negative = at_minute(2);
  negative.length = -600;
  EXPECT_EQ(
      count_tarn_readings(TrnBuilder().spth(at_minute(1)).spth(negative).spth(at_minute(3)).b.s),
      1);
  Spth long_step = at_minute(2);
  long_step.length = 30000;
  const std::string cut = TrnBuilder().spth(at_minute(1)).spth(long_step).b.s;
  EXPECT_EQ(count_tarn_readings(cut), 2);
  EXPECT_EQ(count_tarn_readings(cut.substr(0, 1024 + 999)), 1);
  EXPECT_EQ(count_tarn_readings(""), 0);
}

TEST(TarnCard, Times) {
  const struct Case {
    const char* name;
    std::uint8_t version;
    double seconds;  // counter difference in seconds of R/k
    std::int32_t zone_in;
    ST_TIME time;
    std::int32_t zone_out;
  } cases[] = {
      {"second mark, 2.5 s, zone 8", 100, 2.5, 8, ST_TIME{18, 20, 2}, 8},
      {"first mark, 1 s, zone 0", 50, 1.0, 0, ST_TIME{10, 15, 2}, 0},
      {"zone 25 takes the header's", 50, 0, 25, ST_TIME{15, 15, 1}, 5},
  };
  for (const Case& c : cases) {
    Spth h;
    h.version = c.version;
    h.rate = 4000;
    h.divider = 4;
    h.time_zone = 5;
    h.mark2_date = ST_TIME{2019, 3, 7};
    h.mark2_time = ST_TIME{10, 20, 0};
    h.counter2 = 7000;
    h.counter = (c.version >= 96 ? h.counter2 : 0) + static_cast<std::int64_t>(c.seconds * 1000);
    TarnTiming timing;
    timing.time_zone = c.zone_in;
    const auto r = read_all(TrnBuilder().spth(h).b.s, timing);
    ASSERT_EQ(r.size(), 1U) << c.name;
    EXPECT_EQ(r[0].Time, c.time) << c.name;
    EXPECT_EQ(timing.time_zone, c.zone_out) << c.name;
  }
  // No fix (year 0): the clock's date and time, counted.
  Spth nofix;
  nofix.mark_date = ST_TIME{};
  TarnTiming timing;
  const auto r = read_all(TrnBuilder().spth(nofix).spth(at_minute(1)).b.s, timing);
  ASSERT_EQ(r.size(), 2U);
  EXPECT_EQ(r[0].Time, (ST_TIME{18, 15, 0}));
  EXPECT_EQ(timing.clock_fallbacks, 1);
  // The clock itself when GPS time is off.
  TarnTiming clock;
  clock.gps_time = false;
  EXPECT_EQ(read_all(TrnBuilder().spth(at_minute(1)).b.s, clock)[0].Time, (ST_TIME{18, 15, 0}));
}

// A header time zone outside -24..24 makes the card unusable, named with the reason; with one
// zone per reading (the preview) each reading keeps its own and the last one is handed back.
TEST(TarnCard, HeaderTimeZones) {
  Spth bad = at_minute(1);
  bad.time_zone = 127;
  TarnTiming timing;
  std::vector<ST_TRX_RECORD> out;
  const Status st =
      read_tarn_card(TrnBuilder().spth(bad).spth(at_minute(2)).b.s, "card.trn", -1, timing, out);
  EXPECT_EQ(st.file, "card.trn");
  EXPECT_THAT(st.reason, ::testing::HasSubstr("its time zone is not usable"));
  EXPECT_TRUE(out.empty());

  Spth east = at_minute(1);
  east.time_zone = 5;
  TarnTiming first;  // the first reading's zone (8) for all, as an import given none does
  const auto all = read_all(TrnBuilder().spth(at_minute(0)).spth(east).b.s, first);
  TarnTiming own;
  own.zone_per_reading = true;
  const auto each = read_all(TrnBuilder().spth(at_minute(0)).spth(east).b.s, own);
  ASSERT_EQ(all.size(), 2U);
  ASSERT_EQ(each.size(), 2U);
  EXPECT_EQ(first.time_zone, 8);
  EXPECT_EQ(own.time_zone, 5);  // the last reading's, shown by the preview
  EXPECT_EQ(each[0].Time, all[0].Time);
  EXPECT_EQ(each[1].Time.hour() + 3, all[1].Time.hour());
}

// Readings of one card keep the calendar's dates and times while days, months and years
// change under them, backwards past 1970 (clamped to its start) and beyond 2038 (clamped to
// the last second).
TEST(TarnCard, TimesAcrossDaysAgreeWithTheCalendar) {
  const struct Reading {
    ST_TIME date, time;
    std::int64_t seconds;  // counter difference in whole seconds
  } readings[] = {
      {{1970, 1, 1}, {5, 0, 0}, 0},       {{1970, 1, 1}, {9, 59, 58}, 0},
      {{1970, 1, 1}, {9, 59, 59}, 1},     {{2019, 12, 31}, {15, 59, 58}, 0},
      {{2019, 12, 31}, {15, 59, 59}, 1},  {{2019, 12, 31}, {23, 0, 0}, 3600},
      {{2020, 2, 28}, {12, 0, 0}, 86400}, {{2020, 2, 28}, {12, 0, 1}, 2 * 86400},
      {{2020, 2, 29}, {23, 59, 59}, 0},   {{2020, 3, 1}, {0, 0, 0}, 0},
      {{2037, 12, 31}, {23, 59, 59}, 0},  {{2037, 12, 31}, {23, 59, 59}, 1999999999},
  };
  for (const std::int32_t zone : {8, -10, 0}) {
    TrnBuilder card;
    for (const Reading& r : readings) {
      Spth h;
      h.mark_date = r.date;
      h.mark_time = r.time;
      h.counter = r.seconds * 1000;
      card.spth(h);
    }
    TarnTiming timing;
    timing.time_zone = zone;
    const auto got = read_all(card.b.s, timing);
    ASSERT_EQ(got.size(), std::size(readings)) << zone;
    for (std::size_t i = 0; i < got.size(); ++i) {
      ST_TIME date = readings[i].date;
      ST_TIME time = readings[i].time;
      add_seconds(date, time, zone * 3600 + static_cast<std::int32_t>(readings[i].seconds) + 1);
      EXPECT_EQ(got[i].Date, date) << zone << " reading " << i;
      EXPECT_EQ(got[i].Time, time) << zone << " reading " << i;
    }
  }
}

TEST(TarnCard, ValuesAndCoordinates) {
  Spth one;
  one.status = 1 << 11;  // sensor 2 only, base station
  one.f2 = 47000.5;
  one.e2 = 0.25;
  one.elevation = "12345678";
  const auto r = read_all(TrnBuilder().spth(one).b.s);
  ASSERT_EQ(r.size(), 1U);
  EXPECT_EQ(r[0].M, 'A');
  EXPECT_EQ(r[0].Field, 47000.5);
  EXPECT_EQ(r[0].Err, 0.25F);
  EXPECT_EQ(r[0].Grad, 0.0);
  EXPECT_EQ(r[0].GPS_Z, 0.0);
  // Elevation texts up to their byte 0, read free-form; what does not read gives 0.
  const std::pair<std::string, double> elevations[] = {
      {std::string("1234.5\0", 7), 1234.5}, {std::string(" 12.5\0", 6), 12.5},
      {std::string("1,5\0", 4), 1.0},       {std::string("7 8\0", 4), 7.0},
      {std::string("nan\0", 4), 0.0},       {std::string("\0", 1), 0.0},
      {std::string("abc\0", 4), 0.0}};
  for (const auto& [text, want] : elevations) {
    Spth h = at_minute(0);
    h.elevation = text;
    const auto e = read_all(TrnBuilder().spth(h).b.s);
    ASSERT_EQ(e.size(), 1U);
    EXPECT_EQ(e[0].GPS_Z, want) << text;
  }

  const struct Case {
    const char* text;
    double lat, lon;
    bool ok;
  } cases[] = {
      {"3958.1234 N 11630.1234 E", 39.968723, 116.502057, true},
      {"3958.1234 s 11630.1234 w", -39.968723, -116.502057, true},
      {"39581234 N 11630123 E", 39.968723, 12.050205, true},  // (I2,F7.4) layout
      {"3958.1234\tN\t11630.1234\tE", 39.968723, 116.502057, true},
      {"3958.1234,N,11630.1234,E", 39.968723, 116.502057, true},       // commas as separators
      {"3958.1234,,11630.1234,W", 39.968723, -116.502057, true},       // an empty hemisphere
      {"3958.1234 N 11630.1234 E 12 x", 39.968723, 116.502057, true},  // later words unread
      {"3958.1234 N 11630.1234 E,'x'", 39.968723, 116.502057, true},
      {"3958.1234 N 11630.1234", 0, 0, false},
      {"3958.12.34 N 11630.1234 E", 0, 0, false},
      {". N 11630.1234 E", 0, 0, false},
      {"3958.1234 N", 0, 0, false},
      {"", 0, 0, false},
      {"abc N def E", 0, 0, false},
  };
  for (const Case& c : cases) {
    double lat = 7, lon = 7;
    EXPECT_EQ(parse_tarn_coordinates(c.text, lat, lon), c.ok) << c.text;
    EXPECT_NEAR(lat, c.lat, 1e-6) << c.text;
    EXPECT_NEAR(lon, c.lon, 1e-6) << c.text;
  }
  // Decimal words give exactly the degrees and elevations of the literal parser's values,
  // whatever path reads them (up to 15 digits, longer words, signs, exponents).
  const char* const words[] = {"3958.1234",
                               "0.1",
                               "5.",
                               ".5",
                               "123456789.012345",
                               "9999.99999",
                               "1234567890.123456",
                               "0.0000000000000001",
                               "-3958.1234",
                               "+4521.0003",
                               "4.5e3",
                               "00000000000012.5"};
  for (const char* word : words) {
    double v = 0;
    ASSERT_EQ(read_real_literal(word, v), RealLiteral::ok) << word;
    const double whole = std::trunc(v / 100);
    double lat = 0, lon = 0;
    ASSERT_TRUE(parse_tarn_coordinates(std::string(word) + " N " + word + " W", lat, lon));
    EXPECT_EQ(lat, whole + (v - 100 * whole) / 60) << word;
    EXPECT_EQ(lon, -lat) << word;
    if (std::string_view(word).size() > 7) continue;  // an elevation has 8 bytes with its end
    Spth h = at_minute(0);
    h.elevation = std::string(word) + '\0';
    const auto e = read_all(TrnBuilder().spth(h).b.s);
    ASSERT_EQ(e.size(), 1U);
    EXPECT_EQ(e[0].GPS_Z, v) << word;
  }
  // A blank coordinate text after a valid one: 0, 0, never the previous reading's.
  Spth blank = at_minute(1);
  blank.coordinates = "";
  const auto two = read_all(TrnBuilder().spth(at_minute(0)).spth(blank).b.s);
  ASSERT_EQ(two.size(), 2U);
  EXPECT_EQ(two[1].Latitude, 0.0);
  EXPECT_EQ(two[1].Longitude, 0.0);
}

TEST(TarnCard, DamagedCardsAddNothingAndSayWhy) {
  Spth zero_divider = at_minute(1);
  zero_divider.divider = 0;
  Spth zero_rate = at_minute(1);
  zero_rate.rate = 0;
  Spth negative = at_minute(1);
  negative.length = -600;
  const std::string two = TrnBuilder().spth(at_minute(0)).spth(at_minute(1)).b.s;
  const struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"k 0", TrnBuilder().spth(at_minute(0)).spth(zero_divider).b.s, "divider 0"},
      {"R 0", TrnBuilder().spth(at_minute(0)).spth(zero_rate).b.s, "clock rate 0"},
      {"L -600", TrnBuilder().spth(at_minute(0)).spth(negative).b.s, "after 1 of its 2"},
      {"cut in a header", two.substr(0, 1024 + 500), "after 1 of its 2"},
  };
  for (const Case& c : cases) {
    TarnTiming timing;
    std::vector<ST_TRX_RECORD> out;
    const Status st = read_tarn_card(c.bytes, "card.trn", 2, timing, out);
    EXPECT_THAT(st.reason, HasSubstr(c.reason)) << c.name;
    EXPECT_EQ(st.file, "card.trn");
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// Files are read forward through a window: a card larger than the window counts and reads
// as the same bytes held in memory.
TEST(TarnCard, FilesReadThroughAWindowAgreeWithMemory) {
  TrnBuilder big;
  for (int i = 0; i < 1500; ++i) {
    Spth h = at_minute(i % 60);
    h.mark_time.hour() = static_cast<std::int16_t>(i / 60);
    h.line = i;
    big.spth(h).block("SPTD", 700, 1024).block("XXXX", 0, 512);
  }
  test::TempDir dir;
  test::write_bytes(dir.path("big.trn"), big.b.s);
  std::int64_t count = -1;
  ASSERT_TRUE(count_tarn_file(dir.path("big.trn"), count).ok());
  EXPECT_EQ(count, 1500);
  EXPECT_EQ(count_tarn_readings(big.b.s), 1500);
  TarnTiming timing;
  std::vector<ST_TRX_RECORD> out;
  ASSERT_TRUE(read_tarn_card_file(dir.path("big.trn"), count, timing, out).ok());
  ASSERT_EQ(out.size(), 1500U);
  EXPECT_EQ(out.back().Line, 1499);
  EXPECT_THAT(count_tarn_file(dir.path("missing.trn"), count).reason,
              HasSubstr("cannot be opened"));
}

TEST(TarnCard, ImportIsAllOrNothing) {
  test::TempDir dir;
  test::write_bytes(dir.path("a.trn"), TrnBuilder().spth(at_minute(0)).spth(at_minute(1)).b.s);
  test::write_bytes(dir.path("b.trn"), TrnBuilder().spth(at_minute(0)).b.s);
  ProjectionSettings projection;
  projection.has_ellipsoid = true;
  projection.flattening = 1 / 298.257223563;
  T_TRXDATA data;
  TarnTiming timing;
  std::int64_t added = -1;
  // b.trn was listed with 2 readings but holds 1: nothing is added.
  Status st = import_tarn_files({{dir.path("a.trn"), 2}, {dir.path("b.trn"), 2}}, timing,
                                projection, data, &added);
  EXPECT_THAT(st.reason, HasSubstr("after 1 of its 2"));
  EXPECT_EQ(st.file, dir.path("b.trn"));
  EXPECT_EQ(added, 0);
  EXPECT_EQ(data.survey_count(), 0);
  st = import_tarn_files({{dir.path("a.trn"), 2}, {dir.path("b.trn"), 1}}, timing, projection, data,
                         &added);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(added, 3);
  ASSERT_EQ(data.survey_count(), 1);
  const ST_TRX_RECORD& first = data.survey_lines()[0]->records->front();
  EXPECT_NEAR(first.GPS_Y, 20457302.976, 50000);  // projected into zone 20
  EXPECT_GT(first.GPS_X, 4e6);

  // A read stopped at its second reading fails and keeps nothing.
  std::vector<ST_TRX_RECORD> readings(1);
  int asked = 0;
  st = read_tarn_files({{dir.path("a.trn"), 2}, {dir.path("b.trn"), 1}}, timing, projection,
                       readings, [&asked] { return ++asked < 2; });
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(readings.empty());
}

// Readings projected over several threads get exactly the values of one pass, in every part
// (parts of unequal length, readings without coordinates left unprojected).
TEST(TarnCard, ProjectionSplitOverThreadsEqualsOnePass) {
  ProjectionSettings projection;
  projection.has_ellipsoid = true;
  projection.flattening = 1 / 298.257223563;
  std::vector<ST_TRX_RECORD> readings(1003);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    readings[i].Latitude = i % 97 == 0 ? 0.0 : -60.0 + 0.117 * static_cast<double>(i);
    readings[i].Longitude = -179.5 + 0.357 * static_cast<double>(i);
    readings[i].GPS_X = 7;  // overwritten (0 without coordinates)
  }
  std::vector<ST_TRX_RECORD> want = readings;
  for (ST_TRX_RECORD& r : want) project_record(r, projection);
  for (const std::size_t min_per_thread : {std::size_t{1}, std::size_t{100}, std::size_t{16384}}) {
    std::vector<ST_TRX_RECORD> got = readings;
    project_tarn_readings(got, projection, min_per_thread);
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].GPS_X, want[i].GPS_X) << min_per_thread << " reading " << i;
      ASSERT_EQ(got[i].GPS_Y, want[i].GPS_Y) << min_per_thread << " reading " << i;
    }
  }
  std::vector<ST_TRX_RECORD> none;
  project_tarn_readings(none, projection, 1);
}

}  // namespace
}  // namespace trx
