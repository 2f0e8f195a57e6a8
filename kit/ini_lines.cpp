// The settings file's text, read and changed line by line.
#include "kit/detail/ini_lines.hpp"

#include <cstdint>
#include <vector>

namespace kit::detail {
namespace {

// ---- UTF-8 ----

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One code point from s at i (i moves past it); nullopt for a byte that starts no valid sequence
// (i then moves past that one byte).
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int more = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    more = 1, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    more = 2, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    more = 3, cp = b0 & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + static_cast<std::size_t>(more) > s.size()) return std::nullopt;
  for (int k = 0; k < more; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(more);
  return cp;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!next_utf8(s, i)) return false;
  return true;
}

std::u32string code_points(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) out += next_utf8(s, i).value_or(U'\uFFFD');
  return out;
}

std::string utf8_of(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// ---- names ----

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Reads `digits` hex digits of s at i; nullopt (i unchanged) when they are not all there.
std::optional<char32_t> hex_digits(std::u32string_view s, std::size_t i, std::size_t digits) {
  if (i + digits > s.size()) return std::nullopt;
  char32_t v = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    const int h = hex_value(s[i + k]);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<char32_t>(h);
  }
  return v;
}

// "Software\X%20Y" -> "Software/X Y".
std::string unescaped_name(std::string_view text) {
  const std::u32string s = code_points(text);
  std::u32string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      out += U'/';
    } else if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'U' && hex_digits(s, i + 2, 4)) {
      out += *hex_digits(s, i + 2, 4);
      i += 5;
    } else if (s[i] == '%' && hex_digits(s, i + 1, 2)) {
      out += *hex_digits(s, i + 1, 2);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return utf8_of(out);
}

constexpr char hex_chars[] = "0123456789ABCDEF";

std::string escaped_name(std::string_view name) {
  std::string out;
  for (char32_t c : code_points(name)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (c == '/') {
      out += '\\';
    } else if (plain) {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%', out += hex_chars[c >> 4], out += hex_chars[c & 15];
    } else {
      out += "%U";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex_chars[(c >> shift) & 15];
    }
  }
  return out;
}

// ---- values ----

char32_t simple_escape(char32_t c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '"':
    case '\'':
    case '?':
    case '\\':
    case ';':
    case ',':
      return c;
    default:
      return 0;
  }
}

bool is_blank(char32_t c) { return c == ' ' || c == '\t'; }

// One escape at s[i] (just after the backslash): appends what it stands for, returns the index
// after it. A backslash before a line end joins the lines.
std::size_t read_escape(std::u32string_view s, std::size_t i, std::u32string& out) {
  const char32_t c = s[i++];
  if (c == '\r' || c == '\n') {
    if (i < s.size() && (s[i] == '\r' || s[i] == '\n') && s[i] != c) ++i;
  } else if (c == 'x') {
    char32_t v = 0;
    while (i < s.size() && hex_value(s[i]) >= 0)
      v = (v * 16 + static_cast<char32_t>(hex_value(s[i++]))) & 0xFFFF;
    out += v;
  } else if (c >= '0' && c <= '7') {
    char32_t v = c - '0';
    while (i < s.size() && s[i] >= '0' && s[i] <= '7') v = (v * 8 + (s[i++] - '0')) & 0xFFFF;
    out += v;
  } else if (const char32_t e = simple_escape(c); e != 0) {
    out += e;
  }
  return i;
}

// The text a raw value stands for: blanks around it dropped, quotes removed, escapes resolved.
std::u32string unescaped_value(std::string_view raw) {
  const std::u32string s = code_points(raw);
  std::u32string out;
  std::size_t kept = 0;  // length of out that trailing blanks may not be cut from
  bool quoted = false;
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  while (i < s.size()) {
    const char32_t c = s[i++];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\') {
      if (i < s.size()) i = read_escape(s, i, out);  // one at the very end stands for nothing
    } else {
      out += c;
      if (!quoted && is_blank(c)) continue;
    }
    kept = out.size();
  }
  out.resize(kept);
  return out;
}

// The stored text of a value: "@ByteArray(...)" gives its bytes, "@String(...)" its text, "@@" a
// leading "@".
std::string value_text(std::u32string_view v) {
  const auto wrapped = [&](std::u32string_view head) {
    return v.size() > head.size() && v.substr(0, head.size()) == head && v.back() == ')';
  };
  if (wrapped(U"@ByteArray(")) {
    std::string bytes;
    for (char32_t c : v.substr(11, v.size() - 12)) bytes += static_cast<char>(c <= 0xFF ? c : '?');
    return bytes;
  }
  if (wrapped(U"@String(")) return utf8_of(v.substr(8, v.size() - 9));
  if (v.substr(0, 2) == U"@@") return utf8_of(v.substr(1));
  return utf8_of(v);
}

// Appends c escaped as the file writes it; `hex_next` says that an escape of a number came just
// before, so that a hex digit now must be escaped too.
// Inside "@ByteArray(...)" every byte from 0x7F up is escaped as well.
void append_escaped(std::string& out, char32_t c, bool bytes, bool& hex_next) {
  const bool after = hex_next;
  hex_next = false;
  if (c == '\\' || c == '"') {
    out += '\\', out += static_cast<char>(c);
  } else if (c == '\0') {
    out += "\\0", hex_next = true;
  } else if (c == '\t' || c == '\n' || c == '\r' || c == '\a' || c == '\b' || c == '\f' ||
             c == '\v') {
    static constexpr std::string_view names = "abtnvfr";
    out += '\\', out += names[c - '\a'];
  } else if (c < 0x20 || c == 0x7F || (bytes && c > 0x7F) || (after && hex_value(c) >= 0)) {
    out += "\\x";
    if (c >= 16) out += "0123456789abcdef"[(c >> 4) & 15];
    out += "0123456789abcdef"[c & 15];
    hex_next = true;
  } else {
    append_utf8(out, c);
  }
}

// The value as the file writes it: texts as text, other bytes as "@ByteArray(...)"; quoted when
// blanks at its ends or a ";", "," or "=" would read differently.
std::string escaped_value(std::string_view value) {
  std::u32string v;
  const bool bytes = !is_utf8(value);
  if (bytes) {
    v = U"@ByteArray(";
    for (char c : value) v += static_cast<unsigned char>(c);
    v += U')';
  } else {
    v = code_points(value);
    if (!v.empty() && v.front() == '@') v.insert(v.begin(), U'@');
  }
  std::string body;
  bool hex_next = false;
  bool quote = !v.empty() && (is_blank(v.front()) || is_blank(v.back()));
  for (char32_t c : v) {
    quote = quote || c == ';' || c == ',' || c == '=';
    append_escaped(body, c, bytes, hex_next);
  }
  return quote ? '"' + body + '"' : body;
}

// ---- lines ----

enum class Kind { other, group, key };

struct Line {
  Kind kind = Kind::other;
  std::string name;             // group or key, unescaped
  std::size_t begin = 0;        // first byte
  std::size_t value_begin = 0;  // first byte of the value (keys)
  std::size_t value_end = 0;    // after the value's last byte, before blanks and a comment
  std::size_t next = 0;         // first byte of the next line
  bool ended = false;           // a line end follows it
  bool dangling = false;        // it ends the file with a backslash that escapes nothing yet
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && is_blank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Finds where the line starting at `at` ends: its content end (before a comment and the line
// end) and the start of the next line. A backslash before a line end continues the line.
void scan_line(std::string_view f, Line& line) {
  std::size_t i = line.begin;
  std::size_t content_end = std::string_view::npos;
  bool quoted = false;
  while (i < f.size() && f[i] != '\n' && f[i] != '\r') {
    const char c = f[i++];
    if (content_end != std::string_view::npos) continue;  // inside a comment
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) content_end = i - 1;
    if (c == '\\' && i == f.size()) line.dangling = true;
    if (c == '\\' && i < f.size()) {
      if ((f[i] == '\r' || f[i] == '\n') && i + 1 < f.size() &&
          (f[i + 1] == '\r' || f[i + 1] == '\n') && f[i + 1] != f[i])
        ++i;
      ++i;
      line.dangling = i >= f.size();  // a line end after it would continue the line
    }
  }
  line.value_end = content_end == std::string_view::npos ? i : content_end;
  while (line.value_end > line.begin && is_blank(static_cast<unsigned char>(f[line.value_end - 1])))
    --line.value_end;
  line.ended = i < f.size();
  if (i < f.size() && f[i] == '\r' && i + 1 < f.size() && f[i + 1] == '\n') ++i;
  line.next = line.ended ? i + 1 : i;
}

void classify(std::string_view f, Line& line) {
  const std::string_view text = trimmed(f.substr(line.begin, line.value_end - line.begin));
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return;
    line.kind = Kind::group;
    line.name = unescaped_name(text.substr(1, close - 1));
    return;
  }
  const std::size_t eq = f.substr(line.begin, line.value_end - line.begin).find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = trimmed(f.substr(line.begin, eq));
  if (key.empty()) return;
  line.kind = Kind::key;
  line.name = unescaped_name(key);
  line.value_begin = line.begin + eq + 1;
  while (line.value_begin < line.value_end &&
         is_blank(static_cast<unsigned char>(f[line.value_begin])))
    ++line.value_begin;
}

std::vector<Line> lines_of(std::string_view f) {
  std::vector<Line> lines;
  // A byte order mark before the first line stays in the file but is no part of that line.
  const std::size_t start = f.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (std::size_t at = start; at < f.size();) {
    Line line;
    line.begin = at;
    scan_line(f, line);
    classify(f, line);
    at = line.next;
    lines.push_back(std::move(line));
  }
  return lines;
}

// The index of the last line of group/key, or of the last line of group (its last key, else its
// header) as `place`; -1 when there is none.
struct Found {
  long key = -1;
  long place = -1;
};

Found find(const std::vector<Line>& lines, std::string_view group, std::string_view key) {
  Found found;
  bool in_group = false;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Line& l = lines[n];
    if (l.kind == Kind::group) in_group = l.name == group;
    if (!in_group || l.kind == Kind::other) continue;
    found.place = static_cast<long>(n);
    if (l.kind == Kind::key && l.name == key) found.key = static_cast<long>(n);
  }
  return found;
}

// What must come before a line added after `last`, the file's last line without a line end: a
// line end, and one more when a backslash at its end would join the two.
std::string line_break_after(const Line& last, std::string_view eol) {
  return last.dangling ? std::string(eol) + std::string(eol) : std::string(eol);
}

std::string_view line_end_of(std::string_view f) {
  const std::size_t nl = f.find('\n');
  return nl != std::string_view::npos && nl > 0 && f[nl - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

std::optional<std::string> ini_value(std::string_view file, std::string_view group,
                                     std::string_view key) {
  const std::vector<Line> lines = lines_of(file);
  const Found found = find(lines, group, key);
  if (found.key < 0) return std::nullopt;
  const Line& l = lines[static_cast<std::size_t>(found.key)];
  return value_text(unescaped_value(file.substr(l.value_begin, l.value_end - l.value_begin)));
}

std::string ini_with_value(std::string_view file, std::string_view group, std::string_view key,
                           std::string_view value) {
  const std::vector<Line> lines = lines_of(file);
  const Found found = find(lines, group, key);
  std::string out(file);
  if (found.key >= 0) {
    const Line& l = lines[static_cast<std::size_t>(found.key)];
    out.replace(l.value_begin, l.value_end - l.value_begin, escaped_value(value));
    return out;
  }
  const std::string_view eol = line_end_of(file);
  const std::string entry = escaped_name(key) + '=' + escaped_value(value) + std::string(eol);
  if (found.place >= 0) {
    const Line& l = lines[static_cast<std::size_t>(found.place)];
    out.insert(l.next, l.ended ? entry : line_break_after(l, eol) + entry);
    return out;
  }
  if (!lines.empty() && !lines.back().ended) out += line_break_after(lines.back(), eol);
  if (!out.empty()) out += eol;
  return out + '[' + escaped_name(group) + ']' + std::string(eol) + entry;
}

}  // namespace kit::detail
