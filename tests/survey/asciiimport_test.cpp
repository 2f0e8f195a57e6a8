// Text import: preview, import run over sample files, header labels.
#include "survey/asciiimport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/workerjob.hpp"
#include "native_fixtures.hpp"
#include "survey/trxdata.hpp"

namespace trx {
namespace {

AsciiImport open_sample(const std::string& name) {
  AsciiImport import;
  EXPECT_TRUE(AsciiImport::open(test::data_path(name), import).ok()) << name;
  return import;
}

ST_ASCIIFORMAT format_from_file(const std::string& name) {
  ST_ASCIIFORMAT f;
  EXPECT_TRUE(load_trxfmt(test::data_path(name), f).ok()) << name;
  return f;
}

// Line, Pos, Date (in the layout given), Time, Field and Grad from columns 1 to 6.
ST_ASCIIFORMAT six_columns(const std::string& date_layout) {
  ST_ASCIIFORMAT f;
  f.entry(AC_LINE) = {SOURCE_COLUMN, 1, "i"};
  f.entry(AC_POS) = {SOURCE_COLUMN, 2, "i"};
  f.entry(AC_DATE) = {SOURCE_COLUMN, 3, date_layout};
  f.entry(AC_TIME) = {SOURCE_COLUMN, 4, "hh:mm:ss"};
  f.entry(AC_FIELD) = {SOURCE_COLUMN, 5, "f"};
  f.entry(AC_GRAD) = {SOURCE_COLUMN, 6, "f"};
  return f;
}

std::string lines_of(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + ",2,3\n";
  return s;
}

TEST(AsciiImportPreview, SkipChoicesAndColumns) {
  EXPECT_EQ(AsciiImport(lines_of(5)).max_skip(), 4);
  EXPECT_EQ(AsciiImport(lines_of(200)).max_skip(), 59);
  EXPECT_EQ(AsciiImport("\n  \n").max_skip(), -1);

  const AsciiImport import("head\n\n1,,3,4\n5,6\n");
  const AsciiImport::Preview p = import.preview(1);
  EXPECT_EQ(p.skipped, (std::vector<std::string>{"head"}));
  EXPECT_EQ(p.column_count, 4);
  ASSERT_EQ(p.rows.size(), 2U);
  EXPECT_EQ(p.rows[0], (std::vector<std::string>{"1", "", "3", "4"}));
  EXPECT_EQ(p.rows[1], (std::vector<std::string>{"5", "6", "", ""}));
  EXPECT_FALSE(p.more);

  EXPECT_EQ(AsciiImport(lines_of(21)).preview(0).rows.size(), 20U);
  EXPECT_TRUE(AsciiImport(lines_of(21)).preview(0).more);
  EXPECT_FALSE(AsciiImport(lines_of(21)).preview(1).more);
}

TEST(AsciiImportRun, CommaFileWithHeaderRowsAndBlankLines) {
  const AsciiImport import = open_sample("ascii_comma_two_header_rows_blank_lines.csv");
  const ST_ASCIIFORMAT f = format_from_file("trxfmt_comma_six_columns.trxfmt");
  EXPECT_EQ(import.preview(f.skip_rows).column_count, 6);
  T_TRXDATA data;
  std::vector<std::int64_t> progress;
  const auto r = import.run(f, 6, data, [&](std::int64_t done) {
    progress.push_back(done);
    return true;
  });
  EXPECT_TRUE(r.bad_channels.empty());
  EXPECT_EQ(r.imported, 8);
  EXPECT_EQ(r.data_lines, 10);
  ASSERT_EQ(r.errors.size(), 2U);
  EXPECT_EQ(r.errors[0].line, 6);  // negative Field
  EXPECT_EQ(r.errors[0].channel, AC_FIELD);
  EXPECT_EQ(r.errors[1].line, 11);  // too few fields
  EXPECT_EQ(r.errors[1].channel, AC_M);
  EXPECT_TRUE(r.added);
  EXPECT_TRUE(r.status.ok());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), import.line_count());

  EXPECT_EQ(data.count_survey_records(), 8);
  const std::int32_t at = data.find_line(LIST_SURVEY, FIND_BY_NUMBER, 11, ST_TIME{});
  ASSERT_GT(at, 0);
  const ST_TRX_LINE* line11 = data.survey_lines()[static_cast<std::size_t>(at - 1)].get();
  ASSERT_TRUE(line11->has_records());
  EXPECT_EQ(line11->records->size(), 4U);
  const ST_TRX_RECORD& last = line11->records->back();  // the last line, without a line end
  EXPECT_EQ(last.Pos, 5);
  EXPECT_EQ(last.Field, 52353.5);
  EXPECT_EQ(last.Grad, 2.4);
  EXPECT_EQ(last.Date, (ST_TIME{2020, 5, 17}));
  EXPECT_EQ(last.Time, (ST_TIME{12, 31, 20}));
  EXPECT_EQ(last.M, 'S');
  EXPECT_EQ(last.Note, 1);
  EXPECT_EQ(last.GPS_X, 0.0);
  EXPECT_EQ(last.CorrD, 0.0);
  EXPECT_EQ(last.mSec, 0);
}

TEST(AsciiImportRun, DefaultFormatReportsSixChannelsAndImportsNothing) {
  const AsciiImport import = open_sample("ascii_comma_two_header_rows_blank_lines.csv");
  T_TRXDATA data;
  const auto r = import.run(ST_ASCIIFORMAT{}, 6, data);
  EXPECT_EQ(r.bad_channels,
            (std::vector<int>{AC_DATE, AC_TIME, AC_LINE, AC_POS, AC_FIELD, AC_GRAD}));
  EXPECT_EQ(r.imported, 0);
  EXPECT_FALSE(r.added);
  EXPECT_EQ(data.count_survey_records(), 0);
}

TEST(AsciiImportRun, SkipBeyondTheFileImportsNothing) {
  ST_ASCIIFORMAT f = format_from_file("trxfmt_comma_six_columns.trxfmt");
  f.skip_rows = 50;
  const AsciiImport import(lines_of(10));
  std::vector<ST_TRX_RECORD> readings;
  const auto r = import.read(f, 6, readings);
  EXPECT_EQ(r.imported, 0);
  EXPECT_EQ(r.data_lines, 0);
  EXPECT_TRUE(r.errors.empty());
}

TEST(AsciiImportRun, MillisecondsDoNotLeakIntoLaterLines) {
  const AsciiImport import = open_sample("ascii_blank_separated_ddmmyyyy_no_header.txt");
  const ST_ASCIIFORMAT f = six_columns("DD.MM.YYYY");
  std::vector<ST_TRX_RECORD> r;
  ASSERT_EQ(import.read(f, 6, r).imported, 3);
  EXPECT_EQ(r[0].mSec, 0);
  EXPECT_EQ(r[1].mSec, 250);
  EXPECT_TRUE(r[1].has_flag(FLAG_MSEC_VALID));
  EXPECT_EQ(r[2].mSec, 0);
  EXPECT_FALSE(r[2].has_flag(FLAG_MSEC_VALID));
  EXPECT_EQ(r[2].Date, (ST_TIME{2020, 5, 17}));
}

TEST(AsciiImportRun, TabFileWithFloatHoursAndPositionalFileWithCrEnds) {
  {
    const AsciiImport import = open_sample("ascii_tab_header_mmddyy_float_hours.dat");
    ST_ASCIIFORMAT f;
    f.skip_rows = 1;
    f.entry(AC_LINE) = {SOURCE_COLUMN, 1, "i"};
    f.entry(AC_POS) = {SOURCE_COLUMN, 2, "i"};
    f.entry(AC_DATE) = {SOURCE_COLUMN, 3, "MM/DD/YY"};
    f.entry(AC_TIME) = {SOURCE_COLUMN, 4, "float"};
    f.entry(AC_FIELD) = {SOURCE_COLUMN, 5, "f"};
    f.entry(AC_GRAD) = {SOURCE_CONSTANT, 0, "0.0"};
    std::vector<ST_TRX_RECORD> r;
    ASSERT_EQ(import.read(f, 5, r).imported, 2);
    EXPECT_EQ(r[0].Time, (ST_TIME{12, 30, 0}));
    EXPECT_EQ(r[1].Time, (ST_TIME{13, 0, 0}));
    EXPECT_EQ(r[1].Date, (ST_TIME{2020, 5, 17}));
  }
  const AsciiImport import = open_sample("ascii_positional_yyyymmdd_hhmmss_cr_ends.xyz");
  EXPECT_EQ(import.line_count(), 2);
  ST_ASCIIFORMAT f;
  f.entry(AC_DATE) = {SOURCE_COLUMN, 1, "YYYYMMDD"};
  f.entry(AC_TIME) = {SOURCE_COLUMN, 2, "hhmmss"};
  f.entry(AC_LINE) = {SOURCE_COLUMN, 3, "i"};
  f.entry(AC_POS) = {SOURCE_COLUMN, 4, "i"};
  f.entry(AC_FIELD) = {SOURCE_COLUMN, 5, "f"};
  f.entry(AC_GRAD) = {SOURCE_CONSTANT, 0, "0.0"};
  std::vector<ST_TRX_RECORD> r;
  ASSERT_EQ(import.read(f, 5, r).imported, 2);
  EXPECT_EQ(r[0].Time, (ST_TIME{12, 30, 45}));
  EXPECT_EQ(r[0].mSec, 500);
  EXPECT_EQ(r[1].Pos, 4);
}

// Only the first lines are kept for the preview; the import walks the bytes for the rest.
// Lines on both sides of that border read alike: blank lines, the three line ends, bad lines
// named by their physical numbers, and the progress counting every line.
TEST(AsciiImportRun, LinesBeyondThoseKeptForThePreviewReadAlike) {
  std::string text = "Line,Pos,Date,Time,Field,Grad\n";
  std::int64_t physical = 1;
  std::vector<std::int64_t> bad_lines;
  std::vector<std::int32_t> positions;
  const char* const ends[] = {"\n", "\r\n", "\r"};
  for (int i = 1; i <= 3 * KEPT_LINES; ++i) {
    if (i % 30 == 0) {
      text += " \t\r\n";  // a blank line between data lines
      ++physical;
    }
    const bool bad = i == KEPT_LINES - 2 || i == KEPT_LINES || i == 2 * KEPT_LINES + 7;
    text += "3," + std::to_string(i) + ",20/05/17,12:30:00," + (bad ? "-1" : "48000.5") + ",1.25";
    text += i == 3 * KEPT_LINES ? "" : ends[i % 3];  // the last line without an end
    ++physical;
    (bad ? bad_lines.push_back(physical) : positions.push_back(i));
  }
  const AsciiImport import(text);
  EXPECT_EQ(import.line_count(), 3 * KEPT_LINES + 1);
  EXPECT_EQ(import.first_lines().size(), static_cast<std::size_t>(KEPT_LINES));
  ST_ASCIIFORMAT f = six_columns("DD/MM/YY");
  f.skip_rows = 1;
  std::vector<ST_TRX_RECORD> r;
  std::vector<std::int64_t> progress;
  const auto result = import.read(f, 6, r, [&](std::int64_t done) {
    progress.push_back(done);
    return true;
  });
  EXPECT_EQ(result.data_lines, 3 * KEPT_LINES);
  ASSERT_EQ(r.size(), positions.size());
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].Pos, positions[i]);
    EXPECT_EQ(r[i].Field, 48000.5);
    EXPECT_EQ(r[i].Date, (ST_TIME{2017, 5, 20}));
  }
  std::vector<std::int64_t> named;
  for (const AsciiImport::LineError& e : result.errors) named.push_back(e.line);
  EXPECT_EQ(named, bad_lines);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), import.line_count());
  EXPECT_TRUE(import.preview(MAX_SKIP_ROWS).more);
}

// n good data lines for six_columns("YY/MM/DD"): lines of 10,000 readings, a second apart.
std::string survey_table(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const int t = i % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    s += std::to_string(1 + i / 10000) + "," + std::to_string(1 + i % 10000) + ",20/05/17," + time +
         ",48000.5,1.25\n";
  }
  return s;
}

// An import stopped by its progress keeps nothing it read, reports no line, and adds nothing
// to a model that already holds a line; one that goes on adds every reading.
TEST(AsciiImportRun, AStoppedImportKeepsAndAddsNothing) {
  const AsciiImport import(survey_table(30'000));
  const ST_ASCIIFORMAT f = six_columns("YY/MM/DD");
  T_TRXDATA data;
  ASSERT_TRUE(AsciiImport(survey_table(5)).run(f, 6, data).added);
  int calls = 0;
  const auto r = import.run(f, 6, data, [&](std::int64_t) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);  // stopped at once, not read to the end
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.imported, 0);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(r.added);
  EXPECT_TRUE(r.status.ok());
  EXPECT_EQ(data.count_survey_records(), 5);

  const auto whole = import.run(f, 6, data, [](std::int64_t) { return true; });
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.imported, 30'000);
  EXPECT_EQ(data.count_survey_records(), 30'005);
}

// Making the room ready for the readings of a large file takes a while before the first line is
// read: the import asks whether to go on between its slices, and a stop then ends it with
// nothing read.
TEST(AsciiImportRun, AStopIsTakenWhileTheRoomForTheReadingsIsMadeReady) {
  const int lines = 700'000;  // room of about 78 MB
  const AsciiImport import(survey_table(lines));
  const ST_ASCIIFORMAT f = six_columns("YY/MM/DD");
  std::vector<ST_TRX_RECORD> readings;
  int asked_before_reading = 0;
  auto r = import.read(f, 6, readings, [&](std::int64_t) {
    if (!readings.empty()) return false;
    ++asked_before_reading;
    return true;
  });
  EXPECT_GE(asked_before_reading, 2) << "times asked before the first line was read";
  EXPECT_TRUE(r.stopped);

  int calls = 0;
  r = import.read(f, 6, readings, [&](std::int64_t) {
    ++calls;
    EXPECT_TRUE(readings.empty()) << "a line was read before the first question";
    return false;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.imported, 0);
  EXPECT_TRUE(readings.empty());
}

// The dialog's way: the import reads on a worker, which is cancelled while it reads; the model,
// which only the owner's thread touches, is left as it was. The worker holds at its first
// progress until the cancel is asked, so the cancel surely comes in the middle of the run.
TEST(AsciiImportRun, AnImportCancelledOnItsWorkerLeavesTheModelUnchanged) {
  const AsciiImport import(survey_table(20'000));
  const ST_ASCIIFORMAT f = six_columns("YY/MM/DD");
  T_TRXDATA data;
  std::vector<ST_TRX_RECORD> readings;
  AsciiImport::Result result;
  std::atomic<bool> reading{false};
  WorkerJob job;
  ASSERT_TRUE(job.start([&](WorkerJob::Control& c) {
                   result = import.read(f, 6, readings, [&](std::int64_t done) {
                     reading = true;
                     while (!c.stop_asked())
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     return c.report(done, import.line_count());
                   });
                 })
                  .ok());
  for (int i = 0; i < 60'000 && !reading; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(reading);
  job.cancel();
  EXPECT_FALSE(job.running());
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(readings.empty());
  import.add(result, std::move(readings), data);
  EXPECT_FALSE(result.added);
  EXPECT_EQ(data.survey_count(), 0);
}

TEST(AsciiImportHeader, LabelsFromHeaderLine) {
  std::vector<std::string> labels = default_column_labels(6);
  EXPECT_EQ(labels.front(), "Ch1");
  EXPECT_EQ(labels.back(), "Ch6");
  ASSERT_TRUE(header_column_labels("//X Y Date/Time Field Grad Note", labels));
  EXPECT_EQ(labels, (std::vector<std::string>{"X", "Y", "Date/Time", "Field", "Grad", "Note"}));
  const auto before = labels;
  EXPECT_FALSE(header_column_labels("A B C D", labels));
  EXPECT_EQ(labels, before);
}

}  // namespace
}  // namespace trx
