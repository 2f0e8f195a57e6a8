// Sample survey generator: deterministic, consistent times, the anomaly and the base curve; the
// trx-sample command line.
#include "survey/trxdata.hpp"
#include "survey/datafile.hpp"
#include "tools/sample_survey.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace trx {
namespace {

TEST(SampleSurvey, DeterministicAndPhysicallyConsistent) {
  const auto records = make_sample_survey();
  const auto again = make_sample_survey();
  ASSERT_EQ(records.size(), again.size());
  EXPECT_EQ(std::memcmp(records.data(), again.data(), records.size() * sizeof(ST_TRX_RECORD)), 0);
  EXPECT_NE(std::memcmp(records.data(), make_sample_survey(1).data(), sizeof(ST_TRX_RECORD)), 0);

  // Readings of one line are one second apart; every record has a valid mode and note.
  std::map<char, int> modes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ST_TRX_RECORD& r = records[i];
    ++modes[r.M];
    ASSERT_TRUE(r.M == 'S' || r.M == 'G' || r.M == 'A') << i;
    ASSERT_GE(r.Note, 1);
    ASSERT_LE(r.Note, NOTE_COUNT);
    EXPECT_EQ(r.Date, (ST_TIME{2019, 3, 7})) << i;
    if (i > 0 && records[i - 1].M == r.M && records[i - 1].Line == r.Line) {
      const std::int32_t step = date_time_to_seconds(r.Date, r.Time) -
                                date_time_to_seconds(records[i - 1].Date, records[i - 1].Time);
      ASSERT_EQ(step, r.M == 'A' ? 5 : 1) << i;
    }
    ASSERT_NEAR(r.Latitude, 46.2, 0.1);
    ASSERT_NEAR(r.Longitude, 7.3, 0.1);
    EXPECT_EQ(r.Grad != 0.0, r.M == 'G') << i;
  }
  EXPECT_GT(modes['S'], 0);
  EXPECT_GT(modes['G'], 0);
  EXPECT_GT(modes['A'], 0);

  // The base station sees only the diurnal curve: a spread of tens of nT at most, apart from
  // its spikes. The survey sees the dipole: hundreds of nT above the background.
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(records));
  EXPECT_EQ(data.survey_count(), 12);
  ASSERT_EQ(data.base_count(), 1);
  std::vector<double> base;
  for (const auto& r : *data.base_lines()[0]->records) base.push_back(r.Field);
  std::sort(base.begin(), base.end());
  EXPECT_LT(base[base.size() - 3] - base[0], 20.0);
  EXPECT_GT(base.back() - base[base.size() / 2], 100.0);  // a spike
  double survey_max = 0.0;
  for (const auto& line : data.survey_lines()) {
    for (const auto& r : *line->records)
      survey_max = std::max(survey_max, r.Field - data.mean_base_field());
  }
  EXPECT_GT(survey_max, 150.0);
}

}  // namespace
}  // namespace trx

namespace trx {
namespace {

TEST(SampleSurvey, WrittenFileReadsBackIntoTheSameLines) {
  const std::string file =
      ::testing::TempDir() + "sample-survey-" + std::to_string(::getpid()) + ".trx";
  ASSERT_TRUE(write_sample_survey(file).ok());
  T_TRXDATA data;
  const Status st = read_data_file(file, data);
  std::remove(file.c_str());
  ASSERT_TRUE(st.ok()) << st.message();
  T_TRXDATA direct;
  ASSERT_TRUE(direct.add_records(make_sample_survey()));
  std::vector<std::string> a, b;
  for (const T_TRXDATA* d : {&data, &direct}) {
    auto& out = d == &data ? a : b;
    for (const auto& line : d->survey_lines()) out.push_back(line_label(*line));
    for (const auto& line : d->base_lines()) out.push_back(line_label(*line));
  }
  EXPECT_EQ(a, b);
  EXPECT_FALSE(write_sample_survey(file + ".missing/x.trx").ok());
}

}  // namespace
}  // namespace trx

namespace trx {
namespace {

// The command line of trx-sample, run in a folder of its own: an argument that looks like an
// option prints the usage and writes nothing there.
TEST(SampleSurveyCommand, AnOptionPrintsTheUsageAndWritesNothing) {
  namespace fs = std::filesystem;
  struct Case {
    std::string argument;
    int exit_code;
    std::string usage_on;  // "out", "err" or "" for none
    std::vector<std::string> files_after;
  };
  const Case cases[] = {
      {"--help", 0, "out", {}},
      {"-h", 0, "out", {}},
      {"-o", 2, "err", {}},
      {"survey.trx", 0, "", {"survey.trx"}},
  };
  const fs::path root =
      fs::path(::testing::TempDir()) / ("trx-sample-command-" + std::to_string(::getpid()));
  int row = 0;
  for (const Case& c : cases) {
    const fs::path folder = root / std::to_string(++row), out = root / "out", err = root / "err";
    fs::create_directories(folder);
    const std::string command = "cd '" + folder.string() + "' && '" TRX_SAMPLE_BINARY "' " +
                                c.argument + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.argument;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.argument;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename());
    EXPECT_EQ(files, c.files_after) << c.argument;
    for (const char* stream : {"out", "err"}) {
      std::ifstream f(root / stream);
      const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text.rfind("usage: trx-sample FILE\n", 0) == 0, c.usage_on == stream)
          << c.argument << " on std" << stream << ": " << text;
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace trx
