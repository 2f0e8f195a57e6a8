// Free-form reading: separators, empty values, quotes, slash, repeat counts, conversions and
// their range checks, failures that leave targets unchanged, and reading across file lines.
#include "frame/freeform.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "frame/format.hpp"

namespace {

// One set of targets of the kinds named by a layout ('i' int16, 'I' int32, 'f' float,
// 'd' double, 's' string, 'c' char), each starting at -1, "?" or '?'.
struct Targets {
  std::vector<std::int16_t> i16 = std::vector<std::int16_t>(8, -1);
  std::vector<std::int32_t> i32 = std::vector<std::int32_t>(8, -1);
  std::vector<float> f32 = std::vector<float>(8, -1);
  std::vector<double> f64 = std::vector<double>(8, -1);
  std::vector<std::string> str = std::vector<std::string>(8, "?");
  std::vector<char> chr = std::vector<char>(8, '?');
  std::vector<trx::FreeTarget> list;
  std::string layout;

  explicit Targets(std::string kinds) : layout(std::move(kinds)) {
    for (std::size_t k = 0; k < layout.size(); ++k) {
      switch (layout[k]) {
        case 'i':
          list.emplace_back(&i16[k]);
          break;
        case 'I':
          list.emplace_back(&i32[k]);
          break;
        case 'f':
          list.emplace_back(&f32[k]);
          break;
        case 'd':
          list.emplace_back(&f64[k]);
          break;
        case 's':
          list.emplace_back(&str[k]);
          break;
        default:
          list.emplace_back(&chr[k]);
          break;
      }
    }
  }

  // The targets' values joined by '|', reals in their shortest form.
  std::string shown() const {
    std::string out;
    for (std::size_t k = 0; k < layout.size(); ++k) {
      if (k > 0) out += '|';
      switch (layout[k]) {
        case 'i':
          out += std::to_string(i16[k]);
          break;
        case 'I':
          out += std::to_string(i32[k]);
          break;
        case 'f':
          out += trx::format_values("(g0)", {f32[k]});
          break;
        case 'd':
          out += trx::format_values("(g0)", {f64[k]});
          break;
        case 's':
          out += str[k];
          break;
        default:
          out += chr[k];
          break;
      }
    }
    return out;
  }
};

struct Case {
  const char* layout;
  const char* text;
  const char* expected;  // the targets afterwards
  const char* failure;   // nullptr: the read succeeds; else a piece of the reason
};

void expect_reads(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Targets t(c.layout);
    const trx::Status st = trx::read_free(c.text, t.list);
    if (c.failure == nullptr) {
      EXPECT_TRUE(st.ok()) << '"' << c.text << "\": " << st.reason;
    } else {
      EXPECT_FALSE(st.ok()) << '"' << c.text << '"';
      EXPECT_NE(st.reason.find(c.failure), std::string::npos)
          << '"' << c.text << "\": " << st.reason;
    }
    EXPECT_EQ(t.shown(), c.expected) << '"' << c.text << "\" into " << c.layout;
  }
}

TEST(FreeForm, SeparatorsAndEmptyValues) {
  expect_reads({
      {"III", "1 2 3", "1|2|3", nullptr},
      {"III", "1,2,3", "1|2|3", nullptr},
      {"III", " 1 ,\t2 , 3 trailing", "1|2|3", nullptr},
      {"II", "1\n2", "1|2", nullptr},  // a line end inside one text is a blank
      {"III", "1,,3", "1|-1|3", nullptr},
      {"III", ",2,3", "-1|2|3", nullptr},
      {"III", "1, ,3", "1|-1|3", nullptr},
      {"III", "1,2,,", "1|2|-1", nullptr},
  });
}

TEST(FreeForm, SlashEndsTheRead) {
  expect_reads({
      {"III", "1 2/", "1|2|-1", nullptr},
      {"III", "/", "-1|-1|-1", nullptr},
      {"III", "1/2 3", "1|-1|-1", nullptr},
      {"s", "a/b", "a", nullptr},
      {"ss", "'a/b'/c", "a/b|?", nullptr},
  });
}

TEST(FreeForm, RepeatCounts) {
  expect_reads({
      {"III", "3*7", "7|7|7", nullptr},
      {"III", "2*,5", "-1|-1|5", nullptr},
      {"III", "2* 5", "-1|-1|5", nullptr},
      {"III", "1 5*9", "1|9|9", nullptr},
      {"ss", "2*'a b'", "a b|a b", nullptr},
      {"sI", "2*'ab'", "ab|-1", "quoted text where a number belongs"},
      {"I", "0*5", "-1", "bad repeat count"},
      {"I", "99999999999999999999999*5", "-1", "bad repeat count"},
      {"s", "a*b", "a*b", nullptr},  // no digits before '*': a plain text
  });
}

TEST(FreeForm, QuotedTexts) {
  expect_reads({
      {"sss", "'a b' \"c\"\"d\" e", "a b|c\"d|e", nullptr},
      {"ss", "'it''s',x", "it's|x", nullptr},
      {"s", "''", "", nullptr},
      {"cc", "'' Zulu", " |Z", nullptr},
      {"s", "'abc", "?", "unterminated quoted text"},
      {"ss", "'a'b c", "?|?", "instead of a blank, comma or slash"},
      {"d", "'1.5'", "-1", "quoted text where a number belongs"},
  });
}

TEST(FreeForm, Integers) {
  expect_reads({
      {"iiii", "32767 -32768 +7 007", "32767|-32768|7|7", nullptr},
      {"i", "32768", "-1", "outside the range of a 16-bit integer"},
      {"i", "-32769", "-1", "outside the range of a 16-bit integer"},
      {"I", "-2147483648", "-2147483648", nullptr},
      {"I", "2147483648", "-1", "outside the range of a 32-bit integer"},
      {"I", "-99999999999999999999", "-1", "outside the range of a 32-bit integer"},
      {"I", "1.5", "-1", "not an integer"},
      {"I", "1e3", "-1", "not an integer"},
      {"I", "+-7", "-1", "not an integer"},
      {"I", "-", "-1", "not an integer"},
      {"I", "0x10", "-1", "not an integer"},
      {"I", "NaN", "-1", "not an integer"},
  });
}

TEST(FreeForm, Reals) {
  expect_reads({
      {"ddddd", "1.5 .5 5. -1.2e3 1.2d3", "1.5|0.5|5|-1200|1200", nullptr},
      {"ddd", "+4 1E-2 -0", "4|0.01|-0", nullptr},
      {"f", "0.1", "0.1", nullptr},  // rounded once, straight to float
      {"f", "3.4028235e38", "3.4028235e+38", nullptr},
      {"fffff", "NaN inf -Inf Infinity -infinity", "NaN|Inf|-Inf|Inf|-Inf", nullptr},
      {"d", "1e-400", "0", nullptr},    // too small for the type: zero
      {"d", "1e-99999", "0", nullptr},  // too small for any floating type too
      {"f", "-1e-50", "-0", nullptr},
      {"f", "1e39", "-1", "outside the range of a single-precision number"},
      {"f", "-3.5e38", "-1", "outside the range of a single-precision number"},
      {"d", "1e400", "-1", "outside the range of a double-precision number"},
      {"d", "abc", "-1", "not a number"},
      {"d", "1.5x", "-1", "not a number"},
      {"d", "nan(1)", "-1", "not a number"},
      {"d", "0x1p3", "-1", "not a number"},
      {"d", "1e", "-1", "not a number"},
      {"d", "--1", "-1", "not a number"},
  });
}

// The bits of a real, so that -0 and 0 differ.
template <class T>
auto bits_of(T v) {
  return std::bit_cast<std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>>(v);
}

// The quick path for plain decimals (one exact division) must give the very value the literal
// parser gives, bit for bit, for every word it takes: the text import and the file readers
// use it in place of the parser.
template <class T>
void expect_plain_agrees(const std::string& word) {
  T quick = -1;
  T literal = -1;
  if (!trx::read_plain_real(word, quick)) return;  // left to the parser
  ASSERT_EQ(trx::read_real_literal(word, literal), trx::RealLiteral::ok) << word;
  EXPECT_EQ(bits_of(quick), bits_of(literal)) << word;
}

TEST(FreeForm, PlainDecimalsRoundAsTheLiteralParser) {
  for (const char* w : {"0.1", "-0", "-0.0", "0.", "5.", "48000.125", "999999999999999",
                        "0.000000000000001", "16777216", "16777217", "16777215.5", "0.3", "2.675",
                        "1234567.891", "9007199254.740993", "-7.3280016"}) {
    expect_plain_agrees<double>(w);
    expect_plain_agrees<float>(w);
  }
  // Random words of 1 to 15 digits, a point anywhere or none, half of them negative.
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    std::string word;
    const auto digits = 1 + random() % 15;
    for (std::uint64_t d = 0; d < digits; ++d) word += static_cast<char>('0' + random() % 10);
    const auto point = random() % (digits + 2);
    if (point <= digits) word.insert(point, 1, '.');
    if (random() % 2 == 0) word.insert(0, 1, '-');
    expect_plain_agrees<double>(word);
    expect_plain_agrees<float>(word);
  }
}

TEST(FreeForm, FailuresKeepLaterTargets) {
  expect_reads({
      {"I", "", "-1", "expected 1 values, found 0"},
      {"II", "1", "1|-1", "expected 2 values, found 1"},
      {"III", "1 x 3", "1|-1|-1", "value 2 (\"x\") is not an integer"},
      {"sc", "Zulu Alpha", "Zulu|A", nullptr},
  });
}

TEST(FreeFormFile, ReadsGoOnWithTheNextLine) {
  const std::string content = "1 2\n3\n\n4 5 6\n7 'x'\r\n/ ignored\n8,9";
  trx::FreeFormFile file(content, "survey.txt");
  std::int32_t a = -1, b = -1, c = -1;
  std::string s;

  ASSERT_TRUE(file.read({&a, &b}).ok());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(file.line(), 1);

  ASSERT_TRUE(file.read({&a, &b, &c}).ok());  // 3 from line 2, then 4 and 5; the 6 is passed
  EXPECT_EQ(std::vector<std::int32_t>({a, b, c}), std::vector<std::int32_t>({3, 4, 5}));
  EXPECT_EQ(file.line(), 4);

  ASSERT_TRUE(file.read({&a, &s}).ok());  // CR LF line end
  EXPECT_EQ(a, 7);
  EXPECT_EQ(s, "x");

  ASSERT_TRUE(file.read({&a}).ok());  // the slash leaves it unchanged
  EXPECT_EQ(a, 7);

  const trx::Status st = file.read({&a, &b, &c});
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.message(), "survey.txt, line 7: expected 3 values, found 2");
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(c, 5);
  EXPECT_TRUE(file.at_end());

  const trx::Status eof = file.read({&a});
  EXPECT_EQ(eof.message(), "survey.txt, line 7: end of file");
}

TEST(FreeFormFile, FailureNamesTheLineOfTheBadValue) {
  trx::FreeFormFile file("1\n\n2.5 3\n4\n", "a.trx");
  std::int32_t a = 0, b = 0;
  const trx::Status st = file.read({&a, &b});
  EXPECT_EQ(st.message(), "a.trx, line 3: value 2 (\"2.5\") is not an integer");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  ASSERT_TRUE(file.read({&a}).ok());  // the next read starts after the failed line
  EXPECT_EQ(a, 4);
  EXPECT_TRUE(file.at_end());
}

}  // namespace
