// Survey value types: note table, channel names and the calendar arithmetic.
#include "survey/typedef.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace trx {
namespace {

// Truncates a float toward zero into 64 bits; NaN gives 0, values beyond the range saturate.
std::int64_t truncate_to_i64(float x) noexcept {
  // Casting NaN to an integer is undefined, so NaN is mapped to 0 before any comparison runs.
  if (std::isnan(x)) return 0;
  // 2^63 is exactly representable as a float; anything at or above it saturates.
  constexpr float limit = 9223372036854775808.0F;
  // A float outside the int64 range cannot be cast without undefined behaviour; these two tests
  // keep the final cast in range, while -2^63 itself is exact and passes through to the cast.
  if (x >= limit) return std::numeric_limits<std::int64_t>::max();
  if (x < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

// Saturates rather than wraps, e.g. 3000000000 gives 2147483647; this is how 64-bit second sums
// reach the 32-bit count.
std::int32_t clamp_to_i32(std::int64_t v) noexcept {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Saturates into 16 bits, so a year or hour above 32767 becomes 32767 instead of wrapping
// negative.
std::int16_t clamp_to_i16(std::int64_t v) noexcept {
  if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(v);
}

// Table index is note index minus 1: note_code(1) reads element 0.
constexpr std::array<std::string_view, NOTE_COUNT> note_codes = {
    "Note",  "Base",  "Bog",   "Bridg", "Brook", "Build", "Cable", "Clay",  "Cliff", "Crop",
    "Decli", "Fence", "Field", "Gardn", "Grass", "Hole",  "Hill",  "Hydro", "Incli", "Lake",
    "Pipe",  "Pond",  "Post",  "Rail",  "Ravin", "Ridge", "River", "Road",  "Rock",  "Sand",
    "Slope", "Stone", "Stair", "Tel",   "Tie",   "Trans", "Tree",  "Wall",  "Iron",  "Metal",
};

// Element order must follow TRX_CHANNEL: channel 6 reads element 5, "Latitude", although the
// record holds Longitude first.
constexpr std::array<std::string_view, CHANNEL_COUNT> channel_names = {
    "M",     "Date",  "Time",  "Line", "Pos", "Latitude", "Longitude", "GPS_X", "GPS_Y",
    "GPS_Z", "Field", "CorrD", "Err",  "A",   "D",        "Grad",      "Note",
};

constexpr std::int32_t seconds_per_day = 86400;

}  // namespace

double ST_TIME::decimal_hours() const noexcept {
  return static_cast<double>(hour()) + static_cast<double>(minute()) / 60.0 +
         static_cast<double>(second()) / 3600.0;
}

std::int32_t ST_TRX_LINE::record_count() const noexcept {
  // An absent array counts as 0, the same as a present empty one.
  if (!records) return 0;
  const auto n = records->size();
  // size_t can exceed the int32 range, so the count saturates instead of being cut.
  return n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(n);
}

std::string_view channel_name(int channel) noexcept {
  // CH_NONE (0) and CH_MSEC (18) fall outside 1..17 and give an empty view.
  if (channel < 1 || channel > CHANNEL_COUNT) return {};
  return channel_names[static_cast<std::size_t>(channel - 1)];
}

std::string_view note_code(int index) noexcept {
  // Any out-of-range index, 0 or 41 for example, falls back to element 0.
  if (index < 1 || index > NOTE_COUNT) return note_codes[0];
  return note_codes[static_cast<std::size_t>(index - 1)];
}

std::int64_t date_time_to_seconds64(const ST_TIME& date, const ST_TIME& time) noexcept {
  // Julian day number by the classic formula; the two products are single precision and
  // truncated separately, as the stored seconds of existing data were computed that way.
  std::int64_t y = date.year();
  std::int64_t m = date.month();
  // January and February count as months 13 and 14 of the previous year, so a leap day falls at
  // the end of the counted year; 2000-01-15 becomes y 1999, m 13.
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // Gregorian correction: for y 1999, a is 19 and b is 2 - 19 + 4 = -13.
  const std::int64_t a = y / 100;
  const std::int64_t b = 2 - a + a / 4;
  const float year_days = static_cast<float>(y + 4716) * 365.25F;
  const float month_days = static_cast<float>(m + 1) * 30.6001F;
  const std::int64_t julian_day =
      date.day() + truncate_to_i64(year_days) + truncate_to_i64(month_days) + b;
  // Inside the covered range these float steps are exact: the two halves cancel to a whole day
  // count, and up to 24855 days times 86400 (2^7 × 675) still fits the 24-bit float significand.
  const float days = static_cast<float>(julian_day) - 1524.5F - 2440587.5F;
  // Time-of-day seconds are added in 64 bits and are not checked against a day's length.
  return truncate_to_i64(days * 86400.0F) + std::int64_t{time.hour()} * 3600 +
         std::int64_t{time.minute()} * 60 + std::int64_t{time.second()};
}

std::int32_t date_time_to_seconds(const ST_TIME& date, const ST_TIME& time) noexcept {
  return clamp_to_i32(date_time_to_seconds64(date, time));
}

void seconds_to_date_time(std::int32_t seconds, ST_TIME& date, ST_TIME& time) noexcept {
  // Integer division truncates toward zero; 90061 gives n 1 and r 3661, i.e. 1:01:01. A negative
  // count leaves r negative.
  const std::int32_t n = seconds / seconds_per_day;
  const std::int32_t r = seconds - n * seconds_per_day;
  const float j = static_cast<float>(n + 40587);  // modified Julian day
  const std::int64_t year = truncate_to_i64((j + 321.51F) / 365.25F) + 1858;
  const std::int64_t t = truncate_to_i64(std::fmod(j + 262.25F, 365.25F));
  const float d = static_cast<float>(t) + 0.5F;
  // For j > 0 both fmod results are non-negative: month lands in 1..12 and day in 1..31.
  const std::int64_t month = truncate_to_i64(std::fmod(d / 30.6F + 2.0F, 12.0F)) + 1;
  const std::int64_t day = truncate_to_i64(std::fmod(d, 30.6F)) + 1;
  date = ST_TIME{clamp_to_i16(year), clamp_to_i16(month), clamp_to_i16(day)};
  time = ST_TIME{static_cast<std::int16_t>(r / 60 / 60), static_cast<std::int16_t>((r / 60) % 60),
                 static_cast<std::int16_t>(r % 60)};
}

void add_seconds(ST_TIME& date, ST_TIME& time, std::int32_t seconds) noexcept {
  std::int64_t total = date_time_to_seconds64(date, time) + seconds;
  // A moment before the epoch clamps to 0, i.e. 1970-01-01 00:00:00; clamp_to_i32 caps the other
  // end.
  if (total < 0) total = 0;
  seconds_to_date_time(clamp_to_i32(total), date, time);
}

bool not_earlier(const ST_TIME& a, const ST_TIME& b) noexcept {
  // Compares slot 0, then 1, then 2, as signed values; the first slot that differs decides.
  for (int i = 0; i < 3; ++i) {
    if (a.v[i] != b.v[i]) return a.v[i] > b.v[i];
  }
  return true;
}

float hms_to_hours(const ST_TIME& time) noexcept {
  return static_cast<float>(time.hour()) + static_cast<float>(time.minute()) / 60.0F +
         static_cast<float>(time.second()) / 3600.0F;
}

ST_TIME hours_to_hms(float hours) noexcept {
  if (std::isnan(hours)) return ST_TIME{};
  // trunc goes toward zero, so negative hours give non-positive fields: -1.5 gives -1, -30, 0.
  const float whole = std::trunc(hours);
  std::int64_t hour = truncate_to_i64(whole);
  const float minutes = (hours - whole) * 60.0F;
  const float whole_minutes = std::trunc(minutes);
  std::int64_t minute = truncate_to_i64(whole_minutes);
  // Rounds half away from zero; |value| < 60 here, so the conversion cannot overflow.
  std::int64_t second = truncate_to_i64(std::round((minutes - whole_minutes) * 60.0F));
  // 0.99999 gives minute 59 and second round(59.96) = 60; that second carries into the minute.
  if (second == 60 || second == -60) {
    minute += second / 60;
    second = 0;
  }
  // The carried minute can reach 60 only here, and it moves one hour; afterwards both minute and
  // second fit 16 bits.
  if (minute == 60 || minute == -60) {
    hour += minute / 60;
    minute = 0;
  }
  return ST_TIME{clamp_to_i16(hour), static_cast<std::int16_t>(minute),
                 static_cast<std::int16_t>(second)};
}

std::optional<std::int16_t> fraction_to_milliseconds(std::string_view digits) noexcept {
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    // All digits are checked first, so no partial value comes back.
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int16_t ms = 0;
  // Exactly three digit steps: "5" gives 5, 50, 500, and "1239" gives 1, 12, 123 with its fourth
  // digit ignored.
  for (std::size_t i = 0; i < 3; ++i) {
    ms = static_cast<std::int16_t>(ms * 10 + (i < digits.size() ? digits[i] - '0' : 0));
  }
  return ms;
}

}  // namespace trx
