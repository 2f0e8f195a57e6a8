// SD-card files: block chain, reading headers, times, coordinates and the import.
#include "survey/tarncard.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "frame/calendar.hpp"
#include "frame/freeform.hpp"
#include "frame/util.hpp"
#include "survey/bytesource.hpp"

namespace trx {
namespace {

constexpr std::int32_t kLineLimit = 99999;
constexpr double kMaxCounterSeconds = 2e9;

// A big-endian field of a header at offset (the caller has checked the bounds).
template <class T>
T field(const unsigned char* h, std::size_t offset) {
  T value;
  std::memcpy(&value, h + offset, sizeof(T));
  if constexpr (std::endian::native == std::endian::little && sizeof(T) == 2)
    value = swap_bytes2(value);
  if constexpr (std::endian::native == std::endian::little && sizeof(T) == 4)
    value = swap_bytes4(value);
  if constexpr (std::endian::native == std::endian::little && sizeof(T) == 8)
    value = swap_bytes8(value);
  return value;
}

// Date and time of a 7-byte mark (int16 year, month, day, hour, minute, second).
void mark_at(const unsigned char* h, std::size_t offset, ST_TIME& date, ST_TIME& time) {
  date = ST_TIME{field<std::int16_t>(h, offset), h[offset + 2], h[offset + 3]};
  time = ST_TIME{static_cast<std::int8_t>(h[offset + 4]), static_cast<std::int8_t>(h[offset + 5]),
                 static_cast<std::int8_t>(h[offset + 6])};
}

bool valid_moment(const ST_TIME& date, const ST_TIME& time) {
  const int y = date.year();
  const int m = date.month();
  if (y < 1970 || y > 2037 || m < 1 || m > 12) return false;
  return date.day() >= 1 && date.day() <= days_in_month(y, m) && time.hour() >= 0 &&
         time.hour() <= 23 && time.minute() >= 0 && time.minute() <= 59 && time.second() >= 0 &&
         time.second() <= 59;
}

// The bytes of a card by offset: all of them in memory, or a window over a file that is read
// forward in pieces, so that a large card never has to be held whole.
class CardWindow {
public:
  explicit CardWindow(std::string_view bytes) : memory_(bytes), size_(bytes.size()) {}
  explicit CardWindow(ByteSource& in)
      : size_(in.remaining()), in_(&in), buffer_(new unsigned char[kWindowBytes]) {}

  std::uint64_t size() const noexcept { return size_; }
  bool failed() const noexcept { return failed_; }

  // n bytes at offset, or nullptr when they pass the end (or reading fails). Offsets asked for
  // never go back before an earlier one.
  const unsigned char* at(std::uint64_t offset, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return nullptr;
    if (in_ == nullptr) return reinterpret_cast<const unsigned char*>(memory_.data() + offset);
    if (offset < start_) return nullptr;
    if (offset + n > start_ + held_ && !refill(offset, n)) return nullptr;
    return buffer_.get() + (offset - start_);
  }

private:
  // Small enough to stay in the processor's cache while the headers in it are decoded.
  static constexpr std::size_t kWindowBytes = 1 << 18;

  bool refill(std::uint64_t offset, std::size_t n) {
    if (n > kWindowBytes) return false;
    if (offset < start_ + held_) {
      const auto keep = static_cast<std::size_t>(start_ + held_ - offset);
      std::memmove(buffer_.get(), buffer_.get() + (offset - start_), keep);
      held_ = keep;
    } else {
      // A seek drops the stream's buffer and costs a call: only for a real gap.
      const std::uint64_t gap = offset - (start_ + held_);
      if (gap != 0 && !in_->skip(gap)) return fail();
      held_ = 0;
    }
    start_ = offset;
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes - held_, in_->remaining()));
    if (!in_->read(buffer_.get() + held_, want)) return fail();
    held_ += want;
    return held_ >= n;
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  std::string_view memory_;
  std::uint64_t size_ = 0;
  ByteSource* in_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;  // kWindowBytes, filled by reads only
  std::uint64_t start_ = 0;                  // file offset of buffer_[0]
  std::size_t held_ = 0;
  bool failed_ = false;
};

// One block of the chain. header is set for an "SPTH" block (its first 1000 bytes).
struct Block {
  bool spth = false;
  const unsigned char* header = nullptr;
};

// Walks the block chain from the first byte. The chain ends at the end of the bytes, at a
// negative length, at an "SPTH" block with fewer than 1000 bytes, and after a block whose step
// leaves the file.
class BlockChain {
public:
  explicit BlockChain(CardWindow& bytes) : bytes_(bytes) {}

  bool next(Block& block) {
    if (ended_) return false;
    const unsigned char* start = bytes_.at(pos_, 6);
    if (start == nullptr) return false;
    const std::int16_t length = field<std::int16_t>(start, 4);
    if (length < 0) return false;
    block.spth = std::memcmp(start, "SPTH", 4) == 0;
    const bool data = std::memcmp(start, "SPTD", 4) == 0;
    block.header = nullptr;
    if (block.spth) {
      block.header = bytes_.at(pos_, TARN_HEADER_BYTES);
      if (block.header == nullptr) return false;
    }
    const std::uint64_t step =
        block.spth || data ? static_cast<std::uint64_t>(length / 512) * 512 + 512 : 512;
    const std::uint64_t left = bytes_.size() - pos_;
    if (step > left) ended_ = true;
    pos_ += std::min(step, left);
    return true;
  }

private:
  CardWindow& bytes_;
  std::uint64_t pos_ = 0;
  bool ended_ = false;
};

// The back-in-time rule of the count: the 12-byte stamp at 580 compared as year, then
// month*1e8 + day*1e6 + hour*1e4 + minute*100 + second.
struct Stamp {
  std::int16_t year = 0;
  std::int64_t rest = 0;
};
Stamp stamp_of(const unsigned char* h) {
  const auto b = [&](std::size_t o) { return static_cast<std::int64_t>(h[o]); };
  const auto sb = [&](std::size_t o) {
    return static_cast<std::int64_t>(static_cast<std::int8_t>(h[o]));
  };
  return Stamp{field<std::int16_t>(h, 580),
               b(582) * 100000000 + b(583) * 1000000 + sb(584) * 10000 + sb(585) * 100 + sb(586)};
}
bool earlier(const Stamp& s, const Stamp& previous) {
  return s.year < previous.year || (s.year == previous.year && s.rest < previous.rest);
}

int sensor_count(const unsigned char* h) {
  const std::int32_t status = field<std::int32_t>(h, 360);
  return ((status >> 10) & 1) + ((status >> 11) & 1);
}

// Calls f(header) for every "SPTH" block up to the back-in-time stop; f returns false to stop.
template <class F>
void for_each_header(CardWindow& bytes, F&& f) {
  BlockChain chain(bytes);
  Block block;
  Stamp previous;
  while (chain.next(block)) {
    if (!block.spth) continue;
    const Stamp s = stamp_of(block.header);
    if (earlier(s, previous)) return;
    previous = s;
    if (!f(block.header)) return;
  }
}

// Characters that make a free-form text more than blank-separated words (commas, slashes,
// quotes, repeat counts); texts without them split the same way at blanks alone.
bool free_form_character(char c) {
  return c == ',' || c == '/' || c == '\'' || c == '"' || c == '*';
}
bool plain_words(std::string_view text) {
  return std::none_of(text.begin(), text.end(), free_form_character);
}
bool free_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits a plain text (see plain_words) into its first n words; false when it holds fewer.
template <std::size_t n>
bool first_words(std::string_view text, std::string_view (&words)[n]) {
  std::size_t pos = 0;
  for (std::string_view& word : words) {
    while (pos < text.size() && free_blank(text[pos])) ++pos;
    if (pos == text.size()) return false;
    const std::size_t start = pos;
    while (pos < text.size() && !free_blank(text[pos])) ++pos;
    word = text.substr(start, pos - start);
  }
  return true;
}

// One real literal: the plain-decimal quick path, else the literal parser.
bool read_real_word(std::string_view word, double& value) {
  return read_plain_real(word, value) || read_real_literal(word, value) == RealLiteral::ok;
}

double elevation_of(const unsigned char* h) {
  const std::string_view text(reinterpret_cast<const char*>(h + 476), 8);
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos || nul == 0) return 0;
  double value = 0;
  std::string_view word[1];
  if (plain_words(text.substr(0, nul)) && first_words(text.substr(0, nul), word)) {
    // One word reads as the free-form reader reads it: a literal, or a non-finite word.
    if (!read_real_word(word[0], value)) return 0;
  } else if (!read_free(text.substr(0, nul), {&value}).ok()) {
    return 0;
  }
  return std::isfinite(value) ? value : 0;
}

// Degrees of a (d)ddmm.mmmm value.
double degrees_from_minutes_value(double v) {
  const double whole = std::trunc(v / 100);
  return whole + (v - 100 * whole) / 60;
}

// Degrees of one coordinate word (see parse_tarn_coordinates); false when it does not read.
bool degrees_of(std::string_view word, double& degrees) {
  if (word.find('.') != std::string_view::npos) {
    double v = 0;
    if (!read_real_word(word, v) || !std::isfinite(v)) return false;
    degrees = degrees_from_minutes_value(v);
    return true;
  }
  if (word.size() < 3 || word.size() > 9) return false;
  std::int32_t whole = 0;
  std::int32_t minutes = 0;
  if (!read_free(word.substr(0, 2), {&whole}).ok() || !read_free(word.substr(2), {&minutes}).ok())
    return false;
  degrees = whole + minutes / 10000.0 / 60;
  return true;
}

bool negates(std::string_view hemisphere, char letter) {
  return !hemisphere.empty() && (hemisphere[0] == letter || hemisphere[0] == letter + ('a' - 'A'));
}

// The usual coordinate text read in one pass: blank-separated words without a character that
// makes it free-form (see plain_words), its first and third words decimals with a point and
// at most 15 digits. Gives what the general path gives for such a text; false for any other
// text, which the general path then reads.
bool quick_coordinates(std::string_view text, double& latitude, double& longitude) {
  const char* p = text.data();
  const char* const end = p + text.size();
  double value[2] = {0, 0};
  char hemisphere[2] = {0, 0};
  for (int word = 0; word < 4; ++word) {
    while (p < end && free_blank(*p)) ++p;
    if (p == end) return false;
    if (word % 2 == 1) {
      hemisphere[word / 2] = *p;
      for (; p < end && !free_blank(*p); ++p) {
        if (free_form_character(*p)) return false;
      }
      continue;
    }
    const char* const start = p;
    while (p < end && !free_blank(*p)) ++p;
    PlainDecimal d;
    if (!scan_plain_decimal(std::string_view(start, p - start), d) || !d.point || d.negative) {
      return false;
    }
    value[word / 2] =
        degrees_from_minutes_value(static_cast<double>(d.digits) / kExactPow10[d.after_point]);
  }
  for (; p < end; ++p) {
    if (free_form_character(*p)) return false;
  }
  latitude = negates(std::string_view(&hemisphere[0], 1), 'S') ? -value[0] : value[0];
  longitude = negates(std::string_view(&hemisphere[1], 1), 'W') ? -value[1] : value[1];
  return true;
}

// add_seconds of the calendar, with each direction's day conversion kept for the last day it
// met: a card's readings mostly fall on one day, and the calendar turns a date into the
// seconds of its midnight and a day count back into a date independently of the time of day,
// which only adds or splits whole seconds.
class DayClock {
public:
  void add_seconds(ST_TIME& date, ST_TIME& time, std::int32_t seconds) noexcept {
    if (!from_known_ || !(date == from_date_)) {
      from_date_ = date;
      from_midnight_ = date_time_to_seconds64(date, ST_TIME{});
      from_known_ = true;
    }
    std::int64_t total = from_midnight_ + std::int64_t{time.hour()} * 3600 +
                         std::int64_t{time.minute()} * 60 + std::int64_t{time.second()} + seconds;
    total = std::clamp<std::int64_t>(total, 0, std::numeric_limits<std::int32_t>::max());
    const auto s = static_cast<std::int32_t>(total);
    const std::int32_t day = s / kSecondsPerDay;
    if (day != to_day_) {
      ST_TIME midnight;
      seconds_to_date_time(day * kSecondsPerDay, to_date_, midnight);
      to_day_ = day;
    }
    const std::int32_t r = s - day * kSecondsPerDay;
    date = to_date_;
    time = ST_TIME{static_cast<std::int16_t>(r / 60 / 60), static_cast<std::int16_t>((r / 60) % 60),
                   static_cast<std::int16_t>(r % 60)};
  }

private:
  static constexpr std::int32_t kSecondsPerDay = 86400;
  bool from_known_ = false;
  ST_TIME from_date_{};
  std::int64_t from_midnight_ = 0;
  std::int32_t to_day_ = -1;  // no day yet
  ST_TIME to_date_{};
};

constexpr int kLargestTimeZone = 24;  // hours either side of UTC

// Date and time of a reading under GPS time; false (with a reason) when its numbers are
// damaged, its time zone among them.
bool gps_moment(const unsigned char* h, TarnTiming& timing, DayClock& clock, ST_TRX_RECORD& r,
                std::string& why) {
  if (timing.zone_per_reading || std::abs(timing.time_zone) > kLargestTimeZone) {
    const int zone = static_cast<std::int8_t>(h[530]);
    if (std::abs(zone) > kLargestTimeZone) {
      why = "its time zone is not usable (" + std::to_string(zone) + " hours)";
      return false;
    }
    timing.time_zone = zone;
  }
  const bool second_mark = h[43] >= 96;
  ST_TIME date, time;
  mark_at(h, second_mark ? 880 : 580, date, time);
  const std::int64_t q = second_mark ? field<std::int64_t>(h, 892) : 0;
  const std::int32_t rate = field<std::int32_t>(h, 120);
  const int divider = static_cast<std::int8_t>(h[110]);
  if (rate <= 0 || divider <= 0) {
    why = "clock rate " + std::to_string(rate) + " / divider " + std::to_string(divider) +
          " cannot time a reading";
    return false;
  }
  // The difference wraps instead of overflowing, as the instrument's 64-bit counter does.
  const auto delta = static_cast<std::int64_t>(
      static_cast<std::uint64_t>(field<std::int64_t>(h, 140)) - static_cast<std::uint64_t>(q));
  const double per_second = static_cast<double>(rate) / divider;
  const double s = std::round(std::round(static_cast<double>(delta) * 1e6 / per_second) / 1e6);
  if (!std::isfinite(s) || std::fabs(s) > kMaxCounterSeconds) {
    why = "the counter gives no usable time";
    return false;
  }
  if (!valid_moment(date, time)) {
    ++timing.clock_fallbacks;
    return true;  // the clock date and time already stand in the reading
  }
  r.Date = date;
  r.Time = time;
  const std::int32_t c = second_mark ? -1 : 1;
  clock.add_seconds(r.Date, r.Time, timing.time_zone * 3600 + static_cast<std::int32_t>(s) + c);
  return true;
}

// One reading of a header with at least one sensor.
bool decode_header(const unsigned char* h, TarnTiming& timing, DayClock& clock, ST_TRX_RECORD& r,
                   std::string& why) {
  r = ST_TRX_RECORD{};
  const int n = sensor_count(h);
  const std::int32_t status = field<std::int32_t>(h, 360);
  const int base = (status & 1) != 0 ? 0 : 1;
  r.M = "SGAZ"[n + 2 * base - 1];
  r.GPS_Z = elevation_of(h);
  mark_at(h, 452, r.Date, r.Time);
  if (timing.gps_time && !gps_moment(h, timing, clock, r, why)) return false;
  r.Line = std::clamp(field<std::int32_t>(h, 560), -kLineLimit, kLineLimit);
  r.Pos = std::clamp(field<std::int32_t>(h, 564), -kLineLimit, kLineLimit);
  const std::string_view coordinates(reinterpret_cast<const char*>(h + 44), 32);
  parse_tarn_coordinates(coordinates.substr(0, coordinates.find('\0')), r.Latitude, r.Longitude);
  const double f1 = field<double>(h, 248);
  const double f2 = field<double>(h, 336);
  const double e1 = field<double>(h, 544);
  const double e2 = field<double>(h, 552);
  double e = 0;
  if (n == 2) {
    r.Field = f1;
    r.Grad = f1 - f2;
    e = e1 + e2;
  } else {
    const bool first = ((status >> 10) & 1) != 0;
    r.Field = first ? f1 : f2;
    e = first ? e1 : e2;
  }
  r.Err = static_cast<float>(std::min(e, 99.99));
  if (r.Err > 99.99F) r.Err = 99.99F;
  r.A = 9;
  return true;
}

}  // namespace

bool parse_tarn_coordinates(std::string_view text, double& latitude, double& longitude) {
  latitude = 0;
  longitude = 0;
  if (quick_coordinates(text, latitude, longitude)) return true;
  std::string_view words[4];
  std::string held[4];
  if (plain_words(text)) {
    if (!first_words(text, words)) return false;
  } else {
    if (!read_free(text, {&held[0], &held[1], &held[2], &held[3]}).ok()) return false;
    for (std::size_t i = 0; i < 4; ++i) words[i] = held[i];
  }
  double lat = 0;
  double lon = 0;
  if (!degrees_of(words[0], lat) || !degrees_of(words[2], lon)) return false;
  latitude = negates(words[1], 'S') ? -lat : lat;
  longitude = negates(words[3], 'W') ? -lon : lon;
  return true;
}

namespace {

std::int64_t count_in(CardWindow& bytes) {
  std::int64_t count = 0;
  for_each_header(bytes, [&](const unsigned char* h) {
    if (sensor_count(h) > 0) ++count;
    return true;
  });
  return count;
}

// Appends the readings of a card to out; on failure out is as it was.
Status append_in(CardWindow& bytes, const std::string& file_name, std::int64_t expected,
                 TarnTiming& timing, std::vector<ST_TRX_RECORD>& out,
                 const std::function<bool()>& go_on = {}) {
  const std::size_t first = out.size();
  const auto read = [&] { return static_cast<std::int64_t>(out.size() - first); };
  std::string why;
  DayClock clock;
  try {
    if (expected > 0)
      out.reserve(first + static_cast<std::size_t>(std::min<std::int64_t>(
                              expected, static_cast<std::int64_t>(bytes.size() / 512 + 1))));
    for_each_header(bytes, [&](const unsigned char* h) {
      if (go_on && !go_on()) {
        why = "the import was cancelled";
        return false;
      }
      if (sensor_count(h) == 0) return true;
      ST_TRX_RECORD& r = out.emplace_back();
      if (!decode_header(h, timing, clock, r, why)) {
        why = "reading " + std::to_string(read()) + ": " + why;
        return false;
      }
      return expected < 0 || read() < expected;
    });
  } catch (const std::bad_alloc&) {
    why = "not enough memory to read the file";
  }
  if (why.empty() && bytes.failed()) why = "the file cannot be read to its end";
  if (why.empty() && expected >= 0 && read() < expected) {
    why = "the file ends after " + std::to_string(read()) + " of its " + std::to_string(expected) +
          " readings";
  }
  if (!why.empty()) {
    out.resize(first);
    return Status::failure(why, file_name);
  }
  return Status::success();
}

Status read_in(CardWindow& bytes, const std::string& file_name, std::int64_t expected,
               TarnTiming& timing, std::vector<ST_TRX_RECORD>& out) {
  out.clear();
  const Status st = append_in(bytes, file_name, expected, timing, out);
  if (!st.ok()) out.shrink_to_fit();
  return st;
}

// Appends the readings of a card file; on failure out is as it was.
Status append_file(const std::string& path, std::int64_t expected, TarnTiming& timing,
                   std::vector<ST_TRX_RECORD>& out, const std::function<bool()>& go_on) {
  FileByteSource in(path);
  if (!in.is_open()) return Status::failure(in.open_failure(), path);
  try {
    CardWindow window(in);
    return append_in(window, path, expected, timing, out, go_on);
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to read the file", path);
  }
}

}  // namespace

std::int64_t count_tarn_readings(std::string_view bytes) {
  CardWindow window(bytes);
  return count_in(window);
}

Status read_tarn_card(std::string_view bytes, const std::string& file_name, std::int64_t expected,
                      TarnTiming& timing, std::vector<ST_TRX_RECORD>& out) {
  CardWindow window(bytes);
  return read_in(window, file_name, expected, timing, out);
}

Status count_tarn_file(const std::string& path, std::int64_t& count) {
  count = 0;
  FileByteSource in(path);
  if (!in.is_open()) return Status::failure(in.open_failure(), path);
  try {
    CardWindow window(in);
    count = count_in(window);
    if (window.failed()) {
      count = 0;
      return Status::failure("cannot be read to its end", path);
    }
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to read the file", path);
  }
  return Status::success();
}

Status read_tarn_card_file(const std::string& path, std::int64_t expected, TarnTiming& timing,
                           std::vector<ST_TRX_RECORD>& out) {
  out.clear();
  FileByteSource in(path);
  if (!in.is_open()) return Status::failure(in.open_failure(), path);
  try {
    CardWindow window(in);
    return read_in(window, path, expected, timing, out);
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to read the file", path);
  }
}

void project_tarn_readings(std::span<ST_TRX_RECORD> readings, const ProjectionSettings& projection,
                           std::size_t min_per_thread) {
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
  const std::size_t parts =
      std::clamp<std::size_t>(readings.size() / std::max<std::size_t>(min_per_thread, 1), 1, cores);
  const std::size_t per = (readings.size() + parts - 1) / parts;
  const auto project = [&projection](std::span<ST_TRX_RECORD> part) noexcept {
    for (ST_TRX_RECORD& r : part) project_record(r, projection);
  };
  const auto part = [&](std::size_t i) {
    const std::size_t first = std::min(i * per, readings.size());
    return readings.subspan(first, std::min(per, readings.size() - first));
  };
  std::vector<std::jthread> helpers;  // joined when this returns
  for (std::size_t i = 1; i < parts; ++i) {
    try {
      helpers.emplace_back(project, part(i));
    } catch (const std::exception&) {
      project(part(i));  // no thread (or no room for one): this thread does that part too
    }
  }
  project(part(0));
}

Status read_tarn_files(const std::vector<TarnFile>& files, TarnTiming& timing,
                       const ProjectionSettings& projection, std::vector<ST_TRX_RECORD>& all,
                       const std::function<bool()>& go_on) {
  all.clear();
  try {
    std::int64_t total = 0;
    for (const TarnFile& file : files) total += std::max<std::int64_t>(file.count, 0);
    all.reserve(static_cast<std::size_t>(std::min<std::int64_t>(total, 1 << 24)));
    prefault_records(all);
  } catch (const std::bad_alloc&) {
    return Status::failure("not enough memory to import the files");
  }
  // Each file's readings are read straight into the one array, then projected there.
  for (const TarnFile& file : files) {
    const Status st = append_file(file.path, file.count, timing, all, go_on);
    if (!st.ok()) {
      all = {};
      return st;
    }
  }
  project_tarn_readings(all, projection);
  return Status::success();
}

Status import_tarn_files(const std::vector<TarnFile>& files, TarnTiming& timing,
                         const ProjectionSettings& projection, T_TRXDATA& data,
                         std::int64_t* added) {
  if (added != nullptr) *added = 0;
  std::vector<ST_TRX_RECORD> all;
  const Status read = read_tarn_files(files, timing, projection, all);
  if (!read.ok()) return read;
  const auto count = static_cast<std::int64_t>(all.size());
  // A single new line takes the array itself, without a second copy.
  if (!data.add_records_taking(std::move(all)))
    return Status::failure("not enough memory to add the readings");
  if (added != nullptr) *added = count;
  return Status::success();
}

}  // namespace trx
