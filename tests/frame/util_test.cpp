/*
 * Tests the shared helpers for parsing text records, formatting numbers, matching file names,
 * finding axis steps and reading versions and build dates, mostly as case tables that print the
 * input when a check fails. Each table pins down edge cases (empty, blank, overflowing and
 * malformed input) together with ordinary ones. The ForEachFile and FileBuildDate fixtures write
 * temporary files whose names carry the run's random seed, and remove them in TearDown. Two checks
 * compare against TRX_TEST_PROJECT_VERSION and TRX_TEST_CONFIGURE_EPOCH, which the build defines.
 */
#include "frame/util.hpp"

#include "platform/version.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A field text with its two expected counts: plain, and with empty fields included.
struct FieldCase {
  std::string text;
  int plain;       // empty fields not counted
  int with_empty;  // empty fields counted
};

// Commas and blanks both split fields. Empty fields between two commas count only when asked for,
// and a single comma at either end never counts. A quote groups blanks and commas into one field
// until the next quote of either kind.
TEST(CountFields, Table) {
  const FieldCase cases[] = {
      {"", 0, 0},          {"  ", 0, 0},         {"M Date Time", 3, 3},
      {"a b  c", 3, 3},    {"a\tb\t\tc", 3, 3},  {" \ta ", 1, 1},
      {"a,'b c',d", 3, 3}, {"1,'a, b',3", 3, 3}, {"x,,y", 2, 3},
      {"x, \t,y", 2, 3},   {"x,,,y", 2, 4},      {",x", 1, 1},  // a leading comma counts nothing
      {"x,", 1, 1},                                             // nor a trailing one
      {",,x", 1, 2},       {"x,,", 1, 2},        {"x , y", 2, 2},
      {"\"a ' b c", 3, 3},                     // the apostrophe closes the double quote
      {"'a \" b c", 3, 3},                     // and the double quote closes the apostrophe
      {"'a b c", 1, 1},                        // an open quote runs to the end
      {"'a','b'", 2, 2},   {"ab'c d'", 1, 1},  // a quote inside a field does not start another
      {"a b\0c d"s, 2, 2},                     // NUL ends the text
      {"\0a b"s, 0, 0},    {"a b   \r\n", 2, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trx::count_fields(c.text), c.plain) << '[' << c.text << ']';
    EXPECT_EQ(trx::count_fields(c.text, true), c.with_empty)
        << '[' << c.text << "] with empty fields";
  }
}

TEST(CountRecords, SkipsBlankAndCommentLines) {
  EXPECT_EQ(trx::count_records(""), 0);
  // The lines are a, b and c. Lines holding only blanks, tabs or a CR are skipped.
  EXPECT_EQ(trx::count_records("a\n\n  \t\r\nb\r\nc"), 3);  // last line without LF counts
  // A comment line is one whose first non-blank character is the comment character. "3 4/" still
  // counts, so the result is 2.
  EXPECT_EQ(trx::count_records("/ head\n  / indented\n1 2\n3 4/\n", '/'), 2);
  EXPECT_EQ(trx::count_records("/ head\n1 2\n"), 2);  // no comment character given
}

// Format texts follow Fortran edit descriptors. Iw.m means width w with at least m digits, so 12
// in (I6.5) gives " 00012". A value too wide for the field fills it with asterisks.
TEST(IntToText, FewestDigitsAndFormatTexts) {
  struct Case {
    std::int32_t value;
    const char* format;  // nullptr: fewest digits
    const char* expected;
  };
  const Case cases[] = {
      {0, nullptr, "0"},
      {-42, nullptr, "-42"},
      {std::numeric_limits<std::int32_t>::min(), nullptr, "-2147483648"},
      {std::numeric_limits<std::int32_t>::max(), nullptr, "2147483647"},
      {42, "(I5)", "   42"},
      {-42, "(I5)", "  -42"},
      {7, "(i02.2)", "07"},
      {12, "(I6.5)", " 00012"},
      {-3, "(I4.2)", " -03"},
      {0, "(I3.0)", "   "},  // zero with no minimum digits is blank
      {0, "(I3)", "  0"},
      {123, "(I2)", "**"},  // too wide: asterisks
      {-10, "(I2)", "**"},
      {std::numeric_limits<std::int32_t>::min(), "(I11)", "-2147483648"},
      {42, "(I0)", "42"},
      {42, "(G0)", "42"},
      {42, "('N=',I3)", "N= 42"},
      {42, "(F5.1)", ""},        // does not take an integer
      {42, "(I5,I5)", "   42"},  // the second field finds no value: output stops there
      {42, "I5", ""},            // not a format text
      {42, "(I", ""},
      {42, "", ""},
  };
  for (const auto& c : cases) {
    const std::string got =
        c.format ? trx::int_to_text(c.value, c.format) : trx::int_to_text(c.value);
    EXPECT_EQ(got, c.expected) << c.value << " with " << (c.format ? c.format : "G0");
  }
}

TEST(ClampInt, AppliesOnlyGivenBounds) {
  EXPECT_EQ(trx::clamp_int(7, std::nullopt, 5), 5);
  EXPECT_EQ(trx::clamp_int(7), 7);
  EXPECT_EQ(trx::clamp_int(-7, 0), 0);
  EXPECT_EQ(trx::clamp_int(50, 1, 100), 50);
  EXPECT_EQ(trx::clamp_int(0, 1, 100), 1);
  EXPECT_EQ(trx::clamp_int(101, 1, 100), 100);
  // 3 is raised to the lower bound 10 and then cut to the upper bound 5.
  EXPECT_EQ(trx::clamp_int(3, 10, 5), 5);  // the upper bound is applied last
}

TEST(SwapBytes, ReversesByteOrder) {
  EXPECT_EQ(trx::swap_bytes2(std::uint16_t{0x1234}), 0x3412);
  // -2 is 0xFFFE; swapped it becomes 0xFEFF, which is 65279 - 65536 = -257.
  EXPECT_EQ(trx::swap_bytes2(std::int16_t{-2}), std::int16_t{-257});  // FF FE -> FE FF
  EXPECT_EQ(trx::swap_bytes4(std::uint32_t{0x12345678}), 0x78563412u);
  EXPECT_EQ(trx::swap_bytes8(std::uint64_t{0x0102030405060708}), 0x0807060504030201u);
  // Big-endian 1.0f is 3F 80 00 00; read on a little-endian machine it must swap back.
  const unsigned char be_float[4] = {0x3F, 0x80, 0x00, 0x00};
  float raw;
  std::memcpy(&raw, be_float, 4);
  EXPECT_EQ(trx::swap_bytes4(raw), 1.0f);
  EXPECT_EQ(trx::swap_bytes8(trx::swap_bytes8(-12.625)), -12.625);
}

TEST(TidyRealText, Forms) {
  // Trailing zeros after the decimal point are dropped, also in the mantissa before an exponent. A
  // lone leading point gets a 0, and surrounding blanks go.
  const std::pair<const char*, const char*> cases[] = {
      {"12.500", "12.5"},
      {"12.000", "12"},
      {".25", "0.25"},
      {"   .25  ", "0.25"},
      {"1.2300E+05", "1.23E+05"},
      {"1.0000E+05", "1E+05"},
      {"  -3.50e-07", "-3.5e-07"},
      {"1200", "1200"},  // no decimal point: zeros stay
      {"-0.000", "-0"},
      {"", ""},
      {"   ", ""},
      {"NaN", "NaN"},
  };
  for (const auto& [in, expected] : cases) {
    std::string text = in;
    trx::tidy_real_text(text);
    EXPECT_EQ(text, expected) << '[' << in << ']';
  }
}

TEST(ReplaceFirst, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* expected;
  };
  // The cases fix the blank handling. When a match is replaced, trailing blanks of the text and of
  // the replacement are dropped, but blanks before a line feed that cuts the replacement stay.
  // With no match, or an empty pattern, the text comes back unchanged.
  const Case cases[] = {
      {"%d Spike(s) has been removed!", "%d", "12", "12 Spike(s) has been removed!"},
      {"File %s not found   ", "%s", "a.trx   ", "File a.trx not found"},
      {"%s and %s", "%s", "x", "x and %s"},              // only the first
      {"Line %s", "%s", "first\nsecond", "Line first"},  // cut at the line feed
      {"Line %s", "%s", "keep  \n", "Line keep  "},      // blanks before LF stay
      {"no pattern here  ", "%d", "1", "no pattern here  "},
      {"abc", "", "x", "abc"},
      {"%d", "%d", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trx::replace_first(c.text, c.pattern, c.replacement), c.expected) << c.text;
  // Nothing is cut at any length.
  const std::string long_text = std::string(600, 'a') + "%d" + std::string(600, 'b');
  // 600 + 1 + 600 = 1201 characters: the digit replaces both pattern characters and nothing is
  // cut.
  EXPECT_EQ(trx::replace_first(long_text, "%d", "1").size(), 1201u);
}

TEST(ForEachSelectedFile, CallsInOrderAndGivesFolder) {
  std::vector<std::pair<std::string, int>> calls;
  const auto record = [&](const std::string& path, int index) { calls.emplace_back(path, index); };
  // The callback gets each path with a 1-based index. The result is the folder of the paths with
  // its trailing slash, and an empty list gives "".
  EXPECT_EQ(trx::for_each_selected_file({"/data/x/a.trx", "/data/x/b.trx"}, record), "/data/x/");
  const std::vector<std::pair<std::string, int>> expected{{"/data/x/a.trx", 1},
                                                          {"/data/x/b.trx", 2}};
  EXPECT_EQ(calls, expected);
  calls.clear();
  EXPECT_EQ(trx::for_each_selected_file({}, record), "");
  EXPECT_TRUE(calls.empty());
}

TEST(FilePattern, CaseInsensitiveGlob) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"a.trxfmt", "*.TRXFMT", true},
      {"WMM.COF", "wmm.cof", true},
      {"TRX_Lang_de.dll", "TRX_Lang_*.dll", true},
      {"a.trxfmt.bak", "*.trxfmt", false},
      {"ab", "a?", true},
      {"a", "a?", false},
      {"aé", "a?", true},  // '?' is one character, also when it takes two bytes
      {"anything", "*", true},
      {"", "*", true},
      {"abcabd", "*ab?", true},
      {"x.fpc", "*.*", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trx::matches_file_pattern(c.name, c.pattern), c.match)
        << c.name << " ~ " << c.pattern;
}

class ForEachFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder name carries the random seed and the test name, so tests and repeated runs do not
    // share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("trx_util_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // A folder named like a match, to check that folders are skipped.
    std::filesystem::create_directories(dir_ / "b.trxfmt");  // a folder that matches
    for (const char* name : {"c.TrxFmt", "a.trxfmt", "notes.txt", "B2.trxfmt"})
      std::ofstream(dir_ / name) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

TEST_F(ForEachFile, MatchesFilesSkipsFoldersInNameOrder) {
  std::vector<std::string> names;
  std::vector<int> counts;
  const int n = trx::for_each_file(
      "*.TRXFMT",
      [&](std::string_view name, int count) {
        names.emplace_back(name);
        counts.push_back(count);
        return true;
      },
      dir_.string());
  // Three files match regardless of case, listed in name order regardless of case, with a running
  // count from 1.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"a.trxfmt", "B2.trxfmt", "c.TrxFmt"}));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  // The folder may also come with the pattern.
  EXPECT_EQ(
      trx::for_each_file((dir_ / "*.txt").string(), [](std::string_view, int) { return true; }), 1);
}

TEST_F(ForEachFile, StopAndNoMatch) {
  int calls = 0;
  const int n = trx::for_each_file(
      "*.trxfmt",
      [&](std::string_view, int count) {
        ++calls;
        // Returning false stops the walk, and the result counts the file that stopped it.
        return count < 2;  // stop at the second file
      },
      dir_.string());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(calls, 2);

  const auto never = [](std::string_view, int) -> bool {
    ADD_FAILURE() << "called without a match";
    return true;
  };
  EXPECT_EQ(trx::for_each_file("*.cof", never, dir_.string()), 0);
  // A missing folder gives 0 without calling the callback.
  EXPECT_EQ(trx::for_each_file("*", never, (dir_ / "missing").string()), 0);
}

TEST(NiceAxisStep, Cases) {
  auto r = trx::nice_axis_step(0.0f, 100.0f, 5);
  EXPECT_EQ(r.lower, 0.0f);
  EXPECT_EQ(r.upper, 100.0f);
  EXPECT_EQ(r.step, 50.0f);
  EXPECT_EQ(r.decimals, 0);

  r = trx::nice_axis_step(3.0f, 3.0f, 5);
  // Equal bounds are widened by half a step on each side: 3 becomes 2.5 to 3.5 with step 0.5.
  EXPECT_EQ(r.lower, 2.5f);
  EXPECT_EQ(r.upper, 3.5f);
  EXPECT_EQ(r.step, 0.5f);
  EXPECT_EQ(r.decimals, 1);

  // The bounds are rounded outward to multiples of the step: 54312.3 becomes 54310 and 54338.9
  // becomes 54340.
  r = trx::nice_axis_step(54312.3f, 54338.9f, 6);  // a typical field range in nT
  EXPECT_EQ(r.step, 10.0f);
  EXPECT_EQ(r.lower, 54310.0f);
  EXPECT_EQ(r.upper, 54340.0f);

  r = trx::nice_axis_step(-0.0031f, 0.0042f, 2);
  EXPECT_FLOAT_EQ(r.step, 0.01f);
  EXPECT_EQ(r.decimals, 2);
}

TEST(NiceAxisStep, ExtremeInputGivesFiniteDefinedResult) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Quotients past the 32-bit integer range stay exact in floating point.
  auto r = trx::nice_axis_step(1e12f, 1e12f, 5);
  EXPECT_EQ(r.step, 0.5f);
  EXPECT_EQ(r.lower, 1e12f);
  EXPECT_EQ(r.upper, 1e12f);

  struct Case {
    float lower, upper;
    std::int32_t ticks;
  };
  // NaN, infinite bounds and ranges that cannot be handled, such as -3e38 to 3e38 whose width
  // exceeds the float range, all give the defined fallback 0 to 1 with step 1.
  const Case fallbacks[] = {{-3e38f, 3e38f, 5}, {nan, 1.0f, 5}, {0.0f, nan, 5},
                            {-inf, 0.0f, 5},    {0.0f, inf, 5}, {-3e38f, 0.0f, 5}};
  for (const auto& c : fallbacks) {
    r = trx::nice_axis_step(c.lower, c.upper, c.ticks);
    EXPECT_EQ(r.lower, 0.0f) << c.lower << ' ' << c.upper;
    EXPECT_EQ(r.upper, 1.0f) << c.lower << ' ' << c.upper;
    EXPECT_EQ(r.step, 1.0f) << c.lower << ' ' << c.upper;
    EXPECT_EQ(r.decimals, 0) << c.lower << ' ' << c.upper;
  }
  // Tick counts outside 2..101 are taken within 1..100 intervals, the lowest without overflow.
  for (std::int32_t ticks : {std::numeric_limits<std::int32_t>::min(), 0, 1000,
                             std::numeric_limits<std::int32_t>::max()}) {
    r = trx::nice_axis_step(0.0f, 100.0f, ticks);
    EXPECT_TRUE(std::isfinite(r.step) && r.step > 0.0f) << ticks;
  }
}

TEST(VersionText, Table) {
  // The packed number holds its four parts as thousands, hundreds, tens and units, so 1234 gives
  // 1.2.3.4. Anything above 9 in the thousands stays in the first part: 10000 gives 10.0.0.0.
  const std::pair<int, const char*> cases[] = {
      {1000, "1.0.0.0"}, {1234, "1.2.3.4"}, {10000, "10.0.0.0"}, {5, "0.0.0.5"}, {0, "0.0.0.0"}};
  for (const auto& [number, text] : cases) EXPECT_EQ(trx::version_text(number), text) << number;
}

TEST(FileVersionNumber, ProgramVersionPacked) {
  const auto v = trx::program_version();
  // "?" stands for the running program. The second argument does not change the packed number
  // here.
  const int packed = trx::file_version_number("?", 2);
  EXPECT_EQ(packed, v.major * 1000 + v.minor * 100 + v.patch * 10 + v.tweak);
  EXPECT_EQ(trx::file_version_number("?", 1), packed);
  // The project version as CMake states it.
  EXPECT_EQ(trx::version_text(packed), TRX_TEST_PROJECT_VERSION);
}

class FileBuildDate : public ::testing::Test {
protected:
  std::filesystem::path write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("trx_util_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + name);
    // Files are written in binary mode so the header bytes land exactly as given.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    files_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& f : files_) std::filesystem::remove(f);
  }
  std::vector<std::filesystem::path> files_;
};

TEST_F(FileBuildDate, ReadsLinkStampOfCraftedHeader) {
  // Header at 64, stamp 8 bytes into it: 2019-03-07 20:00:00 UTC = 1551988800; +8 h is the 8th.
  std::vector<unsigned char> bytes(128, 0);
  // Byte 60 holds the offset of the header (here 64), as in the PE layout, and the stamp is read 8
  // bytes into it.
  bytes[60] = 64;
  const std::uint32_t stamp = 1551988800u;
  // The stamp is stored little-endian, low byte first.
  for (int i = 0; i < 4; ++i) bytes[72 + i] = static_cast<unsigned char>(stamp >> (8 * i));
  const auto path = write("hdr.bin", bytes);
  auto d = trx::file_build_date(path.string(), 8);
  EXPECT_EQ(d.year, 2019);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 8);
  d = trx::file_build_date(path.string(), 0);
  EXPECT_EQ(d.day, 7);

  // A stamp past 2038 (32-bit unsigned) is not taken as negative.
  for (int i = 0; i < 4; ++i) bytes[72 + i] = 0xFF;
  d = trx::file_build_date(write("max.bin", bytes).string(), 0);
  EXPECT_EQ(d.year, 2106);
}

TEST_F(FileBuildDate, ShortOrMissingFileCountsAsStampZero) {
  std::vector<unsigned char> header_outside(70, 0);
  // An offset of 0xFFF0 (65520) points far beyond the 70-byte file.
  header_outside[60] = 0xF0;  // header offset beyond the end
  header_outside[61] = 0xFF;
  for (const auto& path :
       {write("short.bin", std::vector<unsigned char>(10, 0xAB)),
        write("outside.bin", header_outside), std::filesystem::path("/nonexistent/trx/file.exe")}) {
    const auto d = trx::file_build_date(path.string(), 8);
    EXPECT_EQ(d.year, 1970) << path;
    EXPECT_EQ(d.month, 1) << path;
    EXPECT_EQ(d.day, 1) << path;
  }
  // Stamp zero shifted by -1 hour lands on 1969-12-31.
  const auto before = trx::file_build_date("/nonexistent", -1);
  EXPECT_EQ(before.year, 1969);
  EXPECT_EQ(before.day, 31);
}

TEST_F(FileBuildDate, ProgramItselfIsItsBuildDate) {
  using namespace std::chrono;
  // The day of the configure run at UTC+8, from the time CMake took (the program's own time
  // stamp comes from the same run, a moment earlier).
  auto day_at = [](long long epoch) {
    return year_month_day{floor<days>(sys_seconds{seconds{epoch + 8 * 3600}})};
  };
  const auto d = trx::file_build_date("?", 8);
  const year_month_day got{year{d.year}, month{static_cast<unsigned>(d.month)},
                           day{static_cast<unsigned>(d.day)}};
  const long long configured = TRX_TEST_CONFIGURE_EPOCH;
  EXPECT_TRUE(got == day_at(configured) || got == day_at(configured - 60))
      << d.year << "-" << d.month << "-" << d.day;
  EXPECT_GE(d.year, 2024);
}

TEST(GridRowLabel, ZeroPaddedToDigitsOfLastNumber) {
  // With first 100, the labels 101 to 150 already have the three digits needed, so none is padded.
  for (int row = 1; row <= 50; ++row)
    ASSERT_EQ(trx::grid_row_label(row, 50, 100), std::to_string(100 + row)) << row;
  struct Case {
    std::int32_t row, count, first;
    const char* label;
  };
  // The label is first + row, padded to the digit count of first + count. 999 gives 3 digits, 1000
  // gives 4, and a count of 0 gives 1.
  const Case cases[] = {
      {1, 999, 0, "001"},
      {999, 999, 0, "999"},
      {1, 1000, 0, "0001"},
      {1000, 1000, 0, "1000"},
      {1, 250, 0, "001"},
      {1, 9, 0, "1"},
      {1, 10, 0, "01"},
      {1, 0, 0, "1"},
      {2, 1, 99, "101"},
      {1, 1, 2147483646, "2147483647"},
      {1, 2147483647, 2147483647, "2147483648"},  // f + n counted beyond 32 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(trx::grid_row_label(c.row, c.count, c.first), c.label)
        << c.row << '/' << c.count << '+' << c.first;
}

}  // namespace
