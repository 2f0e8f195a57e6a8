// Import format record, its *.trxfmt file, the channel checks and the value parsing.
#include "survey/asciiformat.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/atomic_save.hpp"
#include "frame/freeform.hpp"
#include "frame/util.hpp"
#include "platform/program_dir.hpp"
#include "survey/bytesource.hpp"

namespace trx {
namespace {

struct ChannelInfo {
  std::string_view name;
  std::int32_t source;
  std::string_view text;
  std::string_view formats;
  std::string_view constants;
};

constexpr std::array<ChannelInfo, ASCII_CHANNEL_COUNT> channel_info = {{
    {"M", SOURCE_CONSTANT, "S", "S A G Z", "S,A,G,Z"},
    {"Date", SOURCE_COLUMN, "YY/MM/DD", "YY/MM/DD,DD/MM/YY,MM/DD/YY,YYYYMMDD,DDMMYYYY",
     "01/01/2000"},
    {"Time", SOURCE_COLUMN, "hh:mm:ss", "hh:mm:ss,hh:mm:ss.ddd,hhmmss,float", "12:30:00"},
    {"Line", SOURCE_COLUMN, "i", "i", "0"},
    {"Position", SOURCE_COLUMN, "i", "i", "0"},
    {"Field", SOURCE_COLUMN, "f", "f", ""},
    {"Error", SOURCE_CONSTANT, "0.0", "f", "0.0"},
    {"Amp", SOURCE_CONSTANT, "0", "i", "0"},
    {"Decay", SOURCE_CONSTANT, "0.0", "f", "0.0"},
    {"Grad", SOURCE_COLUMN, "f", "f", "0.0"},
    {"note", SOURCE_CONSTANT, "1", "i", "1"},
}};

const ChannelInfo* info(int k) noexcept {
  if (k < 1 || k > ASCII_CHANNEL_COUNT) return nullptr;
  return &channel_info[static_cast<std::size_t>(k - 1)];
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) noexcept {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of a text of 1 to `most` decimal digits and nothing else (most <= 9, so that the
// value fits an int32 without a check); false for any other text.
bool read_digits(std::string_view text, std::size_t most, std::int32_t& out) noexcept {
  if (text.empty() || text.size() > most) return false;
  std::int32_t v = 0;
  for (const char c : text) {
    const auto d = static_cast<unsigned>(c - '0');
    if (d > 9) return false;
    v = v * 10 + static_cast<std::int32_t>(d);
  }
  out = v;
  return true;
}

// A whole integer: optional sign and digits, blanks around allowed, within the type's range.
template <class T>
bool read_integer(std::string_view text, T& out) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Up to four digits, as dates and times have them, fit every integer type read here.
  if (std::int32_t small = 0; read_digits(text, 4, small)) {
    out = static_cast<T>(small);
    return true;
  }
  if (text.empty()) return false;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// True when the text is one plain number token: only digits, signs, points and exponent
// letters. Such a token reads the same through the literal parser as through the free-form
// reader, without the reader's setup.
bool plain_number(std::string_view text) noexcept {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
           c == 'd' || c == 'D';
  });
}

// One free-form integer (the first value of the text), as the number channels read it.
bool read_free_int(std::string_view text, std::int32_t& out) {
  // The common text, an optional sign and digits, is read at once.
  const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (std::int32_t v = 0; read_digits(text.substr(sign), 9, v)) {
    out = sign == 1 && text[0] == '-' ? -v : v;
    return true;
  }
  if (text.size() > sign && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(sign),
                                        text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int32_t v = 0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(text.data() + (text[0] == '+' ? 1 : 0), last, v);
    if (ec == std::errc{} && end == last) {
      out = v;
      return true;
    }
  }
  if (plain_number(text)) return read_integer(text, out);
  std::int32_t v = 0;
  if (!read_free(text, {&v}).ok()) return false;
  out = v;
  return true;
}

// A decimal of sign, digits and at most one point, read straight from the text: the value the
// literal parser gives for it. No value for any other text, or one out of range (the literal
// parser decides those).
template <class T>
std::optional<T> read_plain_decimal(std::string_view text) {
  // Most values have few digits: one exact division gives the correctly rounded value.
  if (T quick{}; read_plain_real(text, quick)) return quick;
  std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const bool negative = i == 1 && text[0] == '-';
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t k = i; k < text.size(); ++k) {
    const char c = text[k];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  T v{};
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(text.data() + i, last, v, std::chars_format::general);
  if (ec != std::errc{} || end != last) return std::nullopt;
  return negative ? -v : v;
}

// One free-form real; non-finite values count as not converting.
template <class T>
bool read_free_real(std::string_view text, T& out) {
  if (const std::optional<T> quick = read_plain_decimal<T>(text)) {
    out = *quick;
    return true;
  }
  T v{};
  if (plain_number(text)) {
    if (read_real_literal(text, v) != RealLiteral::ok) return false;
  } else if (!read_free(text, {&v}).ok()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

// ---- Layouts ------------------------------------------------------------------------------

bool is_letter_of(char c, std::string_view letters) noexcept {
  return letters.find(c) != std::string_view::npos;
}

// Compiles a date ("YMD") or time ("hms") layout text; no value when it is not one.
std::optional<CompiledAsciiFormat::Layout> compile_layout(std::string_view text,
                                                          std::string_view letters) {
  const std::string_view t = trim(text);
  CompiledAsciiFormat::Layout layout;
  std::size_t i1 = std::string_view::npos;
  std::size_t i2 = std::string_view::npos;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is_letter_of(t[i], letters)) continue;
    if (i1 == std::string_view::npos) i1 = i;
    i2 = i;
  }
  if (t.empty()) return std::nullopt;
  if (i1 == std::string_view::npos) {
    // Letters only: each part where its letters stand.
    layout.positional = true;
    layout.length = t.size();
    for (std::size_t p = 0; p < 3; ++p) {
      const char pair[2] = {letters[p], letters[p]};
      if (t.find(std::string_view(pair, 2)) == std::string_view::npos) return std::nullopt;
      layout.order[p] = letters[p];
      layout.first[p] = t.find(letters[p]);
      layout.last[p] = t.rfind(letters[p]);
    }
    return layout;
  }
  if (i1 == 0 || i2 == t.size() - 1 || i1 == i2) return std::nullopt;
  layout.separator[0] = t[i1];
  layout.separator[1] = t[i2];
  layout.order[0] = t[0];
  layout.order[1] = t[i1 + 1];
  layout.order[2] = t[i2 + 1];
  for (const char c : layout.order) {
    if (!is_letter_of(c, letters)) return std::nullopt;
  }
  return layout;
}

// The first place of c in a short text such as a date, a time or a layout, or npos: a plain
// loop, cheaper there than a call of the library search.
std::size_t find_char(std::string_view text, char c) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// The three parts of a column text by the layout, in text order; the text after a positional
// layout's length in `rest` (a time's fraction). False when the text does not fit.
bool layout_parts(const CompiledAsciiFormat::Layout& layout, std::string_view c,
                  std::string_view parts[3], std::string_view& rest) {
  rest = {};
  if (layout.positional) {
    if (c.size() < layout.length) return false;
    rest = c.substr(layout.length);
    for (std::size_t p = 0; p < 3; ++p) {
      parts[p] = c.substr(layout.first[p], layout.last[p] - layout.first[p] + 1);
    }
    return true;
  }
  const std::size_t p1 = find_char(c, layout.separator[0]);
  const std::size_t p2 = c.rfind(layout.separator[1]);
  if (p1 == std::string_view::npos || p2 == std::string_view::npos || p2 <= p1) return false;
  parts[0] = c.substr(0, p1);
  parts[1] = c.substr(p1 + 1, p2 - p1 - 1);
  parts[2] = c.substr(p2 + 1);
  return !parts[0].empty() && !parts[1].empty() && !parts[2].empty();
}

// The slot (0 year/hour, 1 month/minute, 2 day/second) of a layout letter.
int slot_of(char letter, std::string_view letters) noexcept {
  return static_cast<int>(find_char(letters, letter));
}

bool parse_date_column(const CompiledAsciiFormat::Layout& layout, std::string_view text,
                       ST_TIME& date) {
  std::string_view parts[3];
  std::string_view rest;
  const std::string_view c = trim(text);
  if (!layout_parts(layout, c, parts, rest) || !rest.empty()) return false;
  ST_TIME d{};
  for (std::size_t p = 0; p < 3; ++p) {
    if (!read_integer(parts[p], d.v[slot_of(layout.order[p], "YMD")])) return false;
  }
  if (d.year() >= 0 && d.year() <= 99) d.year() = static_cast<std::int16_t>(d.year() + 2000);
  if (!check_date(d)) return false;
  date = d;
  return true;
}

// Seconds with an optional decimal fraction: the whole seconds, and the milliseconds when a
// fraction was given.
bool read_seconds(std::string_view text, std::int16_t& seconds, std::optional<std::int16_t>& ms) {
  text = trim(text);
  const std::size_t dot = find_char(text, '.');
  if (dot == std::string_view::npos) return read_integer(text, seconds);
  ms = fraction_to_milliseconds(text.substr(dot + 1));
  return ms.has_value() && read_integer(text.substr(0, dot), seconds);
}

bool parse_time_column(const CompiledAsciiFormat::Layout& layout, std::string_view text,
                       ST_TRX_RECORD& reading) {
  std::string_view parts[3];
  std::string_view rest;
  const std::string_view c = trim(text);
  if (!layout_parts(layout, c, parts, rest)) return false;
  std::optional<std::int16_t> ms;
  if (!rest.empty()) {
    // Only a positional layout leaves a rest: ".fff" after the seconds.
    if (rest.front() != '.' || layout.order[2] != 's' || layout.last[2] + 1 != layout.length) {
      return false;
    }
    ms = fraction_to_milliseconds(rest.substr(1));
    if (!ms) return false;
  }
  ST_TIME t{};
  for (std::size_t p = 0; p < 3; ++p) {
    const int slot = slot_of(layout.order[p], "hms");
    if (slot == 2 && !layout.positional) {
      if (!read_seconds(parts[p], t.v[2], ms)) return false;
    } else if (!read_integer(parts[p], t.v[slot])) {
      return false;
    }
  }
  if (!check_time(t)) return false;
  reading.Time = t;
  if (ms) {
    reading.mSec = *ms;
    reading.flags = static_cast<std::uint16_t>(reading.flags | FLAG_MSEC_VALID);
  }
  return true;
}

bool parse_float_hours(std::string_view text, ST_TIME& time) {
  double hours = 0.0;
  if (!read_free_real(text, hours) || hours < 0.0 || hours >= 24.0) return false;
  ST_TIME t = hours_to_hms(static_cast<float>(hours));
  // The last half second of a day rounds up to 24:00:00; it stays the day's last second.
  if (t.hour() > 23) t = ST_TIME{23, 59, 59};
  time = t;
  return true;
}

// ---- Channel values -----------------------------------------------------------------------

bool apply_integer(int k, std::string_view text, ST_TRX_RECORD& r) {
  std::int32_t v = 0;
  if (!read_free_int(text, v)) return false;
  switch (k) {
    case AC_LINE:
    case AC_POS:
      if (v < -LINE_POS_LIMIT || v > LINE_POS_LIMIT) return false;
      (k == AC_LINE ? r.Line : r.Pos) = v;
      return true;
    case AC_AMP:
      r.A = std::clamp(v, 0, 9);
      return true;
    default:  // note
      r.Note = static_cast<std::int16_t>(v >= 0 && v <= 40 ? v : 0);
      return true;
  }
}

bool apply_real(int k, std::string_view text, ST_TRX_RECORD& r) {
  switch (k) {
    case AC_FIELD: {
      double x = 0.0;
      if (!read_free_real(text, x) || x < 0.0) return false;
      r.Field = x;
      return true;
    }
    case AC_GRAD:
      return read_free_real(text, r.Grad);
    case AC_ERR:
      return read_free_real(text, r.Err);
    default:  // Decay
      return read_free_real(text, r.D);
  }
}

// The value of a channel from a text (column text or constant); M and the date and time of
// column entries are handled by the caller.
bool apply_text(const CompiledAsciiFormat::Channel& ch, std::string_view text, ST_TRX_RECORD& r) {
  switch (ch.k) {
    case AC_M: {
      if (ch.source == SOURCE_CONSTANT) {
        r.M = text.empty() ? ' ' : text.front();
        return true;
      }
      const std::string_view c = trim(text);
      for (std::size_t w = 0; w < 4; ++w) {
        if (c == ch.words[w]) {
          r.M = "SAGZ"[w];
          return true;
        }
      }
      return false;
    }
    case AC_DATE: {
      if (ch.source == SOURCE_CONSTANT) {
        const auto d = parse_date_text(text);
        if (!d || !check_date(*d)) return false;
        r.Date = *d;
        return true;
      }
      return parse_date_column(ch.layout, text, r.Date);
    }
    case AC_TIME: {
      if (ch.source == SOURCE_CONSTANT) {
        const auto t = parse_time_text(text);
        if (!t || !check_time(*t)) return false;
        r.Time = *t;
        return true;
      }
      if (ch.time_float) return parse_float_hours(text, r.Time);
      return parse_time_column(ch.layout, text, r);
    }
    case AC_LINE:
    case AC_POS:
    case AC_AMP:
    case AC_NOTE:
      return apply_integer(ch.k, text, r);
    default:
      return apply_real(ch.k, text, r);
  }
}

// Copies the field of channel k from one reading to another.
void copy_channel(int k, const ST_TRX_RECORD& from, ST_TRX_RECORD& to) {
  switch (k) {
    case AC_M:
      to.M = from.M;
      break;
    case AC_DATE:
      to.Date = from.Date;
      break;
    case AC_TIME:
      to.Time = from.Time;
      break;
    case AC_LINE:
      to.Line = from.Line;
      break;
    case AC_POS:
      to.Pos = from.Pos;
      break;
    case AC_FIELD:
      to.Field = from.Field;
      break;
    case AC_ERR:
      to.Err = from.Err;
      break;
    case AC_AMP:
      to.A = from.A;
      break;
    case AC_DECAY:
      to.D = from.D;
      break;
    case AC_GRAD:
      to.Grad = from.Grad;
      break;
    default:
      to.Note = from.Note;
      break;
  }
}

// Checks and compiles one entry; fault none on success.
EntryFault compile_channel(int k, const ST_ASCIIENTRY& e, int column_count,
                           CompiledAsciiFormat::Channel& ch) {
  ch = CompiledAsciiFormat::Channel{};
  ch.k = k;
  ch.source = e.source;
  if (info(k) == nullptr) return EntryFault::format;
  if (e.source == SOURCE_COLUMN) {
    if (e.column < 1 || e.column > column_count) return EntryFault::column;
    ch.column = static_cast<std::size_t>(e.column - 1);
    const std::string_view t = trim(e.text);
    switch (k) {
      case AC_M: {
        if (t.size() < 7 || count_fields(t) < 4) return EntryFault::format;
        if (!read_free(t, {&ch.words[0], &ch.words[1], &ch.words[2], &ch.words[3]}).ok()) {
          return EntryFault::format;
        }
        // Trimmed once here, as each line's text is before it is compared with them.
        for (std::string& w : ch.words) w = std::string(trim(w));
        return EntryFault::none;
      }
      case AC_DATE:
      case AC_TIME: {
        if (k == AC_TIME && t == "float") {
          ch.time_float = true;
          return EntryFault::none;
        }
        const auto layout = compile_layout(t, k == AC_DATE ? "YMD" : "hms");
        if (!layout) return EntryFault::format;
        ch.layout = *layout;
        return EntryFault::none;
      }
      default:
        return EntryFault::none;
    }
  }
  if (e.source != SOURCE_CONSTANT) return EntryFault::format;
  switch (k) {
    case AC_M: {
      const char c = e.text.empty() ? ' ' : e.text.front();
      if (c != 'S' && c != 'A' && c != 'G' && c != 'Z') return EntryFault::constant;
      break;
    }
    case AC_DATE:
      if (!check_date_text(e.text)) return EntryFault::constant;
      break;
    case AC_TIME:
      if (!check_time_text(e.text)) return EntryFault::constant;
      break;
    case AC_AMP:
    case AC_NOTE: {
      std::int32_t v = 0;
      const std::int32_t top = k == AC_AMP ? 9 : 40;
      if (!read_free_int(e.text, v) || v < 0 || v > top) return EntryFault::constant;
      break;
    }
    default:
      break;
  }
  // Every constant is read once here; the lines then only copy its value.
  if (!apply_text(ch, e.text, ch.constant)) {
    return EntryFault::constant;
  }
  return EntryFault::none;
}

}  // namespace

// ---- Record ---------------------------------------------------------------------------------

std::array<ST_ASCIIENTRY, ASCII_CHANNEL_COUNT> ST_ASCIIFORMAT::default_entries() {
  std::array<ST_ASCIIENTRY, ASCII_CHANNEL_COUNT> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].source = channel_info[i].source;
    entries[i].column = 0;
    entries[i].text = std::string(channel_info[i].text);
  }
  return entries;
}

std::string_view ascii_channel_name(int k) noexcept {
  const ChannelInfo* i = info(k);
  return i != nullptr ? i->name : std::string_view{};
}

std::string_view ascii_format_choices(int k) noexcept {
  const ChannelInfo* i = info(k);
  return i != nullptr ? i->formats : std::string_view{};
}

std::string_view ascii_constant_choices(int k) noexcept {
  const ChannelInfo* i = info(k);
  return i != nullptr ? i->constants : std::string_view{};
}

std::string entry_text(std::string_view text) {
  if (text.size() > ENTRY_TEXT_SIZE) {
    std::size_t cut = ENTRY_TEXT_SIZE;
    // Back off over UTF-8 continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
    text = text.substr(0, cut);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// ---- Checks and values ----------------------------------------------------------------------

EntryFault check_format_entry(int k, const ST_ASCIIENTRY& entry, int column_count) {
  CompiledAsciiFormat::Channel ch;
  return compile_channel(k, entry, column_count, ch);
}

bool parse_channel_value(ST_TRX_RECORD& reading, int k, const ST_ASCIIENTRY& entry,
                         std::span<const std::string> columns) {
  CompiledAsciiFormat::Channel ch;
  const int count = static_cast<int>(std::min<std::size_t>(columns.size(), 1000000));
  if (compile_channel(k, entry, count, ch) != EntryFault::none) return false;
  if (ch.source == SOURCE_CONSTANT) {
    copy_channel(k, ch.constant, reading);
    return true;
  }
  return apply_text(ch, columns[ch.column], reading);
}

namespace {

// Splits a line without quotes, repeat counts or control bytes the way the free-form reader
// would (slashes being text): blanks and tabs separate, a comma with blanks around it is one
// separator, a comma first or right after a separator gives an empty value. Other lines are
// left to the free-form reader (not_plain).
enum class FastSplit { done, too_few, not_plain };

// What each byte is to the quick split: part of a value, a blank, the comma, a byte that only
// the free-form reader handles (quotes, "*", control bytes other than the tab), or "|".
enum CharKind : unsigned char { plain_char, blank_char, comma_char, special_char, bar_char };

constexpr std::array<unsigned char, 256> char_kinds = [] {
  std::array<unsigned char, 256> k{};
  for (int c = 0; c < 0x20; ++c) k[static_cast<std::size_t>(c)] = special_char;
  k['\t'] = blank_char;
  k[' '] = blank_char;
  k[','] = comma_char;
  k['\''] = special_char;
  k['"'] = special_char;
  k['*'] = special_char;
  k['|'] = bar_char;
  return k;
}();

unsigned char kind_of(char c) noexcept { return char_kinds[static_cast<unsigned char>(c)]; }

// The bytes of one block of up to 16 that are commas, and those that are anything but part of
// a value (blanks, control bytes, quotes, "*", "|"), as bit masks.
void block_masks(const char* p, std::size_t len, unsigned& comma, unsigned& other) noexcept {
#if defined(__SSE2__)
  alignas(16) char pad[16] = {};
  const char* src = p;
  if (len < 16) {
    std::memcpy(pad, p, len);
    src = pad;
  }
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x20)), v);  // <= 0x20
  const __m128i odd = _mm_or_si128(_mm_or_si128(low, eq('\'')),
                                   _mm_or_si128(_mm_or_si128(eq('"'), eq('*')), eq('|')));
  const unsigned valid = len < 16 ? (1U << len) - 1U : 0xFFFFU;
  comma = static_cast<unsigned>(_mm_movemask_epi8(eq(','))) & valid;
  other = static_cast<unsigned>(_mm_movemask_epi8(odd)) & valid;
#else
  comma = 0;
  other = 0;
  for (std::size_t i = 0; i < len; ++i) {
    const unsigned char k = kind_of(p[i]);
    if (k == comma_char) comma |= 1U << i;
    if (k != plain_char && k != comma_char) other |= 1U << i;
  }
#endif
}

// The common line of values and commas only, split 16 bytes at a time; false (out unusable)
// when the line holds anything else. The values are the texts between commas; a last empty
// one (a comma at the end) does not count, as in the general split below.
bool split_commas_only(std::string_view t, std::size_t n, std::vector<std::string_view>& out,
                       FastSplit& result) {
  out.clear();
  std::size_t start = 0;
  for (std::size_t base = 0; base < t.size(); base += 16) {
    unsigned comma = 0;
    unsigned other = 0;
    block_masks(t.data() + base, std::min<std::size_t>(16, t.size() - base), comma, other);
    if (other != 0) return false;
    for (; comma != 0; comma &= comma - 1) {
      const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(comma));
      if (out.size() < n) out.push_back(t.substr(start, at - start));
      start = at + 1;
    }
  }
  if (out.size() < n && start < t.size()) out.push_back(t.substr(start));
  result = out.size() < n ? FastSplit::too_few : FastSplit::done;
  return true;
}

// One pass over the line: each byte is looked at once. A byte only the free-form reader
// handles makes the whole line not plain, wherever it stands.
FastSplit split_plain(std::string_view t, std::size_t n, std::vector<std::string_view>& out,
                      bool* has_bar = nullptr) {
  if (FastSplit quick = FastSplit::not_plain; split_commas_only(t, n, out, quick)) {
    if (has_bar != nullptr) *has_bar = false;
    return quick;
  }
  out.clear();
  bool bar = false;
  const std::size_t size = t.size();
  std::size_t pos = 0;
  const auto skip_blanks = [&] {
    while (pos < size && kind_of(t[pos]) == blank_char) ++pos;
  };
  skip_blanks();
  while (out.size() < n) {
    if (pos >= size) return FastSplit::too_few;
    if (t[pos] == ',') {
      out.emplace_back();
      ++pos;
    } else {
      const std::size_t start = pos;
      for (; pos < size; ++pos) {
        const unsigned char k = kind_of(t[pos]);
        if (k == plain_char) continue;
        if (k == bar_char) {
          bar = true;
          continue;
        }
        if (k == special_char) return FastSplit::not_plain;
        break;
      }
      out.push_back(t.substr(start, pos - start));
      skip_blanks();
      if (pos < size && t[pos] == ',') ++pos;
    }
    skip_blanks();
  }
  for (; pos < size; ++pos) {
    const unsigned char k = kind_of(t[pos]);
    if (k == special_char) return FastSplit::not_plain;
    bar |= k == bar_char;
  }
  if (has_bar != nullptr) *has_bar = bar;
  return FastSplit::done;
}

}  // namespace

QuickSplit split_line_views(std::string_view line, std::size_t count,
                            std::vector<std::string_view>& views) {
  bool bar = false;
  switch (split_plain(line, count, views, &bar)) {
    case FastSplit::too_few:
      return QuickSplit::too_few;
    case FastSplit::done:
      return bar ? QuickSplit::not_plain : QuickSplit::split;  // "|" must come out as "/"
    case FastSplit::not_plain:
      break;
  }
  return QuickSplit::not_plain;
}

bool split_line_fields(std::string_view line, std::vector<std::string>& fields) {
  thread_local std::vector<std::string_view> views;
  switch (split_plain(line, fields.size(), views)) {
    case FastSplit::too_few:
      return false;
    case FastSplit::done:
      for (std::size_t i = 0; i < fields.size(); ++i) {
        fields[i].assign(views[i]);
        std::replace(fields[i].begin(), fields[i].end(), '|', '/');
      }
      return true;
    case FastSplit::not_plain:
      break;
  }
  std::string t(line);
  std::replace(t.begin(), t.end(), '/', '|');
  std::vector<std::string> read(fields.size());
  std::vector<FreeTarget> targets;
  targets.reserve(read.size());
  for (std::string& f : read) targets.emplace_back(&f);
  if (!read_free(t, targets).ok()) return false;
  for (std::string& f : read) std::replace(f.begin(), f.end(), '|', '/');
  fields.swap(read);
  return true;
}

// ---- Date and time texts --------------------------------------------------------------------

namespace {

bool read_at(std::string_view text, std::size_t from, std::size_t count, std::int16_t& out) {
  if (from >= text.size()) return false;
  return read_integer(text.substr(from, count), out);
}

}  // namespace

std::optional<ST_TIME> parse_date_text(std::string_view text) {
  ST_TIME d{};
  if (!read_at(text, 0, 2, d.day()) || !read_at(text, 3, 2, d.month()) ||
      !read_at(text, 6, 4, d.year())) {
    return std::nullopt;
  }
  return d;
}

std::optional<ST_TIME> parse_time_text(std::string_view text) {
  ST_TIME t{};
  if (!read_at(text, 0, 2, t.hour()) || !read_at(text, 3, 2, t.minute()) ||
      !read_at(text, 6, 2, t.second())) {
    return std::nullopt;
  }
  return t;
}

bool check_date_text(std::string_view text) {
  const auto d = parse_date_text(text);
  return d && check_date(*d);
}

bool check_time_text(std::string_view text) {
  const auto t = parse_time_text(text);
  return t && check_time(*t);
}

bool check_date(const ST_TIME& date) noexcept {
  return date.year() >= 1900 && date.year() <= 5000 && date.month() >= 1 && date.month() <= 12 &&
         date.day() >= 1 && date.day() <= days_in_month(date.year(), date.month());
}

bool check_time(const ST_TIME& time) noexcept {
  return time.hour() >= 0 && time.hour() <= 23 && time.minute() >= 0 && time.minute() <= 59 &&
         time.second() >= 0 && time.second() <= 59;
}

// ---- Compiled format ------------------------------------------------------------------------

CompiledAsciiFormat::CompiledAsciiFormat(const ST_ASCIIFORMAT& format, int column_count) {
  for (int k = 1; k <= ASCII_CHANNEL_COUNT; ++k) {
    Channel& ch = channels_[static_cast<std::size_t>(k - 1)];
    if (compile_channel(k, format.entry(k), column_count, ch) != EntryFault::none &&
        bad_channel_ == 0) {
      bad_channel_ = k;
    }
  }
}

namespace {

// The value of a column channel from its column's text: the per-line work, kept apart from
// the constants' so that the common channels take a short path.
bool apply_column(const CompiledAsciiFormat::Channel& ch, std::string_view text,
                  ST_TRX_RECORD& reading) {
  switch (ch.k) {
    case AC_DATE:
      return parse_date_column(ch.layout, text, reading.Date);
    case AC_TIME:
      return ch.time_float ? parse_float_hours(text, reading.Time)
                           : parse_time_column(ch.layout, text, reading);
    case AC_LINE:
    case AC_POS:
    case AC_AMP:
    case AC_NOTE:
      return apply_integer(ch.k, text, reading);
    case AC_M:
      return apply_text(ch, text, reading);
    default:
      return apply_real(ch.k, text, reading);
  }
}

template <class Text>
int parse_columns(const std::array<CompiledAsciiFormat::Channel, ASCII_CHANNEL_COUNT>& channels,
                  std::span<const Text> columns, ST_TRX_RECORD& reading) {
  for (const CompiledAsciiFormat::Channel& ch : channels) {
    if (ch.source == SOURCE_CONSTANT) {
      copy_channel(ch.k, ch.constant, reading);
      continue;
    }
    if (ch.column >= columns.size() || !apply_column(ch, columns[ch.column], reading)) return ch.k;
  }
  return 0;
}

}  // namespace

int CompiledAsciiFormat::parse(std::span<const std::string> columns, ST_TRX_RECORD& reading) const {
  if (bad_channel_ != 0) return bad_channel_;
  return parse_columns(channels_, columns, reading);
}

int CompiledAsciiFormat::parse(std::span<const std::string_view> columns,
                               ST_TRX_RECORD& reading) const {
  if (bad_channel_ != 0) return bad_channel_;
  return parse_columns(channels_, columns, reading);
}

// ---- Files ----------------------------------------------------------------------------------

namespace {

void put_text(std::string& out, std::string_view text) {
  const std::string t = entry_text(text);
  out += t;
  out.append(ENTRY_TEXT_SIZE - t.size(), ' ');
}

bool get_text(ByteSource& in, std::string& text) {
  char raw[ENTRY_TEXT_SIZE];
  if (!in.read(raw, sizeof raw)) return false;
  std::string_view t(raw, sizeof raw);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  text = std::string(t);
  return true;
}

}  // namespace

std::string trxfmt_image(const ST_ASCIIFORMAT& format) {
  std::string out;
  out.reserve(TRXFMT_SIZE);
  out += TRXFMT_TAG;
  put_le(out, format.skip_rows);
  put_le(out, format.reserved);
  for (const ST_ASCIIENTRY& e : format.entries) {
    put_le(out, e.source);
    put_le(out, e.column);
    put_text(out, e.text);
  }
  return out;
}

Status parse_trxfmt(std::string_view bytes, const std::string& file_name, ST_ASCIIFORMAT& format) {
  if (bytes.size() < TRXFMT_SIZE) {
    return Status::failure("the file holds " + std::to_string(bytes.size()) +
                               " bytes, an import format needs " + std::to_string(TRXFMT_SIZE),
                           file_name);
  }
  if (bytes.substr(0, TRXFMT_TAG.size()) != TRXFMT_TAG) {
    return Status::failure(
        "the file does not begin with " + quote_excerpt(TRXFMT_TAG) + ": not an import format",
        file_name);
  }
  // The size was checked above, so every fixed-size read below succeeds.
  MemoryByteSource in(bytes.substr(TRXFMT_TAG.size(), TRXFMT_SIZE - TRXFMT_TAG.size()));
  ST_ASCIIFORMAT f;
  get_le(in, f.skip_rows);
  get_le(in, f.reserved);
  if (f.skip_rows < 0 || f.skip_rows > MAX_SKIP_ROWS) {
    return Status::failure("rows to skip " + std::to_string(f.skip_rows) + " is outside 0 to " +
                               std::to_string(MAX_SKIP_ROWS),
                           file_name);
  }
  for (std::size_t i = 0; i < f.entries.size(); ++i) {
    ST_ASCIIENTRY& e = f.entries[i];
    get_le(in, e.source);
    get_le(in, e.column);
    get_text(in, e.text);
    const std::string channel(ascii_channel_name(static_cast<int>(i) + 1));
    if (e.source != SOURCE_COLUMN && e.source != SOURCE_CONSTANT) {
      return Status::failure("channel " + quote_excerpt(channel) + " has source " +
                                 std::to_string(e.source) + " (1 column or 2 constant expected)",
                             file_name);
    }
    if (e.column < 0) {
      return Status::failure(
          "channel " + quote_excerpt(channel) + " has column " + std::to_string(e.column),
          file_name);
    }
  }
  format = std::move(f);
  return Status::success();
}

Status save_trxfmt(const std::string& file_name, const ST_ASCIIFORMAT& format) {
  return atomic_save(file_name, trxfmt_image(format));
}

Status load_trxfmt(const std::string& file_name, ST_ASCIIFORMAT& format) {
  FileByteSource in(file_name);
  if (!in.is_open()) return Status::failure("the file " + in.open_failure(), file_name);
  // The first 464 bytes are all that count; a longer file is not read further.
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(in.remaining(), TRXFMT_SIZE)),
                    '\0');
  if (!in.read(bytes.data(), bytes.size())) {
    return Status::failure("the file cannot be read", file_name);
  }
  return parse_trxfmt(bytes, file_name, format);
}

std::string trxfmt_save_folder() { return writable_data_dir("trxfmt/"); }

std::string trxfmt_load_folder() {
  const std::string writable = trxfmt_save_folder();
  if (for_each_file(
          "*.trxfmt", [](std::string_view, int) { return false; }, writable) > 0) {
    return writable;
  }
  return program_dir() + "trxfmt/";
}

}  // namespace trx
