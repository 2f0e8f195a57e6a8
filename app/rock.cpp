// Rock samples and the split of a survey line into samples.
#include "app/rock.hpp"

#include <algorithm>
#include <cmath>

namespace trx {

const std::array<std::string_view, rock_reading_count> rock_reading_labels = {
    "T0",  "C61", "C62", "C63", "C64", "C51", "C52", "C53", "C54", "C41", "C42", "C45", "C46",
    "C31", "C32", "C35", "C36", "C23", "C24", "C25", "C26", "C13", "C14", "C15", "C16"};

// Each result goes back to NaN, so a rock whose readings, R or V changed shows as not computed
// until it is calculated again; the two float results take the NaN narrowed from the double
// constant.
void ST_ROCK::clear_results() {
  MagSusc = not_computed;
  RemtMagntz = not_computed;
  Direction = static_cast<float>(not_computed);
  Incidence = static_cast<float>(not_computed);
}

// The span always holds exactly rock_reading_count values, so an all-true result means every one
// of the 25 readings passed the test, and a NaN fails the comparison.
bool readings_complete(std::span<const float, rock_reading_count> readings) {
  return std::all_of(readings.begin(), readings.end(),
                     [](float v) { return v >= rock_min_reading; });
}

namespace {

// Length of the UTF-8 sequence starting at text[i] (1 to 4), or 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  unsigned min = 0;
  if (b < 0x80) return 1;
  // Lead bytes 0xC0 and 0xC1 fall to the last branch because they could only begin overlong
  // two-byte forms; bytes from 0xF5 up would start code points above U+10FFFF.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence that would run past the end of the text counts as not UTF-8, so a character cut off
  // at the end becomes '?' in cut_utf8.
  if (i + n > text.size()) return 0;
  // The mask keeps the lead byte's payload bits: n = 2 gives 0x1F, n = 3 gives 0x0F, n = 4 gives
  // 0x07.
  unsigned cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), code points above U+10FFFF and
  // the surrogate range.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

float reading_value(const ST_TRX_RECORD& r, bool use_corrd) {
  return static_cast<float>(use_corrd ? r.CorrD : r.Field);
}

// The group start s is 0-based, and rock_group_count guarantees that records s through s + 24
// exist.
void plain_readings(std::span<const ST_TRX_RECORD> recs, std::size_t s, const LineSplit& split,
                    ST_ROCK& rock) {
  for (std::size_t k = 0; k < rock_reading_count; ++k) {
    rock.readings[k] = reading_value(recs[s + k], split.use_corrd);
  }
  // With groups spaced more than 25 apart, the record after the group is another background
  // reading, so T0 becomes the mean of both: a = 48000 and b = 48010 give 48005, computed in
  // double before narrowing.
  if (split.every > rock_reading_count && s + rock_reading_count < recs.size()) {
    const double a = split.use_corrd ? recs[s].CorrD : recs[s].Field;
    const auto& r26 = recs[s + rock_reading_count];
    const double b = split.use_corrd ? r26.CorrD : r26.Field;
    rock.readings[0] = static_cast<float>((a + b) / 2.0);
  }
}

void gradient_readings(std::span<const ST_TRX_RECORD> recs, std::size_t s, const LineSplit& split,
                       ST_ROCK& rock) {
  std::array<float, rock_reading_count> s1{}, s2{};
  // Any negative sign gives -1; zero and positive values give +1.
  const auto sign = static_cast<float>(split.sign < 0 ? -1 : 1);
  float sum = 0.0f;
  for (std::size_t k = 0; k < rock_reading_count; ++k) {
    s1[k] = static_cast<float>(recs[s + k].Field);
    s2[k] = s1[k] + sign * static_cast<float>(recs[s + k].Grad);
  }
  // Only diurnal_sensor == 1 picks sensor 1; every other value treats sensor 2 as the diurnal
  // sensor.
  const auto& d = split.diurnal_sensor == 1 ? s1 : s2;
  const auto& o = split.diurnal_sensor == 1 ? s2 : s1;
  for (float v : d) sum += v;
  const float mean = sum / static_cast<float>(rock_reading_count);
  // Example: with all 25 diurnal values at 48000, a mean of 48000 and o_1 = 48100 make reading 1
  // equal 48100.
  for (std::size_t k = 0; k < rock_reading_count; ++k) rock.readings[k] = mean + (o[k] - d[k]);
}

}  // namespace

// An invalid byte counts as one byte and is written as '?'; the loop stops at the first character
// that would not fit, so no partial sequence is written. Example: "Größe" with max_bytes 3 takes
// 'G' and 'r', then 'ö' (2 bytes) would make 4, so the result is "Gr".
std::string cut_utf8(std::string_view text, std::size_t max_bytes) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_length(text, i);
    const std::size_t take = n == 0 ? 1 : n;
    if (out.size() + take > max_bytes) break;
    if (n == 0) {
      out += '?';
    } else {
      out.append(text.substr(i, n));
    }
    i += take;
  }
  return out;
}

// Example: n = 60, from = 1, every = 25 gives span 59, (59 - 24) / 25 + 1 = 2 groups starting at
// readings 1 and 26. The span is taken in 64 bits so that n - from cannot overflow.
std::int32_t rock_group_count(std::int32_t n, std::int32_t from, std::int32_t every) {
  if (from < 1 || every < 1) return 0;
  const std::int64_t span = std::int64_t{n} - from;
  if (span < rock_reading_count - 1) return 0;
  return static_cast<std::int32_t>((span - (rock_reading_count - 1)) / every + 1);
}

bool line_has_corrected_field(const ST_TRX_LINE& line) {
  // A line without a record vector has no corrected data.
  if (!line.records) return false;
  return std::any_of(line.records->begin(), line.records->end(),
                     [](const ST_TRX_RECORD& r) { return r.CorrD > 1.0; });
}

bool line_in_gradient_mode(const ST_TRX_LINE& line) {
  // Only the first record's mode decides, whatever the modes of later records.
  return line.records && !line.records->empty() && line.records->front().M == 'G';
}

std::vector<ST_ROCK> build_rocks_from_line(const ST_TRX_LINE& line, const LineSplit& split,
                                           std::int32_t rocks_before) {
  std::vector<ST_ROCK> rocks;
  if (!line.records) return rocks;
  const std::span<const ST_TRX_RECORD> recs(*line.records);
  const std::int32_t groups = rock_group_count(line.record_count(), split.from, split.every);
  rocks.reserve(static_cast<std::size_t>(std::max(groups, 0)));
  for (std::int32_t g = 0; g < groups; ++g) {
    // The 0-based start of group g, for example from = 1, every = 25, g = 1 gives s = 25.
    const auto s = static_cast<std::size_t>(split.from - 1) +
                   static_cast<std::size_t>(g) * static_cast<std::size_t>(split.every);
    ST_ROCK rock;
    // The rock counter is formed in 64 bits so that rocks_before + g cannot overflow, and the name
    // is cut to rock_name_bytes.
    rock.RockName = cut_utf8("Line" + std::to_string(line.line_number) + "-" +
                                 std::to_string(std::int64_t{rocks_before} + g),
                             rock_name_bytes);
    if (split.gradient) {
      gradient_readings(recs, s, split, rock);
    } else {
      plain_readings(recs, s, split, rock);
    }
    // Set from the readings just filled in, so calculate_rocks skips a group with a missing
    // reading.
    rock.complete = readings_complete(rock.readings);
    rocks.push_back(std::move(rock));
  }
  return rocks;
}

}  // namespace trx
