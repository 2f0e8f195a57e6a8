// Binary data file: exact bytes, the section and merge rules, choice by name, damaged files.
#include "survey/binaryfile.hpp"
#include "survey/textfile.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"
#include "tools/sample_survey.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

namespace trx {
namespace {

using test::Bytes;
using test::read_bytes;
using test::summary;
using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

// Two readings of line 12 whose padding bytes are not zero.
std::vector<ST_TRX_RECORD> padded_records() {
  // Field values are chosen so that every member, including all three padding areas, holds a byte
  // that a reader zeroing or skipping padding would lose; b differs from a in Pos and in two
  // padding bytes, so the two images are told apart.
  ST_TRX_RECORD a{};
  a.flags = 1;
  a.M = 'G';
  a.pad_3 = 0xA5;
  a.Date = ST_TIME{2019, 3, 7};
  a.Time = ST_TIME{10, 15, 2};
  a.Line = 12;
  a.Pos = -3;
  a.Longitude = 7.25;
  a.Latitude = 46.5;
  a.GPS_X = 371250.125;
  a.GPS_Y = 5118400.5;
  a.GPS_Z = 512.0;
  a.A = 7;
  a.pad_68[0] = 1;
  a.pad_68[3] = 0xFF;
  a.Field = 47850.125;
  a.CorrD = -1.5;
  a.Grad = 0.75;
  a.Err = 0.25F;
  a.D = 1.5F;
  a.Note = 41;
  a.mSec = 7;
  a.pad_108[2] = 0x42;
  // b starts as a full copy of a, so only the three members changed below differ between the two
  // readings.
  ST_TRX_RECORD b = a;
  b.Pos = -2;
  b.pad_3 = 0;
  b.pad_108[3] = 0x99;
  return {a, b};
}

// The record image written out field by field, independently of the struct layout.
void image(Bytes& out, const ST_TRX_RECORD& r) {
  // Writing member by member, in file order, keeps the expected image tied to the file format
  // rather than to the struct's in-memory layout; with this test data the image comes to 112 bytes
  // per record, which the size check in the writer test relies on.
  out.le(r.flags).raw(std::string_view(&r.M, 1)).u8(r.pad_3);
  out.i16(r.Date.year()).i16(r.Date.month()).i16(r.Date.day());
  out.i16(r.Time.hour()).i16(r.Time.minute()).i16(r.Time.second());
  out.i32(r.Line)
      .i32(r.Pos)
      .f64(r.Longitude)
      .f64(r.Latitude)
      .f64(r.GPS_X)
      .f64(r.GPS_Y)
      .f64(r.GPS_Z);
  out.i32(r.A);
  for (const auto p : r.pad_68) out.u8(p);
  out.f64(r.Field).f64(r.CorrD).f64(r.Grad).f32(r.Err).f32(r.D).i16(r.Note).i16(r.mSec);
  for (const auto p : r.pad_108) out.u8(p);
}

// Header with version, counts and totals (no blocks, no end block).
Bytes header(std::int16_t version, std::int32_t survey, std::int32_t base,
             std::int32_t survey_total = 0, std::int32_t base_total = 0) {
  Bytes b;
  // 8 magic bytes, a 2-byte version and four 4-byte counts make a 26-byte header; the byte offsets
  // used by the damaged-file cases (8 for the version, 10 for the survey line count) follow from
  // this order.
  b.raw("<TRXBIN>").i16(version).i32(survey).i32(base).i32(survey_total).i32(base_total);
  return b;
}

Bytes& line_head(Bytes& b, std::int32_t number, std::int16_t kind, std::int32_t count,
                 ST_TIME date = {}) {
  // A line head is 16 bytes: 4 for the number, 2 for the kind, 4 for the record count and 6 for
  // the date.
  return b.i32(number).i16(kind).i32(count).i16(date.year()).i16(date.month()).i16(date.day());
}

// A survey file of one line holding the records.
std::string survey_file(std::int32_t stored_number, const std::vector<ST_TRX_RECORD>& records) {
  Bytes b = header(1, 1, 0, static_cast<std::int32_t>(records.size()), 0);
  // The type-0 block of length 0 ends the block list, and its 6 bytes put the section mark at
  // offset 32.
  b.i16(0).i32(0).raw("[S-DATA]");
  line_head(b, stored_number, 1, static_cast<std::int32_t>(records.size()));
  for (const auto& r : records) image(b, r);
  b.raw("</TRXBIN>");
  return b.s;
}

TEST(BinaryFile, WriterProducesTheExactBytesAndPaddingReadsBack) {
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(padded_records()));
  ASSERT_TRUE(data.add_records(std::vector{test::reading('A', 1)}));
  SaveSelection sel = SaveSelection::all(data);
  sel.base = false;  // survey lines only: no "[A-DATA]", base count 0
  TempDir dir;
  const std::string file = dir.path("exact.trxb");
  ASSERT_TRUE(write_binary_file(file, data, sel).ok());
  const std::string expected = survey_file(12, padded_records());
  // Worked size: 26 header + 6 block end + 8 section mark + 16 line head + 2 × 112 records + 9 end
  // mark = 289 bytes.
  ASSERT_EQ(expected.size(), 26U + 6 + 8 + 16 + 2 * 112 + 9);
  EXPECT_EQ(read_bytes(file), expected);

  T_TRXDATA back;
  std::int64_t added = 0;
  ASSERT_TRUE(read_data_file(file, back, &added).ok());
  EXPECT_EQ(added, 2);
  EXPECT_EQ(back.base_count(), 0);
  ASSERT_EQ(back.survey_count(), 1);
  const auto& got = *back.survey_lines()[0]->records;
  ASSERT_EQ(got.size(), 2U);
  // Comparing raw memory of whole records proves the nonzero padding bytes survive reading, not
  // only the named fields.
  EXPECT_EQ(std::memcmp(got.data(), padded_records().data(), 2 * sizeof(ST_TRX_RECORD)), 0);
}

TEST(BinaryFile, BothListsRoundTripExactly) {
  T_TRXDATA data;
  ASSERT_TRUE(data.add_records(make_sample_survey()));
  SaveSelection sel = SaveSelection::all(data);
  // Dropping survey line index 3 shifts later lines down by one, which is why data's index 4 is
  // compared with back's index 3.
  sel.survey_lines[3] = false;
  TempDir dir;
  const std::string file = dir.path("sample.TRXB");
  ASSERT_TRUE(write_binary_file(file, data, sel).ok());
  T_TRXDATA back;
  ASSERT_TRUE(read_data_file(file, back).ok());
  ASSERT_EQ(back.survey_count(), data.survey_count() - 1);
  ASSERT_EQ(back.base_count(), 1);
  auto same = [](const ST_TRX_LINE& a, const ST_TRX_LINE& b) {
    return a.line_number == b.line_number && a.date == b.date &&
           a.record_count() == b.record_count() &&
           std::memcmp(a.records->data(), b.records->data(),
                       a.records->size() * sizeof(ST_TRX_RECORD)) == 0;
  };
  EXPECT_TRUE(same(*data.survey_lines()[4], *back.survey_lines()[3]));
  EXPECT_TRUE(same(*data.base_lines()[0], *back.base_lines()[0]));
}

TEST(BinaryFile, SectionsBlocksVersionsAndMerges) {
  const std::vector<ST_TRX_RECORD> line12 = padded_records();
  ST_TRX_RECORD base = test::reading('A', 0, ST_TIME{2019, 3, 7}, 5);
  const auto with_block = [&](std::int16_t version, std::string_view block) {
    Bytes b = header(version, 1, 1);
    b.raw(block).i16(0).i32(0).raw("[S-DATA]");
    line_head(b, 12, 1, 2);
    for (const auto& r : line12) image(b, r);
    b.raw("[A-DATA]");
    line_head(b, 0, 2, 1, ST_TIME{2019, 3, 7});
    image(b, base);
    return b.raw("</TRXBIN>").s;
  };
  // An unknown block of type 5 carries its length 3, so a reader must skip exactly the 3 bytes
  // "xyz" by that length to reach the end-of-blocks entry.
  const std::string block5 = Bytes().i16(5).i32(3).raw("xyz").s;
  const struct Case {
    const char* name;
    std::string bytes;
    bool twice;  // read the file a second time
    std::vector<std::string> lines;
  } cases[] = {
      {"version 1, both sections",
       with_block(1, ""),
       false,
       {"1 12 60001 0/0/0 2 pos -3 -2", "2 0 50001 2019/3/7 1 pos 5"}},
      {"version 0 and a type-5 block of 3 bytes",
       with_block(0, block5),
       false,
       {"1 12 60001 0/0/0 2 pos -3 -2", "2 0 50001 2019/3/7 1 pos 5"}},
      {"negative version",
       with_block(-4, block5 + block5),
       false,
       {"1 12 60001 0/0/0 2 pos -3 -2", "2 0 50001 2019/3/7 1 pos 5"}},
      {"reading again appends to line 12 and to the base date",
       with_block(1, ""),
       true,
       {"1 12 60001 0/0/0 4 pos -3 -2 -3 -2", "2 0 50001 2019/3/7 2 pos 5 5"}},
      {"stored number 7 with readings of line 8 gives one line 8",
       survey_file(7, {test::reading('S', 8, {}, 1)}),
       true,
       {"1 8 60001 0/0/0 2 pos 1 1"}},
      {"two stored lines of one number in one file give one line, in file order",
       [&] {
         Bytes b = header(1, 2, 0);
         b.i16(0).i32(0).raw("[S-DATA]");
         line_head(b, 12, 1, 2);
         for (const auto& r : line12) image(b, r);
         line_head(b, 12, 1, 1);
         image(b, test::reading('S', 12, {}, 9));
         return b.s;
       }(),
       false,
       {"1 12 60001 0/0/0 3 pos -3 -2 9"}},
      {"no end mark: the file's end ends the sections",
       survey_file(12, line12).substr(0, 40 + 16 + 224),
       false,
       {"1 12 60001 0/0/0 2 pos -3 -2"}},
      {"stored kind is ignored: the section decides",
       [&] {
         Bytes b = header(1, 0, 1);
         b.i16(0).i32(0).raw("[A-DATA]");
         line_head(b, 3, 1, 1, ST_TIME{2020, 1, 2});
         image(b, test::reading('S', 3));
         return b.s;
       }(),
       false,
       {"2 3 50001 2020/1/2 1 pos 0"}},
  };
  // Each case gets its own folder and an empty model, so only the bytes of that case decide the
  // summary.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.path("case.trxb");
    write_bytes(file, c.bytes);
    T_TRXDATA data;
    Status st = read_data_file(file, data);
    ASSERT_TRUE(st.ok()) << st.message();
    // The second read goes into the same model, so the expected summary shows what reading merges
    // into lines already present.
    if (c.twice) {
      st = read_data_file(file, data);
      ASSERT_TRUE(st.ok()) << st.message();
    }
    EXPECT_EQ(summary(data), c.lines);
  }
}

TEST(BinaryFile, NameDecidesTheFormat) {
  EXPECT_TRUE(is_binary_data_file_name("data.trxb"));
  // Case of the suffix and trailing blanks do not change the choice.
  EXPECT_TRUE(is_binary_data_file_name("data.TRXB  "));
  EXPECT_FALSE(is_binary_data_file_name("data.trx"));
  EXPECT_FALSE(is_binary_data_file_name("data.RHM"));
  EXPECT_FALSE(is_binary_data_file_name(""));

  TempDir dir;
  T_TRXDATA model;
  ASSERT_TRUE(model.add_records(padded_records()));
  // Each name is written once as binary and once as text; a read succeeds only when the name's
  // suffix matches how the bytes were written, so content alone never decides the format.
  for (const char* name : {"data.trx", "data.RHM", "data.TRXB"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(write_binary_file(dir.path(name), model, SaveSelection::all(model)).ok());
    T_TRXDATA data;
    const Status st = read_data_file(dir.path(name), data);
    EXPECT_EQ(st.ok(), std::string_view(name) == "data.TRXB") << st.message();
    ASSERT_TRUE(write_text_file(dir.path(name), model, SaveSelection::all(model), {}).ok());
    EXPECT_EQ(read_data_file(dir.path(name), data).ok(), std::string_view(name) != "data.TRXB");
  }
}

TEST(BinaryFile, DamagedFilesAddNothingAndSayWhy) {
  const std::string good = survey_file(12, padded_records());
  const std::string two_lines = [&] {
    Bytes b = header(1, 2, 0);
    b.i16(0).i32(0).raw("[S-DATA]");
    line_head(b, 1, 1, 1);
    image(b, test::reading('S', 1));
    line_head(b, 2, 1, 2);
    image(b, test::reading('S', 2));
    image(b, test::reading('S', 2));
    return b.raw("</TRXBIN>").s;
  }();
  // body builds one survey line of one reading, with the header's line count, the block bytes and
  // the line's stored record count as the three places a case can corrupt.
  const auto body = [](std::int32_t lines, std::string_view blocks, std::int32_t count) {
    Bytes b = header(1, lines, 0);
    b.raw(blocks).i16(0).i32(0).raw("[S-DATA]");
    line_head(b, 1, 1, count);
    image(b, test::reading('S', 1));
    return b.raw("</TRXBIN>").s;
  };
  const struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  } cases[] = {
      {"block length -6", body(1, Bytes().i16(1).i32(-6).s, 1), "negative length"},
      {"block length past the end", body(1, Bytes().i16(1).i32(4000).s, 1), "past the end"},
      {"record count -1", body(1, "", -1), "negative record count"},
      {"record count 2^31-1", body(1, "", std::numeric_limits<std::int32_t>::max()), "only"},
      {"line count beyond the file", body(1000000, "", 1), "ends before its 1000000 survey lines"},
      {"negative line count", body(-1, "", 1), "negative line count"},
      {"file cut in line 2", two_lines.substr(0, two_lines.size() - 9 - 50), "survey line 2 of 2"},
      {"file cut in line 2's head", two_lines.substr(0, 40 + 16 + 112 + 10), "survey line 2 of 2"},
      {"cut after the header", good.substr(0, 32), "ends before its 1 survey lines"},
      {"cut before the base-station section",
       [] {
         Bytes b = header(1, 1, 1);
         b.i16(0).i32(0).raw("[S-DATA]");
         line_head(b, 1, 1, 1);
         image(b, test::reading('S', 1));
         return b.s;
       }(),
       "ends before its 1 base-station lines"},
      {"more lines stored than the header counts",
       [&] {
         std::string s = two_lines;
         s[10] = 1;
         return s;
       }(),
       "neither a section nor its end mark"},
      {"version 2",
       [&] {
         std::string s = good;
         // Byte 8 is the first byte of the version.
         s[8] = 2;
         return s;
       }(),
       "version 2"},
      {"other magic", "<TRXBIM>" + good.substr(8), "not a binary data file"},
      {"cut in the header", good.substr(0, 20), "ends inside its header"},
      {"cut in the blocks", good.substr(0, 29), "ends inside its header blocks"},
      {"empty file", "", "not a binary data file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.path("bad.trxb");
    write_bytes(file, c.bytes);
    T_TRXDATA data;
    // The model already holds a reading, so an unchanged summary shows that a failed read leaves
    // existing lines as they were, not merely that an empty model stays empty.
    ASSERT_TRUE(data.add_records(std::vector{test::reading('S', 1, {}, 77)}));
    const auto before = summary(data);
    // Starting at -1 makes the check for 0 prove that the count was written on failure.
    std::int64_t added = -1;
    const Status st = read_data_file(file, data, &added);
    EXPECT_FALSE(st.ok());
    EXPECT_THAT(st.reason, HasSubstr(c.reason));
    EXPECT_EQ(st.file, file);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(summary(data), before);
  }

  T_TRXDATA data;
  TempDir dir;
  EXPECT_THAT(read_data_file(dir.path("missing.trxb"), data).reason, HasSubstr("cannot be opened"));
  // A path ending in "/." names a folder, so the read fails on opening rather than on parsing.
  EXPECT_FALSE(
      read_data_file(dir.root() + "/.", data).ok());  // a folder whose name ends in neither b nor B
  std::filesystem::create_directory(dir.path("folder.trxb"));
  EXPECT_FALSE(read_data_file(dir.path("folder.trxb"), data).ok());
  // The missing parent folder makes the write fail.
  EXPECT_FALSE(write_binary_file(dir.path("no/such/x.trxb"), data, SaveSelection::all(data)).ok());
}

// Lines of no readings are passed over while parsing, so a file of many of them costs about its
// own size and reads as success with nothing added.
TEST(BinaryFile, LinesOfNoReadingsAreSkippedWhileParsing) {
  constexpr std::int32_t empty_lines = 200000;
  // The header counts every empty line plus the one holding a reading, so the count matches what
  // is stored and the file is not damaged.
  Bytes b = header(1, empty_lines + 1, 0);
  b.i16(0).i32(0).raw("[S-DATA]");
  for (std::int32_t i = 0; i < empty_lines / 2; ++i) line_head(b, i + 1, 1, 0);
  line_head(b, 7, 1, 1);
  image(b, test::reading('S', 7));
  for (std::int32_t i = 0; i < empty_lines / 2; ++i) line_head(b, i + 1, 1, 0);
  b.raw("</TRXBIN>");

  MemoryByteSource in(b.s);
  std::vector<StoredLine> lines;
  // Parsing from memory shows the empty lines are dropped before any line is built, leaving one
  // StoredLine.
  ASSERT_TRUE(parse_binary_data(in, "empty.trxb", lines).ok());
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].line.line_number, 7);
  EXPECT_EQ(lines[0].line.record_count(), 1);

  TempDir dir;
  write_bytes(dir.path("empty.trxb"), b.s);
  T_TRXDATA data;
  std::int64_t added = -1;
  ASSERT_TRUE(read_data_file(dir.path("empty.trxb"), data, &added).ok());
  // Only the single reading counts as added; the empty lines add neither readings nor lines.
  EXPECT_EQ(added, 1);
  EXPECT_EQ(data.survey_count(), 1);
}

}  // namespace
}  // namespace trx
