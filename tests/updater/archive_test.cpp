// The update list: archive layout, merging loads, damage, special entries, entry normalising.
#include "updater/core/downloadlist.hpp"

#include "updater/core/archive.hpp"
#include "updater/core/valuestore.hpp"
#include "tests/updater/fakes.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace frelvane {
namespace {

// An unreadable file gives an empty string, which then fails the size check of the golden test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string GoldenPath() {
  return std::string(TRX_TEST_DATA_DIR) + "/updater/golden_one_entry.lst";
}

// Builds in memory the list the golden file holds: an empty URL pattern, state 3 and one entry; a
// change here or to the archive format breaks the byte comparison.
void MakeGoldenList(DownLoadList& list) {
  list.set_fileUrlPattern("");
  list.SetStateDirect(3);
  updatefileinfo e;
  e.name = "a";
  e.version = "1";
  e.flags = 1;
  list.Append(e);
}

TEST(ListArchive, GoldenBytesBothWays) {
  const std::string golden = ReadFile(GoldenPath());
  ASSERT_EQ(golden.size(), 102u);
  DownLoadList list;
  MakeGoldenList(list);
  EXPECT_EQ(list.Serialize(), golden);

  // Loading the golden bytes must give back each field set above and serialise to the same bytes,
  // so the format is checked in both directions.
  DownLoadList loaded;
  ASSERT_TRUE(loaded.Load(GoldenPath()));
  EXPECT_EQ(loaded.GetState(), 3);
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.GetAt(0).name, "a");
  EXPECT_EQ(loaded.GetAt(0).version, "1");
  EXPECT_EQ(loaded.GetAt(0).flags, 1);
  EXPECT_EQ(loaded.fileUrlPattern(), "");
  EXPECT_EQ(loaded.Serialize(), golden);
}

TEST(ListArchive, RoundTripKeepsEverythingButWindowState) {
  DownLoadList list;
  list.SetStateDirect(6);
  list.set_description("line \xF0\x9F\x98\x80 one\r\n");  // a character outside the BMP
  list.set_listBase("http://h/u");
  list.set_tempFolder("/tmp/x");
  list.AddIncludeUrl("sub.xml");
  list.AddRunCommand("b\tx");
  list.AddRunCommand("");
  ASSERT_TRUE(list.SetValue("myappname", "App"));
  // An empty key is accepted yet not stored, as the values check after loading shows.
  ASSERT_TRUE(list.SetValue("", "not stored"));
  // Setting the archive's end key as a value fails, so stored values never hold that key.
  EXPECT_FALSE(list.SetValue(std::string(kArchiveEndKey), "v"));
  // restartNeeded is set but not written to the archive: it reads back as 0.
  list.set_restartNeeded(1);
  updatefileinfo e;
  e.url = "http://h/u/\xE4\xB8\xAD.dll";
  e.name = "sub\\x.dll";
  e.flags = kActionReg | kActionBoot;
  e.hash = "sha256:00";
  list.Append(e);
  list.Append(updatefileinfo{});

  DownLoadList back;
  ASSERT_TRUE(back.LoadBytes(list.Serialize()));
  EXPECT_EQ(back.GetState(), 6);
  EXPECT_EQ(back.description(), list.description());
  EXPECT_EQ(back.listBase(), "http://h/u");
  // The pattern was never set here, so the loaded list keeps the default one.
  EXPECT_EQ(back.fileUrlPattern(), kDefaultFileUrlPattern);
  EXPECT_EQ(back.includeUrls(), list.includeUrls());
  EXPECT_EQ(back.runCommands(), list.runCommands());
  EXPECT_EQ(back.values(), (std::map<std::string, std::string>{{"myappname", "App"}}));
  EXPECT_EQ(back.restartNeeded(), 0);
  ASSERT_EQ(back.GetCount(), 2);
  e.hash.clear();  // the hash lives in memory only
  EXPECT_EQ(back.GetAt(0), e);
  EXPECT_EQ(back.GetAt(1), updatefileinfo{});
}

TEST(ListArchive, TextEdgeUnits) {
  ArchiveWriter w;
  w.Text(std::string("ab\0cd", 5));
  ArchiveReader r(w.bytes());
  std::string t;
  ASSERT_TRUE(r.Text(t));
  EXPECT_EQ(t, "ab");  // cut at the first NUL, the rest skipped
  EXPECT_EQ(r.remaining(), 0u);

  // An unpaired surrogate reads as U+FFFD; a pair as its character.
  const std::string units(
      "\x03\0\0\0"
      "\x00\xD8"
      "a\0"
      "\x3D\xD8",
      10);
  ArchiveReader lone(units);
  ASSERT_TRUE(lone.Text(t));
  EXPECT_EQ(t,
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD");
  const std::string pair(
      "\x02\0\0\0"
      "\x3D\xD8\x00\xDE",
      8);
  ArchiveReader paired(pair);
  ASSERT_TRUE(paired.Text(t));
  EXPECT_EQ(t, "\xF0\x9F\x98\x80");
}

TEST(ListArchive, LoadMergesIntoPresentContent) {
  DownLoadList list;
  list.AddIncludeUrl("i");
  list.AddRunCommand("r");
  list.SetValue("k", "v1");
  list.SetValue("keep", "x");
  list.Append(updatefileinfo{});
  const std::string bytes = list.Serialize();
  DownLoadList target;
  target.SetValue("k", "old");
  // Loading twice appends entries, include URLs and run commands each time, while a value with the
  // same key is overwritten by the loaded one, so old becomes v1.
  ASSERT_TRUE(target.LoadBytes(bytes));
  ASSERT_TRUE(target.LoadBytes(bytes));
  EXPECT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.includeUrls(), (std::vector<std::string>{"i", "i"}));
  EXPECT_EQ(target.runCommands(), (std::vector<std::string>{"r", "r"}));
  EXPECT_EQ(target.GetValue("k"), "v1");
}

TEST(ListArchive, DamageAddsNothing) {
  const std::string golden = ReadFile(GoldenPath());
  auto expectRefused = [](const std::string& bytes, const std::string& what) {
    DownLoadList list;
    list.AddIncludeUrl("present");
    list.SetStateDirect(9);
    // A failed load must leave the list as it was: no entries, state 9 and its single include URL,
    // so a load is all or nothing.
    EXPECT_FALSE(list.LoadBytes(bytes)) << what;
    EXPECT_EQ(list.GetCount(), 0) << what;
    EXPECT_EQ(list.GetState(), 9) << what;
    EXPECT_EQ(list.includeUrls().size(), 1u) << what;
  };
  // Every strict prefix of the golden bytes, the empty one included, must be refused.
  for (std::size_t n = 0; n < golden.size(); ++n)
    expectRefused(golden.substr(0, n), "prefix " + std::to_string(n));

  // Writes value at offset as four bytes, lowest first, e.g. 0x7FFFFFFF becomes FF FF FF 7F.
  auto patched = [&](std::size_t offset, uint32_t value) {
    std::string b = golden;
    for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return b;
  };
  // A count or length far beyond the bytes that remain must make the load fail.
  expectRefused(patched(0, 0x7FFFFFFF), "first text length");
  expectRefused(patched(26, 0x7FFFFFFF), "include count");
  expectRefused(patched(58, 0x7FFFFFFF), "entry count");
  expectRefused(patched(62, 0xFFFFFFFF), "entry text length");

  // A negative entry count adds no entries but the rest loads.
  DownLoadList list;
  // The bytes are cut just after the patched entry count (58 + 4 = 62), so a count of -1 leaves
  // nothing more to read and the load succeeds with state 3 from the golden bytes.
  EXPECT_TRUE(list.LoadBytes(patched(58, 0xFFFFFFFF).substr(0, 62)));
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetState(), 3);
}

TEST(ListArchive, LoadReportsMissingAndDamagedFiles) {
  DownLoadList list;
  std::string logged;
  // Only the last logged line is kept; after the damaged file it must name that file's path.
  list.SetLogHook([&](const std::string& line) { logged = line; });
  EXPECT_FALSE(list.Load("/nonexistent/x.lst"));
  const std::string path = ::testing::TempDir() + "damaged.lst";
  std::ofstream(path, std::ios::binary) << "\x05";
  EXPECT_FALSE(list.Load(path));
  EXPECT_NE(logged.find(path), std::string::npos);
}

// An empty dstname falls back to the name, so Entry("file.dll", 0, "") has dstname file.dll.
updatefileinfo Entry(const std::string& name, int32_t flags, const std::string& dstname = {}) {
  updatefileinfo e;
  e.name = name;
  e.dstname = dstname.empty() ? name : dstname;
  e.flags = flags;
  return e;
}

TEST(SplitSpecialEntries, MovesDescriptionAndRunEntries) {
  DownLoadList list;
  list.Append(Entry("file.dll", 0, ""));
  list.Append(Entry("d", kDescriptionEntryFlags, "About"));
  list.Append(Entry("A", kRunEntryFlags));
  list.Append(Entry("B", kRunEntryFlags));
  // Description entries add their dstname as a line ending in CRLF, run entries add their name as
  // run commands in reverse list order (A then B gives B, A); only ordinary entries stay in the
  // list.
  list.SplitSpecialEntries();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0).name, "file.dll");
  EXPECT_EQ(list.description(), "About\r\n");
  EXPECT_EQ(list.runCommands(), (std::vector<std::string>{"B", "A"}));
}

TEST(SplitSpecialEntries, LiteralLineBreaks) {
  DownLoadList list;
  list.Append(Entry("d", kDescriptionEntryFlags, "Fix"));
  list.Append(Entry("d", kDescriptionEntryFlags, "Line1\\nLine2"));
  list.Append(Entry("d", kDescriptionEntryFlags, "A\\r\\nB"));
  list.SplitSpecialEntries();
  // A literal backslash-n or backslash-r-backslash-n in a dstname becomes a CRLF break.
  EXPECT_EQ(list.description(), "Fix\r\nLine1\r\nLine2\r\nA\r\nB\r\n");
  DownLoadList none;
  none.set_description("old");
  // With no description entry the old description is cleared, not kept.
  none.SplitSpecialEntries();
  EXPECT_EQ(none.description(), "");
}

TEST(AddListEntry, NormalisesNameAndVersion) {
  // Named locks go to a fresh folder of this test.
  SetNamedLockFolder(frelvane::test::FreshFolder("archive-locks"));
  struct Case {
    const char* name;
    const char* version;
    const char* wantName;
    const char* wantVersion;
  } cases[] = {
      {"a|b.dll._.zip", " 1.2A ", "a\\b.dll", "1.2a"},
      {" x._.zip.dll ", "", "x.dll", ""},
  };
  DownLoadList list;
  for (const auto& c : cases) {
    updatefileinfo e;
    e.name = c.name;
    e.version = c.version;
    // In these cases names and versions are trimmed, a bar becomes a backslash, the text ._.zip is
    // removed wherever it stands and the version is lowered, e.g. " 1.2A " gives 1.2a.
    AddListEntry(e, list);
    const auto got = list.GetAt(list.GetCount() - 1);
    EXPECT_EQ(got.name, c.wantName);
    EXPECT_EQ(got.version, c.wantVersion);
  }
}

TEST(DownLoadList, CopyToSkipsValuesAndNotifies) {
  DownLoadList from;
  from.SetStateDirect(5);
  from.SetValue("k", "v");
  from.set_description("d");
  from.AddRunCommand("r");
  from.Append(updatefileinfo{});
  DownLoadList to;
  int notified = -1;
  to.SetStateHook([&](DownLoadList&, int state, INotifyTarget*) { notified = state; });
  to.AddRunCommand("old");
  // CopyTo reports the source state through the target's state hook and replaces description and
  // run commands (old is gone); values are never copied, entries only when the second argument is
  // true.
  from.CopyTo(to, false);
  EXPECT_EQ(notified, 5);
  EXPECT_EQ(to.description(), "d");
  EXPECT_EQ(to.runCommands(), (std::vector<std::string>{"r"}));
  EXPECT_EQ(to.GetValue("k"), "");
  EXPECT_EQ(to.GetCount(), 0);
  from.CopyTo(to, true);
  EXPECT_EQ(to.GetCount(), 1);
}

}  // namespace
}  // namespace frelvane
