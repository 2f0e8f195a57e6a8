// Text data file: golden layout, write/read round trips, the row rules and what is refused.
#include "survey/textfile.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"
#include "tools/sample_survey.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <functional>
#include <limits>

namespace trx {
namespace {

using test::read_bytes;
using test::summary;
using test::TempDir;
using ::testing::HasSubstr;

// The two readings of the golden files: a survey row (dashes for Grad) and a gradient row
// with 7 ms and a note index that has no code.
std::vector<ST_TRX_RECORD> golden_records() {
  // Every column of the survey row gets a value, so the golden files show how each column is
  // written and read back.
  ST_TRX_RECORD s{};
  s.M = 'S';
  s.Date = ST_TIME{2019, 3, 7};
  s.Time = ST_TIME{10, 15, 2};
  s.Line = 10;
  s.Pos = 25;
  s.Latitude = 46.2150123;
  s.Longitude = 7.3280456;
  s.GPS_X = 371250.125;
  s.GPS_Y = 5118400.5;
  s.GPS_Z = 512.3;
  s.Field = 47850.125;
  s.CorrD = 47849.5;
  s.Err = 0.05F;
  s.A = 9;
  s.D = 1.2F;
  s.Grad = 3.0;  // not written for an 'S' row
  s.Note = 4;
  // g starts as a copy of s, so Date, Line, the coordinates, Err and D carry over; the read below
  // checks Latitude and GPS_Y on g against the values set for s.
  ST_TRX_RECORD g = s;
  g.M = 'G';
  g.Time = ST_TIME{10, 15, 3};
  // mSec 7 together with flags 1 puts milliseconds on this row, and the read back expects mSec 7
  // and flags 1 in all four option combinations.
  g.mSec = 7;
  g.flags = 1;
  g.Pos = 26;
  g.Field = 47861.75;
  g.CorrD = -12.25;
  g.A = 3;
  g.Grad = -12.34;
  // Note 41 has no code of its own, so it reads back as index 1.
  g.Note = 41;
  return {s, g};
}

// Writes the two golden readings under each of the four option combinations and compares the bytes
// with the matching fixture. It then reads that fixture back and checks the values column by
// column.
TEST(TextFile, GoldenLayoutInEveryOptionCombination) {
  // The first option flag is true for the "_corrd" fixtures and is read below as corrd_column; the
  // second is true for the "msec_column" fixtures.
  const struct Case {
    const char* fixture;
    TextFileOptions options;
  } cases[] = {
      {"text_msec_after_time.trx", {false, false}},
      {"text_msec_after_time_corrd.trx", {true, false}},
      {"text_msec_column.trx", {false, true}},
      {"text_msec_column_corrd.trx", {true, true}},
  };
  // All four cases write to the same out.trx, so each write replaces the previous case's file.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    T_TRXDATA data;
    // A fresh model for each case makes the written file hold only the two golden readings.
    ASSERT_TRUE(data.add_records(golden_records()));
    const std::string out = dir.path("out.trx");
    ASSERT_TRUE(write_text_file(out, data, SaveSelection::all(data), c.options).ok());
    const std::string golden = test::data_path(c.fixture);
    EXPECT_EQ(read_bytes(out), read_bytes(golden));

    T_TRXDATA back;
    std::int64_t added = 0;
    // The golden file is read, not out.trx, so the read side is still checked when the byte
    // comparison above fails.
    const Status st = read_text_file(golden, back, &added);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(added, 2);
    ASSERT_EQ(back.survey_count(), 1);
    const auto& r = *back.survey_lines()[0]->records;
    ASSERT_EQ(r.size(), 2U);
    EXPECT_EQ(r[0].M, 'S');
    // Grad was set to 3.0 on s, but an 'S' row writes dashes, and the dashes read back as 1.0.
    EXPECT_EQ(r[0].Grad, 1.0);  // the dashes
    EXPECT_EQ(r[0].Note, 4);
    EXPECT_EQ(r[1].M, 'G');
    EXPECT_EQ(r[1].Time, (ST_TIME{10, 15, 3}));
    EXPECT_EQ(r[1].mSec, 7);
    EXPECT_EQ(r[1].flags, 1);
    EXPECT_EQ(r[1].Grad, -12.34);
    EXPECT_EQ(r[1].Note, 1);  // "Note" is index 1
    EXPECT_EQ(r[1].Latitude, 46.2150123);
    EXPECT_EQ(r[1].GPS_Y, 5118400.5);
    EXPECT_EQ(r[1].Field, 47861.75);
    // Without the CorrD column the read leaves CorrD at its default of 0.0, so -12.25 survives
    // only when the first option is set.
    EXPECT_EQ(r[1].CorrD, c.options.corrd_column ? -12.25 : 0.0);
    EXPECT_EQ(r[1].Err, 0.05F);
    EXPECT_EQ(r[1].A, 3);
    EXPECT_EQ(r[1].D, 1.2F);
  }
}

// Pushes columns past their printed width or range. Err, A, mSec and the hour are capped, negative
// minutes are raised to 0 and Note 0 becomes 1, while wide integers, NaN, infinity and 1e300 come
// back exactly.
TEST(TextFile, ValuesBeyondTheirColumnsReadBack) {
  ST_TRX_RECORD r = golden_records()[1];
  r.Err = 150.0F;
  r.D = -1.0F;
  r.A = 12;
  r.Line = 1234567;
  r.Pos = -7654321;
  r.Field = 1.5e6;
  r.GPS_Z = std::numeric_limits<double>::quiet_NaN();
  r.GPS_X = -std::numeric_limits<double>::infinity();
  r.Grad = 1e300;
  r.Date = ST_TIME{0, 0, 0};
  r.Time = ST_TIME{123, -4, 60};
  r.mSec = 1500;
  r.Note = 0;
  // 'Z' is kept on read, and this reading is counted among the base lines (base_count 1 below).
  r.M = 'Z';
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(std::vector{r}));
  TempDir dir;
  // Both option sets carry the CorrD column, so only the two milliseconds layouts vary here.
  for (const TextFileOptions options :
       {TextFileOptions{true, false}, TextFileOptions{true, true}}) {
    const std::string file = dir.path("wide.trx");
    ASSERT_TRUE(write_text_file(file, data, SaveSelection::all(data), options).ok());
    T_TRXDATA back;
    const Status st = read_text_file(file, back);
    // On failure the file's bytes are printed, to show which column broke the layout.
    ASSERT_TRUE(st.ok()) << st.message() << "\n" << read_bytes(file);
    ASSERT_EQ(back.base_count(), 1);
    const ST_TRX_RECORD& b = (*back.base_lines()[0]->records)[0];
    // Err 150 is capped to 99.99, while D -1.0 passes unchanged.
    EXPECT_EQ(b.Err, 99.99F);
    EXPECT_EQ(b.D, -1.0F);
    EXPECT_EQ(b.A, 9);
    EXPECT_EQ(b.Line, 1234567);
    EXPECT_EQ(b.Pos, -7654321);
    EXPECT_EQ(b.Field, 1.5e6);
    EXPECT_TRUE(std::isnan(b.GPS_Z));
    EXPECT_EQ(b.GPS_X, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(b.Grad, 1e300);
    EXPECT_EQ(b.Date, (ST_TIME{0, 0, 0}));
    // Hour 123 is capped to 99 and minute -4 is raised to 0; second 60 is written and read
    // unchanged.
    EXPECT_EQ(b.Time, (ST_TIME{99, 0, 60}));
    EXPECT_EQ(b.mSec, 999);
    // Note 0 comes back as 1, the same index that a note without a code gets.
    EXPECT_EQ(b.Note, 1);
    EXPECT_EQ(b.M, 'Z');
  }
}

// A NUL, a blank, a comma, a slash, a quote and an unknown letter are each written as 'S'. Line is
// set to the byte's value, so each reading forms a survey line of its own: the values 0, 32, 44,
// 47, 39 and 120 give six lines.
TEST(TextFile, ModeBytesThatWouldBreakTheColumnsAreWrittenAsS) {
  T_TRXDATA data;
  for (const char m : {'\0', ' ', ',', '/', '\'', 'x'}) {
    ST_TRX_RECORD r = golden_records()[0];
    r.M = m;
    r.Line = static_cast<unsigned char>(m);
    ASSERT_TRUE(data.add_records(std::vector{r}));
  }
  TempDir dir;
  const std::string file = dir.path("modes.trx");
  ASSERT_TRUE(write_text_file(file, data, SaveSelection::all(data), {}).ok());
  T_TRXDATA back;
  const Status st = read_text_file(file, back);
  ASSERT_TRUE(st.ok()) << st.message();
  // Six distinct Line values give six survey lines, and none of them is turned into a base line.
  ASSERT_EQ(back.survey_count(), 6);
  for (const auto& line : back.survey_lines()) {
    EXPECT_EQ((*line->records)[0].M, 'S');
    // Field is checked to show that the row's columns did not shift after the mode byte was
    // rewritten.
    EXPECT_EQ((*line->records)[0].Field, 47850.125);
  }
}

// Saves the sample survey with one survey line deselected. Each kept line must read back within
// half a unit of the last decimal written for each compared column.
TEST(TextFile, SampleSurveyRoundTripsToTheWrittenDecimals) {
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(make_sample_survey()));
  SaveSelection sel = SaveSelection::all(data);
  sel.survey_lines[1] = false;  // one line left out
  TempDir dir;
  const std::string file = dir.path("sample.trx");
  ASSERT_TRUE(write_text_file(file, data, sel, TextFileOptions{}).ok());
  T_TRXDATA back;
  std::int64_t added = 0;
  ASSERT_TRUE(read_text_file(file, back, &added).ok());
  ASSERT_EQ(back.survey_count(), data.survey_count() - 1);
  ASSERT_EQ(back.base_count(), data.base_count());
  EXPECT_EQ(added, data.count_survey_records() - data.survey_lines()[1]->record_count() +
                       data.base_lines()[0]->record_count());
  // An ASSERT inside the lambda returns only from the lambda, so a mismatch ends the comparison of
  // that line while the next compare call still runs.
  auto compare = [](const ST_TRX_LINE& a, const ST_TRX_LINE& b) {
    ASSERT_EQ(a.record_count(), b.record_count());
    for (std::size_t i = 0; i < a.records->size(); ++i) {
      const ST_TRX_RECORD& x = (*a.records)[i];
      const ST_TRX_RECORD& y = (*b.records)[i];
      ASSERT_EQ(x.M, y.M);
      ASSERT_EQ(x.Date, y.Date);
      ASSERT_EQ(x.Time, y.Time);
      ASSERT_EQ(x.Line, y.Line);
      ASSERT_EQ(x.Pos, y.Pos);
      // Each tolerance is half a unit of the last written decimal: 7 decimals for Latitude, 3 for
      // GPS_X and Field, 1 for GPS_Z.
      ASSERT_NEAR(x.Latitude, y.Latitude, 0.5e-7);
      ASSERT_NEAR(x.GPS_X, y.GPS_X, 0.5e-3);
      ASSERT_NEAR(x.GPS_Z, y.GPS_Z, 0.05);
      ASSERT_NEAR(x.Field, y.Field, 0.5e-3);
      // Default options write no CorrD column, so every CorrD reads back as 0.
      ASSERT_EQ(y.CorrD, 0.0);
      // 'G' rows keep Grad rounded to two decimals: for example 3.14159 gives round(314.159)/100 =
      // 3.14. All other rows write dashes and read back 1.0.
      ASSERT_EQ(y.Grad, x.M == 'G' ? std::round(x.Grad * 100) / 100 : 1.0);
      ASSERT_EQ(y.flags, 0);  // no reading has milliseconds
      ASSERT_EQ(x.Note, y.Note);
    }
  };
  compare(*data.survey_lines()[0], *back.survey_lines()[0]);
  compare(*data.survey_lines()[2], *back.survey_lines()[1]);
  compare(*data.base_lines()[0], *back.base_lines()[0]);
}

// One header and one or two data lines per case; the check looks at the last row read.
TEST(TextFile, RowRules) {
  // An 11-column header; the rows below may stop early, which leaves the later columns at the row
  // defaults.
  const std::string header = "M Date Time Line Pos Field Err A D Grad Note\n";
  const struct Case {
    const char* name;
    std::string text;
    std::function<void(const ST_TRX_RECORD&)> check;
  } cases[] = {
      {"mode letters S A G Z stay", header + "Z 01.02.2019 10:00:00 1 1 5 1 1 1 7.5 Note\n",
       [](const ST_TRX_RECORD& r) {
         // A 'Z' row keeps its letter, and its Grad word is read as a number.
         EXPECT_EQ(r.M, 'Z');
         EXPECT_EQ(r.Grad, 7.5);
       }},
      {"other mode letters become S", header + "s 01.02.2019\nX 01.02.2019\n1 01.02.2019\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.M, 'S'); }},
      {"caps: A 12, Err 150, D 12.5", header + "S 01.02.2019 10:00:00 1 1 5 150 12 12.5\n",
       [](const ST_TRX_RECORD& r) {
         // A 12 is capped at 9, Err 150 at 99.99 and D 12.5 at 9.9.
         EXPECT_EQ(r.A, 9);
         EXPECT_EQ(r.Err, 99.99F);
         EXPECT_EQ(r.D, 9.9F);
       }},
      {"caps: A -3 becomes 0; no lower bound for Err and D",
       header + "S 01.02.2019 10:00:00 1 1 5 -150 -3 -2.5\n",
       [](const ST_TRX_RECORD& r) {
         // A negative A is raised to 0, but Err and D have no lower cap, so -150 and -2.5 stay.
         EXPECT_EQ(r.A, 0);
         EXPECT_EQ(r.Err, -150.0F);
         EXPECT_EQ(r.D, -2.5F);
       }},
      {"'.5' after the seconds is 500 ms", header + "S 01.02.2019 12:30:45.5\n",
       [](const ST_TRX_RECORD& r) {
         // The fraction after the seconds is scaled to milliseconds (.5 gives 500), and its
         // presence sets flags to 1.
         EXPECT_EQ(r.Time, (ST_TIME{12, 30, 45}));
         EXPECT_EQ(r.mSec, 500);
         EXPECT_EQ(r.flags, 1);
       }},
      {"'.05' is 50 ms", header + "S 01.02.2019 12:30:45.05\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.mSec, 50); }},
      {"'.1239' is 123 ms", header + "S 01.02.2019 12:30:45.1239\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.mSec, 123); }},
      {"no point: no milliseconds", header + "S 01.02.2019 12:30:45.5\nS 01.02.2019 12:30:46\n",
       [](const ST_TRX_RECORD& r) {
         // Only the last row is checked: the '.5' of the row before does not carry its mSec or
         // flags over to a row without a point.
         EXPECT_EQ(r.mSec, 0);
         EXPECT_EQ(r.flags, 0);
       }},
      {"'.000' only: flags cleared in every row", header + "S 01.02.2019 12:30:45.000\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.flags, 0); }},
      {"time parts that do not read keep the defaults", header + "S 01.02.2019 xx:30:4y\n",
       [](const ST_TRX_RECORD& r) {
         // The hour 'xx' and the second '4y' do not read and keep the defaults 1 and 0; the minute
         // 30 reads normally.
         EXPECT_EQ(r.Time, (ST_TIME{1, 30, 0}));
       }},
      {"a time without two colons sets nothing", header + "S 01.02.2019 12:30\n",
       [](const ST_TRX_RECORD& r) {
         // Without two colons the whole time word is dropped, so even the readable 12 and 30 are
         // not used, and the default 1:00:00 remains.
         EXPECT_EQ(r.Time, (ST_TIME{1, 0, 0}));
       }},
      {"mSec column sets flags", "M Date Time mSec\nS 01.02.2019 12:30:45 250\n",
       [](const ST_TRX_RECORD& r) {
         // A separate mSec column gives the milliseconds directly and also sets flags.
         EXPECT_EQ(r.mSec, 250);
         EXPECT_EQ(r.flags, 1);
       }},
      {"note codes are case-sensitive",
       header +
           "S 01.02.2019 12:30:45 1 1 5 1 1 1 1 Bridg\nS 01.02.2019 12:30:45 1 1 5 1 1 1 1 bridg\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.Note, 1); }},
      {"note code Bridg is 4", header + "S 01.02.2019 12:30:45 1 1 5 1 1 1 1 Bridg\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.Note, 4); }},
      {"a 17-character word is read whole",
       header + "S 01.02.2019 12:30:45 1 1 1.23456789012E+05\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.Field, 1.23456789012E+05); }},
      {"an empty comma value gives the row default, not the previous row's word",
       "M,Date,Time,Line,Pos,Field\nS,01.02.2019,12:30:45,7,3,47000\nG,,,,4,\n",
       [](const ST_TRX_RECORD& r) {
         EXPECT_EQ(r.M, 'G');
         EXPECT_EQ(r.Date, (ST_TIME{2000, 1, 1}));
         EXPECT_EQ(r.Time, (ST_TIME{1, 0, 0}));
         EXPECT_EQ(r.Line, 0);
         EXPECT_EQ(r.Pos, 4);
         EXPECT_EQ(r.Field, 50000.0);
       }},
      {"unknown columns are skipped", "M Date Zeit Feld\nA 03.04.2019 12:00:00 47000\n",
       [](const ST_TRX_RECORD& r) {
         // Zeit and Feld match no column, so their words are skipped and Time and Field keep their
         // defaults. The Date word is read day first: 03.04 gives month 4, day 3.
         EXPECT_EQ(r.M, 'A');
         EXPECT_EQ(r.Date, (ST_TIME{2019, 4, 3}));
         EXPECT_EQ(r.Time, (ST_TIME{1, 0, 0}));
         EXPECT_EQ(r.Field, 50000.0);
       }},
      {"missing words keep defaults; extra words are ignored",
       "M Date Line\nS 01.02.2019\nS 01.02.2019 5 x y\n",
       [](const ST_TRX_RECORD& r) {
         // The last row has a word for Line plus two extra words, which are dropped. A and Note
         // are not in this header and keep their defaults 9 and 1.
         EXPECT_EQ(r.Line, 5);
         EXPECT_EQ(r.A, 9);
         EXPECT_EQ(r.Note, 1);
       }},
      {"quoted words and tabs", "M\tDate\t'Line'\n'G'\t\"01.02.2019\"\t' 12'\n",
       [](const ST_TRX_RECORD& r) {
         // Quotes of either kind are stripped, the tab separates words, and the blank inside ' 12'
         // does not stop Line from reading 12.
         EXPECT_EQ(r.M, 'G');
         EXPECT_EQ(r.Line, 12);
       }},
      {"a repeat count fills as many columns, and the next value the column after",
       header + "S 01.02.2019 10:00:00 2*7 51234.5\n",
       [](const ST_TRX_RECORD& r) {
         // 2*7 puts 7 into both Line and Pos, and 51234.5 goes to Field, the column after the two
         // that were filled.
         EXPECT_EQ(r.Line, 7);
         EXPECT_EQ(r.Pos, 7);
         EXPECT_EQ(r.Field, 51234.5);
       }},
      {"an apostrophe inside a word is text",
       "M Date Time Remark Line Field\nS 07.03.2019 10:00:00 O'Brien 7 51234.5\n",
       [](const ST_TRX_RECORD& r) {
         // O'Brien fills the Remark column, which has no code, without opening a quote, so Line
         // and Field keep their places.
         EXPECT_EQ(r.Line, 7);
         EXPECT_EQ(r.Field, 51234.5);
       }},
      {"lines of control bytes (a file cut short, an end-of-file mark) add no reading",
       header + "S 01.02.2019 10:00:00 3 1 51234.5\n" + std::string(8, '\0') + "\n\x1a\n\x7f\r\n",
       [](const ST_TRX_RECORD& r) {
         EXPECT_EQ(r.Line, 3);
         EXPECT_EQ(r.Field, 51234.5);
       }},
      {"the dashes of a non-gradient row keep Grad 1",
       header + "S 01.02.2019 12:30:45 1 1 5 1 1 1 ---------- Note\n",
       [](const ST_TRX_RECORD& r) { EXPECT_EQ(r.Grad, 1.0); }},
  };
  // parse_text_data works on bytes in memory, and each case's check looks only at the last parsed
  // row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ST_TRX_RECORD> rows;
    const Status st = parse_text_data(c.text, "case.trx", rows);
    ASSERT_TRUE(st.ok()) << st.message();
    ASSERT_FALSE(rows.empty());
    c.check(rows.back());
  }
}

// Random decimal words in every real column, split by blanks, tabs and commas, read as the
// correctly rounded value that from_chars gives (words of 16 digits and more included).
TEST(TextFile, DecimalWordsReadAsTheirCorrectlyRoundedValues) {
  // The fixed seed gives the same 3000 rows on every run, so a failing word can be reproduced.
  std::mt19937_64 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // decimal builds a word with up to the given number of integer and fraction digits, negative one
  // time in four. A word with no integer digits gets a point, and one with no digits at all
  // becomes '.5' or '-.5'.
  auto decimal = [&](int max_int_digits, int max_frac_digits) {
    std::string w = pick(0, 3) == 0 ? "-" : "";
    const int int_digits = pick(0, max_int_digits);
    const int frac_digits = pick(0, max_frac_digits);
    for (int i = 0; i < int_digits; ++i) w += static_cast<char>('0' + pick(0, 9));
    if (frac_digits > 0 || int_digits == 0) w += '.';
    for (int i = 0; i < frac_digits; ++i) w += static_cast<char>('0' + pick(0, 9));
    if (int_digits == 0 && frac_digits == 0) w += '5';
    return w;
  };
  const char* gaps[] = {" ", "   ", "\t", " \t  ", ",", " , "};
  const int real_columns = 10;  // Latitude .. Grad; Err and D (floats) are the 8th and 9th
  std::string text =
      "M Date Time Line Pos Latitude Longitude GPS_X GPS_Y GPS_Z Field CorrD Err D Grad\n";
  std::vector<std::array<std::string, real_columns>> words(3000);
  for (auto& row : words) {
    text += "S 01.02.2019 10:00:00 1 2";
    for (int k = 0; k < real_columns; ++k) {
      // Err gets at most one integer digit and D none, so neither can reach its cap of 99.99 or
      // 9.9, and both are read as plain floats.
      const bool small = k == 7 || k == 8;  // Err and D stay below their caps
      row[static_cast<std::size_t>(k)] =
          small ? decimal(k == 7 ? 1 : 0, 9) : decimal(pick(0, 1) ? 9 : 19, pick(0, 1) ? 7 : 12);
      text += gaps[pick(0, 5)] + row[static_cast<std::size_t>(k)];
    }
    // Rows end in LF or CR LF at random, so both line ends are read within one text.
    text += pick(0, 1) ? "\n" : "\r\n";
  }
  std::vector<ST_TRX_RECORD> rows;
  const Status st = parse_text_data(text, "decimals.trx", rows);
  ASSERT_TRUE(st.ok()) << st.message();
  ASSERT_EQ(rows.size(), words.size());
  // The comparison is bit for bit, so a last-bit rounding difference fails, and so would -0.0
  // against 0.0.
  auto expect_double = [](const std::string& w, double got) {
    double want = 0;
    std::from_chars(w.data(), w.data() + w.size(), want);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << w;
  };
  auto expect_float = [](const std::string& w, float got) {
    float want = 0;
    std::from_chars(w.data(), w.data() + w.size(), want);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << w;
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ST_TRX_RECORD& r = rows[i];
    const auto& w = words[i];
    const double doubles[] = {r.Latitude, r.Longitude, r.GPS_X, r.GPS_Y, r.GPS_Z, r.Field, r.CorrD};
    // The first seven words are the double columns in header order, Latitude through CorrD.
    for (std::size_t k = 0; k < 7; ++k) expect_double(w[k], doubles[k]);
    expect_float(w[7], r.Err);
    expect_float(w[8], r.D);
    expect_double(w[9], r.Grad);
    // Stops after the first failing row so that one fault does not print thousands of messages.
    if (::testing::Test::HasFailure()) break;
  }
}

// Words at every offset across the 64-byte steps of the quick splitter, with a comma or a
// quote late in the line (which hands the line to the full reader) and a long last word.
TEST(TextFile, WordsSplitTheSameAtEveryOffset) {
  // The word has 71 digits before the point and is longer than one 64-byte step. Read whole it
  // gives 1e70 + 0.5, which is just 1e70 in a double, while any cut inside it would leave Field a
  // different value.
  const std::string long_word = "1" + std::string(70, '0') + ".5";
  for (const std::string tail : {"", " , 7", " '7'", " 7"}) {
    // pad runs from 0 to 138 in steps of 3, moving each word against the 64-byte steps, and pad %
    // 7 also moves the mode letter away from the line start.
    for (std::size_t pad = 0; pad < 140; pad += 3) {
      SCOPED_TRACE("pad " + std::to_string(pad) + " tail [" + tail + "]");
      const std::string text = "M Date Field Line Grad\n" + std::string(pad % 7, ' ') + "G" +
                               std::string(pad, ' ') + "\t01.02.2019 " + long_word +
                               std::string(pad / 2, ' ') + tail + "\n";
      std::vector<ST_TRX_RECORD> rows;
      const Status st = parse_text_data(text, "offsets.trx", rows);
      ASSERT_TRUE(st.ok()) << st.message();
      ASSERT_EQ(rows.size(), 1U);
      EXPECT_EQ(rows[0].M, 'G');
      EXPECT_EQ(rows[0].Date, (ST_TIME{2019, 2, 1}));
      // Field must equal the value of the word read whole, whatever the offset.
      EXPECT_EQ(rows[0].Field, 1e70 + 0.5);
      EXPECT_EQ(rows[0].Line, tail.empty() ? 0 : 7);
    }
  }
}

// text_column_code maps a header word to its column code, with 0 for no column. Latin letters
// match in either case, even after the GBK bytes, while a cut GBK byte or the UTF-8 form maps to
// 0.
TEST(TextFile, HeaderWordsMapToColumns) {
  const struct Case {
    std::string word;
    int code;
  } cases[] = {
      {"M", 1},
      {"mode", 1},
      {"Time", 3},
      {"position", 5},
      {"Long", 7},
      {"gps_x", 8},
      {"T", 11},
      {"DeltaT", 12},
      {"deltat", 12},
      {"\xA6\xA4T", 12},
      {"\xA6\xA4t", 12},
      {"\xD7\xDC\xB3\xA1", 11},
      {"\xCC\xDD\xB6\xC8", 16},
      {"\xBA\xC1\xC3\xEB", 18},
      {"N", 17},
      {"mSec", 18},
      {"Zeit", 0},
      {"\xA6", 0},       // cut GBK character: rejected by the conversion, no column
      {"\xCE\x94T", 0},  // "ΔT" in UTF-8 is not the GBK name
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(text_column_code(c.word)), c.code) << c.word;
}

// Each text is written to a file and read with read_data_file into a model that already holds one
// reading. A refused file must report 0 added, name the file and the line, give a short reason,
// and leave the model unchanged.
TEST(TextFile, AcceptedAndRefusedFiles) {
  const std::string header =
      "M       Date     Time       Line    Pos      Field   Err A   D       Grad Note";
  const std::string row1 =
      "S 07.03.2019 10:15:02.000     10      1  47850.125  1.00 9 1.0 ---------- Note";
  const std::string row2 =
      "S 07.03.2019 10:15:03.000     10      2  47851.125  1.00 9 1.0 ---------- Note";
  // 250,000 CR LF rows spread over Line values 0 to 249 (i / 1000), all of which must be accepted.
  std::string big = header + "\r\n";
  for (int i = 0; i < 250000; ++i)
    big += "S 07.03.2019 10:15:03 " + std::to_string(i / 1000) + " 2 47000\r\n";
  // Enough rows to reach the model before the bad one, some joining the loaded line 99.
  std::string late_fault = header + "\r\n";
  for (int i = 0; i < 40000; ++i)
    late_fault += "S 07.03.2019 10:15:03 " + std::to_string(99 + i / 15000) + " 2 47000\r\n";
  late_fault += "A 07.03.2019 10:15:03 1 2 x\r\n";
  // As many lines as rows: taking the read back must not cost a pass over the lines per line.
  std::string many_lines = header + "\r\n";
  for (int i = 0; i < 33000; ++i)
    many_lines += "S 07.03.2019 10:15:03 " + std::to_string(1000 + i) + " 2 47000\r\n";
  many_lines += "S 07.03.2019 10:15:03 1 2 x\r\n";
  // A CR LF split by the reader's first 1 MiB read: still one line end.
  const std::string crlf_head = "M Date Line\r\nS 07.03.2019 5";
  const std::string crlf_split =
      crlf_head + std::string((1 << 20) - 1 - crlf_head.size(), ' ') + "\r\nS 07.03.2019 x\r\n";
  const struct Case {
    const char* name;
    std::string text;
    std::int64_t readings;  // -1: refused
    std::string reason;
    std::int64_t line;
  } cases[] = {
      {"lower-case 'm date'", "m Date Time\r\n" + row1 + "\r\n", -1,
       "does not start with \"M Date\"", 1},
      {"'M date'", "M date Time\r\n" + row1 + "\r\n", -1, "does not start with \"M Date\"", 1},
      {"empty file", "", -1, "empty", 0},
      // A transfer dump: a blank first line, then the instrument's lines (here none, or no
      // header); the reason names the line without calling it the first.
      {"blank lines only", "\r\n\r\n", -1, "the file holds blank lines only", 0},
      {"a dump whose first data line is no header", "\r\n" + row1 + "\r\n", -1,
       "its first non-blank line does not start with \"M Date\"", 2},
      {"header only", header + "\r\n", -1, "no readings", 1},
      {"bad Field in the last row",
       header + "\r\n" + row1 + "\r\nS 07.03.2019 10:15:03 10 2 47x51\r\n", -1,
       "Field value \"47x51\"", 3},
      {"bad Field after 40,000 rows", late_fault, -1, "Field value \"x\"", 40002},
      {"bad Field after 33,000 distinct lines", many_lines, -1, "Field value \"x\"", 33002},
      {"unterminated quote", header + "\r\n" + row1 + "\r\nS 'x\r\n", -1, "cannot be split", 3},
      {"blank first line", "\r\n" + header + "\r\n" + row1 + "\r\n", 1, "", 0},
      {"blank lines between rows: both neighbours read",
       header + "\r\n" + row1 + "\r\n \t\r\n\r\n" + row2, 2, "", 0},
      {"LF only", header + "\n" + row1 + "\n" + row2 + "\n", 2, "", 0},
      {"GBK header",
       "M Date \xCA\xB1\xBC\xE4 \xCF\xDF\xBA\xC5 \xD7\xDC\xB3\xA1\r\nS 07.03.2019 10:15:02 4 "
       "47000.5\r\n",
       1, "", 0},
      {"250,000 rows", big, 250000, "", 0},
      {"a 10 MB bad value: the reason quotes an excerpt",
       header + "\r\n" + row1 + "\r\nS 07.03.2019 10:15:03 10 2 " + std::string(10 << 20, 'x'), -1,
       "Field value \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" cannot be read", 3},
      {"3 MB first line without a line end", std::string(3 << 20, 'M'), -1,
       "first non-blank line is longer than 1048576 bytes", 1},
      {"a header line of 3 MB", "M Date" + std::string(3 << 20, ' ') + "Time\r\n" + row1, -1,
       "first non-blank line is longer than 1048576 bytes", 1},
      {"a repeat count of a million column names", "M,Date,Time,1194002*7 / x\r\n" + row1, -1,
       "more than 4096 column names", 1},
      {"blank lines of 3 MB before the header",
       std::string(3 << 20, ' ') + "\r\n" + header + "\r\n" + row1, -1,
       "first non-blank line is longer than 1048576 bytes", 1},
      {"lines of separators alone are skipped",
       header + "\r\n,\r\n" + row1 + "\r\n/\r\n , ,\r\n" + row2 + "\r\n,/\r\n", 2, "", 0},
      {"separators alone hold no readings", header + "\r\n,\r\n/\r\n", -1, "no readings", 1},
      {"CR line ends", header + "\r" + row1 + "\r" + row2 + "\r", 2, "", 0},
      {"CR line ends, bad value on line 3", header + "\r" + row1 + "\rS 07.03.2019 10:15:03 1 x\r",
       -1, "Pos value \"x\"", 3},
      {"CR LF across the first read", crlf_split, -1, "Line value \"x\"", 3},
      {"a 3 MB line",
       header + "\r\nS 07.03.2019" + std::string(3 << 20, ' ') + "10:15:03 7\r\n" + row1, 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T_TRXDATA data;
    // The model starts with one reading so that a refused file can be shown to leave it as it was.
    ASSERT_TRUE(data.add_records(std::vector{test::reading('S', 99)}));
    const auto before = summary(data);
    TempDir dir;
    const std::string file = dir.path("case.trx");
    test::write_bytes(file, c.text);
    // added starts at -5, so a refusal that never writes it fails the check for 0.
    std::int64_t added = -5;
    const Status st = read_data_file(file, data, &added);
    if (c.readings < 0) {
      EXPECT_FALSE(st.ok());
      EXPECT_THAT(st.reason, HasSubstr(c.reason));
      // The reason stays under 200 bytes even for the 10 MB value, which is quoted as a short
      // excerpt.
      EXPECT_LT(st.reason.size(), 200U);
      EXPECT_EQ(st.file, file);
      // line is the 1-based file line of the fault, and 0 when the fault concerns the file as a
      // whole, such as an empty file or one of blank lines only.
      EXPECT_EQ(st.line, c.line);
      EXPECT_EQ(added, 0);
      EXPECT_EQ(summary(data), before);
    } else {
      ASSERT_TRUE(st.ok()) << st.message();
      EXPECT_EQ(added, c.readings);
    }
  }
}

// The row's values must land in Time, Line and Field under the GBK header words, and the fourth
// value 12.5 under the first corrected-field name goes to CorrD; DeltaT gets no value in this row.
TEST(TextFile, GbkColumnsAndCorrectedFieldSynonymsRead) {
  std::vector<ST_TRX_RECORD> rows;
  ASSERT_TRUE(
      parse_text_data("M Date \xCA\xB1\xBC\xE4 \xCF\xDF\xBA\xC5 \xD7\xDC\xB3\xA1 \xA6\xA4T DeltaT\n"
                      "G 07.03.2019 10:15:02 4 47000.5 12.5\n",
                      "gbk.trx", rows)
          .ok());
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].Time, (ST_TIME{10, 15, 2}));
  EXPECT_EQ(rows[0].Line, 4);
  EXPECT_EQ(rows[0].Field, 47000.5);
  EXPECT_EQ(rows[0].CorrD, 12.5);
}

// The bytes in memory take the same line rules as a file: CR, LF and CR LF ends, lines of
// separators alone skipped, an endless first line refused.
TEST(TextFile, BytesInMemoryFollowTheFileLineRules) {
  const struct Case {
    const char* name;
    std::string text;
    std::size_t rows;  // 0: refused
    std::string reason;
  } cases[] = {
      {"mixed line ends", "M Date Line\rS 01.02.2019 1\nS 01.02.2019 2\r\nS 01.02.2019 3", 3, ""},
      {"separators alone", "M Date Line\n,\n/\nS 01.02.2019 1\n , \n", 1, ""},
      {"endless first line", "M Date Line" + std::string(2 << 20, ' '), 0, "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ST_TRX_RECORD> rows;
    const Status st = parse_text_data(c.text, "memory.trx", rows);
    EXPECT_EQ(rows.size(), c.rows);
    // Only the refused case checks the reason; its row count of 0 already shows that nothing was
    // kept.
    if (c.rows == 0) {
      EXPECT_THAT(st.reason, HasSubstr(c.reason));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Line, static_cast<int>(i + 1));
  }
}

// A missing file, a folder and a link to an endless device are all refused on read, and a missing
// file is reported under its path.
TEST(TextFile, MissingFileAndFailedSaveAreReported) {
  TempDir dir;
  T_TRXDATA data;
  const Status missing = read_text_file(dir.path("none.trx"), data);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.file, dir.path("none.trx"));
  // The temporary folder itself cannot be read as a data file.
  EXPECT_FALSE(read_text_file(dir.root(), data).ok());
  // A name that leads to an endless device is refused, not read until memory runs out.
  std::filesystem::create_symlink("/dev/zero", dir.path("zero.trx"));
  // /dev/zero never ends, so this passes only if the read stops instead of filling memory.
  EXPECT_FALSE(read_text_file(dir.path("zero.trx"), data).ok());

  ASSERT_TRUE(data.add_records(golden_records()));
  const std::string target = dir.path("kept.trx");
  test::write_bytes(target, "old");
  EXPECT_FALSE(
      write_text_file(dir.path("no/such/folder/x.trx"), data, SaveSelection::all(data), {}).ok());
  // Replacing a file that a folder of the same name shadows fails and leaves the folder.
  std::filesystem::create_directory(dir.path("folder.trx"));
  EXPECT_FALSE(write_text_file(dir.path("folder.trx"), data, SaveSelection::all(data), {}).ok());
  // kept.trx is not the target of either failed save, and its "old" bytes show that those saves
  // wrote nothing into it.
  EXPECT_EQ(read_bytes(target), "old");
}

}  // namespace
}  // namespace trx
