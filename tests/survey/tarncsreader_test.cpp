// Stream files: measuring (extension chain, record size, channel count), the rate, the
// timeline around the first mark, batches, and the import's all-or-nothing and report.
#include "survey/tarncsreader.hpp"
#include "tests/survey/instrument_fixtures.hpp"
#include "tests/survey/native_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace trx {
namespace {

using test::Bytes;
using ::testing::HasSubstr;

using test::NdxBuilder;

std::int64_t measure(const std::string& bytes, bool scan, std::string* why = nullptr) {
  T_TARNCSREADER reader;
  reader.open_bytes(bytes);
  const std::int64_t n = reader.read_stream_header(scan);
  if (why != nullptr) *why = reader.failure();
  return n;
}

TEST(StreamFile, Measuring) {
  std::string ten = NdxBuilder().samples(10).b.s;
  ASSERT_EQ(ten.size(), 792U);
  EXPECT_EQ(measure(ten, false), 10);
  EXPECT_EQ(measure(ten + std::string(8, '\0'), false), 0);  // 800 bytes
  const std::string chained = NdxBuilder(10, 1, {100, 50}).samples(3).b.s;
  EXPECT_EQ(chained.size(), 662U + 3 * 28);
  EXPECT_EQ(measure(chained, false), 3);
  std::string why;
  EXPECT_EQ(measure(NdxBuilder(10, 2).samples(3).b.s, false, &why), 0);
  EXPECT_THAT(why, HasSubstr("2 channels"));
  // A chain whose lengths run past the end, a bad magic, a header cut short.
  EXPECT_EQ(measure(NdxBuilder().header_bytes(510, "\xB8\x0B").samples(3).b.s, false, &why), 0);
  EXPECT_THAT(why, HasSubstr("past the end"));
  EXPECT_EQ(measure("VRQ!" + ten.substr(4), false), 0);
  EXPECT_EQ(measure(ten.substr(0, 300), false), 0);
  EXPECT_EQ(measure(NdxBuilder(0).samples(2).b.s, false, &why), 0);
  EXPECT_THAT(why, HasSubstr("its sampling rate is not usable"));
  // "VRQ>" with no channel is a stream file with a damaged header, not some other file.
  EXPECT_EQ(measure(NdxBuilder(10, 0).samples(2).b.s, false, &why), 0);
  EXPECT_EQ(why, "its header gives 0 channels");
}

TEST(StreamFile, HeaderScale) {
  const auto scale = [](std::int32_t x, std::int8_t a, std::int8_t b, std::int16_t c) {
    unsigned char h[512] = {};
    std::memcpy(h + 66, &x, 4);
    h[462] = static_cast<unsigned char>(a);
    h[463] = static_cast<unsigned char>(b);
    std::memcpy(h + 464, &c, 2);
    return header_scale(h);
  };
  EXPECT_EQ(scale(1000, 0, 1, 4), 1000.0);
  EXPECT_EQ(scale(1000, 2, 1, 4), 500.0);
  EXPECT_EQ(scale(1000000, 1, 100, 1000), 10.0);  // no 16-bit wrap of c * b
  EXPECT_EQ(scale(std::bit_cast<std::int32_t>(-2048.0F), 1, 1, 1), 2048.0);
  EXPECT_NEAR(scale_stream_value(10, 7, 20), 1.000406, 1e-6);
}

TEST(StreamFile, TimelineAroundTheFirstMark) {
  const std::string bytes = NdxBuilder(10).samples(2).fix().samples(2).b.s;
  T_TARNCSREADER reader;
  reader.open_bytes(bytes);
  ASSERT_EQ(reader.read_stream_header(true), 11);
  std::vector<ST_TRX_RECORD> out;
  ASSERT_EQ(reader.read_stream_records(out, 8), 11);
  ASSERT_EQ(out.size(), 11U);
  const struct {
    ST_TIME time;
    std::int16_t ms;
  } expected[] = {{{7, 59, 59}, 800}, {{7, 59, 59}, 900}, {{8, 0, 0}, 0}, {{8, 0, 0}, 100}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].Time, expected[i].time) << i;
    EXPECT_EQ(out[i].mSec, expected[i].ms) << i;
    EXPECT_EQ(out[i].Date, (ST_TIME{2020, 1, 1})) << i;
    EXPECT_EQ(out[i].M, 'A');
    EXPECT_EQ(out[i].flags, FLAG_MSEC_VALID);
  }
  EXPECT_DOUBLE_EQ(out[0].Latitude, 40.5);
  EXPECT_DOUBLE_EQ(out[0].Longitude, 116.5);
  EXPECT_DOUBLE_EQ(out[0].GPS_Z, 5050.0);
  EXPECT_EQ(reader.read_stream_records(out, 8), 0);

  // 2048 Hz: sample 2047 after the mark lies 999.51 ms on: the next second, mSec 0.
  NdxBuilder fast(2048);
  fast.fix().samples(2047 - 6);
  T_TARNCSREADER r2;
  r2.open_bytes(fast.b.s);
  ASSERT_EQ(r2.read_stream_header(true), 2048);
  ASSERT_EQ(r2.read_stream_records(out, 0), 2000);
  ASSERT_EQ(r2.read_stream_records(out, 0), 48);
  EXPECT_EQ(out.back().Time, (ST_TIME{0, 0, 1}));
  EXPECT_EQ(out.back().mSec, 0);
}

TEST(StreamFile, BatchesSkippedSamplesAndBadSync) {
  NdxBuilder big(10);
  big.fix().samples(4500 - 7);
  T_TARNCSREADER reader;
  reader.open_bytes(big.b.s);
  ASSERT_EQ(reader.read_stream_header(true), 4500);
  std::vector<ST_TRX_RECORD> out;
  EXPECT_EQ(reader.read_stream_records(out, 0), 2000);
  EXPECT_EQ(reader.read_stream_records(out, 0), 2000);
  EXPECT_EQ(reader.read_stream_records(out, 0), 500);
  EXPECT_EQ(reader.read_stream_records(out, 0), 0);

  // w3 0: the sample is left out and counted; the counter still advances.
  NdxBuilder zero(10);
  zero.fix().record(0, 0, 1, 1, 0).record();
  reader.open_bytes(zero.b.s);
  ASSERT_EQ(reader.read_stream_header(true), 9);
  EXPECT_EQ(reader.read_stream_records(out, 0), 9);
  EXPECT_EQ(out.size(), 8U);
  EXPECT_EQ(reader.skipped_samples(), 1);
  EXPECT_EQ(out.back().mSec, 800);

  // A bad sync word after the scan's end: the readings before it stay, then -1.
  NdxBuilder sync(10);
  sync.fix().samples(2).record(0, 0, 10, 7, 20, 0x1234).samples(1);
  reader.open_bytes(sync.b.s);
  ASSERT_EQ(reader.read_stream_header(true), 11);
  EXPECT_EQ(reader.read_stream_records(out, 0), 9);
  EXPECT_EQ(out.size(), 9U);
  EXPECT_EQ(reader.read_stream_records(out, 0), -1);
  EXPECT_THAT(reader.failure(), HasSubstr("record 10 has a bad sync word"));

  // Without a mark the scan fails (the plain count still lists the file).
  std::string why;
  EXPECT_EQ(measure(NdxBuilder().samples(5).b.s, false), 5);
  EXPECT_EQ(measure(NdxBuilder().samples(5).b.s, true, &why), 0);
  EXPECT_THAT(why, HasSubstr("no time mark"));
}

TEST(StreamFile, ImportReportsLeftOutFilesAndFailsWhenNothingCame) {
  test::TempDir dir;
  test::write_bytes(dir.path("good.ndx"), NdxBuilder().fix().samples(3).b.s);
  test::write_bytes(dir.path("nomark.ndx"), NdxBuilder().samples(5).b.s);
  ProjectionSettings projection;
  T_TRXDATA data;
  StreamImportReport report;
  Status st = import_stream_files({{dir.path("nomark.ndx"), 5}}, 8, projection, data, report);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(data.base_count(), 0);
  ASSERT_EQ(report.left_out.size(), 1U);
  EXPECT_THAT(report.left_out[0], HasSubstr("nomark.ndx: it holds no time mark"));

  st = import_stream_files({{dir.path("nomark.ndx"), 5}, {dir.path("good.ndx"), 10}}, 8, projection,
                           data, report);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(report.imported, 10);
  EXPECT_EQ(report.left_out.size(), 1U);
  EXPECT_TRUE(report.cut_short.empty());
  EXPECT_EQ(data.base_count(), 1);

  // A bad record after the scan: the readings before it are imported, and the file is named
  // as read up to them, not as left out.
  NdxBuilder sync(10);
  sync.fix().samples(2).record(0, 0, 10, 7, 20, 0x1234).samples(1);
  test::write_bytes(dir.path("cut.ndx"), sync.b.s);
  st = import_stream_files({{dir.path("cut.ndx"), 11}}, 8, projection, data, report);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_TRUE(report.left_out.empty());
  ASSERT_EQ(report.cut_short.size(), 1U);
  EXPECT_EQ(report.cut_short[0].name, "cut.ndx");
  EXPECT_EQ(report.cut_short[0].readings, 9);
  EXPECT_THAT(report.cut_short[0].why, HasSubstr("bad sync word"));

  // A read stopped before its second batch fails and keeps nothing.
  std::vector<ST_TRX_RECORD> readings(1);
  int asked = 0;
  st = read_stream_files({{dir.path("good.ndx"), 10}, {dir.path("cut.ndx"), 11}}, 8, projection,
                         readings, report, [&asked] { return ++asked < 2; });
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(readings.empty());
}

// A pre-allocated logger file: 27 readings, then zeros to 2 GB (sparse, so it costs no disk).
// The import takes the readings with memory near what they need, and the new line's array
// holds no room for the millions of records the size claims.
TEST(StreamFile, APreallocatedFileCostsMemoryOnlyForTheReadingsItHolds) {
  test::TempDir dir;
  const std::string path = dir.path("preallocated.ndx");
  test::write_bytes(path, NdxBuilder().fix().samples(20).b.s);  // 7 + 20 readings
  // Records of 28 bytes after the header of 512, to about 2 GB.
  std::filesystem::resize_file(path, 512 + 28 * ((std::uintmax_t{2} << 30) / 28));
  std::string why;
  const std::int64_t count = count_stream_records(path, &why);
  ASSERT_GT(count, 60'000'000) << why;
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  T_TRXDATA data;
  StreamImportReport report;
  const Status st = import_stream_files({{path, count}}, 8, ProjectionSettings{}, data, report);
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_EQ(report.imported, 27);
  ASSERT_EQ(data.base_count(), 1);
  EXPECT_LE(data.base_lines()[0]->records->capacity(), 1100U);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "peak grew by kB";
}

// A damaged header whose scale makes the sampling rate tiny but positive would date every
// sample beyond the calendar: the file is refused with the reason instead.
TEST(StreamFile, TinyRateIsRefused) {
  std::ifstream in(std::string(TRX_TEST_DATA_DIR) + "/stream_tiny_rate.ndx", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 988U);
  std::string why;
  EXPECT_EQ(measure(bytes, true, &why), 0);
  EXPECT_EQ(why, "its sampling rate is not usable");
}

}  // namespace
}  // namespace trx
