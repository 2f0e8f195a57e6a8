// Format texts: compiler, writer, fixed-column integer reader and the cache.
#include "frame/format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace trx {

namespace {

using Item = Format::Item;
using Kind = Format::Item::Kind;

constexpr std::int64_t max_repeat = 1'000'000;
constexpr int max_depth = 64;
// Bound on the items visited and the characters written by one pass over a layout, not
// counting values: keeps "(1000000(1000000('-')))" from running for hours.
constexpr std::uint64_t max_expansion = std::uint64_t{1} << 20;

const char* kind_name(FormatValue::Kind k) {
  switch (k) {
    case FormatValue::Kind::integer:
      return "an integer";
    case FormatValue::Kind::real64:
    case FormatValue::Kind::real32:
      return "a real number";
    case FormatValue::Kind::text:
    case FormatValue::Kind::character:
      return "a text";
  }
  return "a value";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Compiler

struct FormatParser {
  std::string_view t;
  std::size_t pos = 0;
  Format& f;

  void skip() {
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
  }
  [[nodiscard]] char peek() {
    skip();
    return pos < t.size() ? t[pos] : '\0';
  }
  [[nodiscard]] bool at_end() {
    skip();
    return pos >= t.size();
  }
  bool fail(std::string why) {
    f.status_ = Status::failure("format text " + quote_excerpt(t) + ": " + why + " at character " +
                                std::to_string(pos + 1));
    return false;
  }
  [[nodiscard]] static bool digit(char c) { return c >= '0' && c <= '9'; }
  [[nodiscard]] static char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }

  // Reads an unsigned number (blanks between its digits are ignored, as blanks are anywhere
  // outside literals); false when none is there. Saturates far above every limit.
  bool number(std::int64_t& v) {
    if (!digit(peek())) return false;
    v = 0;
    while (digit(peek())) {
      v = std::min<std::int64_t>(v * 10 + (t[pos] - '0'), std::int64_t{1} << 40);
      ++pos;
    }
    return true;
  }

  bool limited(std::int64_t v, std::int64_t limit, const char* what) {
    if (v > limit) return fail(std::string(what) + " above " + std::to_string(limit));
    return true;
  }

  bool literal() {
    const char q = t[pos++];
    Item it;
    it.kind = Kind::literal;
    it.offset = static_cast<std::uint32_t>(f.literals_.size());
    for (;;) {
      if (pos >= t.size()) return fail("unterminated literal");
      if (t[pos] == q) {
        if (pos + 1 < t.size() && t[pos + 1] == q) {
          f.literals_ += q;
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      f.literals_ += t[pos++];
    }
    it.length = static_cast<std::uint32_t>(f.literals_.size() - it.offset);
    f.items_.push_back(it);
    return true;
  }

  // Width (w), then ".d" when `decimals` says so: 0 none, 1 optional, 2 required.
  bool width_and_digits(Item& it, int decimals, bool need_width) {
    std::int64_t w = 0;
    if (!number(w)) {
      if (need_width) return fail("missing field width");
      it.width = -1;
    } else {
      if (!limited(w, Format::max_width, "field width")) return false;
      it.width = static_cast<std::int32_t>(w);
    }
    if (decimals > 0 && peek() == '.') {
      if (it.width < 0) return fail("decimals without a width");
      ++pos;
      std::int64_t d = 0;
      if (!number(d)) return fail("missing digits after '.'");
      if (!limited(d, Format::max_width, "digit count")) return false;
      it.digits = static_cast<std::int32_t>(d);
    } else if (decimals == 2) {
      return fail("missing '.d' (decimals)");
    }
    return true;
  }

  bool descriptor(std::int64_t repeat) {
    Item it;
    it.repeat = static_cast<std::uint32_t>(repeat);
    const char c = lower(peek());
    const std::size_t start = pos;
    ++pos;
    switch (c) {
      case 'i':
        it.kind = Kind::integer;
        if (!width_and_digits(it, 1, true)) return false;
        if (it.width > 0 && it.digits > it.width) {
          pos = start;
          return fail("minimum digits above the field width");
        }
        break;
      case 'f':
        it.kind = Kind::fixed;
        if (!width_and_digits(it, 2, true)) return false;
        break;
      case 'e':
        if (lower(peek()) != 's') {
          pos = start;
          return fail("unsupported edit descriptor 'E' (use ES)");
        }
        ++pos;
        it.kind = Kind::scientific;
        if (!width_and_digits(it, 2, true)) return false;
        break;
      case 'g': {
        it.kind = Kind::general;
        std::int64_t w = -1;
        if (!number(w) || w != 0 || peek() == '.') {
          pos = start;
          return fail("only G0 is supported");
        }
        it.width = 0;
        break;
      }
      case 'a':
        it.kind = Kind::text;
        if (!width_and_digits(it, 0, false)) return false;
        if (it.width == 0) return fail("A needs a width of at least 1");
        break;
      default:
        pos = start;
        return fail(std::string("unknown edit descriptor '") + t[pos] + "'");
    }
    f.items_.push_back(it);
    return true;
  }

  bool item(int depth, bool top) {
    const char c = peek();
    if (c == '\'' || c == '"') return literal();
    const std::size_t start = pos;
    std::int64_t n = 0;
    const bool counted = number(n);
    const char next = lower(peek());
    if (next == 'x') {
      ++pos;
      if (!counted) n = 1;
      if (n < 1) return fail("a blank count of 0");
      if (!limited(n, Format::max_width, "blank count")) return false;
      Item it;
      it.kind = Kind::blanks;
      it.width = static_cast<std::int32_t>(n);
      f.items_.push_back(it);
      return true;
    }
    if (counted) {
      if (n < 1) {
        pos = start;
        return fail("a repeat count of 0");
      }
      if (!limited(n, max_repeat, "repeat count")) return false;
    } else {
      n = 1;
    }
    if (next == '(') {
      if (depth >= max_depth) return fail("groups nested too deep");
      ++pos;
      const std::size_t index = f.items_.size();
      Item g;
      g.kind = Kind::group;
      g.repeat = static_cast<std::uint32_t>(n);
      f.items_.push_back(g);
      if (!list(depth + 1)) return false;
      if (peek() != ')') return fail("missing ')'");
      ++pos;
      f.items_[index].length = static_cast<std::uint32_t>(f.items_.size());
      if (top) f.reversion_ = index;
      return true;
    }
    if (next == '\0' || next == ')' || next == ',') {
      return fail("expected an edit descriptor");
    }
    if (next == '\'' || next == '"') return fail("a repeat count before a literal");
    return descriptor(n);
  }

  // Items up to (not including) the closing ')'.
  bool list(int depth) {
    bool first = true;
    bool after_comma = false;
    bool after_literal = false;
    for (;;) {
      const char c = peek();
      if (c == '\0') return fail("missing ')'");
      if (c == ')') {
        if (after_comma) return fail("expected an edit descriptor after ','");
        return true;
      }
      if (c == ',') {
        if (first || after_comma) return fail("expected an edit descriptor before ','");
        ++pos;
        after_comma = true;
        continue;
      }
      const bool is_literal = c == '\'' || c == '"';
      if (!first && !after_comma && !after_literal && !is_literal) return fail("expected ','");
      if (!item(depth, depth == 1)) return false;
      after_literal = is_literal;
      after_comma = false;
      first = false;
    }
  }

  struct Bound {
    std::uint64_t cost = 0;  // items visited plus fixed characters written
    bool data = false;
  };

  Bound bound(std::size_t begin, std::size_t end) const {
    Bound b;
    for (std::size_t i = begin; i < end;) {
      const Item& it = f.items_[i];
      std::uint64_t one = 1;
      std::size_t next = i + 1;
      switch (it.kind) {
        case Kind::group: {
          const Bound inner = bound(i + 1, it.length);
          one = 1 + inner.cost;
          b.data = b.data || inner.data;
          next = it.length;
          break;
        }
        case Kind::literal:
          one = 1 + it.length;
          break;
        case Kind::blanks:
          one = 1 + static_cast<std::uint64_t>(it.width);
          break;
        default:
          one = 1 + static_cast<std::uint64_t>(std::max(it.width, 0));
          b.data = true;
          break;
      }
      b.cost = std::min(b.cost + std::min(one * it.repeat, max_expansion + 1), max_expansion + 1);
      i = next;
    }
    return b;
  }

  bool run() {
    if (peek() != '(') return fail("expected '('");
    ++pos;
    if (!list(1)) return false;
    ++pos;  // the ')' that list() stopped at
    if (!at_end()) return fail("text after the closing ')'");
    const Bound all = bound(0, f.items_.size());
    if (all.cost > max_expansion) {
      pos = 0;
      return fail("layout too long when its repeats are expanded");
    }
    f.has_data_ = all.data;
    f.reversion_has_data_ = bound(f.reversion_, f.items_.size()).data;
    return true;
  }
};

Format Format::compile(std::string_view text) {
  Format f;
  f.text_ = std::string(text);
  f.status_ = Status::success();
  FormatParser p{text, 0, f};
  if (p.run()) {
    f.compiled_ = true;
  } else {
    f.items_.clear();
    f.literals_.clear();
    f.reversion_ = 0;
  }
  return f;
}

// ---------------------------------------------------------------------------------------------
// Writer

struct FormatRunner {
  enum class Result { go_on, stop, fail };

  const Format& f;
  std::string& out;
  std::span<const FormatValue> values;
  Overflow overflow;
  std::size_t next = 0;
  Status status;

  // Writes s in a field of width w (0 = as it is), right-aligned; a number too wide loses its
  // optional leading zero when that makes it fit, else overflows.
  void field(std::string_view s, int w, bool optional_zero = false) {
    const auto width = static_cast<std::size_t>(w);
    if (w <= 0) {
      out.append(s);
    } else if (s.size() <= width) {
      out.append(width - s.size(), ' ');
      out.append(s);
    } else if (optional_zero && s.size() - 1 == width) {
      const std::size_t zero = s[0] == '-' ? 1 : 0;
      out.append(s.substr(0, zero));
      out.append(s.substr(zero + 1));
    } else if (overflow == Overflow::widen) {
      out.append(s);
    } else {
      out.append(width, '*');
    }
  }

  // "NaN", "Inf" or "-Inf" when v is not finite.
  static std::string_view special(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    return {};
  }

  bool mismatch(const Item& it, const FormatValue& v) {
    static constexpr const char* names[] = {"(", "I", "F", "ES", "G0", "A", "X", "'"};
    status = Status::failure("value " + std::to_string(next + 1) + " is " + kind_name(v.kind()) +
                             ", which the descriptor " + names[static_cast<int>(it.kind)] +
                             " of format " + quote_excerpt(f.text_) + " cannot write");
    return false;
  }

  void integer(const Item& it, std::int64_t v) {
    char digits[24];
    const std::uint64_t mag =
        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    auto r = std::to_chars(digits, digits + sizeof digits, mag);
    std::size_t n = static_cast<std::size_t>(r.ptr - digits);
    if (it.digits == 0 && v == 0) n = 0;  // Iw.0 writes zero as blanks only
    const std::size_t zeros = it.digits > 0 && static_cast<std::size_t>(it.digits) > n
                                  ? static_cast<std::size_t>(it.digits) - n
                                  : 0;
    const std::size_t len = (v < 0 ? 1 : 0) + zeros + n;
    const auto w = static_cast<std::size_t>(std::max(it.width, 0));
    if (it.width > 0 && len > w && overflow == Overflow::asterisks) {
      out.append(w, '*');
      return;
    }
    if (len < w) out.append(w - len, ' ');
    if (v < 0) out += '-';
    out.append(zeros, '0');
    out.append(digits, n);
  }

  template <typename T>
  void fixed(const Item& it, T v) {
    if (const auto s = special(v); !s.empty()) return field(s, it.width);
    char buf[2048];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, it.digits);
    if (it.digits == 0) *r.ptr++ = '.';  // a fixed-point field always shows its point
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const bool zero = it.digits > 0 && (s.starts_with("0.") || s.starts_with("-0."));
    field(s, it.width, zero);
  }

  template <typename T>
  void scientific(const Item& it, T v) {
    if (const auto s = special(v); !s.empty()) return field(s, it.width);
    char buf[2048 + 16];
    auto r = std::to_chars(buf, buf + 2048, v, std::chars_format::scientific, it.digits);
    const std::string_view raw(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = raw.find('e');
    int exponent = 0;
    std::from_chars(raw.data() + e + (raw[e + 1] == '+' ? 2 : 1), raw.data() + raw.size(),
                    exponent);
    char* p = buf + e;
    if (it.digits == 0) *p++ = '.';
    const int mag = exponent < 0 ? -exponent : exponent;
    if (mag <= 99) *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    if (mag > 99) *p++ = static_cast<char>('0' + mag / 100);
    *p++ = static_cast<char>('0' + mag / 10 % 10);
    *p++ = static_cast<char>('0' + mag % 10);
    field(std::string_view(buf, static_cast<std::size_t>(p - buf)), it.width);
  }

  template <typename T>
  void shortest(T v) {
    if (const auto s = special(v); !s.empty()) {
      out.append(s);
      return;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
  }

  bool put(const Item& it, const FormatValue& v) {
    using VK = FormatValue::Kind;
    const VK k = v.kind();
    switch (it.kind) {
      case Kind::integer:
        if (k != VK::integer) return mismatch(it, v);
        integer(it, v.integer());
        return true;
      case Kind::fixed:
        if (k == VK::real64)
          fixed(it, v.real64());
        else if (k == VK::real32)
          fixed(it, v.real32());
        else
          return mismatch(it, v);
        return true;
      case Kind::scientific:
        if (k == VK::real64)
          scientific(it, v.real64());
        else if (k == VK::real32)
          scientific(it, v.real32());
        else
          return mismatch(it, v);
        return true;
      case Kind::general:
        if (k == VK::integer) {
          char buf[24];
          auto r = std::to_chars(buf, buf + sizeof buf, v.integer());
          out.append(buf, static_cast<std::size_t>(r.ptr - buf));
        } else if (k == VK::real64) {
          shortest(v.real64());
        } else if (k == VK::real32) {
          shortest(v.real32());
        } else {
          out.append(v.text());
        }
        return true;
      case Kind::text: {
        if (k != VK::text && k != VK::character) return mismatch(it, v);
        const std::string_view s = v.text();
        if (it.width < 0) {
          out.append(s);
        } else {
          const auto w = static_cast<std::size_t>(it.width);
          if (s.size() < w) out.append(w - s.size(), ' ');
          out.append(s.substr(0, w));
        }
        return true;
      }
      default:
        return true;
    }
  }

  Result run(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end;) {
      const Item& it = f.items_[i];
      switch (it.kind) {
        case Kind::group:
          for (std::uint32_t r = 0; r < it.repeat; ++r) {
            if (const Result res = run(i + 1, it.length); res != Result::go_on) return res;
          }
          i = it.length;
          continue;
        case Kind::literal:
          out.append(f.literals_, it.offset, it.length);
          break;
        case Kind::blanks:
          out.append(static_cast<std::size_t>(it.width), ' ');
          break;
        default:
          for (std::uint32_t r = 0; r < it.repeat; ++r) {
            if (next == values.size()) return Result::stop;
            if (!put(it, values[next])) return Result::fail;
            ++next;
          }
          break;
      }
      ++i;
    }
    return Result::go_on;
  }

  Status go() {
    if (!f.ok()) return f.status_.ok() ? Status::failure("no format text") : f.status_;
    if (!values.empty() && !f.has_data_) {
      return Status::failure("format " + quote_excerpt(f.text_) +
                             " has no edit descriptor for the values");
    }
    Result res = run(0, f.items_.size());
    while (res == Result::go_on && next < values.size()) {
      if (!f.reversion_has_data_) {
        return Status::failure("format " + quote_excerpt(f.text_) + " cannot take more than " +
                               std::to_string(next) + " values");
      }
      out += '\n';
      res = run(f.reversion_, f.items_.size());
    }
    return res == Result::fail ? std::move(status) : Status::success();
  }
};

Status Format::write(std::string& out, std::span<const FormatValue> values,
                     Overflow overflow) const {
  FormatRunner runner{*this, out, values, overflow, 0, {}};
  return runner.go();
}

std::string Format::format(std::initializer_list<FormatValue> values, Overflow overflow) const {
  std::string out;
  (void)write(out, values, overflow);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

struct IntegerReader {
  const Format& f;
  const std::vector<Item>& items;
  std::string_view line;
  std::vector<std::int32_t>& got;
  std::size_t want;
  std::size_t pos = 0;
  Status status;

  bool fail(std::string why) {
    status = Status::failure(std::move(why));
    return false;
  }

  bool field(int w) {
    const std::size_t begin = std::min(pos, line.size());
    const std::string_view s = line.substr(begin, static_cast<std::size_t>(w));
    pos += static_cast<std::size_t>(w);
    std::int64_t v = 0;
    bool negative = false;
    bool sign = false;
    bool any = false;
    for (const char c : s) {
      if (c == ' ') continue;
      if ((c == '-' || c == '+') && !sign && !any) {
        sign = true;
        negative = c == '-';
      } else if (c >= '0' && c <= '9') {
        any = true;
        v = v * 10 + (c - '0');
        if (v > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) break;
      } else {
        return fail("field " + std::to_string(got.size() + 1) + " (" + quote_excerpt(s) +
                    ") is not an integer");
      }
    }
    if (sign && !any) {
      return fail("field " + std::to_string(got.size() + 1) + " (" + quote_excerpt(s) +
                  ") has no digits");
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
      return fail("field " + std::to_string(got.size() + 1) + " (" + quote_excerpt(s) +
                  ") is outside the 32-bit integer range");
    }
    got.push_back(static_cast<std::int32_t>(v));
    return true;
  }

  // false on failure; `done` once every target has a value.
  bool run(std::size_t begin, std::size_t end, bool& done) {
    for (std::size_t i = begin; i < end && !done;) {
      const Item& it = items[i];
      switch (it.kind) {
        case Kind::group:
          for (std::uint32_t r = 0; r < it.repeat && !done; ++r) {
            if (!run(i + 1, it.length, done)) return false;
          }
          i = it.length;
          continue;
        case Kind::blanks:
          pos += static_cast<std::size_t>(it.width);
          break;
        case Kind::integer:
          if (it.width <= 0) return fail("format " + quote_excerpt(f.text()) + ": I0 cannot read");
          for (std::uint32_t r = 0; r < it.repeat; ++r) {
            if (got.size() == want) {
              done = true;
              break;
            }
            if (!field(it.width)) return false;
          }
          break;
        default:
          return fail("format " + quote_excerpt(f.text()) + ": only Iw and nX can read");
      }
      ++i;
      if (got.size() == want) done = true;
    }
    return true;
  }
};

}  // namespace

Status Format::read(std::string_view line, std::span<std::int32_t> targets) const {
  if (!ok()) return status_.ok() ? Status::failure("no format text") : status_;
  std::vector<std::int32_t> got;
  got.reserve(targets.size());
  IntegerReader reader{*this, items_, line, got, targets.size(), 0, {}};
  bool done = targets.empty();
  if (!reader.run(0, items_.size(), done)) return std::move(reader.status);
  if (got.size() < targets.size()) {
    return Status::failure("format " + quote_excerpt(text_) + " reads " +
                           std::to_string(got.size()) + " integers, " +
                           std::to_string(targets.size()) + " needed");
  }
  std::copy(got.begin(), got.end(), targets.begin());
  return Status::success();
}

// ---------------------------------------------------------------------------------------------
// Cache

namespace {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

struct FormatCache {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<const Format>, TextHash, std::equal_to<>> map;
};

FormatCache& cache() {
  static FormatCache c;
  return c;
}

}  // namespace

const Format& compiled_format(std::string_view text) {
  FormatCache& c = cache();
  {
    std::shared_lock lock(c.mutex);
    if (const auto it = c.map.find(text); it != c.map.end()) return *it->second;
  }
  auto compiled = std::make_unique<const Format>(Format::compile(text));
  std::unique_lock lock(c.mutex);
  auto [it, inserted] = c.map.try_emplace(std::string(text), std::move(compiled));
  return *it->second;
}

std::string format_values(std::string_view text, std::initializer_list<FormatValue> values,
                          Overflow overflow) {
  return compiled_format(text).format(values, overflow);
}

std::string format_field_number(double value, bool integer, std::string_view format) {
  const Format& f = compiled_format(format.empty() ? std::string_view("(g0)") : format);
  const bool whole = std::fabs(value) < 9.2e18 && value == std::trunc(value);
  std::string out;
  // The value as the kind its descriptor takes: an integer for I, a real for F and ES.
  if (integer && whole && f.write(out, {FormatValue(static_cast<std::int64_t>(value))}).ok())
    return out;
  out.clear();
  if (f.write(out, {FormatValue(value)}).ok()) return out;
  out.clear();
  if (whole && f.write(out, {FormatValue(static_cast<std::int64_t>(value))}).ok()) return out;
  // A format that does not suit the value: the fewest characters.
  out.clear();
  (void)compiled_format("(g0)").write(out, {FormatValue(value)});
  return out;
}

}  // namespace trx
