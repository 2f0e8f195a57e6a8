// The ini engine: reads and writes on small documents.
#include "updater/core/ini.hpp"

#include <gtest/gtest.h>

namespace frelvane {
namespace {

// The fixture opens with a UTF-8 byte-order mark and uses CRLF line ends. It also has a key before
// any section. Each row of ProfileSemantics then tests one parsing rule against this single parsed
// text.
const char* const kFixture =
    "\xEF\xBB\xBF"
    "top=ignored\r\n"
    "[Frelvane]\r\n"
    "Skin = blue \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    ";Log=commented\r\n"
    "no equals here\r\n"
    "Empty=\r\n"
    "Eq=a=b\r\n"
    "[frelvane]\r\n"
    "Mode=second section\r\n"
    "[Other]\r\n"
    "Skin=other\r\n";

TEST(IniRead, ProfileSemantics) {
  // Parse works on the whole text once, and Get is then only a lookup, so one parse serves every
  // row below.
  const IniDocument doc = IniDocument::Parse(kFixture);
  struct Case {
    const char* section;
    const char* key;
    // std::nullopt means the lookup must find nothing. That differs from "", which the Empty row
    // expects for a present key with an empty value.
    std::optional<std::string> want;
  } cases[] = {
      {"Frelvane", "Skin", "blue"},          // blanks round "=" and the value
      {"FRELVANE", "skin", "blue"},          // case-insensitive names
      {"Frelvane", "Quoted", "  spaced  "},  // quotes stripped, inner blanks kept
      {"Frelvane", "Single", "x"},
      {"Frelvane", "Half", "\"open"},     // unmatched quote kept
      {"Frelvane", "Dup", "first"},       // first duplicate key wins
      {"Frelvane", "Log", std::nullopt},  // comment
      {"Frelvane", "no equals here", std::nullopt},
      {"Frelvane", "Empty", ""},
      {"Frelvane", "Eq", "a=b"},
      {"Frelvane", "Mode", std::nullopt},  // duplicate section: only the first counts
      {"Other", "Skin", "other"},
      {"Frelvane", "top", std::nullopt},  // before any section
      {"Missing", "Skin", std::nullopt},
  };
  for (const auto& c : cases) {
    // All rows share one expectation, so the section/key pair is streamed to name the row that
    // failed.
    EXPECT_EQ(doc.Get(c.section, c.key), c.want) << c.section << "/" << c.key;
  }
}

TEST(IniRead, BomOnlyFileAndLfFile) {
  // The text has only "\n" line ends and no final break, yet the last line "k=v" is still read.
  // Section "a" and key "K" match "[A]" and "k" regardless of case.
  EXPECT_EQ(IniDocument::Parse("\xEF\xBB\xBF[A]\nk=v").Get("a", "K"), "v");
  // A document that is nothing but the byte-order mark has no sections, so the lookup yields
  // nullopt.
  EXPECT_EQ(IniDocument::Parse("\xEF\xBB\xBF").Get("a", "k"), std::nullopt);
}

// Each row parses its text, applies one Set and compares the whole output. This fixes which
// existing lines survive untouched and where new lines go, with CRLF for an empty file and LF
// after a text that uses LF.
TEST(IniWrite, WholeFiles) {
  const std::string v1 = "1";
  const std::string vx = "x y";
  struct Case {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    // Held as a pointer so that nullptr asks Set to delete the key, while a non-null value writes
    // it.
    const std::string* value;
    const char* after;
  } cases[] = {
      {"new file", "", "Frelvane", "Log", &v1, "[Frelvane]\r\nLog=1\r\n"},
      {"new section after last line without break", "[A]\nk=v", "B", "x", &v1,
       "[A]\nk=v\n[B]\nx=1\n"},
      {"replace keeps other lines", "; head\r\n[A]\r\nk = old\r\n;c\r\n", "a", "K", &vx,
       "; head\r\n[A]\r\nK=x y\r\n;c\r\n"},
      {"new key after last line of its section, before blanks",
       "[A]\r\nk=v\r\n;Log=x\r\n\r\n[B]\r\n", "A", "Log", &v1,
       "[A]\r\nk=v\r\n;Log=x\r\nLog=1\r\n\r\n[B]\r\n"},
      {"commented section header is no section", ";[A]\r\n;k=v\r\n", "A", "k", &v1,
       ";[A]\r\n;k=v\r\n[A]\r\nk=1\r\n"},
      {"delete", "[A]\r\nk=v\r\nj=w\r\n", "A", "k", nullptr, "[A]\r\nj=w\r\n"},
      {"delete of a missing key changes nothing", "[A]\r\nj=w\r\n", "B", "k", nullptr,
       "[A]\r\nj=w\r\n"},
      {"bom kept", "\xEF\xBB\xBF[A]\r\n", "A", "k", &v1, "\xEF\xBB\xBF[A]\r\nk=1\r\n"},
  };
  for (const auto& c : cases) {
    IniDocument doc = IniDocument::Parse(c.before);
    doc.Set(c.section, c.key, c.value);
    EXPECT_EQ(doc.Text(), c.after) << c.name;
    // A deletion has no value to read back, so only writes get the round-trip check.
    if (c.value) {
      // Reparsing Text() checks that the written line reads back as exactly the value given, for
      // example "x y" with its inner blank kept.
      EXPECT_EQ(IniDocument::Parse(doc.Text()).Get(c.section, c.key), *c.value) << c.name;
    }
  }
}

}  // namespace
}  // namespace frelvane
