// *.fpc files: the keyword rules, samples over lines, blank lines, errors; the import run with
// positions, appending, real file names and local file times, and a run stopped part way.
#include "survey/dvximport.hpp"
#include "tests/survey/native_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace trx {
namespace {

using ::testing::HasSubstr;

// Each sample line holds an index and three numbers, e.g. "1 3 4 0". The expected means below fit
// that reading. With Rectangular components the value is the length of the three numbers: 5 for
// (3,4,0) and 10 for (6,8,0), giving a mean of 7.5. Otherwise the first number is used: 3 and 6,
// giving 4.5.
constexpr const char* kRect = "DVX\nComponents: Rectangular\nSample  X Y Z\n1 3 4 0\n2 6 8 0\n";

// The Rectangular cases show the word counts only when it follows "Components:" on the same line.
// They also show that matching ignores case, so "subsample" serves as the sample header. CRLF,
// lone CR and blank lines all separate lines.
TEST(FpcReader, MeanValues) {
  const struct Case {
    const char* name;
    const char* text;
    double mean;  // NaN: an error is expected, with this reason
    // This is a substring looked for in the error's reason. It is empty where a mean is expected.
    const char* reason;
  } cases[] = {
      {"rectangular", kRect, 7.5, ""},
      {"not rectangular", "Components: Polar\nSample\n1 3 4 0\n2 6 8 0\n", 4.5, ""},
      {"Rectangular before Components:", "Rectangular Components:\nSample\n1 3 4 0\n2 6 8 0\n", 4.5,
       ""},
      {"Rectangular a line early", "Rectangular\nComponents:\nSAMPLES\n1 3 4 0\n2 6 8 0\n", 4.5,
       ""},
      {"any case", "components: RECTANGULAR\nsubsample\n1 3 4 0\r\n2 6 8 0\r\n", 7.5, ""},
      {"lone CR", "Components: Rectangular\rSample\r1 3 4 0\r2 6 8 0\r", 7.5, ""},
      {"blank lines", "\nComponents: Rectangular\n\nSample\n\n1 3 4 0\n\n2 6 8 0\n\n\n", 7.5, ""},
      // One read per non-blank sample line: a short line borrows from the next, and the last
      // read meets the end of the file.
      {"sample over two lines", "Components: Rectangular\nSample\n1 3\n4 0\n2 6 8 0 9 9\n", NAN,
       "fewer than four numbers"},
      {"three values, then four", "Components: Rectangular\nSample\n1 3 4\n2 6 8 0\n", NAN,
       "fewer than four numbers"},
      {"last sample short", "Components: x\nSample\n1 3 4 0\n2 6 8\n", NAN,
       "fewer than four numbers"},
      {"letters", "Components: x\nSample\n1 3 4 0\n2 six 8 0\n", NAN, "sample 2"},
      {"NaN value", "Components: x\nSample\n1 NaN 4 0\n", NAN, "not a finite number"},
      {"sample header last", "Components: x\nSample\n", NAN, "no sample"},
      {"no Sample line", "Components: x\n1 3 4 0\n", NAN, "no \"Sample\""},
      {"no Components line", "Sample\n1 3 4 0\n", NAN, "no \"Components:\""},
      {"empty", "", NAN, "no \"Components:\""},
  };
  // A NaN mean in the table selects the error branch; any other value must be the computed mean.
  for (const Case& c : cases) {
    double mean = -1;
    const Status st = FpcReader::mean_value(c.text, "x.fpc", mean);
    if (std::isnan(c.mean)) {
      EXPECT_THAT(st.reason, HasSubstr(c.reason)) << c.name;
      EXPECT_EQ(st.file, "x.fpc");
    } else {
      ASSERT_TRUE(st.ok()) << c.name << ": " << st.message();
      EXPECT_DOUBLE_EQ(mean, c.mean) << c.name;
    }
  }
  double mean = 0;
  EXPECT_EQ(FpcReader::mean_value("Components: x\nSample\n1 3 4 0\n\n2 6 8\n", "x.fpc", mean).line,
            5);
  // A NUL byte from a damaged file is never carried raw into the message.
  const std::string nul("Components: x\nSample\n1 3\0x 4 0\n", 31);
  const Status damaged = FpcReader::mean_value(nul, "x.fpc", mean);
  EXPECT_FALSE(damaged.ok());
  EXPECT_EQ(damaged.message().find('\0'), std::string::npos) << damaged.message();
  // The line named is where the short sample began, not where the reads ran out.
  EXPECT_EQ(
      FpcReader::mean_value("Components: x\nSample\n1 3 4\n2 6 8 0\n5 5 5 5\n", "x.fpc", mean).line,
      3);
}

// Signed values up to five digits pass, with spaces around them and a leading '+'. The cases
// reject 100000, an empty text, decimals, commas and expressions.
TEST(FpcReader, LineNumbers) {
  const struct {
    const char* text;
    bool ok;
    std::int32_t line;
  } cases[] = {
      {"12", true, 12}, {" -99999", true, -99999}, {"99999", true, 99999}, {"100000", false, 0},
      {"", false, 0},   {"12.5", false, 0},        {"abc", false, 0},      {" 12 ", true, 12},
      {"+5", true, 5},  {",7", false, 0},          {"3*7", false, 0},      {"7,", false, 0}};
  for (const auto& c : cases) {
    std::int32_t line = 0;
    EXPECT_EQ(parse_dvx_line_number(c.text, line), c.ok) << c.text;
    // The parsed value is checked only on success; the test leaves it open what a failed parse
    // stores.
    if (c.ok) {
      EXPECT_EQ(line, c.line) << c.text;
    }
  }
}

// a.fpc is rectangular (mean 7.5). b.fpc lacks a Sample line. The long name holds a
// non-rectangular file (mean 4.5). X.FPC has an upper-case extension. note.txt and the folder must
// not be listed. missing.fpc is asked for but never written.
TEST(DvxImport, RunAddsGoodFilesInOrderAndCountsErrors) {
  test::TempDir dir;
  // A 64-character name, which the listing and the import must carry whole.
  const std::string long_name = std::string(60, 'n') + ".fpc";
  test::write_bytes(dir.path("a.fpc"), kRect);
  test::write_bytes(dir.path("b.fpc"), "Components: Rectangular\nno header\n1 3 4 0\n");
  test::write_bytes(dir.path(long_name), "Components: x\nSample\n1 3 4 0\n2 6 8 0\n");
  test::write_bytes(dir.path("X.FPC"), kRect);
  test::write_bytes(dir.path("note.txt"), kRect);
  std::filesystem::create_directory(dir.path("folder.fpc"));
  // The file's last write sets the reading's date and time, in local time.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(50);
  std::filesystem::last_write_time(dir.path("a.fpc"), when);
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(when)));
  std::tm local{};
  localtime_r(&t, &local);

  // The .txt file and the folder are left out. X.FPC comes after the name of 'n's, an order a
  // plain byte comparison would not give, since 'X' sorts before 'n' there.
  EXPECT_EQ(list_fpc_files(dir.root()),
            (std::vector<std::string>{"a.fpc", "b.fpc", long_name, "X.FPC"}));

  T_TRXDATA data;
  std::vector<ST_TRX_RECORD> five(5);
  for (auto& r : five) r.Line = 12;
  ASSERT_TRUE(data.add_survey_line(12, five));
  DvxImportResult result;
  int calls = 0;
  const Status st =
      DvxImport::run(dir.root(), {"a.fpc", "b.fpc", long_name, "X.FPC", "missing.fpc"}, 12, data,
                     result, [&calls](const DvxImportResult&) { return ++calls > 0; });
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(calls, 5);
  // Three files are imported: a.fpc, the long name and X.FPC. The two errors are b.fpc and
  // missing.fpc, in list order.
  EXPECT_EQ(result.imported, 3);
  EXPECT_EQ(result.listed, 5);
  EXPECT_EQ(result.error_count(), 2);
  ASSERT_EQ(result.errors.size(), 2U);
  EXPECT_THAT(result.errors[0].file, HasSubstr("b.fpc"));
  EXPECT_THAT(result.errors[1].reason, HasSubstr("cannot be opened"));
  ASSERT_EQ(data.survey_count(), 1);
  const auto& records = *data.survey_lines()[0]->records;
  ASSERT_EQ(records.size(), 8U);
  // The imported readings are numbered from 1, whatever the line already held.
  EXPECT_EQ(records[5].Pos, 1);
  EXPECT_EQ(records[6].Pos, 2);
  EXPECT_EQ(records[7].Pos, 3);
  EXPECT_EQ(records[5].M, 'S');
  EXPECT_EQ(records[5].Field, 7.5);
  EXPECT_EQ(records[6].Field, 4.5);
  EXPECT_EQ(records[5].flags, 0);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  EXPECT_EQ(records[5].Date, (ST_TIME{static_cast<std::int16_t>(local.tm_year + 1900),
                                      static_cast<std::int16_t>(local.tm_mon + 1),
                                      static_cast<std::int16_t>(local.tm_mday)}));
  EXPECT_EQ(records[5].Time, (ST_TIME{static_cast<std::int16_t>(local.tm_hour),
                                      static_cast<std::int16_t>(local.tm_min),
                                      static_cast<std::int16_t>(local.tm_sec)}));
}

// A run stopped by its progress adds nothing, however far it read.
TEST(DvxImport, AStoppedRunAddsNothing) {
  test::TempDir dir;
  for (const char* name : {"a.fpc", "b.fpc", "c.fpc"}) test::write_bytes(dir.path(name), kRect);
  T_TRXDATA data;
  DvxImportResult result;
  int calls = 0;
  // The callback answers true on its first call and false on its second, so the run stops after
  // the second file.
  const Status st = DvxImport::run(dir.root(), {"a.fpc", "b.fpc", "c.fpc"}, 12, data, result,
                                   [&calls](const DvxImportResult&) { return ++calls < 2; });
  EXPECT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(result.stopped);
  // Two files were read before the stop, but nothing of them reaches the model.
  EXPECT_EQ(data.survey_count(), 0);
}

}  // namespace
}  // namespace trx
