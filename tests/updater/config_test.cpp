// The configuration store: cached reads, writes and their failures, folders, clock and log.
#include "updater/core/config.hpp"

#include "fakes.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Writes in binary mode so CRLF line ends reach the disk unchanged.
void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
std::string Slurp(const std::string& path) {
  auto t = ReadWholeFile(path);
  return t ? *t : std::string("<missing>");
}

// Converts a local calendar time to time_t with mktime; dst -1 lets the library decide daylight
// saving, 1 forces it.
std::time_t Local(int y, int mo, int d, int h, int mi, int s, int dst = -1) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = dst;
  return std::mktime(&t);
}

// Each test gets a fresh folder with app/ for upd.ini, run/ for named locks and a cache temp base;
// the restart request is cleared before and after, as the write-failure test sets it.
class ConfigTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("config");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
    ClearRestartRequest();
  }
  void TearDown() override { ClearRestartRequest(); }

  // Writes the ini before making the Config; each Config made here sends its notified lines to the
  // same notified_.
  std::unique_ptr<Config> Make(const std::string& ini) {
    Write(app_ + "upd.ini", ini);
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "cache/frelvane/";
    p.folders.runtime = root_ + "run/";
    p.clock = &clock_;
    p.fileSystem = &faulty_;
    p.prompter = &prompter_;
    p.elevation = &elevation_;
    auto c = std::make_unique<Config>(p);
    c->SetHooks({[this](const std::string& t) { notified_.push_back(t); }, nullptr});
    return c;
  }

  std::string root_, app_;
  test::FakeClock clock_;
  test::FaultyFileSystem faulty_;
  test::FakePrompter prompter_;
  test::FakeElevation elevation_;
  std::vector<std::string> notified_;
};

TEST_F(ConfigTest, NamesAndFolders) {
  // The folder and the extension are dropped from the program path.
  EXPECT_EQ(ProgramBaseName("/opt/x/upd.exe"), "upd");
  EXPECT_EQ(ProgramBaseName("frelvane"), "frelvane");
  auto c = Make(
      "[UPDATEINFO]\r\nListURL=http://h/list.xml\r\n[APPLICATION]\r\nApplication=bin\\demo\r\n");
  EXPECT_EQ(c->GetMainIniPath(), app_ + "upd.ini");
  const std::string name = c->GetListName();
  EXPECT_EQ(name, ListNameFromUrl("http://h/list.xml"));
  // The list name comes from the list URL: 21 characters, different for another URL, and it names
  // the list's folder and .lst file under the temp base.
  EXPECT_EQ(name.size(), 21u);
  EXPECT_NE(name, ListNameFromUrl("http://h/list2.xml"));
  EXPECT_EQ(c->GetListTempDirectory(), root_ + "cache/frelvane/" + name);
  EXPECT_EQ(c->GetListTempListPath(), root_ + "cache/frelvane/" + name + ".lst");
  // The temp base is created with owner-only access.
  EXPECT_EQ(fs::status(root_ + "cache/frelvane").permissions() & fs::perms::all,
            fs::perms::owner_all);
  // The Application value's backslash becomes a slash under the application folder.
  EXPECT_EQ(c->GetMainApplicationPath(), app_ + "bin/demo");

  auto appTemp =
      Make("[UPDATEINFO]\r\nListURL=http://h/list.xml\r\n[Frelvane]\r\nTempAppPath=1\r\n");
  // TempAppPath=1 moves the list folder into the application folder; with no APPLICATION section
  // the application path is empty.
  EXPECT_EQ(appTemp->GetListTempDirectory(), app_ + name);
  EXPECT_EQ(appTemp->GetMainApplicationPath(), "");
}

TEST_F(ConfigTest, ReadsAreCachedUntilNonEmpty) {
  auto c = Make("[Frelvane]\r\nMode=\r\nSkin=5\r\nLong=" + std::string(1200, 'v') + "\r\n");
  EXPECT_EQ(c->GetIniValue("Frelvane", "Mode"), "");
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "5");
  // The 1200-character value reads back as its first 1000.
  EXPECT_EQ(c->GetIniValue("Frelvane", "Long"), std::string(1000, 'v'));
  Write(app_ + "upd.ini",
        "[Frelvane]\r\nMode=5\r\nSkin=6\r\n");  // another program changes the file
  // Mode was empty, so it is read again from the changed file; Skin was 5 and stays cached.
  EXPECT_EQ(c->GetIniValue("Frelvane", "Mode"), "5");
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "5");
  // The cache is keyed by section and key joined, here FrelvaneSkin.
  EXPECT_EQ(c->dictionary().Get("FrelvaneSkin"), "5");
}

TEST_F(ConfigTest, ListStateKeysLiveInThePerListIni) {
  auto c = Make(
      "[UPDATEINFO]\r\nListURL=http://h/"
      "l.xml\r\n[Frelvane]\r\nListFileZip=0\r\n[APPLICATION]\r\nListFileZip=main\r\n");
  const std::string one = "1";
  // ListFileZip under Frelvane is a list-state key: it goes to the per-list ini in the temp base,
  // while upd.ini keeps its 0 and the same key under APPLICATION is still read from upd.ini.
  ASSERT_TRUE(c->WriteIniValue("Frelvane", "ListFileZip", &one));
  EXPECT_EQ(c->GetListStateIniPath(), root_ + "cache/frelvane/" + c->GetListName() + ".ini");
  EXPECT_EQ(Slurp(c->GetListStateIniPath()), "[Frelvane]\r\nListFileZip=1\r\n");
  EXPECT_NE(Slurp(app_ + "upd.ini").find("[Frelvane]\r\nListFileZip=0"), std::string::npos);
  EXPECT_EQ(c->GetIniValue("APPLICATION", "ListFileZip"), "main");
  // The section name must match in its case, so lower-case frelvane is not one.
  EXPECT_FALSE(IsListStateKey("frelvane", "ListFileZip"));
}

TEST_F(ConfigTest, BooleanRule) {
  auto c = Make("[Frelvane]\r\nA=Yes\r\nB=no\r\nC= t \r\nD=10\r\nE=True\r\nF=2\r\nG=false\r\n");
  struct Case {
    const char* key;
    const char* def;
    bool want;
  } cases[] = {{"A", "0", true},  {"B", "1", false},     {"C", "0", true},
               {"D", "0", true},  {"E", "0", true},      {"F", "1", false},
               {"G", "1", false}, {"Absent", "1", true}, {"Absent", "0", false}};
  // In these cases trimmed values starting with 1, y or t in any case are true, so 10 is true
  // while 2 is false; an absent key falls back to the default text.
  for (const auto& k : cases) EXPECT_EQ(c->GetIniBool("Frelvane", k.key, k.def), k.want) << k.key;
  EXPECT_FALSE(c->IsAutoNext());
}

TEST_F(ConfigTest, WriteFailures) {
  auto c = Make("[Frelvane]\r\nSkin=old\r\n");
  ASSERT_EQ(c->GetIniValue("Frelvane", "Skin"), "old");
  const std::string v = "new";

  // EACCES on replacing the file asks the user, naming the ini; No refuses without starting an
  // elevated copy or requesting a restart.
  faulty_.replaceError = EACCES;
  prompter_.answer = Answer::No;
  EXPECT_FALSE(c->WriteIniValue("Frelvane", "Skin", &v));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_NE(prompter_.asked[0].find(app_ + "upd.ini"), std::string::npos);
  EXPECT_TRUE(elevation_.calls.empty());
  EXPECT_FALSE(IsRestartRequested());
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "old");

  // Yes starts one elevated copy with the run-as-admin marker first and requests a restart, but
  // this write still fails and the cache keeps old.
  prompter_.answer = Answer::Yes;
  EXPECT_FALSE(c->WriteIniValue("Frelvane", "Skin", &v));
  ASSERT_EQ(elevation_.calls.size(), 1u);
  EXPECT_EQ(elevation_.calls[0].front(), kRunAsAdminArgument);
  EXPECT_TRUE(IsRestartRequested());
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "old");

  // ENOSPC asks nothing more (the count stays at the two earlier questions), logs one line naming
  // the key and leaves the file as it was.
  faulty_.replaceError = ENOSPC;
  notified_.clear();
  EXPECT_FALSE(c->WriteIniValue("Frelvane", "Skin", &v));
  EXPECT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "old");
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_NE(notified_[0].find("Skin"), std::string::npos);
  EXPECT_EQ(Slurp(app_ + "upd.ini"), "[Frelvane]\r\nSkin=old\r\n");

  faulty_.replaceError = 0;
  // Without a fault the write succeeds and updates the cache; a null value then removes the key
  // and leaves the empty section.
  EXPECT_TRUE(c->WriteIniValue("Frelvane", "Skin", &v));
  EXPECT_EQ(c->GetIniValue("Frelvane", "Skin"), "new");
  EXPECT_TRUE(c->WriteIniValue("Frelvane", "Skin", nullptr));
  EXPECT_EQ(Slurp(app_ + "upd.ini"), "[Frelvane]\r\n");
}

// An ini that is a symbolic link (relative, a chain of two, or leading to a file not made yet)
// keeps its link: the file at the end gets the new content with the user's own lines. One with
// other hard links is refused with a log line that says why, every name keeping its content; a
// link of another user is not followed by root.
TEST_F(ConfigTest, LinkedIniIsWrittenThroughItsLink) {
  const std::string shared = root_ + "shared/", ini = app_ + "upd.ini";
  const std::string before = "; mine\r\n[Frelvane]\r\nSkin=old\r\n";
  const std::string after = "; mine\r\n[Frelvane]\r\nSkin=new\r\n";
  const std::string v = "new";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    bool targetExists;
  } cases[] = {
      {"relative", {{ini, "../shared/real.ini"}}, true},
      {"chain", {{ini, shared + "middle.ini"}, {shared + "middle.ini", shared + "real.ini"}}, true},
      {"dangling", {{ini, "../shared/real.ini"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = Make("");
    fs::remove_all(shared);
    fs::create_directories(shared);
    // The ini written by Make is removed so the first link can take its name.
    fs::remove(ini);
    if (c.targetExists) Write(shared + "real.ini", before);
    for (const auto& [link, to] : c.links) fs::create_symlink(to, link);
    EXPECT_TRUE(config->WriteIniValue("Frelvane", "Skin", &v));
    EXPECT_EQ(Slurp(shared + "real.ini"),
              c.targetExists ? after : std::string("[Frelvane]\r\nSkin=new\r\n"));
    for (const auto& [link, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      if (fs::is_symlink(link)) {
        EXPECT_EQ(fs::read_symlink(link), to);
      }
    }
    EXPECT_EQ(config->GetIniValue("Frelvane", "Skin"), "new");
  }

  auto config = Make("");
  fs::remove(ini);
  Write(shared + "real.ini", before);
  // upd.ini and real.ini are now one file with two names; replacing it would part them, so the
  // write is refused without asking and the cache keeps old.
  fs::create_hard_link(shared + "real.ini", ini);
  notified_.clear();
  EXPECT_FALSE(config->WriteIniValue("Frelvane", "Skin", &v));
  EXPECT_EQ(Slurp(shared + "real.ini"), before);
  EXPECT_EQ(fs::hard_link_count(ini), 2u);
  ASSERT_EQ(notified_.size(), 1u);
  EXPECT_NE(notified_[0].find(ini + " has 2 hard links: it is not replaced"), std::string::npos)
      << notified_[0];
  EXPECT_EQ(config->GetIniValue("Frelvane", "Skin"), "old");
  EXPECT_TRUE(prompter_.asked.empty());

  // Only root can make the link belong to another user; running as root, the write must not follow
  // it.
  if (::geteuid() != 0) return;
  fs::remove(ini);
  fs::create_symlink(shared + "real.ini", ini);
  // lchown changes the owner of the link itself, not of real.ini.
  ASSERT_EQ(::lchown(ini.c_str(), 4711, 4711), 0);
  EXPECT_FALSE(config->WriteIniValue("Frelvane", "Skin", &v));
  EXPECT_EQ(Slurp(shared + "real.ini"), before);
  EXPECT_TRUE(fs::is_symlink(ini));
  EXPECT_NE(notified_.back().find("belongs to another user"), std::string::npos)
      << notified_.back();
}

TEST_F(ConfigTest, ElevatedCopyAsksNothing) {
  Write(app_ + "upd.ini", "");
  ConfigParams p;
  p.appDir = app_;
  p.baseName = "upd";
  p.elevatedCopy = true;
  p.fileSystem = &faulty_;
  p.prompter = &prompter_;
  p.elevation = &elevation_;
  Config c(p);
  faulty_.replaceError = EACCES;
  const std::string v = "1";
  // An elevated copy meeting EACCES neither asks nor elevates again; the write just fails.
  EXPECT_FALSE(c.WriteIniValue("Frelvane", "AutoNext", &v));
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_TRUE(elevation_.calls.empty());
}

TEST_F(ConfigTest, LogLines) {
  clock_.now_ = Local(2024, 5, 1, 9, 3, 7);
  auto c = Make("[Frelvane]\r\nLog=update.log\r\n");
  // Each file line gets the fake clock's local time in brackets and ends in CRLF; userinfo in a
  // URL becomes *** in the file and the hook alike.
  c->WriteLog("Copy " + app_ + "a.dll");
  c->WriteLog("list http://user:secret@h/l.xml failed");
  EXPECT_EQ(Slurp(app_ + "update.log"),
            "[2024-05-01 09:03:07]Copy " + app_ +
                "a.dll\r\n"
                "[2024-05-01 09:03:07]list http://***@h/l.xml failed\r\n");
  EXPECT_EQ(notified_,
            (std::vector<std::string>{"Copy " + app_ + "a.dll", "list http://***@h/l.xml failed"}));

  auto quiet = Make("[Frelvane]\r\nLog=\r\n");
  fs::remove(app_ + "update.log");
  notified_.clear();
  // An empty Log value writes no file, yet the hook still gets the line.
  quiet->WriteLog("x");
  EXPECT_FALSE(fs::exists(app_ + "update.log"));
  EXPECT_EQ(notified_, std::vector<std::string>{"x"});
}

// Without /proc the program folder is unknown: it never becomes "/", a Config on "/" refuses, and
// "/" never lets a path through the containment check.
TEST(AppFolder, UnknownOrRootFolderIsRefused) {
  std::string dir;
  ASSERT_TRUE(AppDirectoryFromExe(dir));  // /proc is there in the tests
  EXPECT_EQ(dir.back(), '/');
  // The root folder, the empty text, a double slash and a relative folder are each refused with
  // StatusCode::Refused.
  for (const char* bad : {"/", "", "//", "relative/"}) {
    ConfigParams p;
    p.appDir = bad;
    const Status st = Config(p).status();
    EXPECT_FALSE(st) << bad;
    EXPECT_EQ(st.code, StatusCode::Refused) << bad;
  }
  ConfigParams good;
  good.appDir = "/opt/app/";
  EXPECT_TRUE(Config(good).status());
  MacroFolders f;
  f.appDir = "/";
  // With / as the application folder nothing counts as contained, not even /etc/passwd.
  EXPECT_EQ(ResolveContainedPath("/etc/passwd", f), std::nullopt);
}

// A lock folder that is a link to someone else's folder is refused and never written to: the lock
// then holds within the process only.
TEST(PrivateFolders, RefusedLockFolderIsNotUsed) {
  const std::string root = test::FreshFolder("lockfolder");
  std::filesystem::create_directories(root + "wide");
  ::chmod((root + "wide").c_str(), 01777);
  // run is a link to a world-writable sticky folder: the lock there creates no file, while a
  // folder of its own gets Lock4242.
  std::filesystem::create_directory_symlink(root + "wide", root + "run");
  SetNamedLockFolder(root + "run/");
  {
    NamedLock lock = AcquireNamedLock(4242);
    EXPECT_TRUE(std::filesystem::is_empty(root + "wide"));
  }
  SetNamedLockFolder(root + "own/");
  {
    NamedLock lock = AcquireNamedLock(4242);
    EXPECT_TRUE(std::filesystem::exists(root + "own/Lock4242"));
  }
}

// Each folder EnsurePrivateFolder refuses, as the temp base: no list file, list-state ini or
// package archive lands there, the roads that need it fail, and the refusal is logged once.
TEST_F(ConfigTest, RefusedTempFolderIsNeverUsed) {
  fs::create_directories(root_ + "shared");
  ::chmod((root_ + "shared").c_str(), 01777);
  fs::create_directory_symlink(root_ + "shared", root_ + "link");
  std::ofstream(root_ + "file") << "x";
  // The three bad bases: a link to a shared sticky folder, that shared folder itself, and a plain
  // file.
  for (const std::string bad : {"link/", "shared/", "file/"}) {
    SCOPED_TRACE(bad);
    notified_.clear();
    Write(app_ + "upd.ini", "[UPDATEINFO]\r\nListURL=http://h/l.xml\r\n");
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + bad;
    p.fileSystem = &faulty_;
    Config refused(p);
    refused.SetHooks({[this](const std::string& t) { notified_.push_back(t); }, nullptr});
    // Every temp path comes back empty, so no caller can build a path under the refused base.
    EXPECT_EQ(refused.GetTempBase(), "");
    EXPECT_EQ(refused.GetListTempDirectory(), "");
    EXPECT_EQ(refused.GetListTempXmlPath(), "");
    EXPECT_EQ(refused.GetListTempListPath(), "");
    EXPECT_EQ(refused.GetListStateIniPath(), "");
    const std::string one = "1";
    // ListFileZip lives in the list-state ini, which has no place here, so the write fails and
    // nothing is read back.
    EXPECT_FALSE(refused.WriteIniValue("Frelvane", "ListFileZip", &one));
    EXPECT_EQ(refused.GetIniValue("Frelvane", "ListFileZip"), "");
    EXPECT_TRUE(fs::is_empty(root_ + "shared"));
    ASSERT_FALSE(notified_.empty());
    EXPECT_NE(notified_.front().find("temporary folder is refused"), std::string::npos);
    // A fresh Config logs the refusal once, however many temp paths are asked for.
    EXPECT_EQ(std::count_if(notified_.begin(), notified_.end(),
                            [](const std::string& l) {
                              return l.find("temporary folder is refused") != std::string::npos;
                            }),
              1);
    // The same folder as the lock folder: the lock holds in this process and writes nothing.
    SetNamedLockFolder(root_ + bad);
    {
      NamedLock lock = AcquireNamedLock(4242);
      EXPECT_TRUE(fs::is_empty(root_ + "shared"));
    }
  }
  // Locks go back to this test's own runtime folder.
  SetNamedLockFolder(root_ + "run/");
}

TEST(HoursClock, CountsWholeHoursFromTheEpoch) {
  const std::time_t epoch = Local(1984, 2, 27, 0, 0, 2, 1);
  // Whole hours since the epoch, truncated toward zero: +3599 s gives 0, +7200 s gives 2, -3599 s
  // gives 0 and -3600 s gives -1.
  EXPECT_EQ(HoursSinceEpoch(epoch), 0);
  EXPECT_EQ(HoursSinceEpoch(epoch + 3599), 0);
  EXPECT_EQ(HoursSinceEpoch(epoch + 7200), 2);
  EXPECT_EQ(HoursSinceEpoch(epoch - 3599), 0);  // toward zero
  EXPECT_EQ(HoursSinceEpoch(epoch - 3600), -1);
}

TEST(UrlScrubber, RemovesUserinfoOnly) {
  // Only the userinfo before an @ in the authority becomes ***; an @ in the path or query, or
  // outside a URL, stays.
  EXPECT_EQ(ScrubUrlUserinfo("a https://u:p@h:8/x?q=a@b b"), "a https://***@h:8/x?q=a@b b");
  EXPECT_EQ(ScrubUrlUserinfo("http://h/x@y and ftp://u@h"), "http://h/x@y and ftp://***@h");
  EXPECT_EQ(ScrubUrlUserinfo("no url @ all"), "no url @ all");
}

}  // namespace
}  // namespace frelvane

namespace frelvane {
namespace {

TEST(PrivateFolders, CreatedPrivateAndChecked) {
  const std::string root = test::FreshFolder("private");
  // Missing parents are created and the last folder is made owner-only.
  EXPECT_TRUE(EnsurePrivateFolder(root + "a/b/frelvane/"));
  EXPECT_EQ(
      std::filesystem::status(root + "a/b/frelvane").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
  std::filesystem::create_directories(root + "wide");
  ::chmod((root + "wide").c_str(), 0755);
  EXPECT_TRUE(EnsurePrivateFolder(root + "wide"));  // an own folder is narrowed
  EXPECT_EQ(std::filesystem::status(root + "wide").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::create_directories(root + "shared");
  ::chmod((root + "shared").c_str(), 01777);
  // The sticky world-writable mode is kept, and the folder is refused.
  EXPECT_FALSE(EnsurePrivateFolder(root + "shared"));  // a shared folder is never narrowed
  EXPECT_EQ(std::filesystem::status(root + "shared").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::all);
  std::filesystem::create_directory_symlink(root + "wide", root + "link");
  // A link is refused, with its path, trailing slash dropped, as the subject.
  const Status link = EnsurePrivateFolder(root + "link/");
  EXPECT_FALSE(link);
  EXPECT_NE(link.message.find("symbolic link"), std::string::npos);
  EXPECT_EQ(link.code, StatusCode::Refused);
  EXPECT_EQ(link.subject, root + "link");
  std::ofstream(root + "file") << "x";
  // A plain file and a relative path are refused too.
  EXPECT_FALSE(EnsurePrivateFolder(root + "file"));
  EXPECT_FALSE(EnsurePrivateFolder("relative/x"));
}

// lstat reads a symbolic link's own owner; uid -1 marks a path that cannot be read.
uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// The elevated copy gives what it made in the user's private folders to the user: the folders,
// folders and single-link files below them. Links and what they point at, files with a second
// link, other users' files and folders above the private ones keep their owners.
TEST(PrivateFolders, ElevatedCopyHandsWhatItMadeToTheUser) {
  const std::string root = test::FreshFolder("handover");
  std::ofstream(root + "probe") << "";
  // Skips unless running as root that can actually give a file to another user.
  if (::geteuid() != 0 || ::chown((root + "probe").c_str(), 4711, 4711) != 0)
    GTEST_SKIP() << "needs root that may give files to other users";
  const std::string cache = root + "cache/frelvane/", run = root + "run/frelvane/";
  fs::create_directories(cache + "area/sub");
  fs::create_directories(run);
  std::ofstream(cache + "area/sub/a.dll") << "a";
  std::ofstream(run + "lock") << "";
  std::ofstream(root + "outside") << "o";
  fs::create_symlink(root + "outside", cache + "link");
  fs::create_hard_link(root + "outside", cache + "hard");
  std::ofstream(cache + "other") << "x";
  ASSERT_EQ(::chown((cache + "other").c_str(), 4242, 4242), 0);
  const PrivateFolders folders{cache, run};

  ::unsetenv("PKEXEC_UID");
  // Without PKEXEC_UID this is no elevated copy, so the call succeeds and changes no owner.
  EXPECT_TRUE(HandPrivateFoldersToUser(folders));
  EXPECT_EQ(OwnerOf(cache + "area/sub/a.dll"), 0u);  // not an elevated copy: nothing changes
  ::setenv("PKEXEC_UID", "4711", 1);
  // PKEXEC_UID names the user who receives the folders.
  const Status handed = HandPrivateFoldersToUser(folders);
  ::unsetenv("PKEXEC_UID");
  EXPECT_TRUE(handed) << handed.message;
  for (const std::string& path :
       {cache, cache + "area", cache + "area/sub", cache + "area/sub/a.dll", run, run + "lock"}) {
    EXPECT_EQ(OwnerOf(path), 4711u) << path;
  }
  // root+outside is also the file behind the hard link hard, so neither the link target nor a file
  // with a second link is handed over; folders above the private ones stay root's too.
  for (const std::string& path : {cache + "link", root + "outside", root + "cache", root + "run"}) {
    EXPECT_EQ(OwnerOf(path), 0u) << path;
  }
  // A file of another user keeps its owner.
  EXPECT_EQ(OwnerOf(cache + "other"), 4242u);
}

TEST(PrivateFolders, HandedToOtherCopiesAsOptions) {
  PrivateFolders f{"/c/frelvane/", "/r/frelvane/"};
  std::vector<std::string> args{"a"};
  for (auto& o : PrivateFolderOptions(f)) args.push_back(o);
  args.push_back("b");
  PrivateFolders back;
  // The options built from the folders sit between other arguments and are taken out again,
  // leaving a and b in order and giving back both folders.
  TakePrivateFolderOptions(args, back);
  EXPECT_EQ(args, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(back.tempBase, f.tempBase);
  EXPECT_EQ(back.runtime, f.runtime);
}

}  // namespace
}  // namespace frelvane
