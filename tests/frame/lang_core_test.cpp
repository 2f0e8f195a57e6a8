// The parameter set's text form, the PE resource reader and the built-in string table.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/pe_resources.hpp"
#include "frame/trxextpar.hpp"
#include "resources/main/strings/strings.hpp"
#include "tests/frame/pe_writer.hpp"

namespace {

using trx::PeResources;
using trx::T_TRXEXTPAR;

// ---- parameter set ----

TEST(ExtPar, DefaultsFormatExactlyAndReadBack) {
  const T_TRXEXTPAR defaults;
  // Fields are written in this order: a leading 1, the quoted ellipsoid name, zone width, central
  // meridian, elevation, longitude and latitude.
  EXPECT_EQ(defaults.format_ext_params(), "1,\"WGS-84\",6,117,0,110,30");
  T_TRXEXTPAR read;
  // Three fields start changed, so the equality afterwards proves that parsing overwrote each of
  // them.
  read.ellipsoid_name = "x";
  read.zone_width = 3;
  read.longitude = 1;
  ASSERT_TRUE(read.parse_ext_params(defaults.format_ext_params()));
  EXPECT_EQ(read, defaults);
}

// Reals are written in the shortest form for their own type: 117.1f appears as 117.1, not its
// longer double expansion. The comparisons of bits show that parsing gives back the very same
// float and double.
TEST(ExtPar, FloatAndDoubleFieldsRoundTripBitExact) {
  T_TRXEXTPAR p;
  p.ellipsoid_name = "Krassovsky";
  p.zone_width = 3;
  p.central_meridian = 117.1f;
  p.elevation = 12.5f;
  p.longitude = -0.1;
  p.latitude = 30.123456789;
  const std::string text = p.format_ext_params();
  EXPECT_EQ(text, "1,\"Krassovsky\",3,117.1,12.5,-0.1,30.123456789");
  T_TRXEXTPAR q;
  ASSERT_TRUE(q.parse_ext_params(text));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(q.central_meridian),
            std::bit_cast<std::uint32_t>(p.central_meridian));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(q.latitude), std::bit_cast<std::uint64_t>(p.latitude));
  EXPECT_EQ(q, p);
}

// The name holds a quote, a comma and blanks. The round trip shows that none of them splits the
// value when it is read back.
TEST(ExtPar, NameWithQuoteAndBlanksRoundTrips) {
  T_TRXEXTPAR p;
  p.ellipsoid_name = "Beijing \"54\", old";
  T_TRXEXTPAR q;
  ASSERT_TRUE(q.parse_ext_params(p.format_ext_params()));
  EXPECT_EQ(q.ellipsoid_name, p.ellipsoid_name);
}

// Parsing assigns fields as it reads them and stops at the first fault. Fields read before the
// fault keep their new values, and later fields keep their defaults. A value out of range, such as
// 70000 for the 16-bit zone or 1e39 for the float meridian, fails without being stored. The first
// number can be any version, blanks separate values, and single quotes work too.
TEST(ExtPar, BadTextsChangeOnlyWhatWasReadBeforeTheFault) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    std::int16_t zone;
    float meridian;
  };
  const Case cases[] = {
      {"x,\"Krassovsky\",3", false, "WGS-84", 6, 117.0f},      // no leading number: nothing changes
      {"", false, "WGS-84", 6, 117.0f},                        // empty
      {"1,\"Krassovsky\",3", false, "Krassovsky", 3, 117.0f},  // too few values: name and zone only
      {"1,\"Krassovsky\",70000,1", false, "Krassovsky", 6, 117.0f},  // zone outside 16 bits
      {"1,\"K\",3,1e39,0,0,0", false, "K", 3, 117.0f},               // meridian outside float
      {"7 'K' 3 100 1 2 3", true, "K", 3, 100.0f},  // any version, blanks, other quotes
  };
  for (const Case& c : cases) {
    T_TRXEXTPAR p;
    EXPECT_EQ(static_cast<bool>(p.parse_ext_params(c.text)), c.ok) << c.text;
    EXPECT_EQ(p.ellipsoid_name, c.name) << c.text;
    EXPECT_EQ(p.zone_width, c.zone) << c.text;
    EXPECT_EQ(p.central_meridian, c.meridian) << c.text;
  }
}

// NaN and infinities take the field's default and are reported; negative values stay; the
// name keeps its first 32 characters, whole.
TEST(ExtPar, NonFiniteValuesFallBackAndLongNamesAreCut) {
  // The UTF-8 name is 40 characters of three bytes each. It is cut to 96 bytes, which is 32 whole
  // characters, so the limit counts characters and does not split one.
  const std::string long_ascii(40, 'E');
  std::string long_utf8;
  for (int i = 0; i < 40; ++i) long_utf8 += "\xE5\x8C\x97";  // 40 times a three-byte character
  const struct Case {
    std::string text;
    bool ok;
    std::string name;
    float meridian, elevation;
    double longitude, latitude;
  } cases[] = {
      {"1,\"K\",3,NaN,Inf,-Inf,nan", false, "K", 117.0f, 0.0f, 110.0, 30.0},
      {"1,\"K\",3,-300,-5,-70.5,-33.25", true, "K", -300.0f, -5.0f, -70.5, -33.25},
      {"1,\"K\",3,100,1,infinity,2", false, "K", 100.0f, 1.0f, 110.0, 2.0},
      {"1,\"" + long_ascii + "\",6,117,0,110,30", true, long_ascii.substr(0, 32), 117.0f, 0.0f,
       110.0, 30.0},
      {"1,\"" + long_utf8 + "\",6,117,0,110,30", true, long_utf8.substr(0, 96), 117.0f, 0.0f, 110.0,
       30.0},
  };
  // Even after a fallback, formatting the result and parsing it back gives an equal parameter set.
  // In the third case, latitude 2 is still read after the infinite longitude, so a value that is
  // not finite reports a failure without stopping the parse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    T_TRXEXTPAR p;
    const trx::Status st = p.parse_ext_params(c.text);
    EXPECT_EQ(st.ok(), c.ok) << st.message();
    EXPECT_EQ(p.ellipsoid_name, c.name);
    EXPECT_EQ(p.central_meridian, c.meridian);
    EXPECT_EQ(p.elevation, c.elevation);
    EXPECT_EQ(p.longitude, c.longitude);
    EXPECT_EQ(p.latitude, c.latitude);
    T_TRXEXTPAR q;
    EXPECT_TRUE(q.parse_ext_params(p.format_ext_params()));
    EXPECT_EQ(q, p);
  }
}

// ---- PE resource reader ----

// The offset of the pixels that a BMP file header names.
std::uint32_t pixel_offset(const std::vector<std::uint8_t>& bmp) {
  // Reads the little-endian offset in bytes 10 to 13 of the BMP file header, or gives 0 when the
  // header is shorter than 14 bytes. The top byte is cast first because shifting an int by 24
  // could pass INT_MAX.
  return bmp.size() < 14 ? 0
                         : bmp[10] | (bmp[11] << 8) | (bmp[12] << 16) |
                               (static_cast<std::uint32_t>(bmp[13]) << 24);
}

// Strings 15 and 16 sit on either side of the border between two string blocks. String 9001 mixes
// accented letters, CJK characters and one character outside the Basic Multilingual Plane.
pe_test::Library sample_library() {
  pe_test::Library lib;
  lib.strings[0] = u"Deutsch";
  lib.strings[1] = u"&Datei";
  lib.strings[15] = u"last of block 1";
  lib.strings[16] = u"first of block 2";
  lib.strings[9001] = u"Gr\u00fc\u00dfe \u4e2d\u6587 \U0001F600";
  lib.strings[9002] = u"";  // present but empty: counts as missing
  lib.bitmaps[201] = pe_test::solid_dib(2, 2, 0xFF0000);
  lib.bitmaps[202] = pe_test::solid_dib(3, 1, 0x00FF00);
  return lib;
}

// Strings written as UTF-16 come back as UTF-8. string() gives nullopt for an empty string, an
// empty slot in a present block, or an id with no block.
TEST(PeResources, ReadsStringsAndBitmapsTheWriterPut) {
  const auto bytes = pe_test::write_library(sample_library());
  PeResources r;
  ASSERT_TRUE(PeResources::parse(bytes, r)) << PeResources::parse(bytes, r).message();
  EXPECT_EQ(r.string(0), "Deutsch");
  EXPECT_EQ(r.string(1), "&Datei");
  EXPECT_EQ(r.string(15), "last of block 1");
  EXPECT_EQ(r.string(16), "first of block 2");
  EXPECT_EQ(r.string(9001), "Gr\u00fc\u00dfe \u4e2d\u6587 \U0001F600");
  EXPECT_EQ(r.string(9002), std::nullopt);
  EXPECT_EQ(r.string(2), std::nullopt);     // empty slot of a present block
  EXPECT_EQ(r.string(5000), std::nullopt);  // no block
  ASSERT_TRUE(r.bitmap(201).has_value());
  EXPECT_EQ(r.bitmap(201)->size(), pe_test::solid_dib(2, 2, 0xFF0000).size());
  EXPECT_FALSE(r.bitmap(203).has_value());

  // bmp_file_from_dib puts the 14-byte file header in front of the DIB, so the BMP is exactly 14
  // bytes larger.
  const auto bmp = trx::bmp_file_from_dib(*r.bitmap(201));
  ASSERT_EQ(bmp.size(), 14 + r.bitmap(201)->size());
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(pixel_offset(bmp),
            54u);  // pixels right after the two headers (no colour table at 24 bits)
}

// Every prefix of the file, from empty to one byte short, is refused, and each refusal leaves the
// reader empty.
TEST(PeResources, EveryTruncationIsRefusedOrReadSafely) {
  const auto bytes = pe_test::write_library(sample_library());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    PeResources r;
    const std::vector<std::uint8_t> cut(bytes.begin(),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(PeResources::parse(cut, r)) << n;  // the section's bytes end past the file
    EXPECT_TRUE(r.empty());
  }
}

// Each patch damages one field of a good file. The looping case points a directory back at the
// root, and parse refuses it instead of walking the cycle without end.
TEST(PeResources, DamagedHeadersAndDirectoriesAreRefused) {
  const auto good = pe_test::write_library(sample_library());
  using Patch = void (*)(std::vector<std::uint8_t>&);
  struct Case {
    const char* what;
    Patch patch;
  };
  const Case cases[] = {
      {"no MZ", [](std::vector<std::uint8_t>& b) { b[0] = 'X'; }},
      {"PE header beyond the file",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 0x3C, 0xFFFFFFF0u); }},
      {"unknown optional header",
       [](std::vector<std::uint8_t>& b) { pe_test::put16(b, 88, 0x107); }},
      {"too few data directories",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 88 + 92, 2); }},
      {"huge section count",
       [](std::vector<std::uint8_t>& b) { pe_test::put16(b, 64 + 6, 0xFFFF); }},
      {"section data beyond the file",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 312 + 20, 0x7FFFFFF0u); }},
      {"resource size beyond the section",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 88 + 96 + 20, 0xFFFFFFFFu); }},
      {"huge entry count",
       [](std::vector<std::uint8_t>& b) { pe_test::put16(b, 0x200 + 14, 0xFFFF); }},
      // The first type's directory made the root again: names and languages loop back to it.
      {"looping directory",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 0x200 + 16 + 4, 0x80000000u); }},
      {"type entry not a directory",
       [](std::vector<std::uint8_t>& b) { pe_test::put32(b, 0x200 + 16 + 4, 16); }},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    c.patch(bytes);
    PeResources r;
    EXPECT_FALSE(PeResources::parse(bytes, r)) << c.what;
  }
}

// A small library whose directories all share one names directory and one language directory:
// types x names x languages entries to walk if each were followed, yet a few dozen kilobytes.
// It reads once per distinct name, so it opens at once instead of after minutes.
TEST(PeResources, SharedDirectoriesAreWalkedOnce) {
  // 2000 type entries share one names directory, and its 2000 entries share one language
  // directory. Each directory takes 16 + 8 × 2000 = 16016 bytes, so the section is 48128 bytes,
  // although following every path would visit 8e9 leaves.
  constexpr std::uint32_t n = 2000;
  std::vector<std::uint8_t> res;
  // Makes room for a directory with `ids` entries, then writes that count into the directory's
  // 16-byte header.
  auto dir = [&](std::size_t at, std::size_t ids) {
    if (res.size() < at + 16 + 8 * ids) res.resize(at + 16 + 8 * ids);
    pe_test::put16(res, at + 14, static_cast<std::uint32_t>(ids));
  };
  const std::size_t names = 16 + 8 * n, langs = names + 16 + 8 * n, entry = langs + 16 + 8 * n,
                    data = entry + 16;
  dir(0, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    pe_test::put32(res, 16 + 8 * i, 6);  // string tables, all the same directory
    // The high bit marks the offset as a subdirectory. Without it, the offset names a data entry,
    // as in the language entries below.
    pe_test::put32(res, 20 + 8 * i, 0x80000000u | static_cast<std::uint32_t>(names));
  }
  dir(names, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    pe_test::put32(res, names + 16 + 8 * i, i + 1);
    pe_test::put32(res, names + 20 + 8 * i, 0x80000000u | static_cast<std::uint32_t>(langs));
  }
  dir(langs, n);
  for (std::uint32_t i = 0; i < n; ++i) {
    pe_test::put32(res, langs + 16 + 8 * i, 0x409);
    pe_test::put32(res, langs + 20 + 8 * i, static_cast<std::uint32_t>(entry));
  }
  res.resize(data + 64);
  pe_test::put32(res, entry, static_cast<std::uint32_t>(0x1000 + data));
  pe_test::put32(res, entry + 4, 32);
  // An empty library is written and cut where its resources begin, and the hand-made section is
  // appended in their place. The three patched fields take the new section size, so the bounds
  // checks accept it.
  auto bytes = pe_test::write_library(pe_test::Library{});
  const pe_test::Layout layout;
  bytes.resize(layout.resources);
  pe_test::put32(bytes, layout.optional_header + 96 + 20, static_cast<std::uint32_t>(res.size()));
  pe_test::put32(bytes, layout.section_table + 8, static_cast<std::uint32_t>(res.size()));
  pe_test::put32(bytes, layout.section_table + 16, static_cast<std::uint32_t>(res.size()));
  bytes.insert(bytes.end(), res.begin(), res.end());
  PeResources r;
  ASSERT_TRUE(PeResources::parse(bytes, r));
  // There are 2000 distinct names, so parsing gives 2000 string blocks.
  EXPECT_EQ(r.string_block_count(), n);
}

TEST(PeResources, HugeDataSizeAndCutStringBlocks) {
  pe_test::Library lib;
  lib.strings[1] = u"one";
  auto bytes = pe_test::write_library(lib);
  PeResources r;
  ASSERT_TRUE(PeResources::parse(bytes, r));
  // The one data entry of this file: root(16+8), type dir(16+8), language dir(16+8), then it.
  const std::size_t entry = 0x200 + 72;
  auto huge = bytes;
  pe_test::put32(huge, entry + 4, 0xFFFFFFF0u);
  EXPECT_FALSE(PeResources::parse(huge, r));
  // A block whose first length runs past its data gives no strings, and no crash.
  auto cut = bytes;
  pe_test::put32(cut, entry + 4, 3);
  ASSERT_TRUE(PeResources::parse(cut, r));
  EXPECT_EQ(r.string(1), std::nullopt);
  EXPECT_EQ(r.string(0), std::nullopt);
}

// When loading fails, the status names the path it tried.
TEST(PeResources, LoadNamesTheFileThatFails) {
  PeResources r;
  const trx::Status s = PeResources::load("/nonexistent/TRX_Lang_x.dll", r);
  EXPECT_FALSE(s);
  EXPECT_EQ(s.file, "/nonexistent/TRX_Lang_x.dll");
}

// An 8-bit DIB that gives no colour count has a full table of 256 four-byte colours, so the pixels
// begin at 14 + 40 + 1024. A count of 2 moves them to 14 + 40 + 8. A table larger than the bytes,
// or a header cut to 20 bytes, gives an empty result.
TEST(BmpFromDib, ColourTablesAndBadHeaders) {
  std::vector<std::uint8_t> dib8(40 + 256 * 4 + 4, 0);
  pe_test::put32(dib8, 0, 40);
  pe_test::put16(dib8, 14, 8);
  EXPECT_EQ(pixel_offset(trx::bmp_file_from_dib(dib8)), 14u + 40 + 1024);
  pe_test::put32(dib8, 32, 2);  // two colours used
  EXPECT_EQ(pixel_offset(trx::bmp_file_from_dib(dib8)), 14u + 40 + 8);
  pe_test::put32(dib8, 32, 0x40000000u);  // a table larger than the bitmap
  EXPECT_TRUE(trx::bmp_file_from_dib(dib8).empty());
  EXPECT_TRUE(trx::bmp_file_from_dib(std::vector<std::uint8_t>(20, 0)).empty());
}

// A DIB's declared size counts only when its pixel bytes can fill it.
TEST(DibSize, DeclaredSizeOnlyWhenThePixelsFillIt) {
  const auto with_size = [](std::vector<std::uint8_t> d, std::int32_t w, std::int32_t h) {
    pe_test::put32(d, 4, static_cast<std::uint32_t>(w));
    pe_test::put32(d, 8, static_cast<std::uint32_t>(h));
    return d;
  };
  auto cut = pe_test::solid_dib(16, 16, 0x123456);
  cut.pop_back();
  // Run-length data has no size fixed by width times height, so two bytes after the colour table
  // are enough for dib_size to accept it.
  auto rle = pe_test::solid_dib(4, 4, 0);
  rle.resize(40 + 1024 + 2);
  pe_test::put16(rle, 14, 8);
  pe_test::put32(rle, 16, 1);  // BI_RLE8: an end-of-bitmap code is enough
  auto bad_depth = pe_test::solid_dib(2, 2, 0);
  pe_test::put16(bad_depth, 14, 7);
  auto jpeg = pe_test::solid_dib(2, 2, 0);
  pe_test::put32(jpeg, 16, 4);
  // A negative height means the rows run top-down, and dib_size reports it as a positive height.
  // The most negative height has no positive 32-bit counterpart and is refused. 5600 × 5600
  // declares far more pixels than the bytes hold.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> dib;
    int width, height;  // 0: refused
  } const cases[] = {
      {"whole", pe_test::solid_dib(16, 16, 0x123456), 16, 16},
      {"top-down rows", with_size(pe_test::solid_dib(3, 5, 0), 3, -5), 3, 5},
      {"one byte short", cut, 0, 0},
      {"5600 x 5600 in a few bytes", with_size(pe_test::solid_dib(2, 2, 0), 5600, 5600), 0, 0},
      {"height of the most negative number", with_size(pe_test::solid_dib(2, 2, 0), 2, INT32_MIN),
       0, 0},
      {"zero width", with_size(pe_test::solid_dib(2, 2, 0), 0, 2), 0, 0},
      {"negative width", with_size(pe_test::solid_dib(2, 2, 0), -2, 2), 0, 0},
      {"run-length", rle, 4, 4},
      {"seven bits", bad_depth, 0, 0},
      {"jpeg inside", jpeg, 0, 0},
      {"header only", std::vector<std::uint8_t>(20, 0), 0, 0},
  };
  for (const Case& c : cases) {
    const auto size = trx::dib_size(c.dib);
    if (c.width == 0) {
      EXPECT_FALSE(size) << c.what;
    } else {
      ASSERT_TRUE(size) << c.what;
      EXPECT_EQ(size->width, c.width) << c.what;
      EXPECT_EQ(size->height, c.height) << c.what;
    }
  }
}

// ---- built-in strings ----

TEST(BuiltinStrings, TextsTheProgramShows) {
  // builtin_text gives nullopt for 0 and for negative ids, and every id from 1 to 39 has a text.
  EXPECT_EQ(trx::builtin_text(9008), "Mag files(*.TRX,*.RHM)|*.TRX;*.RHM;*.TRXB|");
  EXPECT_EQ(trx::builtin_text(9044),
            "This tool requires you to select a range on the Plot.\n\nYou can hold on Ctrl / "
            "Ctrl+shift and click point "
            "to select the range.");
  EXPECT_EQ(
      trx::builtin_text(2001),
      "M,Date,Time,Line,Pos,Latitude,Longitude,GPS_X,GPS_Y,GPS_Z,Field,CorrD,Err,A,D,Grad,Note");
  EXPECT_EQ(trx::builtin_text(0), std::nullopt);
  EXPECT_EQ(trx::builtin_text(-1), std::nullopt);
  for (int id = 1; id <= 39; ++id) EXPECT_TRUE(trx::builtin_text(id).has_value()) << id;
}

}  // namespace
