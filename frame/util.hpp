// Small shared routines: number and text helpers, byte swaps, field and record counting,
// walking file selections and folders, axis steps for plots, and the program's version texts.
//
// Plain C++ without Qt. Every routine keeps no state and may be called from any thread; those
// that touch the file system say so. No routine throws: bad or missing input gives the defined
// result each routine documents (for example a count of 0 or a stamp of 0).
#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace trx {

// ---- Numbers as text ------------------------------------------------------------------------

// The value in the fewest digits ("-42", "0").
std::string int_to_text(std::int32_t value);

// The value written with a format text of the shared format engine, parentheses included
// ("(I5)", "(i02.2)", "(I4.4)", "(I0)", ...). A value too wide for its field gives w asterisks.
// A format text that does not compile (also "I5" without parentheses) or does not take one
// integer gives an empty text.
std::string int_to_text(std::int32_t value, std::string_view format);

// The value raised to the lower bound if below it, then lowered to the upper bound if above
// it; an absent bound is not applied.
std::int32_t clamp_int(std::int32_t value, std::optional<std::int32_t> lower = std::nullopt,
                       std::optional<std::int32_t> upper = std::nullopt);

// ---- Byte order -----------------------------------------------------------------------------

namespace detail {
template <std::size_t N, class T>
T reverse_bytes(T value) {
  static_assert(sizeof(T) == N && std::is_trivially_copyable_v<T>);
  struct Bytes {
    unsigned char b[N];
  };
  auto bytes = std::bit_cast<Bytes>(value);
  for (std::size_t i = 0; i < N / 2; ++i) std::swap(bytes.b[i], bytes.b[N - 1 - i]);
  return std::bit_cast<T>(bytes);
}
}  // namespace detail

// The value with its bytes in reverse order; for any 2-, 4- or 8-byte value (integers of
// either sign, float, double), as read from big-endian files.
template <class T>
T swap_bytes2(T value) {
  return detail::reverse_bytes<2>(value);
}
template <class T>
T swap_bytes4(T value) {
  return detail::reverse_bytes<4>(value);
}
template <class T>
T swap_bytes8(T value) {
  return detail::reverse_bytes<8>(value);
}

// ---- Texts ----------------------------------------------------------------------------------

// Tidies a number text for display, in place: leading and trailing blanks go; without an
// exponent letter ("E" or "e" after the first character) a leading "." gets a "0" in front,
// then trailing zeros after the last "." are removed, and the "." too when no decimal is
// left; with an exponent letter the zeros (and a bare ".") before it are removed and the
// exponent part follows directly.
// '12.500' -> '12.5'; '12.000' -> '12'; '.25' -> '0.25'; '1.2300E+05' -> '1.23E+05';
// '1.0000E+05' -> '1E+05'. A text without "." keeps its digits ('1200' stays '1200').
void tidy_real_text(std::string& text);

// A number text that reads as zero loses its minus sign: "-0.000" -> "0.000", "-0" -> "0";
// any other text stays as it is.
void drop_negative_zero(std::string& text);

// The text with the first occurrence of the pattern (matched with its full length, case
// sensitive) replaced: the text before it, then the replacement up to (not including) its
// first line feed or, when it has none, without trailing blanks, then the rest of the text
// without trailing blanks. Without an occurrence (or with an empty pattern) the text is
// returned unchanged.
// ("%d Spike(s) has been removed!", "%d", "12") -> "12 Spike(s) has been removed!"
std::string replace_first(std::string_view text, std::string_view pattern,
                          std::string_view replacement);

// ---- Counting fields and records ------------------------------------------------------------

// Number of fields of one text line. The text is read up to its first NUL character and
// then up to its last non-blank character (blank, tab, CR and LF count as blank there).
// - Blanks and tabs separate fields; any other character outside quotes starts a new field
//   when it is the first character or follows a separator.
// - A double quote or an apostrophe opens a quoted field (one field); the next quote of
//   either kind closes it; inside quotes blanks, tabs and commas are text. A quote that
//   is never closed runs to the end of the text.
// - A comma outside quotes separates fields. With count_empty_fields, a comma that follows
//   another comma with only blanks or tabs between them counts one empty field; a leading
//   or trailing comma counts nothing.
// Examples: "a b  c" -> 3; "a,'b c',d" -> 3; "a,,b" -> 2 (3 with empty fields); "" -> 0.
int count_fields(std::string_view text, bool count_empty_fields = false);

// Number of lines of a text file's contents that are not blank (only blanks, tabs and CR),
// not counting those whose first non-blank character is the comment character. Lines end
// at LF; a last line without one counts too.
int count_records(std::string_view contents, std::optional<char> comment = std::nullopt);

// ---- Walking files --------------------------------------------------------------------------

// Calls the callback with (full path, 1-based index) for each path of a multiple file
// selection, in order, and returns the folder of the first path with a trailing "/" (empty
// for no paths or a path without a folder). Paths are UTF-8.
std::string for_each_selected_file(
    const std::vector<std::string>& paths,
    const std::function<void(const std::string& path, int index)>& callback);

// Walks the regular files (symbolic links to them included) whose names match the pattern
// and calls the callback with (file name without folder, running count from 1) until it
// returns false or the files end; returns the number of files passed to the callback.
// The pattern is a file name with '*' (any run of characters) and '?' (one character),
// matched without regard to ASCII case; it may start with a folder ("dir/*.txt") when
// `folder` is empty, else it is looked up in `folder`. Folders and other special files
// are skipped; files come in name order (case-insensitive). A missing or unreadable
// folder, or no match, gives 0 and calls nothing.
int for_each_file(std::string_view pattern,
                  const std::function<bool(std::string_view name, int count)>& callback,
                  std::string_view folder = {});

// True when the file name matches the pattern as for_each_file matches it.
bool matches_file_pattern(std::string_view name, std::string_view pattern);

// ---- Plot axes ------------------------------------------------------------------------------

struct AxisStep {
  float lower = 0.0f;  // nice lower value, a multiple of step at or below the wanted lower
  float upper = 1.0f;  // nice upper value, a multiple of step at or above the wanted upper
  float step = 1.0f;   // tick step: 1, 2 or 5 times a power of ten
  int decimals = 0;    // decimals needed to write the step (0 or more)
};

// Rounded axis ends and tick step for values from lower to upper with about `ticks` ticks
// (ticks - 1 intervals, taken within 1..100), in single precision. A range below
// 1.1754944e-37 (including lower above upper) is widened to 1 around the values. Input or
// results that are not finite give 0 to 1, step 1, 0 decimals.
// (0, 100, 5) -> 0..100 step 50, 0 decimals; (3, 3, 5) -> 2.5..3.5 step 0.5, 1 decimal.
AxisStep nice_axis_step(float lower, float upper, std::int32_t ticks);

// ---- Versions and build dates ---------------------------------------------------------------

// Version a.b.c.d packed as a*1000 + b*100 + c*10 + d. "?" names the program itself (the
// version it was built with; the same for both kinds: 1 file version, any other product
// version). Other files carry no version information on this platform and give 0.
int file_version_number(std::string_view file_name, int kind);

// The version number as text with a point before each of its last three digits:
// 1000 -> "1.0.0.0", 1234 -> "1.2.3.4", 10000 -> "10.0.0.0", 5 -> "0.0.0.5".
std::string version_text(int number);

struct BuildDate {
  int year = 1970;
  int month = 1;
  int day = 1;
};

// The calendar date (UTC) of a file's link time stamp plus hour_offset hours. "?" names the
// program itself (the time its build was configured). For a named file the 16-bit little-
// endian value at byte 60 locates the executable header, whose 32-bit little-endian time
// stamp (seconds since 1970-01-01) lies 8 bytes into it. A file that cannot be opened or is
// too short for either value counts as stamp 0 (1970-01-01 plus the offset). Reads the file.
BuildDate file_build_date(std::string_view file_name, std::int16_t hour_offset);

// ---- Grid row labels ------------------------------------------------------------------------

// The label of grid row `row` (1-based) when rows 1..row_count are numbered from
// first_number + 1: the number zero padded to the digits of first_number + row_count
// ("Iw.w"). row_count counts as at least 1 and first_number as at least 0.
// (row 1, 50 rows, first 100) -> "101"; (row 1, 999 rows) -> "001"; (row 1, 1000) -> "0001".
std::string grid_row_label(std::int32_t row, std::int32_t row_count, std::int32_t first_number = 0);

}  // namespace trx
