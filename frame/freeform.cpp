// Free-form reading: scanner of separators, quotes, slashes and repeat counts, and the
// checked conversions into each kind of target.
#include "frame/freeform.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

namespace trx {

namespace {

// Compares case-insensitively only when b is already lowercase, because only the letters of a are
// folded; for example "NaN" against "nan" matches.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}

enum class Conv { ok, not_number, out_of_range };

// Strips one leading '+' by hand because std::from_chars accepts only '-'. The result must lie in
// [lo, hi]; for example "+12" reads as 12, while "70000" with a 16-bit range gives out_of_range.
Conv to_integer(std::string_view s, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  const bool plus = !s.empty() && s[0] == '+';
  if (plus) s.remove_prefix(1);
  // Rejects an empty text, a doubled plus, "+-5" and a lone "-".
  if (s.empty() || s[0] == '+' || (s[0] == '-' && (plus || s.size() == 1))) return Conv::not_number;
  std::int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Characters that remain after the digits make it not a number, even when the digits before them
  // overflowed, as in "99999999999999999999x".
  if (ptr != s.data() + s.size()) {
    // Digits that ran past the 64-bit range still make an integer, just too large.
    if (ec == std::errc::result_out_of_range) {
      for (const char* p = ptr; p != s.data() + s.size(); ++p) {
        if (*p < '0' || *p > '9') return Conv::not_number;
      }
      return Conv::out_of_range;
    }
    return Conv::not_number;
  }
  if (ec == std::errc::result_out_of_range) return Conv::out_of_range;
  if (ec != std::errc()) return Conv::not_number;
  if (v < lo || v > hi) return Conv::out_of_range;
  out = v;
  return Conv::ok;
}

// True when a literal too far out for every floating type is tiny rather than huge: a
// negative exponent, or no non-zero digit before the decimal point.
bool underflows(std::string_view s) {
  // The exponent letter has already been normalized to 'e'. So "1e-5000" counts as tiny and
  // "1e5000" as huge; a digit string such as "0.000…01" with no non-zero digit before the point
  // counts as tiny.
  const std::size_t e = s.find('e');
  if (e != std::string_view::npos) return e + 1 < s.size() && s[e + 1] == '-';
  const std::size_t point = s.find('.');
  for (std::size_t i = 0; i < std::min(point, s.size()); ++i) {
    if (s[i] >= '1' && s[i] <= '9') return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
RealLiteral read_literal(std::string_view literal, T& value) {
  // Check the shape and copy it without its sign, the exponent letter made "e".
  std::string buffer;
  buffer.reserve(literal.size());
  std::size_t i = 0;
  bool negative = false;
  if (i < literal.size() && (literal[i] == '+' || literal[i] == '-'))
    negative = literal[i++] == '-';
  std::size_t digits = 0;
  bool point = false;
  for (; i < literal.size(); ++i) {
    const char c = literal[i];
    if (is_digit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    buffer += c;
  }
  // A point alone, or a sign alone, has no digits.
  if (digits == 0) return RealLiteral::malformed;
  if (i < literal.size()) {
    const char c = literal[i++];
    if (c != 'e' && c != 'E' && c != 'd' && c != 'D') return RealLiteral::malformed;
    buffer += 'e';
    if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) buffer += literal[i++];
    std::size_t exponent_digits = 0;
    for (; i < literal.size() && is_digit(literal[i]); ++i, ++exponent_digits) buffer += literal[i];
    if (exponent_digits == 0 || i != literal.size()) return RealLiteral::malformed;
  }
  T v{};
  const char* first = buffer.data();
  const char* last = first + buffer.size();
  // general accepts both the fixed and the scientific form.
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ptr != last) return RealLiteral::malformed;
  // from_chars reports both overflow and underflow as out_of_range. A reparse into long double
  // tells them apart. For a float, "1e-50" reads as 1e-50 < 1 and so becomes 0, while "1e50" fails
  // as out of range.
  if (ec == std::errc::result_out_of_range) {
    long double wide = 0;
    const auto r = std::from_chars(first, last, wide, std::chars_format::general);
    const bool tiny = r.ec == std::errc() ? std::fabs(wide) < 1 : underflows(buffer);
    if (!tiny) return RealLiteral::out_of_range;
    v = 0;
  } else if (ec != std::errc()) {
    return RealLiteral::malformed;
  }
  // The sign goes on after conversion, so "-0" and a tiny negative value both give -0.0.
  value = negative ? -v : v;
  return RealLiteral::ok;
}

// The words nan, inf and infinity are taken in any case and after an optional sign. A sign on nan
// is dropped, so "-nan" gives a plain quiet NaN.
template <typename T>
Conv to_real(std::string_view s, T& out) {
  std::string_view word = s;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  if (iequals(word, "nan")) {
    out = std::numeric_limits<T>::quiet_NaN();
    return Conv::ok;
  }
  if (iequals(word, "inf") || iequals(word, "infinity")) {
    out = negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return Conv::ok;
  }
  switch (read_literal(s, out)) {
    case RealLiteral::ok:
      return Conv::ok;
    case RealLiteral::out_of_range:
      return Conv::out_of_range;
    case RealLiteral::malformed:
      break;
  }
  return Conv::not_number;
}

}  // namespace

// Splits free-form input into tokens. A token is a value, a null (an empty place between commas,
// or "n*"), a slash, the end of the input or an error. A quoted token's text views the shared
// `unquoted` buffer, so it stays valid only until the next quoted token is scanned.
struct FreeScanner {
  enum class Tok { value, null, slash, end, error };
  struct Token {
    Tok kind = Tok::end;
    std::uint64_t repeat = 1;
    bool quoted = false;
    std::string_view text;
  };

  FreeFormFile* file = nullptr;  // null when reading one text
  std::string_view line;
  std::size_t pos = 0;
  bool seen = false;  // a value since the last comma
  std::string unquoted;
  std::string error;

  [[nodiscard]] bool blank(char c) const {
    // A lone text is a single line, so a line feed inside it separates values. A file's lines are
    // split at line feeds before they get here.
    return c == ' ' || c == '\t' || c == '\r' || (file == nullptr && c == '\n');
  }
  [[nodiscard]] bool ends_value(char c) const { return blank(c) || c == ',' || c == '/'; }

  // Takes the file's text up to the next line feed, or the rest when no line feed is left. It
  // moves the file position past that line and counts it in line_, which failure messages report.
  bool next_line() {
    if (file == nullptr || file->at_end()) return false;
    const std::string_view rest = file->content_.substr(file->pos_);
    const std::size_t lf = rest.find('\n');
    line = rest.substr(0, lf);
    file->pos_ += lf == std::string_view::npos ? rest.size() : lf + 1;
    ++file->line_;
    pos = 0;
    return true;
  }

  Token fail(std::string why) {
    error = std::move(why);
    return {Tok::error, 1, false, {}};
  }

  // A slash is returned without advancing pos, so it ends the read. Blanks alone separate values,
  // as in "1 2". A comma with no value since the previous comma is a null: "1,,,2" gives 1, null,
  // null, 2.
  Token next() {
    for (;;) {
      while (pos < line.size() && blank(line[pos])) ++pos;
      if (pos == line.size()) {
        if (!next_line()) return {};
        continue;  // a line end is a blank
      }
      const char c = line[pos];
      if (c == '/') return {Tok::slash, 1, false, {}};
      if (c == ',') {
        ++pos;
        if (!seen) return {Tok::null, 1, false, {}};
        seen = false;
        continue;
      }
      seen = true;
      return value();
    }
  }

  Token value() {
    Token t{Tok::value, 1, false, {}};
    // A repeat count: digits followed by '*'.
    std::size_t d = pos;
    while (d < line.size() && line[d] >= '0' && line[d] <= '9') ++d;
    // "3*5" is the value 5 three times. "3*" followed by a separator or the line end is three
    // nulls. A '*' with no digits before it is left as part of the value text.
    if (d > pos && d < line.size() && line[d] == '*') {
      const std::string_view digits = line.substr(pos, d - pos);
      std::uint64_t r = 0;
      const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), r);
      (void)ptr;
      // A zero count, or one too large for 64 bits, is an error.
      if (ec != std::errc() || r == 0) return fail("bad repeat count " + quote_excerpt(digits));
      t.repeat = r;
      pos = d + 1;
      if (pos == line.size() || ends_value(line[pos])) {
        t.kind = Tok::null;
        return t;
      }
    }
    const char q = line[pos];
    if (q == '\'' || q == '"') {
      unquoted.clear();
      // The quoted text must close on the same line. A doubled quote stands for one, so 'it''s'
      // reads as it's.
      for (std::size_t i = pos + 1;; ++i) {
        if (i >= line.size()) return fail("unterminated quoted text");
        if (line[i] == q) {
          if (i + 1 < line.size() && line[i + 1] == q) {
            unquoted += q;
            ++i;
            continue;
          }
          pos = i + 1;
          break;
        }
        unquoted += line[i];
      }
      if (pos < line.size() && !ends_value(line[pos])) {
        return fail("a quoted text followed by " + quote_excerpt(line.substr(pos, 1)) +
                    " instead of a blank, comma or slash");
      }
      t.quoted = true;
      t.text = unquoted;
      return t;
    }
    // An unquoted value runs up to the next blank, comma or slash, and any quotes inside it are
    // kept.
    const std::size_t begin = pos;
    while (pos < line.size() && !ends_value(line[pos])) ++pos;
    t.text = line.substr(begin, pos - begin);
    return t;
  }
};

namespace {

// Puts one value into its target; an empty string when it did, else why not.
std::string assign(const FreeTarget& target, const FreeScanner::Token& t, std::size_t number) {
  // number is the 1-based position of the target, used in messages.
  const auto bad = [&](const char* what) {
    return "value " + std::to_string(number) + " (" + quote_excerpt(t.text) + ") " + what;
  };
  return std::visit(
      [&](auto* p) -> std::string {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::string>) {
          p->assign(t.text);
          return {};
        } else if constexpr (std::is_same_v<T, char>) {
          *p = t.text.empty() ? ' ' : t.text[0];
          return {};
        } else {
          // Number targets refuse quoted texts even when their contents would be a valid number.
          if (t.quoted) return bad("is a quoted text where a number belongs");
          if constexpr (std::is_integral_v<T>) {
            std::int64_t v = 0;
            // The accepted range is the target type's own, for example -32768..32767 for a 16-bit
            // target.
            switch (to_integer(t.text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                               v)) {
              case Conv::ok:
                *p = static_cast<T>(v);
                return {};
              case Conv::not_number:
                return bad("is not an integer");
              case Conv::out_of_range:
                return bad(sizeof(T) == 2 ? "is outside the range of a 16-bit integer"
                                          : "is outside the range of a 32-bit integer");
            }
          } else {
            T v{};
            switch (to_real(t.text, v)) {
              case Conv::ok:
                *p = v;
                return {};
              case Conv::not_number:
                return bad("is not a number");
              case Conv::out_of_range:
                return bad(sizeof(T) == 4 ? "is outside the range of a single-precision number"
                                          : "is outside the range of a double-precision number");
            }
          }
          return bad("cannot be read");
        }
      },
      target);
}

// Fills targets in order. Targets already filled keep their values when a later value fails.
// Values left on the input after the last target are not read.
Status run(FreeScanner& s, std::span<const FreeTarget> targets, const std::string& file,
           const std::int64_t* line) {
  const auto failure = [&](std::string why) {
    // line is read only when a failure is built, so the message names the line being scanned at
    // that moment.
    return Status::failure(std::move(why), file, line != nullptr ? *line : 0);
  };
  std::size_t k = 0;
  while (k < targets.size()) {
    const FreeScanner::Token t = s.next();
    switch (t.kind) {
      case FreeScanner::Tok::end:
        return failure("expected " + std::to_string(targets.size()) + " values, found " +
                       std::to_string(k));
      case FreeScanner::Tok::slash:
        // A slash ends the read successfully and leaves the remaining targets as they were.
        return Status::success();
      case FreeScanner::Tok::error:
        return failure(std::move(s.error));
      case FreeScanner::Tok::null:
        // A null leaves its targets unchanged. Its repeat count is clamped so that k never passes
        // the number of targets.
        k += static_cast<std::size_t>(std::min<std::uint64_t>(t.repeat, targets.size() - k));
        break;
      case FreeScanner::Tok::value: {
        // A repeated value is assigned up to the last target; any repeats beyond that are ignored.
        const std::uint64_t n = std::min<std::uint64_t>(t.repeat, targets.size() - k);
        for (std::uint64_t r = 0; r < n; ++r, ++k) {
          if (std::string why = assign(targets[k], t, k + 1); !why.empty())
            return failure(std::move(why));
        }
        break;
      }
    }
  }
  return Status::success();
}

}  // namespace

RealLiteral read_real_literal(std::string_view text, double& value) {
  return read_literal(text, value);
}
RealLiteral read_real_literal(std::string_view text, float& value) {
  return read_literal(text, value);
}

Status read_free(std::string_view text, std::span<const FreeTarget> targets) {
  FreeScanner s;
  s.line = text;
  return run(s, targets, std::string(), nullptr);
}

// Counts how many targets the text would fill, nulls and repeats included, up to cap. It stops at
// the end, a slash or a scan error, and sets fault only on an error. Values are not converted, so
// a value that would fail in read_free still counts.
std::size_t count_free_values(std::string_view text, std::size_t cap, bool& fault) {
  FreeScanner s;
  s.line = text;
  fault = false;
  std::size_t k = 0;
  while (k < cap) {
    const FreeScanner::Token t = s.next();
    if (t.kind == FreeScanner::Tok::end || t.kind == FreeScanner::Tok::slash) break;
    if (t.kind == FreeScanner::Tok::error) {
      fault = true;
      break;
    }
    k += static_cast<std::size_t>(std::min<std::uint64_t>(t.repeat, cap - k));
  }
  return k;
}

FreeFormFile::FreeFormFile(std::string_view content, std::string file_name)
    : content_(content), file_(std::move(file_name)) {}

// Each call starts on the next unread line with a fresh scanner. Whatever is left of the previous
// value line is therefore skipped. A file with no lines left fails with "end of file".
Status FreeFormFile::read(std::span<const FreeTarget> targets) {
  FreeScanner s;
  s.file = this;
  if (!s.next_line()) return Status::failure("end of file", file_, line_);
  return run(s, targets, file_, &line_);
}

}  // namespace trx
