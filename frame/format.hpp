// Format texts: compiles a layout such as "(a1,1x,2(i2.2,'.'),i4.4,f10.3)" once and writes
// values with it, or reads integers from fixed columns with it. One routine serves dialog
// fields, grid columns and text files.
//
// Edit descriptors (letters in either case, blanks outside quotes ignored, leading zeros in
// numbers allowed, so "i02.2" is I2.2 and "f12.03" is F12.3):
//   Iw     integer right-aligned in w characters; Iw.m at least m digits, zero padded
//          (Iw.0 writes 0 as blanks); I0 and I0.m the fewest characters
//   Fw.d   fixed point with d decimals, rounded from the exact binary value (0.25 -> 0.2,
//          0.05 -> 0.1); the zero before the point is dropped only when that is the only way
//          to fit ("-.5" in F3.1); F0.d the fewest characters
//   ESw.d  scientific, one non-zero digit before the point, exponent E+dd (or +ddd beyond 99)
//   G0     the fewest characters: integers in full, reals as the shortest text that reads back
//          to the same value of their own type (a float as a float), texts as they are
//   A, Aw  text; Aw cuts a longer text to its first w bytes and right-aligns a shorter one
//   nX     n blanks ("X" alone is 1X)
//   'lit' or "lit"  literal text (a doubled quote stands for one)
//   n(...) and nI5, nF8.2, ...  repeat counts
// Items are separated by commas; the comma next to a literal may be left out.
// Values are consumed left to right. Output stops at the first data descriptor that finds no
// value left (literals and blanks before it are written). When values remain at the end of
// the layout, a line feed starts a new line and the layout resumes at its last top-level
// group (or at its start), as list-oriented runtimes do.
// A number too wide for its field is written as w asterisks, or in full in Overflow::widen
// (used where a lost value would be worse than a shifted column, as in data files).
// NaN and infinities are written "NaN", "Inf" and "-Inf" in every real descriptor.
//
// Thread rule: a compiled Format is immutable; any thread may use it. compiled_format() is
// thread-safe and returns a reference that stays valid for the rest of the run.
// Failure: a malformed format text gives a Format whose status() says why (with the
// character position); write() and read() return a Status. Nothing throws except bad_alloc.
// Locale-independent (std::to_chars / std::from_chars).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/status.hpp"

namespace trx {

// One value for a format: an integer, a double, a float, a text or a single character.
// A text is referenced, not copied: it must outlive the write() call.
class FormatValue final {
public:
  enum class Kind : std::uint8_t { integer, real64, real32, text, character };

  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      FormatValue(T v)
  noexcept : kind_(Kind::integer), i_(static_cast<std::int64_t>(v)) {}
  FormatValue(double v) noexcept : kind_(Kind::real64), d_(v) {}
  FormatValue(float v) noexcept : kind_(Kind::real32), f_(v) {}
  FormatValue(char c) noexcept : kind_(Kind::character), c_(c) {}
  FormatValue(std::string_view s) noexcept : kind_(Kind::text), s_(s) {}
  FormatValue(const char* s) noexcept : kind_(Kind::text), s_(s) {}
  FormatValue(const std::string& s) noexcept : kind_(Kind::text), s_(s) {}

  [[nodiscard]] Kind kind() const noexcept { return kind_; }
  [[nodiscard]] std::int64_t integer() const noexcept { return i_; }
  [[nodiscard]] double real64() const noexcept { return d_; }
  [[nodiscard]] float real32() const noexcept { return f_; }
  // The text of a text or character value.
  [[nodiscard]] std::string_view text() const noexcept {
    return kind_ == Kind::character ? std::string_view(&c_, 1) : s_;
  }

private:
  Kind kind_;
  union {
    std::int64_t i_;
    double d_;
    float f_;
    char c_;
  };
  std::string_view s_;
};

// What a number too wide for its field becomes.
enum class Overflow : std::uint8_t {
  asterisks,  // w asterisks (the usual rule)
  widen,      // the number in full, wider than its field
};

class Format final {
public:
  // Compiles a format text; check ok() / status() on the result.
  [[nodiscard]] static Format compile(std::string_view text);

  Format() = default;  // an empty, not ok format

  [[nodiscard]] bool ok() const noexcept { return status_.ok() && compiled_; }
  [[nodiscard]] const Status& status() const noexcept { return status_; }
  [[nodiscard]] const std::string& text() const noexcept { return text_; }

  // Appends the formatted values to out. Fails (with out holding what was written before the
  // fault) when the format is not ok, a value's kind does not suit its descriptor (I takes
  // integers, F and ES take reals, A takes texts, G0 takes anything) or values remain that the
  // layout cannot take. Clear and reuse one string to format many values without allocating.
  Status write(std::string& out, std::span<const FormatValue> values,
               Overflow overflow = Overflow::asterisks) const;
  Status write(std::string& out, std::initializer_list<FormatValue> values,
               Overflow overflow = Overflow::asterisks) const {
    return write(out, std::span<const FormatValue>(values.begin(), values.size()), overflow);
  }
  // The formatted text; on failure the text written up to the fault (see write()).
  [[nodiscard]] std::string format(std::initializer_list<FormatValue> values,
                                   Overflow overflow = Overflow::asterisks) const;

  // Reads integers from fixed columns: Iw takes exactly the next w characters (a line that
  // ends early reads as blanks), ignores blanks in them and reads an all-blank field as 0;
  // nX skips n characters. Every target is set, or none is (failure names the field).
  // Only I (with w > 0), X and groups may stand in a reading format.
  Status read(std::string_view line, std::span<std::int32_t> targets) const;

  // Largest width, decimals, digits or X count a format text may name.
  static constexpr int max_width = 1024;

  // One compiled item of a layout.
  struct Item {
    enum class Kind : std::uint8_t {
      group,
      integer,
      fixed,
      scientific,
      general,
      text,
      blanks,
      literal
    };
    Kind kind = Kind::literal;
    std::uint32_t repeat = 1;  // repeat count (groups and data descriptors)
    std::int32_t width = 0;    // w (0 = fewest characters; -1 = A without width); n of nX
    std::int32_t digits = -1;  // m of Iw.m (-1 when absent), d of Fw.d and ESw.d
    std::uint32_t offset = 0;  // literal: start in literals_
    std::uint32_t length = 0;  // literal: length; group: index of the item after the group
  };

private:
  std::string text_;
  std::vector<Item> items_;
  std::string literals_;       // texts of the literals, back to back
  std::size_t reversion_ = 0;  // item where a new line resumes the layout
  bool has_data_ = false;      // the layout holds a data descriptor
  bool reversion_has_data_ = false;
  bool compiled_ = false;
  Status status_ = Status::failure("no format text");

  friend struct FormatRunner;
  friend struct FormatParser;
};

// The compiled form of a format text, compiled on first use and kept for the run (texts
// that do not compile are kept too, with their failure). Thread-safe.
const Format& compiled_format(std::string_view text);

// Shorthand for compiled_format(text).format(values, overflow).
[[nodiscard]] std::string format_values(std::string_view text,
                                        std::initializer_list<FormatValue> values,
                                        Overflow overflow = Overflow::asterisks);

// A number as a dialog field or grid cell shows it, by the field's format text such as
// "(f10.3)", "(i5)" or "(g0)": a whole value of an `integer` field is written as an integer; an
// empty format, or one that does not suit the value, gives the fewest characters. A value too
// wide for its field shows as asterisks. The kit writes its numbers through it (see
// kit::set_number_format).
[[nodiscard]] std::string format_field_number(double value, bool integer, std::string_view format);

}  // namespace trx
