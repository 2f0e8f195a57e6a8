// Free-form reading: takes numbers and texts from a line, or from the lines of a file, into
// typed targets, the way list-oriented input does.
//
// Rules:
// - Values are separated by blanks, tabs, commas or line ends; blanks around a comma belong
//   to it. Two commas in a row (or a comma first) give an empty value that leaves its target
//   unchanged.
// - A quoted text ('...' or "...", a doubled quote standing for one) is one value; it suits
//   text targets only. An unquoted value ends at a blank, tab, comma, slash or line end.
// - A slash ends the read: the remaining targets keep their values; the read succeeds.
// - r*v gives the value v r times; r* gives r empty values (r >= 1).
// - Integers: an optional sign and decimal digits. Reals: decimal or exponent form ("1.5",
//   ".5", "5.", "-1.2e3", "1.2d3"), "NaN", "Inf", "Infinity", "-Inf" in any case. A value
//   outside its target's range (int16, int32, float, double) fails instead of converting; a
//   real too small for its type reads as zero. Callers that need finite values check them.
// - A text target takes the value as it is; a char target its first character (a blank for
//   an empty text).
//
// Failure: a value that does not convert, a read that finds fewer values than targets, an
// unterminated quote or a bad repeat count gives a failure status (naming the value, the file
// and the line) and leaves that target and all later ones unchanged; earlier targets keep what
// they took, as with list-oriented input.
// Thread rule: plain functions over the caller's data; a FreeFormFile belongs to one thread.
// Locale-independent (std::from_chars).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "frame/status.hpp"

namespace trx {

// Outcome of read_real_literal.
enum class RealLiteral { ok, malformed, out_of_range };

// Reads one decimal real-number literal, locale-independently (never strtod): an optional
// sign, digits with at most one decimal point (at least one digit), and an optional exponent
// introduced by e, E, d or D (d counts as e) with an optional sign and at least one digit.
// Nothing else is accepted (no blanks, no "NaN", no hexadecimal). A literal too small for the
// type reads as zero of its sign; one too large gives out_of_range. `value` is set only on ok.
// The one literal parser of the free-form reader and the formula compiler.
RealLiteral read_real_literal(std::string_view text, double& value);
RealLiteral read_real_literal(std::string_view text, float& value);

// A plain decimal word: an optional minus, then digits with at most one decimal point, at most
// 15 digits in all (no plus, exponent, blank or other character). The quick path of the
// readers, in the header because they call it once per value.
struct PlainDecimal {
  std::uint64_t digits = 0;  // all the digits as one integer (< 10^15)
  int after_point = 0;       // how many of them follow the point
  bool point = false;
  bool negative = false;
};
inline bool scan_plain_decimal(std::string_view word, PlainDecimal& out) {
  // Locals, stored once at the end: the word's chars may alias `out`, which would keep the
  // compiler storing every field on each character.
  std::uint64_t digits = 0;
  int count = 0;
  int after_point = 0;
  bool point = false;
  const bool negative = !word.empty() && word[0] == '-';
  for (std::size_t i = negative ? 1 : 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      if (++count > 15) return false;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      after_point += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  out = PlainDecimal{digits, after_point, point, negative};
  return count > 0;
}

// The powers of ten a plain decimal divides by: all exact doubles.
inline constexpr double kExactPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of a plain decimal word, rounded as read_real_literal rounds it: its digits m and
// 10^k are exact in the type (m < 10^15 < 2^53 for double; m <= 2^24 and k <= 10 for float), so
// the one division rounds once. false for any other word, or when a float cannot hold m
// exactly: such words go to read_real_literal.
inline bool read_plain_real(std::string_view word, double& value) {
  PlainDecimal d;
  if (!scan_plain_decimal(word, d)) return false;
  const double v = static_cast<double>(d.digits) / kExactPow10[d.after_point];
  value = d.negative ? -v : v;
  return true;
}
inline bool read_plain_real(std::string_view word, float& value) {
  PlainDecimal d;
  if (!scan_plain_decimal(word, d)) return false;
  if (d.digits > (std::uint64_t{1} << 24) || d.after_point > 10) return false;
  const float v = static_cast<float>(d.digits) / static_cast<float>(kExactPow10[d.after_point]);
  value = d.negative ? -v : v;
  return true;
}

// Where one value goes.
using FreeTarget = std::variant<std::int16_t*, std::int32_t*, float*, double*, std::string*, char*>;

// Reads targets from one text; its line ends count as blanks. Fails when the text holds
// fewer values than targets (unless a slash ends it).
Status read_free(std::string_view text, std::span<const FreeTarget> targets);
inline Status read_free(std::string_view text, std::initializer_list<FreeTarget> targets) {
  return read_free(text, std::span<const FreeTarget>(targets.begin(), targets.size()));
}

// How many values read_free would find in the text, repeat counts expanded and null values
// counted, up to `cap`: the values before a slash or the end, or before the first fault (then
// `fault` is set, so that a read of one more value reports it).
std::size_t count_free_values(std::string_view text, std::size_t cap, bool& fault);

// Reads from the lines of a file held in memory (LF or CR LF line ends). Every read starts on
// a new line; a read that needs more values than its line holds goes on with the next lines,
// and the next read starts after the last line it touched.
class FreeFormFile final {
public:
  // content must outlive this object; file_name only labels failures.
  explicit FreeFormFile(std::string_view content, std::string file_name = {});

  Status read(std::span<const FreeTarget> targets);
  Status read(std::initializer_list<FreeTarget> targets) {
    return read(std::span<const FreeTarget>(targets.begin(), targets.size()));
  }

  // True when every line has been read.
  [[nodiscard]] bool at_end() const noexcept { return pos_ >= content_.size(); }
  // Lines read so far (the 1-based number of the last line a read touched).
  [[nodiscard]] std::int64_t line() const noexcept { return line_; }

private:
  friend struct FreeScanner;
  std::string_view content_;
  std::string file_;
  std::size_t pos_ = 0;
  std::int64_t line_ = 0;
};

}  // namespace trx
