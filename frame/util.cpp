/*
 * Shared helpers for text and files: integer and real number text, replacing the first match of a
 * pattern, counting fields of a delimited line and records of a file contents, wildcard matching
 * of file names, a sorted folder walk, plot axis steps, version numbers, build dates and
 * zero-padded grid row labels. No function keeps state between calls. for_each_file collects and
 * sorts every match before any callback runs, so callers see names in a stable case-insensitive
 * order and can stop early. matches_file_pattern is the matcher the walk applies to each folder
 * entry.
 */
#include "frame/util.hpp"

#include "frame/format.hpp"
#include "platform/version.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace trx {

namespace {

// Field separators for count_fields are space and tab only.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Includes line ends, so a line read with its "\r\n" gains no extra field.
bool is_trailing_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim_trailing_spaces(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string digits_of(std::int64_t value) {
  std::array<char, 24> buf{};
  // to_chars writes no terminating NUL, so the string is built from the returned end pointer.
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  (void)ec;  // 24 characters hold any 64-bit integer
  return std::string(buf.data(), end);
}

}  // namespace

// ---- Numbers as text ------------------------------------------------------------------------

std::string int_to_text(std::int32_t value) { return digits_of(value); }

std::string int_to_text(std::int32_t value, std::string_view format) {
  std::string text;
  // Any format failure gives an empty text rather than a partial one.
  if (!compiled_format(format).write(text, {FormatValue(value)}).ok()) return {};
  return text;
}

std::int32_t clamp_int(std::int32_t value, std::optional<std::int32_t> lower,
                       std::optional<std::int32_t> upper) {
  // Either bound may be absent. When lower > upper, upper wins because it is applied last.
  if (lower && value < *lower) value = *lower;
  if (upper && value > *upper) value = *upper;
  return value;
}

// ---- Texts ----------------------------------------------------------------------------------

namespace {

// Removes trailing zeros after the last '.', and the '.' when no decimal is left.
void strip_decimal_zeros(std::string& s) {
  // Only the last '.' counts. "12.500" becomes "12.5" and "3.000" becomes "3", while "100" is
  // untouched because it has no point.
  const auto point = s.rfind('.');
  if (point == std::string::npos) return;
  while (s.size() > point + 1 && s.back() == '0') s.pop_back();
  if (s.size() == point + 1) s.pop_back();
}

}  // namespace

void drop_negative_zero(std::string& text) {
  // "-0", "-0.00" and "-." lose their sign, but "-0.01" keeps it because '1' is outside the
  // allowed set.
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
    text.erase(0, 1);
}

void tidy_real_text(std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // A text of only spaces becomes empty.
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);

  // The search starts at 1, so a leading letter is never taken as the exponent. " .250 " becomes
  // "0.25", but ".5000E+03" becomes ".5E+03" because a leading zero is added only when there is no
  // exponent.
  const auto exponent = text.find_first_of("Ee", 1);
  if (exponent == std::string::npos) {
    if (text.front() == '.') text.insert(0, 1, '0');
    strip_decimal_zeros(text);
    return;
  }
  std::string mantissa = text.substr(0, exponent);
  strip_decimal_zeros(mantissa);
  text = mantissa + text.substr(exponent);
}

std::string replace_first(std::string_view text, std::string_view pattern,
                          std::string_view replacement) {
  // An empty pattern matches nothing, so the text comes back unchanged.
  const auto at = pattern.empty() ? std::string_view::npos : text.find(pattern);
  if (at == std::string_view::npos) return std::string(text);
  const auto lf = replacement.find('\n');
  // Only the first line of the replacement is inserted. A single-line replacement loses its
  // trailing spaces instead, and so does the tail after the match.
  const std::string_view inserted =
      lf != std::string_view::npos ? replacement.substr(0, lf) : trim_trailing_spaces(replacement);
  std::string result(text.substr(0, at));
  result += inserted;
  result += trim_trailing_spaces(text.substr(at + pattern.size()));
  return result;
}

// ---- Counting fields and records ------------------------------------------------------------

int count_fields(std::string_view text, bool count_empty_fields) {
  // Anything after a NUL byte is ignored.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  while (!text.empty() && is_trailing_blank(text.back())) text.remove_suffix(1);

  int count = 0;
  bool in_quotes = false;
  bool after_separator = true;  // the start of the text counts as following a separator
  bool after_comma = false;     // last separator that was not a blank was a comma
  for (char c : text) {
    if (in_quotes) {
      // Either quote character closes a quoted field, whichever one opened it. Separators inside
      // the quotes add no field.
      if (c == '"' || c == '\'') in_quotes = false;
      continue;
    }
    if (is_blank(c)) {
      after_separator = true;
      continue;
    }
    if (c == ',') {
      // With the flag, a comma after another comma (blanks between allowed) adds an empty field.
      // "1,,3" counts 3, or 2 without the flag; a leading or trailing comma adds none.
      if (count_empty_fields && after_comma) ++count;
      after_separator = true;
      after_comma = true;
      continue;
    }
    // A field is counted at its first character after the start or after a separator.
    if (after_separator) ++count;
    if (c == '"' || c == '\'') in_quotes = true;
    after_separator = false;
    after_comma = false;
  }
  return count;
}

int count_records(std::string_view contents, std::optional<char> comment) {
  int count = 0;
  while (!contents.empty()) {
    const auto lf = contents.find('\n');
    const std::string_view line = contents.substr(0, lf);
    // A last line without "\n" still counts. A final "\n" adds no empty line, because contents
    // becomes empty.
    contents = lf == std::string_view::npos ? std::string_view() : contents.substr(lf + 1);
    const auto first = line.find_first_not_of(" \t\r");
    // Lines of only spaces, tabs and carriage returns are not records.
    if (first == std::string_view::npos) continue;
    // Only the first non-blank character is compared with the comment mark.
    if (comment && line[first] == *comment) continue;
    ++count;
  }
  return count;
}

// ---- Walking files --------------------------------------------------------------------------

std::string for_each_selected_file(
    const std::vector<std::string>& paths,
    const std::function<void(const std::string& path, int index)>& callback) {
  int index = 0;
  // Indexes start at 1. The returned folder is the first path's up to and including its last "/",
  // or empty.
  for (const auto& path : paths) callback(path, ++index);
  if (paths.empty()) return {};
  const auto slash = paths.front().rfind('/');
  return slash == std::string::npos ? std::string() : paths.front().substr(0, slash + 1);
}

namespace {

// Length of the UTF-8 character starting at s[i] (1 for a byte that does not start one).
std::size_t utf8_length(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

bool matches_file_pattern(std::string_view name, std::string_view pattern) {
  // Iterative matching with one backtrack point for the last '*': linear in practice, no
  // recursion however many stars the pattern holds.
  std::size_t n = 0, p = 0;
  // Remembers the latest '*' and the name position it was tried from. On a mismatch the star takes
  // one more character and matching resumes after it.
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // A '?' takes a whole multi-byte character, so "?" matches one UTF-8 letter.
      n += utf8_length(name, n);
    } else if (p < pattern.size() && lower_ascii(pattern[p]) == lower_ascii(name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      star_n += utf8_length(name, star_n);
      n = star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int for_each_file(std::string_view pattern,
                  const std::function<bool(std::string_view name, int count)>& callback,
                  std::string_view folder) {
  namespace fs = std::filesystem;
  fs::path dir(folder);
  std::string_view name_pattern = pattern;
  // Without a folder, the directory part of the pattern is used, else the current directory. With
  // a folder, the whole pattern is the name pattern.
  if (folder.empty()) {
    const auto slash = pattern.rfind('/');
    dir = slash != std::string_view::npos ? fs::path(pattern.substr(0, slash + 1)) : fs::path(".");
    if (slash != std::string_view::npos) name_pattern = pattern.substr(slash + 1);
  }
  // An empty pattern, or one ending in "/", lists nothing and returns 0.
  if (name_pattern.empty()) return 0;

  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  // A folder that cannot be opened, or an error while iterating, ends the walk with whatever was
  // collected.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!matches_file_pattern(name, name_pattern)) continue;
    std::error_code type_ec;
    // is_regular_file follows symbolic links, so a link to a regular file is listed.
    if (!it->is_regular_file(type_ec)) continue;  // folders, devices, pipes, broken links
    names.push_back(name);
  }
  // The main order ignores ASCII case. Names that differ only in case fall back to byte order, so
  // "A.dll" comes before "a.dll" and the order is total.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const auto cmp = std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return lower_ascii(x) < lower_ascii(y); });
    if (cmp) return true;
    const auto rev = std::lexicographical_compare(
        b.begin(), b.end(), a.begin(), a.end(),
        [](char x, char y) { return lower_ascii(x) < lower_ascii(y); });
    return !rev && a < b;
  });

  int count = 0;
  for (const auto& name : names) {
    ++count;
    // The count includes the name on which the callback returned false, so the result is the
    // number of callbacks made.
    if (!callback(name, count)) break;
  }
  return count;
}

// ---- Plot axes ------------------------------------------------------------------------------

namespace {

float power_of_ten(float exponent) { return std::pow(10.0f, exponent); }

// The nice value for f: the value paired with the first threshold greater than f.
float nice_value(float f, const std::array<float, 4>& thresholds) {
  // Takes the value of the first threshold above f. With thresholds {1, 2, 5, 1e37}, an f of 3.7
  // gives 5, which rounds the range up.
  constexpr std::array<float, 4> values{1.0f, 2.0f, 5.0f, 10.0f};
  for (std::size_t i = 0; i < thresholds.size(); ++i)
    if (thresholds[i] > f) return values[i];
  return values.back();
}

}  // namespace

AxisStep nice_axis_step(float lower, float upper, std::int32_t ticks) {
  const AxisStep fallback{};
  if (!std::isfinite(lower) || !std::isfinite(upper)) return fallback;

  float range = upper - lower;
  // A zero, tiny or negative range is widened to 1, centred on the given bounds.
  if (range < 1.1754944e-37f) {
    range = 1.0f;
    lower = lower - 0.5f;
    upper = upper + 0.5f;
  }
  // The range can be infinite when upper - lower overflows.
  if (!std::isfinite(range)) return fallback;

  // Splits the range as f × 10^e with f in [1, 10). For lower 0 and upper 37: e is 1, f is 3.7,
  // and nice_range is 50.
  const float e = std::floor(std::log10(range));
  const float f = range / power_of_ten(e);
  const float nice_range = nice_value(f, {1.0f, 2.0f, 5.0f, 1e37f}) * power_of_ten(e);

  // ticks - 1 taken within 1..100 without overflowing at the lowest integer
  const auto intervals =
      static_cast<float>(std::clamp<std::int64_t>(std::int64_t{ticks} - 1, 1, 100));
  const float d = nice_range / intervals;
  const float e2 = std::floor(std::log10(d));
  const float f2 = d / power_of_ten(e2);
  // These thresholds round to the nearest of 1, 2, 5 and 10 rather than up.
  const float step = nice_value(f2, {1.5f, 3.0f, 7.0f, 1e37f}) * power_of_ten(e2);

  // The quotients stay in floating point: the same result wherever a 32-bit integer held
  // them, and defined where it could not.
  AxisStep result;
  result.step = step;
  result.lower = std::floor(lower / step) * step;
  result.upper = std::ceil(upper / step) * step;
  if (!std::isfinite(result.step) || !(result.step > 0.0f) || !std::isfinite(result.lower) ||
      !std::isfinite(result.upper))
    return fallback;
  // A step of 0.02 gives floor(-1.7) = -2, so 2 decimals. Steps of 1 or more give 0.
  result.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
  return result;
}

// ---- Versions and build dates ---------------------------------------------------------------

int file_version_number(std::string_view file_name, int /*kind*/) {
  // Only "?" (the program itself) is answered; any other name gives 0, and kind is not used.
  if (file_name != "?") return 0;
  const auto v = program_version();
  return v.major * 1000 + v.minor * 100 + v.patch * 10 + v.tweak;
}

std::string version_text(int number) {
  std::int64_t n = number;
  std::string sign;
  if (n < 0) {
    sign = "-";
    n = -n;
  }
  return sign + digits_of(n / 1000) + '.' + digits_of(n / 100 % 10) + '.' + digits_of(n / 10 % 10) +
         '.' + digits_of(n % 10);
}

namespace {

// The link time stamp of an executable file; 0 when the file or either value is missing.
std::int64_t link_time_stamp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  unsigned char offset_bytes[2];
  // Reads a 16-bit little-endian offset at byte 60, then the 32-bit little-endian value 8 bytes
  // past that offset. Any failed seek or short read gives 0.
  if (!in.seekg(60) || !in.read(reinterpret_cast<char*>(offset_bytes), 2)) return 0;
  const unsigned header = offset_bytes[0] | (unsigned{offset_bytes[1]} << 8);
  unsigned char stamp_bytes[4];
  if (!in.seekg(std::streamoff{header} + 8) || !in.read(reinterpret_cast<char*>(stamp_bytes), 4))
    return 0;
  return std::int64_t{stamp_bytes[0]} | (std::int64_t{stamp_bytes[1]} << 8) |
         (std::int64_t{stamp_bytes[2]} << 16) | (std::int64_t{stamp_bytes[3]} << 24);
}

}  // namespace

BuildDate file_build_date(std::string_view file_name, std::int16_t hour_offset) {
  const std::int64_t stamp =
      file_name == "?" ? program_build_epoch_seconds() : link_time_stamp(std::string(file_name));
  // hour_offset shifts the UTC seconds before the date is taken. Flooring to days keeps stamps
  // before the epoch on their correct day.
  const std::int64_t seconds = stamp + std::int64_t{hour_offset} * 3600;
  using namespace std::chrono;
  const auto day = floor<days>(sys_seconds{std::chrono::seconds{seconds}});
  const year_month_day ymd{day};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// ---- Grid row labels ------------------------------------------------------------------------

std::string grid_row_label(std::int32_t row, std::int32_t row_count, std::int32_t first_number) {
  // A row_count below 1 counts as 1 and a negative first_number as 0. The width is the digit count
  // of first + count: first 1 and count 100 give width 3, so row 5 is labelled "006".
  const std::int64_t n = std::max<std::int32_t>(row_count, 1);
  const std::int64_t f = std::max<std::int32_t>(first_number, 0);
  const auto width = digits_of(f + n).size();
  std::string label = digits_of(f + row);
  if (label.size() < width) label.insert(0, width - label.size(), '0');
  return label;
}

}  // namespace trx
