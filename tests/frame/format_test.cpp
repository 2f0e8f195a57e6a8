// Format texts: writing every descriptor, overflow, termination and resumption, malformed
// texts, fixed-column integer reading and the shared cache.
#include "frame/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using trx::Format;
using trx::FormatValue;
using trx::Overflow;

// Shared NaN and infinity values for the write cases; with constexpr, both are fixed when the
// program is compiled.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

// One write check. The overflow policy defaults to asterisks, so only the cases that test widening
// need to name it.
struct WriteCase {
  const char* format;
  std::vector<FormatValue> values;
  const char* expected;
  Overflow overflow = Overflow::asterisks;
};

// Each text must compile. It is then written into a string that already holds "<", and the result
// is compared with "<" followed by the expected text, so the check also shows that write appends
// to its output instead of replacing it.
void expect_writes(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    const Format f = Format::compile(c.format);
    // ASSERT returns from this helper, so the first text that fails to compile also skips the
    // cases after it.
    ASSERT_TRUE(f.ok()) << c.format << ": " << f.status().reason;
    std::string out = "<";
    const trx::Status st = f.write(out, c.values, c.overflow);
    EXPECT_TRUE(st.ok()) << c.format << ": " << st.reason;
    EXPECT_EQ(out, std::string("<") + c.expected) << "format " << c.format;
  }
}

// Iw right-justifies the digits in w columns, and Iw.m pads them with zeros to at least m digits.
// For example, (i5.3) with -7 gives "-007", shifted right to " -007". A width of 0 takes exactly
// the characters needed. A value too wide for the field gives w asterisks, unless Overflow::widen
// writes it in full. (i3.0) with 0 writes no digit at all, so the field is three blanks.
TEST(FormatWrite, Integers) {
  expect_writes({
      {"(i5)", {42}, "   42"},
      {"(i5)", {-42}, "  -42"},
      {"(I2)", {123}, "**"},
      {"(i2)", {-1}, "-1"},
      {"(i5.3)", {7}, "  007"},
      {"(i5.3)", {-7}, " -007"},
      {"(i02.2)", {5}, "05"},
      {"(i04.4)", {2019}, "2019"},
      {"(i2.2)", {100}, "**"},
      {"(i3.0)", {0}, "   "},
      {"(i0)", {-1234}, "-1234"},
      {"(i0.3)", {5}, "005"},
      {"(i0)", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"(i4)", {std::numeric_limits<std::int64_t>::min()}, "****"},
      {"(i2)", {123}, "123", Overflow::widen},
      {"(i3.3)", {1234}, "1234", Overflow::widen},
  });
}

// Fw.d rounds the value as stored in binary, not the decimal literal, to d places, and an exact
// binary tie goes to the even digit. So (f4.0) with 2.5 gives "2.", with the point and no digits
// after it. A float is rounded from its own value: 0.1f with 10 places shows 0.1000000015.
TEST(FormatWrite, FixedPointRoundsTheBinaryValue) {
  expect_writes({
      {"(f8.1)", {0.05}, "     0.1"},  // 0.05 is stored a little above 0.05
      {"(f8.1)", {0.25}, "     0.2"},  // an exact tie rounds to even
      {"(f8.1)", {0.35}, "     0.3"},  // 0.35 is stored a little below 0.35
      {"(f22.20)", {0.1}, "0.10000000000000000555"},
      {"(f12.7)", {0.1f}, "   0.1000000"},  // a float is written from its own value
      {"(f12.10)", {0.1f}, "0.1000000015"},
      {"(f12.03)", {1234.5678}, "    1234.568"},
      {"(f10.3)", {52345.12}, " 52345.120"},
      {"(f4.0)", {2.5}, "  2."},
      {"(f5.0)", {-3.7}, "  -4."},
      {"(f0.2)", {3.14159}, "3.14"},
      {"(f5.1)", {-0.0}, " -0.0"},
      {"(F6.2)", {1e7}, "******"},
      {"(f6.2)", {1e7}, "10000000.00", Overflow::widen},
      {"(f10.2)", {-3e38f}, "**********"},
  });
}

// The zero before the point is dropped only when the field is exactly one column too narrow for
// it. -0.5 needs "-0.5", which is four columns, so in three it becomes "-.5". In two, even "-.5"
// does not fit, so the field fills with asterisks.
TEST(FormatWrite, LeadingZeroDroppedOnlyToFit) {
  expect_writes({
      {"(f4.1)", {0.5}, " 0.5"},
      {"(f4.1)", {-0.5}, "-0.5"},
      {"(f3.1)", {-0.5}, "-.5"},
      {"(f3.1)", {0.5}, "0.5"},
      {"(f2.1)", {0.5}, ".5"},
      {"(f1.1)", {0.5}, "*"},
      {"(f2.1)", {-0.5}, "**"},
      {"(f3.1)", {-1.5}, "***"},
      {"(f1.0)", {0.2}, "*"},  // "0." has no optional zero: there is no digit after the point
  });
}

// ESw.d writes one nonzero digit before the point, d digits after it, and a signed two-digit
// exponent after E. A three-digit exponent takes the E's place, so 1e200 in es12.3 becomes
// "1.000+200", padded with three blanks.
TEST(FormatWrite, Scientific) {
  expect_writes({
      {"(es10.3)", {12345.678}, " 1.235E+04"},
      {"(ES12.4)", {-0.000123456}, " -1.2346E-04"},
      {"(es10.3)", {0.0}, " 0.000E+00"},
      {"(es12.3)", {1e200}, "   1.000+200"},
      {"(es12.3)", {2.5e-300}, "   2.500-300"},
      {"(es8.0)", {5e10}, "  5.E+10"},
      {"(es14.7)", {0.1f}, " 1.0000000E-01"},
      {"(es5.3)", {1.0}, "*****"},
      {"(es5.3)", {1.0}, "1.000E+00", Overflow::widen},
  });
}

// NaN, Inf and -Inf are right-justified under F and ES alike. The sign of a NaN is not written. A
// field too narrow for the word gives asterisks, or the whole word with widen. G0 writes the words
// with no padding.
TEST(FormatWrite, NotFiniteValues) {
  expect_writes({
      {"(f10.3)", {nan_}, "       NaN"},
      {"(f10.3)", {inf_}, "       Inf"},
      {"(f10.3)", {-inf_}, "      -Inf"},
      {"(f10.3)", {-nan_}, "       NaN"},
      {"(es10.3)", {-inf_}, "      -Inf"},
      {"(f2.1)", {nan_}, "**"},
      {"(f3.1)", {-inf_}, "***"},
      {"(f3.1)", {-inf_}, "-Inf", Overflow::widen},
      {"(g0,1x,g0,1x,g0)", {nan_, inf_, -std::numeric_limits<float>::infinity()}, "NaN Inf -Inf"},
  });
}

// G0 writes the shortest text that reads back as the same value of the value's own type.
// 54321.123f is stored as 54321.125, and "54321.12" is already enough to give that float back, so
// no more digits are written.
TEST(FormatWrite, GeneralIsShortestPerType) {
  expect_writes({
      {"(g0)", {42}, "42"},
      {"(g0)", {-7}, "-7"},
      {"(G0)", {0.1}, "0.1"},
      {"(g0)", {0.1f}, "0.1"},  // as a double this float would be 0.10000000149011612
      {"(g0)", {52345.12}, "52345.12"},
      {"(g0)", {54321.123f}, "54321.12"},  // stored as 54321.125
      {"(g0)", {1e20}, "1e+20"},
      {"(g0)", {"text"}, "text"},
      {"(g0)", {'S'}, "S"},
  });
}

// A writes the whole text. Aw cuts the text to its first w characters, or right-justifies it with
// blanks: "Bridg" in a7 gets two blanks. A doubled quote inside a literal stands for one quote. nX
// writes n blanks, and a bare X writes one. n(...) repeats a group, and nI repeats a descriptor.
TEST(FormatWrite, TextBlanksLiteralsAndGroups) {
  expect_writes({
      {"(a)", {"Bridg"}, "Bridg"},
      {"(a3)", {"Bridg"}, "Bri"},
      {"(a7)", {std::string_view("Bridg")}, "  Bridg"},
      {"(a1)", {'G'}, "G"},
      {"(a)", {""}, ""},
      {"(1x,'a''b',\"c\"\"d\",2x)", {}, " a'bc\"d  "},
      {"(x,i1)", {3}, " 3"},
      {"(1x,10('-'))", {}, " ----------"},
      {"(2(i2.2,':'),i2.2)", {12, 30, 45}, "12:30:45"},
      {"(2i3,2(1x,f4.1))", {1, 2, 3.0, 4.0}, "  1  2  3.0  4.0"},
      {"( F 8 . 1 , 1x , I 3 )", {2.25, 7}, "     2.2   7"},  // blanks outside quotes ignored
      {"(i2'-'i2)", {1, 2}, " 1- 2"},                         // no comma needed at a literal
      {"()", {}, ""},
  });
}

// Writing stops at the first descriptor that has no value left, so any literal after that
// descriptor is not written: only " s" is lost in the first case, while " m" comes before the
// second i3 and is kept.
TEST(FormatWrite, StopsAtTheFirstDescriptorWithoutValue) {
  expect_writes({
      {"(i3,' m',i3,' s')", {5}, "  5 m"},
      {"('[',i2,']')", {}, "["},
  });
}

// Values left over when the format ends start a new line, and writing resumes at the last group.
// For ('x',2(i2),'y') with four values, the output is "x 1 2y", then a newline, then 2(i2) and 'y'
// again give " 3 4y". With no group, as in (i3), the whole format repeats.
TEST(FormatWrite, RemainingValuesStartANewLineAtTheLastGroup) {
  expect_writes({
      {"(i3)", {1, 2, 3}, "  1\n  2\n  3"},
      {"('x',2(i2),'y')", {1, 2, 3, 4}, "x 1 2y\n 3 4y"},
      {"('h',i1,2(i2),'y')", {1, 2, 3, 4, 5}, "h1 2 3y\n 4 5y"},
      {"(2(i2,'|'),'end')", {1, 2, 3}, " 1| 2|end\n 3|"},
  });
}

// i02.2 and i04.4 force two and four digits, and i3.3 forces three digits for the milliseconds.
// The last value is a float, rounded from its float value to 48123.457 in f10.3.
TEST(FormatWrite, RecordLineOfTheTextDataFile) {
  const std::string layout =
      "(a1,1x,2(i02.2,'.'),i04.4,1x,2(i02.2,':'),i02.2,'.',i3.3,2(1x,i6),2(1x,f12.7),"
      "2(1x,f12.03),1x,f8.1,1x,f10.3)";
  expect_writes({
      {layout.c_str(),
       {'G', 7, 3, 2019, 14, 5, 9, 250, 12, 301, 48.1234567, 11.5, 500123.456, 5345678.125, 312.25,
        48123.4567f},
       "G 07.03.2019 14:05:09.250     12    301   48.1234567   11.5000000   500123.456  5345678.125"
       "    312.2  48123.457"},
  });
  // The own-millisecond-column variant replaces the point by "1x ".
  EXPECT_EQ(trx::format_values("(i02.2,1x ,i3.3)", {9, 5}), "09 005");
}

// A failed write keeps what it wrote before the failing value. For (i2,1x,i2) with {1, 2.0}, the
// output stays " 1 " because the real number does not suit the second I. A format that failed to
// compile writes nothing. In (i2,2('-')), the second value finds no descriptor to take it, even
// after resuming at the group.
TEST(FormatWrite, Failures) {
  struct Case {
    const char* format;
    std::vector<FormatValue> values;
    const char* written;  // what stays in the output
    const char* reason;   // a piece of the reason
  };
  const std::vector<Case> cases = {
      {"(i5)", {1.5}, "", "a real number"},
      {"(f5.1)", {3}, "", "an integer"},
      {"(es9.2)", {"x"}, "", "a text"},
      {"(a)", {3}, "", "an integer"},
      {"(i2,1x,i2)", {1, 2.0}, " 1 ", "value 2"},
      {"('x')", {1}, "", "no edit descriptor"},
      {"(i2,2('-'))", {1, 2}, " 1--", "more than 1 values"},
      {"(i5", {1}, "", "missing ')'"},
  };
  // The output starts empty here, so the text in `written` is exactly what the failing write left
  // behind.
  for (const Case& c : cases) {
    std::string out;
    const trx::Status st = Format::compile(c.format).write(out, c.values);
    EXPECT_FALSE(st.ok()) << c.format;
    EXPECT_EQ(out, c.written) << c.format;
    EXPECT_NE(st.reason.find(c.reason), std::string::npos) << c.format << ": " << st.reason;
  }
}

// Every compile failure names its fault and the character where it was found. Widths and digit
// counts are limited to 1024. The repeat count, the fully expanded length (1000 × 1000 × 1000
// dashes) and the nesting depth (100 levels) are also bounded. E must be written as ES, G is
// accepted only as G0, and zero counts are refused.
TEST(FormatCompile, MalformedTextsNameTheFault) {
  struct Case {
    std::string format;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"", "expected '('"},
      {"i5", "expected '('"},
      {"(i5", "missing ')'"},
      {"(i5))", "after the closing"},
      {"(i5) x", "after the closing"},
      {"(i)", "missing field width"},
      {"(f8)", "missing '.d'"},
      {"(f8.)", "missing digits"},
      {"(e10.3)", "use ES"},
      {"(g5.2)", "only G0"},
      {"(g0.3)", "only G0"},
      {"(q5)", "unknown edit descriptor 'q'"},
      {"(i5 i5)", "expected ','"},
      {"(,i5)", "before ','"},
      {"(i5,)", "after ','"},
      {"(i5,,i5)", "before ','"},
      {"('abc)", "unterminated literal"},
      {"(0x)", "blank count of 0"},
      {"(0(i5))", "repeat count of 0"},
      {"(2'ab')", "repeat count before a literal"},
      {"(i3.5)", "above the field width"},
      {"(a0)", "at least 1"},
      {"(i2000)", "field width above 1024"},
      {"(f10.2000)", "digit count above 1024"},
      {"(2000000(i1))", "repeat count above"},
      {"(1000(1000(1000('-'))))", "too long"},
      {"(3)", "expected an edit descriptor"},
      {std::string(100, '(') + "i1" + std::string(100, ')'), "nested too deep"},
  };
  for (const Case& c : cases) {
    const Format f = Format::compile(c.format);
    EXPECT_FALSE(f.ok()) << c.format;
    EXPECT_NE(f.status().reason.find(c.reason), std::string::npos)
        << c.format << ": " << f.status().reason;
    EXPECT_NE(f.status().reason.find("at character"), std::string::npos) << f.status().reason;
  }
  // The reason begins with the format text in quotes. Character positions count from 1, so the q
  // in "(i5,q)" is character 5.
  EXPECT_EQ(Format::compile("(i5,q)").status().reason.substr(0, 28),
            "format text \"(i5,q)\": unknow");
  EXPECT_NE(Format::compile("(i5,q)").status().reason.find("at character 5"), std::string::npos);
}

TEST(FormatRead, IntegersFromFixedColumns) {
  struct Case {
    const char* format;
    const char* line;
    std::vector<std::int32_t> expected;  // empty: the read fails
  };
  const std::vector<Case> cases = {
      {"(i2,1x,i2,1x,i4)", "07.03.2019", {7, 3, 2019}},
      {"(2(i2,1x),i4)", "07/03/2019", {7, 3, 2019}},
      {"(i4)", " 1 2", {12}},       // blanks inside a field are ignored
      {"(i4)", "    ", {0}},        // an all-blank field reads as 0
      {"(3i2)", "1 2", {1, 2, 0}},  // a short line reads as blanks
      {"(i3,i3)", " -5+12", {-5, 12}},
      {"(i02.2,i04.4)", "072019", {7, 2019}},
      {"(i11)", "-2147483648", {std::numeric_limits<std::int32_t>::min()}},
      {"(i11)", "02147483648", {}},  // above the 32-bit range
      {"(i12)", "999999999999", {}},
      {"(3i2)", "1a2", {}},
      {"(i2)", " -", {}},
      {"(i2)", "1-", {}},
      {"(i2)", "\t1", {}},
      {"(i2)", "1.", {}},
      {"(f5.1)", "  1.0", {}},  // only integers are read
      {"(i0)", "1", {}},
      {"(i2,'x')", "1 x", {}},
      {"(i2)", "12", {}},  // three targets, one field
  };
  for (const Case& c : cases) {
    // Every failing case gets three targets, each holding -99, so any target written by a failed
    // read would show up. The same check then proves that no target changed.
    const std::size_t n = c.expected.empty() ? 3 : c.expected.size();
    std::vector<std::int32_t> got(n, -99);
    const trx::Status st = Format::compile(c.format).read(c.line, got);
    if (c.expected.empty()) {
      EXPECT_FALSE(st.ok()) << c.format << " on \"" << c.line << '"';
      EXPECT_EQ(got, std::vector<std::int32_t>(n, -99)) << "targets changed by a failed read";
    } else {
      EXPECT_TRUE(st.ok()) << c.format << " on \"" << c.line << "\": " << st.reason;
      EXPECT_EQ(got, c.expected) << c.format << " on \"" << c.line << '"';
    }
  }
}

// compiled_format keeps one Format per distinct text and returns a reference to it. A text that
// fails to compile is kept too, and format_values with it gives an empty string.
TEST(FormatCache, OneCompiledFormatPerTextAcrossThreads) {
  const Format& a = trx::compiled_format("(f10.3)");
  // The second text is built at run time, so the same address means the cache looks texts up by
  // their content.
  EXPECT_EQ(&a, &trx::compiled_format(std::string("(f10.") + "3)"));
  EXPECT_NE(&a, &trx::compiled_format("(f10.2)"));
  const Format& bad = trx::compiled_format("(f10)");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(&bad, &trx::compiled_format("(f10)"));
  EXPECT_EQ(trx::format_values("(f10)", {1.0}), "");

  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  // Eight threads compile and use seven texts at the same time, each writing into its own string.
  // The last loop index is 199, and 199 % 7 = 3, so each thread keeps its (f8.3) output.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &results] {
      std::string out;
      for (int i = 0; i < 200; ++i) {
        const std::string text = "(f8." + std::to_string(i % 7) + ")";
        out.clear();
        (void)trx::compiled_format(text).write(out, {1.0 + t});
      }
      results[static_cast<std::size_t>(t)] = out;  // the last one: (f8.3)
    });
  }
  // Every thread must be joined before `results` is read.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t)
    EXPECT_EQ(results[static_cast<std::size_t>(t)], trx::format_values("(f8.3)", {1.0 + t}));
}

}  // namespace
