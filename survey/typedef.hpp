// Survey value types: the date/time triple, one magnetometer reading, one line of readings,
// the channel numbering, the note-code table and the calendar and hour routines.
//
// Plain values without GUI or file logic; every routine is pure and safe on any thread.
// Nothing here reports errors: the calendar routines are total functions (out-of-range input
// is clamped, never undefined behaviour), see each routine for its valid range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/calendar.hpp"

namespace trx {

// A time of day (hour, minute, second) or a date (year with four digits, month 1-12,
// day 1-31): three signed 16-bit values, all zero by default. The accessors only name the
// three slots; year() and hour() are the same value.
struct ST_TIME {
  std::int16_t v[3]{};

  constexpr std::int16_t& year() noexcept { return v[0]; }
  constexpr std::int16_t& month() noexcept { return v[1]; }
  constexpr std::int16_t& day() noexcept { return v[2]; }
  constexpr std::int16_t& hour() noexcept { return v[0]; }
  constexpr std::int16_t& minute() noexcept { return v[1]; }
  constexpr std::int16_t& second() noexcept { return v[2]; }
  constexpr std::int16_t year() const noexcept { return v[0]; }
  constexpr std::int16_t month() const noexcept { return v[1]; }
  constexpr std::int16_t day() const noexcept { return v[2]; }
  constexpr std::int16_t hour() const noexcept { return v[0]; }
  constexpr std::int16_t minute() const noexcept { return v[1]; }
  constexpr std::int16_t second() const noexcept { return v[2]; }

  // Decimal hours of a time of day: hour + minute/60 + second/3600, in double precision.
  double decimal_hours() const noexcept;

  friend constexpr bool operator==(const ST_TIME&, const ST_TIME&) = default;
};
static_assert(sizeof(ST_TIME) == 6 && alignof(ST_TIME) == 2);

// Bit of ST_TRX_RECORD::flags: mSec holds a valid millisecond value.
inline constexpr std::uint16_t FLAG_MSEC_VALID = 1;

// One reading. Its 112-byte memory image (padding included) is the record image of the binary
// data file, so the layout is fixed byte by byte and the padding is held in named members
// that copies carry along. A default record is 112 zero bytes.
// Mode letters: 'S' survey, 'G' survey with gradient, 'A' base station, 'Z' base station with
// gradient.
struct ST_TRX_RECORD {
  std::uint16_t flags = 0;    // bit 0: mSec valid
  char M = 0;                 // mode letter
  std::uint8_t pad_3 = 0;     // padding, kept as read
  ST_TIME Date{};             // year, month, day
  ST_TIME Time{};             // hour, minute, second (whole seconds)
  std::int32_t Line = 0;      // survey line number
  std::int32_t Pos = 0;       // station number on the line
  double Longitude = 0.0;     // degrees
  double Latitude = 0.0;      // degrees
  double GPS_X = 0.0;         // projected x coordinate
  double GPS_Y = 0.0;         // projected y coordinate
  double GPS_Z = 0.0;         // elevation
  std::int32_t A = 0;         // signal amplitude grade 0-9
  std::uint8_t pad_68[4]{};   // padding, kept as read
  double Field = 0.0;         // total field, nT
  double CorrD = 0.0;         // total field corrected for the diurnal variation, nT
  double Grad = 0.0;          // gradient (used for modes 'G' and 'Z')
  float Err = 0.0F;           // reading error
  float D = 0.0F;             // decay value
  std::int16_t Note = 0;      // note code index 1-40, see note_code()
  std::int16_t mSec = 0;      // milliseconds of Time, valid when flags has FLAG_MSEC_VALID
  std::uint8_t pad_108[4]{};  // padding, kept as read

  // True when flags AND mask is not 0.
  constexpr bool has_flag(std::uint16_t mask) const noexcept { return (flags & mask) != 0; }
};

static_assert(std::is_standard_layout_v<ST_TRX_RECORD>);
static_assert(std::is_trivially_copyable_v<ST_TRX_RECORD>);
static_assert(sizeof(ST_TRX_RECORD) == 112);
static_assert(offsetof(ST_TRX_RECORD, flags) == 0);
static_assert(offsetof(ST_TRX_RECORD, M) == 2);
static_assert(offsetof(ST_TRX_RECORD, pad_3) == 3);
static_assert(offsetof(ST_TRX_RECORD, Date) == 4);
static_assert(offsetof(ST_TRX_RECORD, Time) == 10);
static_assert(offsetof(ST_TRX_RECORD, Line) == 16);
static_assert(offsetof(ST_TRX_RECORD, Pos) == 20);
static_assert(offsetof(ST_TRX_RECORD, Longitude) == 24);
static_assert(offsetof(ST_TRX_RECORD, Latitude) == 32);
static_assert(offsetof(ST_TRX_RECORD, GPS_X) == 40);
static_assert(offsetof(ST_TRX_RECORD, GPS_Y) == 48);
static_assert(offsetof(ST_TRX_RECORD, GPS_Z) == 56);
static_assert(offsetof(ST_TRX_RECORD, A) == 64);
static_assert(offsetof(ST_TRX_RECORD, pad_68) == 68);
static_assert(offsetof(ST_TRX_RECORD, Field) == 72);
static_assert(offsetof(ST_TRX_RECORD, CorrD) == 80);
static_assert(offsetof(ST_TRX_RECORD, Grad) == 88);
static_assert(offsetof(ST_TRX_RECORD, Err) == 96);
static_assert(offsetof(ST_TRX_RECORD, D) == 100);
static_assert(offsetof(ST_TRX_RECORD, Note) == 104);
static_assert(offsetof(ST_TRX_RECORD, mSec) == 106);
static_assert(offsetof(ST_TRX_RECORD, pad_108) == 108);

// Kinds of a line.
inline constexpr std::int16_t LINE_KIND_SURVEY = 1;  // "Single Data", modes 'S' and 'G'
inline constexpr std::int16_t LINE_KIND_BASE = 2;    // "Auto Data", modes 'A' and 'Z'

// One line of readings. The data model (survey/trxdata.hpp) owns the lines and alone sets
// line_number, kind, tree_id and date; other code may change the records.
// records: absent (never allocated or freed) differs from present and empty.
struct ST_TRX_LINE {
  std::int32_t line_number = 0;  // survey line number; for a base line the Line of its first record
  std::int16_t kind = 0;         // LINE_KIND_SURVEY, LINE_KIND_BASE, 0 for a new line
  std::int32_t tree_id = 0;      // id of the line's item in the line tree; never stored in files
  ST_TIME date{};                // date of a base line; 0/0/0 for a survey line
  std::optional<std::vector<ST_TRX_RECORD>> records;  // the readings in the order added

  // Number of records (0 without an array), saturated to the 32-bit range.
  std::int32_t record_count() const noexcept;
  // True when the record array is allocated (it may be empty).
  bool has_records() const noexcept { return records.has_value(); }
  // Frees the record array and marks it absent.
  void free_records() noexcept { records.reset(); }
};

// True when line is not null and its record array is allocated.
inline bool has_records(const ST_TRX_LINE* line) noexcept {
  return line != nullptr && line->has_records();
}

// Channel numbers: the 1-based column of a value in the channel list
// "M,Date,Time,Line,Pos,Latitude,Longitude,GPS_X,GPS_Y,GPS_Z,Field,CorrD,Err,A,D,Grad,Note".
// Latitude (6) comes before Longitude (7) although memory holds Longitude first: map each
// channel to its field explicitly, never by arithmetic on the number. The same numbers are the
// column codes of a text file's header words, which add CH_NONE (a word naming no column) and
// CH_MSEC (the milliseconds of the time in a column of their own); the codes are those of the
// keyword table and stay as they are.
enum TRX_CHANNEL : int {
  CH_NONE = 0,
  CH_M = 1,
  CH_DATE = 2,
  CH_TIME = 3,  // Time with mSec
  CH_LINE = 4,
  CH_POS = 5,
  CH_LATITUDE = 6,
  CH_LONGITUDE = 7,
  CH_GPS_X = 8,
  CH_GPS_Y = 9,
  CH_GPS_Z = 10,
  CH_FIELD = 11,
  CH_CORRD = 12,
  CH_ERR = 13,
  CH_A = 14,
  CH_D = 15,
  CH_GRAD = 16,
  CH_NOTE = 17,
  CH_MSEC = 18,
};
inline constexpr int CHANNEL_COUNT = 17;

// Column name of a channel ("M" ... "Note"); empty outside 1..CHANNEL_COUNT.
std::string_view channel_name(int channel) noexcept;

// Note codes: index 1..40 of a fixed table, trimmed ("Note", "Base", ..., "Metal").
// Index 1, "Note", is the neutral code; any index outside 1..40 also gives "Note".
inline constexpr int NOTE_COUNT = 40;
std::string_view note_code(int index) noexcept;

// Calendar routines. Seconds count from 1970-01-01 00:00:00, no time zone, no leap seconds.
// Inside 1970-01-01 00:00:00 .. 2038-01-19 03:14:07 the two conversions are exact inverses
// and agree with the Gregorian calendar. The arithmetic keeps the historic single-precision
// steps; floats become integers only through range-checked conversions and sums run in
// 64 bits, so any input (the all-zero date, year 32767) is defined.

// Seconds of a date and time, in 64 bits (not clamped). Dates out of the range above give
// a value outside it; far-off dates are not exact.
std::int64_t date_time_to_seconds64(const ST_TIME& date, const ST_TIME& time) noexcept;

// Seconds of a date and time, clamped to the signed 32-bit range.
std::int32_t date_time_to_seconds(const ST_TIME& date, const ST_TIME& time) noexcept;

// Date (year, month, day) and time (hour, minute, second) of a seconds count. Meant for
// seconds >= 0; a negative count gives defined but meaningless triples.
void seconds_to_date_time(std::int32_t seconds, ST_TIME& date, ST_TIME& time) noexcept;

// Replaces date and time by the moment the given seconds later (earlier when negative).
// The result is normalised and clamped to the covered range: before 1970 gives
// 1970-01-01 00:00:00, after 2038-01-19 03:14:07 gives that moment.
void add_seconds(ST_TIME& date, ST_TIME& time, std::int32_t seconds) noexcept;

// True when triple a is not earlier than b, compared slot by slot (year, month, day or
// hour, minute, second); equal triples give true.
bool not_earlier(const ST_TIME& a, const ST_TIME& b) noexcept;

// hour + minute/60 + second/3600 in single precision.
float hms_to_hours(const ST_TIME& time) noexcept;

// Time of day of decimal hours (single precision): hour = integer part, minute = integer part
// of the fraction times 60, second = the remaining fraction times 60 rounded half away from
// zero. A second of 60 carries into the minute and a minute of 60 into the hour
// (0.99999 -> 1:00:00, 23.99999 -> 24:00:00). NaN gives 0:00:00; the hour saturates to
// the 16-bit range.
ST_TIME hours_to_hms(float hours) noexcept;

// Milliseconds of a decimal fraction of a second, given as its digits after the point: the
// first three digits, missing ones counting as 0 ("5" 500, "05" 50, "007" 7, "1239" 123, no
// rounding). No value when the digits are empty or hold anything other than '0' to '9'.
std::optional<std::int16_t> fraction_to_milliseconds(std::string_view digits) noexcept;

}  // namespace trx
