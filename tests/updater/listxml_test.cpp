// Update-list XML documents: encodings, broken documents, containment and nesting.
#include "updater/core/listxml.hpp"

#include "fakes.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/textutil.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

TEST(ListXml, ParseActionFlags) {
  const std::pair<const char*, int> cases[] = {
      {"run,boot", 9}, {"12", 12}, {"5del", 7}, {"unregister", 4}, {"  +3", 3},
      {"", 0},         {"EXE", 1}, {"-1x", -1}, {"del,reg", 6},    {"abc", 0},
  };
  for (const auto& [text, flags] : cases) EXPECT_EQ(ParseActionFlags(text), flags) << text;
}

// The parse alone: items in document order, nothing checked against folders, failures coded.
TEST(ListXml, ParseIsAFunctionOfBytes) {
  using K = ListItem::Kind;
  struct Row {
    const char* xml;
    StatusCode code;
    std::vector<K> kinds;
  };
  const Row rows[] = {
      {"<update><file path=\"/etc/passwd\" ver=\"1\"/><include>../x.xml</include></update>",
       StatusCode::Ok,
       {K::File, K::Include}},
      {"<update><description>d</description><run path=\"a&#9;b\"/><run path=\"p\"/></update>",
       StatusCode::Ok,
       {K::Description, K::Dropped, K::Run}},
      {"<update><include url=\"\"></include></update>", StatusCode::Ok, {}},
      {"<other/>", StatusCode::NotFound, {}},
      {"<update><file", StatusCode::Damaged, {}},
      {"<?xml version=\"1.0\" encoding=\"no-such-code\"?><update/>", StatusCode::Damaged, {}},
  };
  for (const auto& row : rows) {
    ListDocument document;
    const Status st = ParseListXml(row.xml, "subject", document);
    EXPECT_EQ(st.code, row.code) << row.xml;
    if (!st) {
      EXPECT_EQ(st.subject, "subject") << row.xml;
    }
    std::vector<K> kinds;
    for (const auto& item : document.items) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, row.kinds) << row.xml;
  }
  ListDocument broken;
  const Status st = ParseListXml("<update><file path=\"x\"", "list.xml", broken);
  EXPECT_GE(st.rangeFirst, 0);
}

TEST(ListXml, EncodingsAndBrokenDocuments) {
  DownLoadList entries, list;
  MacroFolders folders;
  folders.appDir = test::FreshFolder("enc");
  ListXmlOptions o;
  o.folders = &folders;
  // Latin-1 and a legacy code page are converted; names arrive as UTF-8.
  EXPECT_TRUE(
      LoadListXmlBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><update><file "
                       "path=\"\xE9.dll\" ver=\"1\"/></update>",
                       entries, false, list, o));
  EXPECT_TRUE(
      LoadListXmlBytes("<?xml version=\"1.0\" encoding=\"GB2312\"?><update><file "
                       "path=\"\xD6\xD0.dll\" ver=\"1\"/></update>",
                       entries, false, list, o));
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(entries.GetAt(0).name, "\xC3\xA9.dll");
  EXPECT_EQ(entries.GetAt(1).name, "\xE4\xB8\xAD.dll");
  std::vector<std::string> logged;
  o.log = [&](const std::string& l) { logged.push_back(l); };
  EXPECT_FALSE(LoadListXmlBytes("<update><file path=\"x\"", entries, false, list, o));
  EXPECT_FALSE(LoadListXmlBytes("<?xml version=\"1.0\" encoding=\"no-such-code\"?><update/>",
                                entries, false, list, o));
  EXPECT_EQ(logged.size(), 2u);
  // Entities of a document type are not expanded.
  EXPECT_TRUE(LoadListXmlBytes(
      "<!DOCTYPE update [<!ENTITY e \"../../x\">]><update><file path=\"&e;\" ver=\"1\"/></update>",
      entries, false, list, o));
  EXPECT_EQ(entries.GetCount(), 3);
  EXPECT_EQ(entries.GetAt(2).name, "&e;");
}

// Within one list, paths are checked with a cache of resolved folders: an entry that names an
// allowed folder itself must not make that folder's parent allowed for the entries after it, and
// macros are expanded once.
TEST(ListXml, FolderEntriesDoNotOpenTheirParents) {
  const std::string root = test::FreshFolder("parents");
  MacroFolders f;
  f.appDir = root + "opt/demo/";
  f.programFiles = root + "opt";
  f.desktop = root + "home/u/Desktop";
  f.documents = root + "home/u/Documents";
  f.userMenus = root + "home/u/.local/share/applications";
  f.userStartup = root + "home/u/.config/autostart";
  f.commonMenus = root + "usr/local/share/applications";
  f.commonStartup = root + "etc/xdg/autostart";
  fs::create_directories(f.appDir);
  fs::create_directories(f.desktop);
  fs::create_directories(f.commonStartup);
  DownLoadList entries, list;
  ListXmlOptions o;
  o.folders = &f;
  EXPECT_TRUE(LoadListXmlBytes(
      "<update><file path=\"{desktop}\" ver=\"1\"/><file path=\"{desktop}/../.bashrc\" ver=\"1\"/>"
      "<file path=\"{commonstartup}\" ver=\"1\"/><file path=\"{commonstartup}/../evil.conf\" "
      "ver=\"1\"/>"
      "<file path=\"ok.dll\" DesName=\"{startup};{startup}/../evil2\" ver=\"1\"/>"
      "<file path=\"{target}../../../../{app}x/evil\" ver=\"1\"/>"
      "<file path=\"{target}../../../../etc/{app}/evil\" ver=\"1\"/></update>",
      entries, true, list, o));
  std::vector<std::string> queued;
  for (const auto& e : entries.Entries()) {
    queued.push_back(e.name);
    // Whatever was queued, each of its paths passes the uncached check too.
    std::vector<std::string> targets;
    EXPECT_GT(GetEntryTargets(e, f, targets), 0) << e.name;
    for (const auto& t : targets) EXPECT_TRUE(ResolveContainedPath(t, f).has_value()) << t;
  }
  // A folder itself is never a target: "{desktop}" and "{commonstartup}" are dropped too.
  EXPECT_EQ(queued, (std::vector<std::string>{"ok.dll"}));
  EXPECT_EQ(entries.GetAt(0).dstname, "{startup}");
}

// One file under two spellings is one entry: the first one named wins, as for exact duplicates,
// whichever list (main or sub-list) names it first.
TEST(ListXml, TwoSpellingsOfOneFileAreOneEntry) {
  const std::string root = test::FreshFolder("spellings");
  MacroFolders f;
  f.appDir = root + "app";
  fs::create_directories(f.appDir);
  const std::pair<const char*, const char*> spellings[] = {
      {"big20.bin", "./big20.bin"},  {"data/a.txt", "data//a.txt"},
      {"data/a.txt", "data\\a.txt"}, {"Data/A.TXT", "data/./x/../a.txt"},
      {"data/a.txt", "data/a.txt"},
  };
  for (const auto& [first, second] : spellings) {
    DownLoadList entries, list;
    std::set<std::string> taken;
    ListXmlOptions o;
    o.folders = &f;
    o.takenNames = &taken;
    const std::string xml =
        std::string("<update><file path=\"") + first + "\" ver=\"1\" sha256=\"11\"/></update>";
    const std::string sub =
        std::string("<update><file path=\"") + second + "\" ver=\"2\" sha256=\"22\"/></update>";
    ASSERT_TRUE(LoadListXmlBytes(xml, entries, true, list, o));
    ASSERT_TRUE(LoadListXmlBytes(sub, entries, true, list, o));
    ASSERT_EQ(entries.GetCount(), 1) << second;
    EXPECT_EQ(entries.GetAt(0).name, first) << second;
    EXPECT_EQ(entries.GetAt(0).version, "1") << second;
  }
}

// Descriptions nested in descriptions: the text is collected once, from the outermost one, so the
// work stays linear in the size of the document.
// Names that resolve to a folder (a root itself, or an existing folder below one) are dropped;
// files below them are kept.
TEST(ListXml, NamesOfFoldersAreDropped) {
  const std::string root = test::FreshFolder("foldernames");
  MacroFolders f;
  f.appDir = root + "app/";
  f.programFiles = root + "opt";
  f.desktop = root + "Desktop";
  fs::create_directories(f.appDir + "sub");
  fs::create_directories(f.programFiles);
  fs::create_directories(f.desktop);
  DownLoadList entries, list;
  ListXmlOptions o;
  o.folders = &f;
  ASSERT_TRUE(
      LoadListXmlBytes("<update><file path=\".\" ver=\"1\"/><file path=\"sub/..\" ver=\"1\"/>"
                       "<file path=\"{pf}\" ver=\"1\"/><file path=\"{desktop}\" ver=\"1\"/>"
                       "<file url=\"http://h/.\" ver=\"1\"/><file path=\"sub\" ver=\"1\"/>"
                       "<file path=\"x.dll\" DesName=\"sub\" ver=\"1\"/>"
                       "<file path=\"sub/a.dll\" DesName=\"./sub;b.dll\" ver=\"1\"/></update>",
                       entries, true, list, o));
  ASSERT_EQ(entries.GetCount(), 1);
  EXPECT_EQ(entries.GetAt(0).name, "sub/a.dll");
  EXPECT_EQ(entries.GetAt(0).dstname, "b.dll");
  std::vector<std::string> targets;
  updatefileinfo folder;
  folder.name = "sub";
  EXPECT_EQ(GetEntryTargets(folder, f, targets), 0);
}

TEST(ListXml, NestedDescriptionsAreCollectedOnce) {
  constexpr int kDepth = 3000;
  std::string xml = "<update>";
  for (int i = 0; i < kDepth; ++i) xml += "<description>x";
  for (int i = 0; i < kDepth; ++i) xml += "</description>";
  xml += "<description>second</description></update>";
  MacroFolders folders;
  folders.appDir = test::FreshFolder("nested");
  DownLoadList entries, list;
  ListXmlOptions o;
  o.folders = &folders;
  ASSERT_TRUE(LoadListXmlBytes(xml, entries, true, list, o));
  std::size_t collected = 0;
  for (const auto& e : entries.Entries()) collected += e.name.size();
  EXPECT_LE(collected, xml.size());
  ASSERT_EQ(entries.GetCount(), 2);
  EXPECT_EQ(entries.GetAt(0).name, std::string(kDepth, 'x'));
  EXPECT_EQ(entries.GetAt(1).name, "second");
}

// Includes nested in includes: collected once, and a text longer than a path is dropped, so the
// texts collected stay within the size of the document.
TEST(ListXml, NestedIncludesAreCollectedOnce) {
  constexpr int kDepth = 20000;
  std::string xml = "<update>";
  for (int i = 0; i < kDepth; ++i) xml += "<include>a";
  for (int i = 0; i < kDepth; ++i) xml += "</include>";
  xml += "<include>sub.xml</include></update>";
  MacroFolders folders;
  folders.appDir = test::FreshFolder("nestedinc");
  DownLoadList entries, list;
  ListXmlOptions o;
  o.folders = &folders;
  ASSERT_TRUE(LoadListXmlBytes(xml, entries, true, list, o));
  std::size_t collected = 0;
  for (const auto& include : list.includeUrls()) collected += include.size();
  EXPECT_LE(collected, xml.size());
  EXPECT_EQ(list.includeUrls(), (std::vector<std::string>{"sub.xml"}));
}

TEST(ListXml, RemoveSelfFromList) {
  DownLoadList list;
  for (const char* n : {"Frelvane", "bin\\frelvane", "a.dll"}) {
    updatefileinfo e;
    e.name = n;
    list.Append(e);
  }
  RemoveSelfFromList(list, "/opt/app/Frelvane/frelvane");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0).name, "bin\\frelvane");
}

}  // namespace
}  // namespace frelvane
