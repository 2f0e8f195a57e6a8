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
