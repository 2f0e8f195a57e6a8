// Bounded byte sources: byte order, reads that would pass the end, and the one open routine
// that refuses anything but a regular file (for every reader that uses it).
#include "survey/bytesource.hpp"
#include "survey/datafile.hpp"
#include "tests/survey/native_fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace trx {
namespace {

using test::TempDir;
using test::write_bytes;
using ::testing::HasSubstr;

TEST(ByteSource, ByteOrdersAndBoundedReads) {
  std::string out;
  put_be(out, std::int32_t{0x01020304});
  put_le(out, std::int16_t{-2});
  put_be(out, 1.5);
  ASSERT_EQ(out.size(), 14U);
  EXPECT_EQ(out.substr(0, 6), std::string("\x01\x02\x03\x04\xFE\xFF", 6));
  EXPECT_EQ(out.substr(6, 2), std::string("\x3F\xF8", 2));

  MemoryByteSource in(out);
  std::int32_t i = 0;
  std::int16_t s = 0;
  double d = 0;
  ASSERT_TRUE(get_be(in, i) && get_le(in, s) && get_be(in, d));
  EXPECT_EQ(i, 0x01020304);
  EXPECT_EQ(s, -2);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(in.remaining(), 0U);
  EXPECT_FALSE(get_le(in, s));
  EXPECT_EQ(s, -2);  // a refused read leaves the value

  MemoryByteSource short_source(std::string_view("abc"));
  EXPECT_FALSE(short_source.skip(4));
  std::uint32_t u = 7;
  EXPECT_FALSE(get_le(short_source, u));
  EXPECT_EQ(short_source.remaining(), 3U);
}

TEST(ByteSource, FileSourceIsBoundedBySize) {
  TempDir dir;
  const std::string file = dir.path("five");
  write_bytes(file, "12345");
  FileByteSource in(file);
  ASSERT_TRUE(in.is_open()) << in.open_failure();
  EXPECT_EQ(in.remaining(), 5U);
  char b[3] = {};
  EXPECT_TRUE(in.skip(1));
  EXPECT_FALSE(in.skip(5));
  EXPECT_TRUE(in.read(b, 3));
  EXPECT_EQ(std::string_view(b, 3), "234");
  EXPECT_FALSE(in.read(b, 2));
  EXPECT_EQ(in.remaining(), 1U);
}

// A named pipe without a writer used to hang the open for ever; a device link read without
// end. Both are refused at once, by the binary and the text reader alike.
TEST(ByteSource, OnlyRegularFilesAreOpened) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.path("pipe.trx").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.path("pipe.trxb").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir.path("zero.trx"));
  std::filesystem::create_symlink("/dev/zero", dir.path("zero.trxb"));
  std::filesystem::create_directory(dir.path("folder.trx"));
  std::filesystem::create_directory(dir.path("folder.trxb"));
  const struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"pipe.trx", "it is a named pipe, not a regular file"},
      {"pipe.trxb", "it is a named pipe, not a regular file"},
      {"zero.trx", "it is a character device, not a regular file"},
      {"zero.trxb", "it is a character device, not a regular file"},
      {"folder.trx", "it is a folder"},
      {"folder.trxb", "it is a folder"},
      {"missing.trxb", "cannot be opened: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InputFile input(dir.path(c.name));
    EXPECT_FALSE(input.is_open());
    EXPECT_THAT(input.reason(), HasSubstr(c.reason));
    T_TRXDATA data;
    std::int64_t added = -1;
    const Status st = read_data_file(dir.path(c.name), data, &added);
    EXPECT_FALSE(st.ok());
    EXPECT_THAT(st.reason, HasSubstr(c.reason));
    EXPECT_EQ(st.file, dir.path(c.name));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(data.survey_count(), 0);
  }
  // A link to a regular file is followed.
  write_bytes(dir.path("real"), "x");
  std::filesystem::create_symlink(dir.path("real"), dir.path("link"));
  const InputFile linked(dir.path("link"));
  EXPECT_TRUE(linked.is_open());
  EXPECT_EQ(linked.size(), 1U);
}

}  // namespace
}  // namespace trx
