// Import format: channel checks, value parsing, line splitting and *.trxfmt files.
#include "survey/asciiformat.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "native_fixtures.hpp"

namespace trx {
namespace {

// Builds an entry that reads its channel from 1-based column c, with text as the format; constant
// below builds one that takes its text as the value itself.
ST_ASCIIENTRY column(std::int32_t c, std::string text) {
  return {SOURCE_COLUMN, c, std::move(text)};
}
ST_ASCIIENTRY constant(std::string text) { return {SOURCE_CONSTANT, 0, std::move(text)}; }

// A default format fails only on the six channels that need a column; every other channel passes
// when 6 columns are available.
TEST(AsciiFormatCheck, DefaultFormatNeedsColumnsForSixChannels) {
  const ST_ASCIIFORMAT f;
  for (int k = 1; k <= ASCII_CHANNEL_COUNT; ++k) {
    const bool column_channel = k == AC_DATE || k == AC_TIME || k == AC_LINE || k == AC_POS ||
                                k == AC_FIELD || k == AC_GRAD;
    EXPECT_EQ(check_format_entry(k, f.entry(k), 6),
              column_channel ? EntryFault::column : EntryFault::none)
        << ascii_channel_name(k);
  }
}

// check_format_entry takes a channel, an entry and the column count, here 6. For example, columns
// -3 and 7 fall outside the six available. A constant amplitude of 10 or note of 41 is rejected,
// while 9 and 40 pass. A constant line of 100000 fails where 99999 passes. Constant dates and
// times must be real, so 30/02/1999 and 24:00:00 fail. The source value 3 gives a format fault,
// not a column fault.
TEST(AsciiFormatCheck, Table) {
  struct Case {
    int k;
    ST_ASCIIENTRY entry;
    EntryFault expected;
  };
  // The mode list must have four items ("S A G" fails, "1 2 3 4" passes), and the mode constant is
  // case-sensitive ("s" fails, "Z" passes).
  const Case cases[] = {
      {AC_TIME, column(1, "hh:mm:ss.ddd"), EntryFault::format},
      {AC_DATE, column(1, "/YY/MM"), EntryFault::format},
      {AC_DATE, column(1, "YY/MMDD"), EntryFault::format},
      {AC_DATE, column(1, "YY/MM/"), EntryFault::format},
      {AC_DATE, column(1, "YYMMD"), EntryFault::format},
      {AC_DATE, column(1, "DD.MM.YYYY"), EntryFault::none},
      {AC_DATE, column(1, "DDMMYY"), EntryFault::none},
      {AC_TIME, column(1, "float"), EntryFault::none},
      {AC_TIME, column(1, "hhmmss"), EntryFault::none},
      {AC_AMP, constant("10"), EntryFault::constant},
      {AC_AMP, constant("9"), EntryFault::none},
      {AC_NOTE, constant("41"), EntryFault::constant},
      {AC_NOTE, constant("40"), EntryFault::none},
      {AC_LINE, constant("99999"), EntryFault::none},
      {AC_LINE, constant("100000"), EntryFault::constant},
      {AC_ERR, constant("NaN"), EntryFault::constant},
      {AC_ERR, constant("abc"), EntryFault::constant},
      {AC_M, constant("s"), EntryFault::constant},
      {AC_M, constant("Z"), EntryFault::none},
      {AC_M, column(1, "S A G"), EntryFault::format},
      {AC_M, column(1, "1 2 3 4"), EntryFault::none},
      {AC_DATE, constant("17/05/1999"), EntryFault::none},
      {AC_DATE, constant("30/02/1999"), EntryFault::constant},
      {AC_TIME, constant("12.30.00"), EntryFault::none},
      {AC_TIME, constant("24:00:00"), EntryFault::constant},
      {AC_LINE, column(-3, "i"), EntryFault::column},
      {AC_LINE, column(7, "i"), EntryFault::column},
      {AC_LINE, ST_ASCIIENTRY{3, 1, "i"}, EntryFault::format},
      {AC_FIELD, constant(""), EntryFault::constant},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_format_entry(c.k, c.entry, 6), c.expected)
        << ascii_channel_name(c.k) << " source " << c.entry.source << " column " << c.entry.column
        << " \"" << c.entry.text << '"';
  }
}

TEST(AsciiFormatParse, ValueTable) {
  struct Case {
    int k;
    std::string format;
    std::string text;
    bool ok;
    // ST_TIME holds year, month and day for dates, or hour, minute and second for times. Failing
    // cases leave it zero, and it is never compared for them.
    ST_TIME expected{};  // date or time
  };
  // YY takes two- or four-digit years: "20/5/17" gives 2020 and "17/05/1999" gives 1999. A float
  // time counts hours: 12.99999 h is 46799.964 s, which rounds to 13:00:00. 23.99999 h would round
  // to 24:00:00 and is held at 23:59:59 instead.
  const Case cases[] = {
      {AC_DATE, "DD/MM/YY", "17/05/1999", true, {1999, 5, 17}},
      {AC_DATE, "YY/MM/DD", "2020/05/17", true, {2020, 5, 17}},
      {AC_DATE, "YY/MM/DD", "20/5/17", true, {2020, 5, 17}},
      {AC_DATE, "YY/MM/DD", "20/13/01", false},
      {AC_DATE, "DDMMYY", "170520", true, {2020, 5, 17}},
      {AC_DATE, "DDMMYY", "17051999", false},
      {AC_DATE, "YYYYMMDD", "20200229", true, {2020, 2, 29}},
      {AC_DATE, "YYYYMMDD", "20190229", false},
      {AC_DATE, "DD.MM.YYYY", "17.05.2020", true, {2020, 5, 17}},
      {AC_DATE, "DD.MM.YYYY", "17.05", false},
      {AC_DATE, "DD.MM.YYYY", "17..2020", false},
      {AC_TIME, "hh:mm:ss", "12:30:45", true, {12, 30, 45}},
      {AC_TIME, "hh:mm:ss", "24:00:00", false},
      {AC_TIME, "hh:mm:ss", "12:30:4x", false},
      {AC_TIME, "hhmmss", "123045", true, {12, 30, 45}},
      {AC_TIME, "hhmmss", "1230", false},
      {AC_TIME, "float", "12.5", true, {12, 30, 0}},
      {AC_TIME, "float", "12.99999", true, {13, 0, 0}},
      {AC_TIME, "float", "23.99999", true, {23, 59, 59}},  // the last half second: clamped
      {AC_TIME, "float", "23.9999999999", true, {23, 59, 59}},
      {AC_TIME, "float", "24.0", false},
      {AC_TIME, "float", "-0.5", false},
      {AC_TIME, "float", "NaN", false},
  };
  for (const Case& c : cases) {
    ST_TRX_RECORD r;
    const std::vector<std::string> columns{c.text};
    const bool ok = parse_channel_value(r, c.k, column(1, c.format), columns);
    EXPECT_EQ(ok, c.ok) << c.format << " \"" << c.text << '"';
    // Values are compared only when both the parser and the case say success; a mismatch in ok has
    // already been reported above.
    if (ok && c.ok) {
      EXPECT_EQ(c.k == AC_DATE ? r.Date : r.Time, c.expected) << c.text;
    }
  }
}

// Digits after the seconds become milliseconds by place: ".5" gives 500, ".007" gives 7 and ".25"
// gives 250. Each one sets FLAG_MSEC_VALID, and a non-digit fraction rejects the whole time.
TEST(AsciiFormatParse, SecondsFractionGivesMilliseconds) {
  const struct {
    std::string format, text;
    std::int16_t ms;
  } cases[] = {{"hh:mm:ss", "12:30:45.5", 500},
               {"hh:mm:ss", "12:30:45.007", 7},
               {"hhmmss", "123045.25", 250}};
  for (const auto& c : cases) {
    ST_TRX_RECORD r;
    const std::vector<std::string> columns{c.text};
    ASSERT_TRUE(parse_channel_value(r, AC_TIME, column(1, c.format), columns)) << c.text;
    EXPECT_EQ(r.Time, (ST_TIME{12, 30, 45})) << c.text;
    EXPECT_EQ(r.mSec, c.ms) << c.text;
    EXPECT_TRUE(r.has_flag(FLAG_MSEC_VALID)) << c.text;
  }
  ST_TRX_RECORD r;
  const std::vector<std::string> bad{"12:30:45.x"};
  EXPECT_FALSE(parse_channel_value(r, AC_TIME, column(1, "hh:mm:ss"), bad));
}

// r is reused, so each value check sees the result of the parse just before it.
TEST(AsciiFormatParse, NumbersAndIntegers) {
  ST_TRX_RECORD r;
  auto parse = [&](int k, const std::string& text) {
    const std::vector<std::string> columns{text};
    return parse_channel_value(r, k, column(1, "f"), columns);
  };
  ASSERT_TRUE(parse(AC_FIELD, "52345.123"));
  EXPECT_EQ(r.Field, 52345.123);
  ASSERT_TRUE(parse(AC_GRAD, "-12.25"));
  EXPECT_EQ(r.Grad, -12.25);
  // Plain decimals and integers are read at once; other forms go through the free-form rules.
  ASSERT_TRUE(parse(AC_GRAD, "+.5"));
  EXPECT_EQ(r.Grad, 0.5);
  ASSERT_TRUE(parse(AC_GRAD, "5."));
  EXPECT_EQ(r.Grad, 5.0);
  ASSERT_TRUE(parse(AC_GRAD, "-0"));
  // "-0" keeps its sign bit, so the sign is read along with the digits.
  EXPECT_TRUE(r.Grad == 0.0 && std::signbit(r.Grad));
  // D works as an exponent letter: 1.5D3 is 1500.
  ASSERT_TRUE(parse(AC_FIELD, "1.5D3"));
  EXPECT_EQ(r.Field, 1500.0);
  // A 400-digit value cannot be held in a double and is rejected instead of becoming infinite.
  EXPECT_FALSE(parse(AC_FIELD, "1" + std::string(400, '0') + ".5"));  // out of range
  EXPECT_FALSE(parse(AC_FIELD, "."));
  EXPECT_FALSE(parse(AC_FIELD, "1.2.3"));
  // Integer channels accept a sign and leading zeros but at most five digits: "12345" and "-99999"
  // pass, while "123456" and "12.5" fail.
  ASSERT_TRUE(parse(AC_LINE, "+007"));
  EXPECT_EQ(r.Line, 7);
  EXPECT_FALSE(parse(AC_LINE, "+"));
  EXPECT_FALSE(parse(AC_LINE, "99999999999"));
  // A negative field value is rejected, though the gradient and position channels accept
  // negatives.
  EXPECT_FALSE(parse(AC_FIELD, "-1"));
  EXPECT_FALSE(parse(AC_FIELD, "NaN"));
  EXPECT_FALSE(parse(AC_FIELD, ""));
  EXPECT_FALSE(parse(AC_ERR, "Inf"));
  ASSERT_TRUE(parse(AC_LINE, "12345"));
  EXPECT_EQ(r.Line, 12345);
  ASSERT_TRUE(parse(AC_POS, "-99999"));
  EXPECT_EQ(r.Pos, -99999);
  EXPECT_FALSE(parse(AC_LINE, "123456"));
  EXPECT_FALSE(parse(AC_LINE, "12.5"));
  // Amplitude read from a column is clamped to 0..9 (15 gives 9, -2 gives 0). A note above 40 is
  // accepted but stored as 0, unlike the constant 41 that the check rejects.
  ASSERT_TRUE(parse(AC_AMP, "15"));
  EXPECT_EQ(r.A, 9);
  ASSERT_TRUE(parse(AC_AMP, "-2"));
  EXPECT_EQ(r.A, 0);
  ASSERT_TRUE(parse(AC_NOTE, "41"));
  EXPECT_EQ(r.Note, 0);
  ASSERT_TRUE(parse(AC_NOTE, "40"));
  EXPECT_EQ(r.Note, 40);
}

// Column 1 reads "3" and column 2 reads "s"; constants ignore the columns.
TEST(AsciiFormatParse, ModeLetterAndConstants) {
  ST_TRX_RECORD r;
  const std::vector<std::string> columns{"3", "s"};
  // The value's place in the four-item list picks the mode letter, so the third item gives 'G'.
  ASSERT_TRUE(parse_channel_value(r, AC_M, column(1, "1 2 3 4"), columns));
  EXPECT_EQ(r.M, 'G');
  // "s" is not in the list, since matching is case-sensitive.
  EXPECT_FALSE(parse_channel_value(r, AC_M, column(2, "S A G Z"), columns));
  ASSERT_TRUE(parse_channel_value(r, AC_M, constant("Z"), columns));
  EXPECT_EQ(r.M, 'Z');
  ASSERT_TRUE(parse_channel_value(r, AC_DATE, constant("17/05/1999"), columns));
  EXPECT_EQ(r.Date, (ST_TIME{1999, 5, 17}));
  ASSERT_TRUE(parse_channel_value(r, AC_TIME, constant("12.30.00"), columns));
  EXPECT_EQ(r.Time, (ST_TIME{12, 30, 0}));
  ASSERT_TRUE(parse_channel_value(r, AC_NOTE, constant("7"), columns));
  EXPECT_EQ(r.Note, 7);
}

// Commas, tabs and runs of blanks separate fields, and quotes keep "x, y" as one field. A "|"
// turns into "/", and fields beyond the vector's size are dropped.
TEST(AsciiFormatSplit, Fields) {
  std::vector<std::string> f(3);
  ASSERT_TRUE(split_line_fields("1,2,3", f));
  EXPECT_EQ(f, (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_TRUE(split_line_fields("1,,3", f));
  EXPECT_EQ(f[1], "");  // an empty cell never takes the row above's value
  ASSERT_TRUE(split_line_fields("a/b \"x, y\" c|d extra", f));
  EXPECT_EQ(f, (std::vector<std::string>{"a/b", "x, y", "c/d"}));
  ASSERT_TRUE(split_line_fields("20/05/17\t12:30:00  5", f));
  EXPECT_EQ(f, (std::vector<std::string>{"20/05/17", "12:30:00", "5"}));
  const std::vector<std::string> before = f;
  // Too few fields, or an unmatched quote, fails and leaves the vector exactly as it was.
  EXPECT_FALSE(split_line_fields("1,2", f));
  EXPECT_FALSE(split_line_fields("1,'2,3", f));
  EXPECT_EQ(f, before);
}

// The quick split gives exactly the texts of split_line_fields, or leaves the line to it.
TEST(AsciiFormatSplit, QuickSplitAgreesWithFieldSplit) {
  // split means the views equal the texts of split_line_fields; too_few means that split fails
  // too. not_plain promises nothing, so the loop checks nothing more for it.
  const struct Case {
    std::string line;
    std::size_t count;
    QuickSplit expected;
  } cases[] = {
      {"1,2,3", 3, QuickSplit::split},
      {"1,,3", 3, QuickSplit::split},
      {",1,2", 3, QuickSplit::split},
      {"1,2,", 3, QuickSplit::too_few},  // a comma at the end gives no last value
      {"", 1, QuickSplit::too_few},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13", 11, QuickSplit::split},  // beyond 16 bytes
      {"1,2,3,4,5,6,7,8,9,10,11, 12", 11, QuickSplit::split},    // a blank after them
      {"1,2,3,4,5,6,7,8,9, 10 ,11\t12", 11, QuickSplit::split},  // blanks among them
      {"48000.125,-6.00,20/05/17,12:30:00", 4, QuickSplit::split},
      {" 1 2\t3 ", 3, QuickSplit::split},
      {"a|b,c", 2, QuickSplit::not_plain},  // "|" must come out as "/"
      {"1,'2,3", 2, QuickSplit::not_plain},
      {std::string("1,2,3,4,5,6,7,8,9\x01", 18), 2, QuickSplit::not_plain},
      {"2*5,1", 2, QuickSplit::not_plain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string_view> views;
    // The views point into c.line, so they stay valid only while the case's line lives.
    const QuickSplit got = split_line_views(c.line, c.count, views);
    EXPECT_EQ(got, c.expected);
    std::vector<std::string> fields(c.count);
    const bool split = split_line_fields(c.line, fields);
    if (got == QuickSplit::split) {
      ASSERT_TRUE(split);
      EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), fields);
    }
    if (got == QuickSplit::too_few) {
      EXPECT_FALSE(split);
    }
  }
}

// The image built from this format must match the stored file byte for byte, both in memory and
// after save_trxfmt. Loading that file must give back an equal format.
TEST(AsciiFormatFile, SaveEqualsGoldenImageAndLoadsBack) {
  ST_ASCIIFORMAT f;
  f.skip_rows = 2;
  f.entry(AC_DATE) = column(3, "YY/MM/DD");
  f.entry(AC_TIME) = column(4, "hh:mm:ss");
  f.entry(AC_LINE) = column(1, "i");
  f.entry(AC_POS) = column(2, "i");
  f.entry(AC_FIELD) = column(5, "f");
  f.entry(AC_GRAD) = column(6, "f");
  const std::string golden = test::read_bytes(test::data_path("trxfmt_comma_six_columns.trxfmt"));
  // The stored file must be exactly TRXFMT_SIZE bytes, or the comparison would test the wrong
  // data.
  ASSERT_EQ(golden.size(), TRXFMT_SIZE);
  EXPECT_EQ(trxfmt_image(f), golden);

  test::TempDir dir;
  ASSERT_TRUE(save_trxfmt(dir.path("six.trxfmt"), f).ok());
  EXPECT_EQ(test::read_bytes(dir.path("six.trxfmt")), golden);
  ST_ASCIIFORMAT loaded;
  ASSERT_TRUE(load_trxfmt(dir.path("six.trxfmt"), loaded).ok());
  EXPECT_EQ(loaded, f);

  // A longer file (a record length counted in other units) loads from its first 464 bytes.
  test::write_bytes(dir.path("long.trxfmt"), golden + std::string(36, '\0'));
  ST_ASCIIFORMAT from_long;
  ASSERT_TRUE(load_trxfmt(dir.path("long.trxfmt"), from_long).ok());
  EXPECT_EQ(from_long, f);
}

// The reserved word and a full-length entry text must survive a round trip through the image.
TEST(AsciiFormatFile, ReservedWordAndLongTextsKept) {
  ST_ASCIIFORMAT f;
  f.reserved = 77;
  // entry_text brings the 40-character text to ENTRY_TEXT_SIZE before it is stored.
  f.entry(AC_M).text = entry_text(std::string(40, 'x'));
  EXPECT_EQ(f.entry(AC_M).text.size(), ENTRY_TEXT_SIZE);
  ST_ASCIIFORMAT back;
  ASSERT_TRUE(parse_trxfmt(trxfmt_image(f), "f", back).ok());
  EXPECT_EQ(back, f);
}

// Each damaged file must fail with the file's name in the Status and the quoted fragment in its
// reason. It must also leave f, with skip_rows 5, exactly as it was, so a failed load writes none
// of its fields.
TEST(AsciiFormatFile, DamagedFilesLeaveFormatUnchanged) {
  const std::string golden = test::read_bytes(test::data_path("trxfmt_comma_six_columns.trxfmt"));
  // Replaces the four bytes at the given offset of the golden image with v as test::Bytes encodes
  // it.
  auto with_i32 = [&](std::size_t at, std::int32_t v) {
    std::string b = golden;
    const std::string le = test::Bytes{}.i32(v).s;
    b.replace(at, 4, le);
    return b;
  };
  std::string wrong_tag = golden;
  wrong_tag[0] = 'X';
  const struct {
    const char* name;
    std::string bytes;
    const char* reason_part;
  } cases[] = {
      {"wrong tag", wrong_tag, "not an import format"},
      {"400 bytes", golden.substr(0, 400), "400 bytes"},
      {"skip 60", with_i32(16, 60), "rows to skip 60"},
      {"skip -1", with_i32(16, -1), "rows to skip -1"},
      {"column -3", with_i32(24 + 40 * 3 + 4, -3), "column -3"},
      {"source 3", with_i32(24 + 40 * 1, 3), "source 3"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    ST_ASCIIFORMAT f;
    f.skip_rows = 5;
    const ST_ASCIIFORMAT before = f;
    const std::string file = dir.path("bad.trxfmt");
    test::write_bytes(file, c.bytes);
    const Status s = load_trxfmt(file, f);
    EXPECT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.file, file) << c.name;
    EXPECT_NE(s.reason.find(c.reason_part), std::string::npos) << c.name << ": " << s.reason;
    EXPECT_EQ(f, before) << c.name;
  }
  // A missing file also fails.
  ST_ASCIIFORMAT f;
  EXPECT_FALSE(load_trxfmt(dir.path("missing.trxfmt"), f).ok());
}

}  // namespace
}  // namespace trx
