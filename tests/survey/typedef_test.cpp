// Survey value types and the calendar routines.
#include "survey/typedef.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>

namespace trx {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();

// One ST_TIME type holds either a date (year, month, day) or a time (hour, minute, second), so
// this builder serves both uses, narrowing each part to int16_t.
ST_TIME triple(int a, int b, int c) {
  return ST_TIME{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                 static_cast<std::int16_t>(c)};
}

// Copying the record into a byte array inspects every byte, including the explicit padding fields,
// after value-initialisation; the flag check proves that flags also start clear.
TEST(Record, DefaultIsAllZeroBytesAndHasNoMillisecondFlag) {
  const ST_TRX_RECORD r{};
  std::array<unsigned char, sizeof(ST_TRX_RECORD)> bytes{};
  std::memcpy(bytes.data(), &r, sizeof r);
  for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_FALSE(r.has_flag(FLAG_MSEC_VALID));
}

TEST(Record, PaddingSurvivesCopies) {
  // Padding bytes are part of the binary file's record image and must travel with copies.
  ST_TRX_RECORD r{};
  // Each padding field gets a distinct non-zero pattern, so a memcmp over the whole struct catches
  // a copy that drops any of them.
  r.pad_3 = 0xA5;
  r.pad_68[2] = 0x5A;
  r.pad_108[3] = 0x11;
  r.flags = FLAG_MSEC_VALID;
  const ST_TRX_RECORD copy = r;
  EXPECT_EQ(std::memcmp(&copy, &r, sizeof r), 0);
  EXPECT_TRUE(copy.has_flag(FLAG_MSEC_VALID));
}

// The record list is optional. An absent list and a present but empty one both count zero records,
// but has_records is true only once a list exists, and a null line pointer gives false.
TEST(Line, HasRecordsDistinguishesAbsentFromEmpty) {
  ST_TRX_LINE line;
  EXPECT_EQ(line.kind, 0);
  EXPECT_EQ(line.record_count(), 0);
  EXPECT_FALSE(has_records(&line));
  EXPECT_FALSE(has_records(nullptr));
  // emplace creates an empty list: has_records turns true while record_count stays 0.
  line.records.emplace();
  EXPECT_TRUE(has_records(&line));
  EXPECT_EQ(line.record_count(), 0);
  line.records->resize(3);
  EXPECT_EQ(line.record_count(), 3);
  line.free_records();
  EXPECT_FALSE(has_records(&line));
}

// note_code falls back to "Note" for indices outside its table (0, negatives, 41, 32767), the same
// text as index 1. channel_name gives an empty string for unknown channels such as 0 and 18.
TEST(Tables, NoteCodesAndChannelNames) {
  const struct {
    int index;
    std::string_view code;
  } notes[] = {{1, "Note"},   {2, "Base"}, {4, "Bridg"}, {19, "Incli"}, {34, "Tel"},
               {40, "Metal"}, {0, "Note"}, {-3, "Note"}, {41, "Note"},  {32767, "Note"}};
  for (const auto& c : notes) EXPECT_EQ(note_code(c.index), c.code) << "index " << c.index;

  const struct {
    int channel;
    std::string_view name;
  } channels[] = {{CH_M, "M"},
                  {CH_LATITUDE, "Latitude"},
                  {CH_LONGITUDE, "Longitude"},
                  {CH_FIELD, "Field"},
                  {CH_GRAD, "Grad"},
                  {CH_NOTE, "Note"},
                  {0, ""},
                  {18, ""}};
  for (const auto& c : channels)
    EXPECT_EQ(channel_name(c.channel), c.name) << "channel " << c.channel;
}

// Every day of the covered range against std::chrono, both directions, each day with a
// random time of day (the last day stops at 03:14:07).
TEST(Calendar, EveryDayAgreesWithGregorianCalendarBothWays) {
  // The fixed seed makes the random times of day the same on every run, so a failing day
  // reproduces.
  std::mt19937 rng(20190307);
  const sys_days first =
      sys_days{year_month_day{std::chrono::year{1970}, std::chrono::January, std::chrono::day{1}}};
  // The last day whose whole range up to i32_max fits in the 32-bit seconds count.
  const sys_days last =
      sys_days{year_month_day{std::chrono::year{2038}, std::chrono::January, std::chrono::day{19}}};
  int failures = 0;
  // Reporting stops after ten bad days so one systematic error does not flood the output.
  for (sys_days d = first; d <= last && failures < 10; d += days{1}) {
    const year_month_day ymd{d};
    // The count is days since 1970-01-01, widened before the multiply; for 2000-02-29, day 11016
    // times 86400 gives 951782400.
    const std::int64_t day_seconds = std::int64_t{d.time_since_epoch().count()} * 86400;
    // On the last day the time is capped at 11647 seconds: day 24855 times 86400 is 2147472000,
    // plus 11647 equals i32_max exactly.
    const std::int64_t span = (d == last) ? 3 * 3600 + 14 * 60 + 7 : 86399;
    const std::int64_t tod = std::uniform_int_distribution<std::int64_t>(0, span)(rng);
    const std::int64_t expected = day_seconds + tod;

    const ST_TIME date =
        triple(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
               static_cast<int>(static_cast<unsigned>(ymd.day())));
    // Splitting the time of day: for example, tod 11647 gives 11647/3600 = 3, 194 % 60 = 14 and
    // 11647 % 60 = 7.
    const ST_TIME time = triple(static_cast<int>(tod / 3600), static_cast<int>(tod / 60 % 60),
                                static_cast<int>(tod % 60));

    const std::int32_t got = date_time_to_seconds(date, time);
    ST_TIME back_date, back_time;
    // Because of the cap on the last day, expected never exceeds i32_max, so this cast does not
    // narrow.
    seconds_to_date_time(static_cast<std::int32_t>(expected), back_date, back_time);
    // Midnight of the day as well: the day boundaries are where a float step would slip.
    ST_TIME midnight_date, midnight_time;
    seconds_to_date_time(static_cast<std::int32_t>(day_seconds), midnight_date, midnight_time);

    // A single verdict covers both directions, the random time and midnight, so each bad day is
    // reported once with everything needed to see it.
    const bool ok = got == expected && back_date == date && back_time == time &&
                    midnight_date == date && midnight_time == ST_TIME{} &&
                    date_time_to_seconds(date, ST_TIME{}) == day_seconds;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << date.year() << '-' << date.month() << '-' << date.day() << " tod " << tod
                    << ": seconds " << got << " expected " << expected << "; back "
                    << back_date.year() << '/' << back_date.month() << '/' << back_date.day() << ' '
                    << back_time.hour() << ':' << back_time.minute() << ':' << back_time.second();
    }
  }
}

TEST(Calendar, WorkedExamples) {
  ST_TIME date, time;
  seconds_to_date_time(0, date, time);
  EXPECT_EQ(date, triple(1970, 1, 1));
  EXPECT_EQ(time, triple(0, 0, 0));

  // 2000 is divisible by 400 and so is a leap year; its 29 February starts at day 11016 × 86400.
  EXPECT_EQ(date_time_to_seconds(triple(2000, 2, 29), triple(0, 0, 0)), 951782400);
  seconds_to_date_time(951782400, date, time);
  EXPECT_EQ(date, triple(2000, 2, 29));

  EXPECT_EQ(date_time_to_seconds(triple(2038, 1, 19), triple(3, 14, 7)), i32_max);
  seconds_to_date_time(i32_max, date, time);
  EXPECT_EQ(date, triple(2038, 1, 19));
  EXPECT_EQ(time, triple(3, 14, 7));

  // add_seconds updates the date and time in place, carrying into the next day, month and year and
  // borrowing back for negative amounts.
  const struct {
    ST_TIME date, time;
    std::int32_t add;
    ST_TIME want_date, want_time;
  } adds[] = {
      {triple(2000, 2, 28), triple(23, 0, 0), 86400, triple(2000, 2, 29), triple(23, 0, 0)},
      {triple(2001, 1, 1), triple(0, 30, 0), -3600, triple(2000, 12, 31), triple(23, 30, 0)},
      {triple(2019, 3, 7), triple(23, 59, 59), 1, triple(2019, 3, 8), triple(0, 0, 0)},
      // Not normalised input comes back normalised.
      {triple(2019, 3, 7), triple(0, 0, 90), 0, triple(2019, 3, 7), triple(0, 1, 30)},
  };
  for (const auto& c : adds) {
    ST_TIME d = c.date, t = c.time;
    add_seconds(d, t, c.add);
    EXPECT_EQ(d, c.want_date) << "add " << c.add;
    EXPECT_EQ(t, c.want_time) << "add " << c.add;
  }
}

// Dates outside the seconds count used to overflow 32-bit arithmetic; they now clamp.
// Run under UBSan, a trap here fails the test.
TEST(Calendar, OutOfRangeInputIsClampedNotUndefined) {
  // Inputs outside the 32-bit range saturate at i32_min or i32_max, even when every field is at an
  // int16_t extreme.
  EXPECT_EQ(date_time_to_seconds(triple(0, 0, 0), triple(0, 0, 0)), i32_min);
  EXPECT_EQ(date_time_to_seconds(triple(32767, 12, 31), triple(23, 59, 59)), i32_max);
  EXPECT_EQ(date_time_to_seconds(triple(-32768, -32768, -32768), triple(-32768, -32768, -32768)),
            i32_min);
  EXPECT_EQ(date_time_to_seconds(triple(32767, 32767, 32767), triple(32767, 32767, 32767)),
            i32_max);
  // The 64-bit variant does not clamp, so a date in the year 32767 lands above i32_max.
  EXPECT_GT(date_time_to_seconds64(triple(32767, 12, 31), triple(0, 0, 0)), std::int64_t{i32_max});

  // The results show that add_seconds keeps its result between 0 and i32_max seconds, so a start
  // already outside that window ends at the nearer edge even after a small step the other way.
  const struct {
    const char* what;
    ST_TIME date, time;
    std::int32_t add;
    ST_TIME want_date, want_time;
  } adds[] = {
      {"past 2038", triple(2038, 1, 19), triple(3, 14, 7), 1, triple(2038, 1, 19),
       triple(3, 14, 7)},
      {"far past 2038", triple(2037, 1, 1), triple(0, 0, 0), i32_max, triple(2038, 1, 19),
       triple(3, 14, 7)},
      {"before 1970", triple(1970, 1, 1), triple(0, 30, 0), -3600, triple(1970, 1, 1),
       triple(0, 0, 0)},
      {"far before 1970", triple(1970, 1, 2), triple(0, 0, 0), i32_min, triple(1970, 1, 1),
       triple(0, 0, 0)},
      {"zero date", triple(0, 0, 0), triple(0, 0, 0), 60, triple(1970, 1, 1), triple(0, 0, 0)},
      {"year 32767", triple(32767, 1, 1), triple(0, 0, 0), -60, triple(2038, 1, 19),
       triple(3, 14, 7)},
  };
  for (const auto& c : adds) {
    ST_TIME d = c.date, t = c.time;
    add_seconds(d, t, c.add);
    EXPECT_EQ(d, c.want_date) << c.what;
    EXPECT_EQ(t, c.want_time) << c.what;
  }
}

// hours_to_hms rounds to the nearest second and carries it: 0.99999 h is 3599.964 s, which rounds
// to 3600 and gives 1:00:00. 24:00:00 is not wrapped. NaN gives zero, and huge values saturate the
// hour at the int16_t bounds.
TEST(Hours, HoursToHmsCarriesRoundedSecond) {
  const struct {
    float hours;
    ST_TIME want;
  } cases[] = {
      {1.5F, triple(1, 30, 0)},
      {0.0F, triple(0, 0, 0)},
      {0.99999F, triple(1, 0, 0)},
      {23.99999F, triple(24, 0, 0)},
      {12.25F + 1.0F / 3600.0F, triple(12, 15, 1)},
      {std::numeric_limits<float>::quiet_NaN(), triple(0, 0, 0)},
      {1e30F, triple(32767, 0, 0)},
      {-1e30F, triple(-32768, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(hours_to_hms(c.hours), c.want) << "hours " << c.hours;
}

// 12:15:36 is 12 + 15/60 + 36/3600 = 12.26; hms_to_hours gives a float and decimal_hours a double.
TEST(Hours, HmsToHoursSinglePrecisionAndDecimalHoursDouble) {
  EXPECT_FLOAT_EQ(hms_to_hours(triple(1, 30, 0)), 1.5F);
  EXPECT_FLOAT_EQ(hms_to_hours(triple(12, 15, 36)), 12.26F);
  EXPECT_DOUBLE_EQ(triple(12, 15, 36).decimal_hours(), 12.26);
  EXPECT_DOUBLE_EQ(triple(0, 0, 1).decimal_hours(), 1.0 / 3600.0);
  // Round trip of every minute of the day through the single-precision pair.
  for (int m = 0; m < 24 * 60; ++m) {
    const ST_TIME t = triple(m / 60, m % 60, 0);
    EXPECT_EQ(hours_to_hms(hms_to_hours(t)), t) << m;
  }
}

// The comparison runs field by field from first to last, so the same function orders dates and
// times; equal values count as not earlier.
TEST(Order, NotEarlier) {
  const struct {
    ST_TIME a, b;
    bool want;
  } cases[] = {
      {triple(12, 0, 1), triple(12, 0, 1), true},
      {triple(12, 0, 1), triple(12, 0, 2), false},
      {triple(2011, 1, 1), triple(2010, 12, 31), true},
      {triple(2010, 12, 31), triple(2011, 1, 1), false},
      {triple(12, 1, 0), triple(12, 0, 59), true},
  };
  for (const auto& c : cases) EXPECT_EQ(not_earlier(c.a, c.b), c.want);
}

// Month lengths against the standard library's calendar, over years that test every leap rule.
TEST(Calendar, DaysInMonthAgreesWithGregorianCalendar) {
  // The years cover each leap rule: 1900 and 2100 are centuries and not leap years, 2000 and 2400
  // are leap years by the 400 rule, 2020 is leap, 2019 is common, and 5000 lies far out.
  for (const int y : {1900, 1999, 2000, 2019, 2020, 2100, 2400, 5000}) {
    for (int m = 1; m <= 12; ++m) {
      const auto ymd =
          std::chrono::year{y} / std::chrono::month{static_cast<unsigned>(m)} / std::chrono::last;
      EXPECT_EQ(days_in_month(y, m), static_cast<int>(static_cast<unsigned>(ymd.day())))
          << y << "-" << m;
    }
  }
  // A month outside 1..12 gives 0 days.
  for (const int m : {0, 13, -1, 32767}) EXPECT_EQ(days_in_month(2020, m), 0) << m;
}

// The digits after the decimal point become milliseconds. Fewer than three digits are padded on
// the right ("5" gives 500), and digits past the third are cut, not rounded ("1239" gives 123).
// Empty input, a sign, a blank or any non-digit gives no value.
TEST(Time, FractionToMilliseconds) {
  const struct Case {
    std::string_view digits;
    int ms;  // -1: no value
  } cases[] = {
      {"5", 500}, {"05", 50}, {"007", 7}, {"1239", 123}, {"999999", 999},
      {"000", 0}, {"", -1},   {"5a", -1}, {"-5", -1},    {" 5", -1},
  };
  for (const Case& c : cases) {
    const auto ms = fraction_to_milliseconds(c.digits);
    EXPECT_EQ(ms ? *ms : -1, c.ms) << "[" << c.digits << "]";
  }
}

}  // namespace
}  // namespace trx
