// Entry targets and shortcuts, confinement of list paths, entry messages and information texts.
#include "updater/core/entrytexts.hpp"

#include "fakes.hpp"
#include "updater/core/textutil.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace frelvane {
namespace {

MacroFolders Folders(const std::string& app) {
  MacroFolders f;
  f.appDir = app;
  f.programFiles = app + "pf";
  f.desktop = app + "desk";
  f.documents = app + "docs";
  f.userMenus = app + "menus";
  f.commonMenus = app + "cmenus";
  f.userStartup = app + "start";
  f.commonStartup = app + "cstart";
  return f;
}

updatefileinfo Entry(std::string name, std::string dst = "", std::string shortcut = "") {
  updatefileinfo e;
  e.name = std::move(name);
  e.dstname = std::move(dst);
  e.shortcut = std::move(shortcut);
  e.version = "1";
  return e;
}

TEST(EntryTargets, DestinationListsResolveInOrder) {
  const std::string app = test::FreshFolder("targets");
  const MacroFolders f = Folders(app);
  struct Case {
    const char* name;
    const char* dst;
    std::vector<std::string> expected;
  } cases[] = {
      {"sub/app.exe", "", {app + "sub/app.exe"}},
      {"sub\\app.exe", "", {app + "sub/app.exe"}},
      {"sub/app.exe", "new.exe;old.exe", {app + "sub/new.exe", app + "sub/old.exe"}},
      {"sub\\app.exe", "new.exe,old.exe", {app + "sub/new.exe", app + "sub/old.exe"}},
      // The system folder has no counterpart: that item is dropped, the other kept.
      {"x.dll", "{sys}/x.dll|bin/x.dll", {app + "bin/x.dll"}},
      {"x.dll", "{sys}\\x.dll|bin\\x.dll", {app + "bin/x.dll"}},
      {"x.dll", "{desktop}/x.desktop", {app + "desk/x.desktop"}},
      {"a.exe", "a.exe,,a.exe", {app + "a.exe"}},
      {"app/app", "b", {app + "app/b"}},
      {"app\\app", "b", {app + "app/b"}},
      // Confinement: items outside are dropped; the default target stands in when none is left.
      {"x.dll", "../x", {app + "x.dll"}},
      {"x.dll", "/etc/passwd;{app}../x;C:\\x.dll", {app + "x.dll"}},
      {"x.dll", "sub/../ok.dll", {app + "ok.dll"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out;
    std::vector<std::string> logged;
    const int n = GetEntryTargets(Entry(c.name, c.dst), f, out,
                                  [&](const std::string& l) { logged.push_back(l); });
    EXPECT_EQ(out, c.expected) << c.name << " | " << c.dst;
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.name << " | " << c.dst;
  }
}

TEST(EntryTargets, NameOutsideGivesNoTargetAndNoShortcut) {
  const std::string app = test::FreshFolder("outside");
  const MacroFolders f = Folders(app);
  for (const char* name : {"../x", "/etc/passwd", "{app}../x", "{sys}/x.dll", "C:\\x.dll", ""}) {
    std::vector<std::string> out;
    std::vector<std::string> logged;
    EXPECT_EQ(GetEntryTargets(Entry(name, "ok.dll"), f, out,
                              [&](const std::string& l) { logged.push_back(l); }),
              0)
        << name;
    EXPECT_TRUE(out.empty()) << name;
    EXPECT_FALSE(logged.empty()) << name;
    EXPECT_EQ(GetEntryShortcuts(Entry(name, "", "{desktop}/a.desktop"), f, out), 0) << name;
  }
}

TEST(EntryTargets, SymlinkLeavingTheFolderIsOutside) {
  const std::string app = test::FreshFolder("link");
  std::filesystem::create_directory_symlink("/etc", app + "etc");
  std::vector<std::string> out;
  EXPECT_EQ(GetEntryTargets(Entry("etc/passwd"), Folders(app), out), 0);
}

TEST(EntryTargets, ShortcutsOnlyWhenListed) {
  const std::string app = test::FreshFolder("shortcuts");
  const MacroFolders f = Folders(app);
  std::vector<std::string> out;
  EXPECT_EQ(GetEntryShortcuts(Entry("bin/app"), f, out), 0);
  EXPECT_EQ(GetEntryShortcuts(Entry("bin/app", "", "{desktop}/App.desktop;App2.desktop"), f, out),
            2);
  EXPECT_EQ(out, (std::vector<std::string>{app + "desk/App.desktop", app + "bin/App2.desktop"}));
}

// The list's own address is used as given (encoded or not); the entry's name is a file path,
// encoded once whatever it holds.
TEST(EntryAddresses, NameIsEncodedOnceAndTheListBaseIsKept) {
  const std::pair<const char*, const char*> cases[] = {
      {"sp ace.txt", "http://h/Feld%20M%C3%A4rz/files/sp%20ace.txt"},
      {"Line #3 (repeat)/x%y&z'q.txt",
       "http://h/Feld%20M%C3%A4rz/files/Line%20%233%20(repeat)/x%25y%26z'q.txt"},
      {"lib\\b+c.so", "http://h/Feld%20M%C3%A4rz/files/lib/b%2Bc.so"},
      {"a?b=1.txt", "http://h/Feld%20M%C3%A4rz/files/a%3Fb%3D1.txt"},
      {"\xE4\xB8\xAD.dat", "http://h/Feld%20M%C3%A4rz/files/%E4%B8%AD.dat"},
      {"plain/a-b_c.~1", "http://h/Feld%20M%C3%A4rz/files/plain/a-b_c.~1"},
  };
  DownLoadList list;
  list.set_listBase("http://h/Feld%20M%C3%A4rz");
  list.set_fileUrlPattern("{listurl-base}/files/{filename}");
  for (const auto& [name, url] : cases) EXPECT_EQ(BuildFileUrl(list, name), url) << name;
  // An address the list gives an entry is its own, unchanged.
  updatefileinfo e = Entry("x y.dat");
  e.url = "http://other/x%20y.dat";
  EXPECT_EQ(BuildFileUrl(list, e), "http://other/x%20y.dat");
}

class EntryTextTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_ = test::FreshFolder("info");
    updatefileinfo e = Entry("bin/tool", "tool;tool2");
    e.flags = kActionRun | kActionReg;
    list_.Append(e);
    list_.set_listBase("https://user:secret@host.test/upd");
  }
  std::string app_;
  DownLoadList list_;
};

TEST_F(EntryTextTest, InfoTextListsAddressTargetsAndActions) {
  std::string info;
  ASSERT_TRUE(BuildEntryInfo(list_, 0, Folders(app_), info));
  EXPECT_EQ(info, "The URL:\nhttps://***@host.test/upd/bin/tool\nThe target file:\n" + app_ +
                      "bin/tool\n" + app_ + "bin/tool2\nThe Actions:\nRun\nRegister\n");
  EXPECT_EQ(info.find("secret"), std::string::npos);
  EXPECT_FALSE(BuildEntryInfo(list_, 1, Folders(app_), info));
  EXPECT_TRUE(info.empty());
  EXPECT_FALSE(BuildEntryInfo(list_, -1, Folders(app_), info));
}

TEST_F(EntryTextTest, InfoTextIsCutToCharactersNotBytes) {
  updatefileinfo e = list_.GetAt(0);
  std::string longName;
  for (int i = 0; i < 1500; ++i)
    longName += "\xE4\xB8\xAD/";  // a CJK character and a slash per step
  e.url = "http://h/" + longName;
  list_.SetAtGrow(0, e);
  std::string info;
  ASSERT_TRUE(BuildEntryInfo(list_, 0, Folders(app_), info));
  EXPECT_EQ(CountCodePoints(info), kEntryInfoChars - 1);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(info)), info);  // still valid UTF-8
}

TEST_F(EntryTextTest, MessagesAppendAndDownloadInfoDefaults) {
  EXPECT_EQ(GetDownloadInfoText(list_, 0), "This file is not to start the download");
  EXPECT_TRUE(AppendEntryMessage(list_, 0, "error[a]"));
  EXPECT_TRUE(AppendEntryMessage(list_, 0, "done[b]"));
  EXPECT_EQ(GetDownloadInfoText(list_, 0), "error[a]\ndone[b]\n");
  EXPECT_FALSE(AppendEntryMessage(list_, 1, "x"));
  EXPECT_FALSE(GetDownloadInfoText(list_, 5).has_value());
  EXPECT_TRUE(SetEntryMessage(list_, 0, ""));
  EXPECT_EQ(GetDownloadInfoText(list_, 0), "This file is not to start the download");
}

}  // namespace
}  // namespace frelvane
