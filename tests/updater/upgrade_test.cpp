// The upgrade tasks: atomic replacement, failures that keep everything for the next run, the
// run-text rules, the guarded removal, the lists installed, and the two restarts.
#include "apply_fixture.hpp"

#include "updater/core/commands.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/filetree.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/processtable.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/upgrade.hpp"
#include "updater/core/ziparchive.hpp"

#include <filesystem>
#include <map>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Stands in for the machine's power control: Reboot only counts the call and reports success, so a
// restart is checked through reboots alone.
class FakePower final : public IPower {
public:
  int reboots = 0;
  bool Reboot() override {
    ++reboots;
    return true;
  }
};

// Hashes the bytes with the same FileDigestHex the upgrade uses, by way of a file in a fresh
// folder, so an expected "sha256:" value is computed rather than written out.
std::string FileDigestHexOf(const std::string& bytes) {
  const std::string path = test::FreshFolder("digest") + "f";
  std::ofstream(path, std::ios::binary) << bytes;
  return FileDigestHex(path, "sha256");
}

class Upgrade : public test::ApplyFixture {
protected:
  // Builds the services in dependency order: upd.ini is written before MakeConfig so the config
  // reads ListURL and any extraIni, the temp folder comes from that config, and the notifier,
  // CommandRunner and UpgradeTasks are built on top of it. Each call replaces the previous
  // notifier, runner and tasks, but list_ is kept, so a test that calls Make again must empty the
  // list itself. The fetch stub records "url -> target" and returns false, so an empty fetched_
  // shows nothing was downloaded.
  UpgradeTasks& Make(const std::string& extraIni = "") {
    Write(app_ + "upd.ini", "[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n" + extraIni);
    MakeConfig();
    temp_ = config_->GetListTempDirectory();
    fs::create_directories(temp_);
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->RegisterHostWindow(recorder_);
    notifier_->AttachTo(list_, config_.get(), {});
    CommandServices c;
    c.config = config_.get();
    c.folders = folders_;
    c.launcher = &launcher_;
    commands_ = std::make_unique<CommandRunner>(c);
    UpgradeServices s;
    s.config = config_.get();
    s.list = &list_;
    s.folders = folders_;
    s.commands = commands_.get();
    s.power = &power_;
    s.prompter = &prompter_;
    s.fetch = [this](const std::string& url, const std::string& target) {
      fetched_.push_back(url + " -> " + target);
      return false;
    };
    tasks_ = std::make_unique<UpgradeTasks>(s);
    return *tasks_;
  }
  // Queues one list entry; non-empty content is written to temp_/name plus kCompletedSuffix so the
  // entry looks fully downloaded, while empty content leaves only the list entry. dstname may hold
  // several ';'-separated targets.
  void Entry(const std::string& name, const std::string& content, int32_t flags = 0,
             const std::string& dstname = "") {
    updatefileinfo e;
    e.name = name;
    e.dstname = dstname;
    e.flags = flags;
    list_.Append(e);
    if (!content.empty()) Write(temp_ + "/" + name + kCompletedSuffix, content);
  }
  // Keeps, in order, the numbers of the recorder's "props:" events, e.g. "props:10" gives 10, so a
  // test can compare the whole sequence of states the window was told about.
  std::vector<int> States() const {
    std::vector<int> states;
    for (const auto& e : recorder_->Events()) {
      if (e.rfind("props:", 0) == 0) states.push_back(std::stoi(e.substr(6)));
    }
    return states;
  }
  // Renders each launch as its argv joined by '|', with " wait" added when the launcher was asked
  // to wait, e.g. {"/a", "-x"} with wait gives "/a|-x wait".
  std::vector<std::string> Launched() const {
    std::vector<std::string> out;
    for (const auto& c : launcher_.calls) {
      std::string line;
      for (const auto& a : c.argv) line += (line.empty() ? "" : "|") + a;
      out.push_back(line + (c.wait ? " wait" : ""));
    }
    return out;
  }
  // Masks with 07777, so setuid, setgid and sticky bits are compared along with the permission
  // bits.
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  std::string temp_;
  DownLoadList list_;
  test::FakeLauncher launcher_;
  FakePower power_;
  std::vector<std::string> fetched_;
  std::shared_ptr<test::RecordingTarget> recorder_ = std::make_shared<test::RecordingTarget>();
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<CommandRunner> commands_;
  std::unique_ptr<UpgradeTasks> tasks_;
};

TEST_F(Upgrade, EveryTargetReplacedModesKeptAndTheDownloadGone) {
  Make();
  Write(app_ + "x/a.bin", "old");
  ::chmod((app_ + "x/a.bin").c_str(), 0755);
  Entry("a.bin", "new", 0, "{app}x/a.bin;{app}y/a.bin;{app}z/a.bin");
  // The literal is split after "\x7f" because 'E' is a hex digit: "\x7fELF" would be read as one
  // longer escape.
  Entry("tool",
        "\x7f"
        "ELF....");
  Entry("run.sh", "#!/bin/sh\n");
  Entry("readme.txt", "text");
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(States(), (std::vector<int>{10, 12}));
  for (const char* t : {"x/a.bin", "y/a.bin", "z/a.bin"}) EXPECT_EQ(Read(app_ + t), "new") << t;
  EXPECT_EQ(Mode(app_ + "x/a.bin"), 0755u);
  EXPECT_EQ(Mode(app_ + "y/a.bin"), 0644u);
  EXPECT_EQ(Mode(app_ + "tool"), 0755u);
  EXPECT_EQ(Mode(app_ + "run.sh"), 0755u);
  EXPECT_EQ(Mode(app_ + "readme.txt"), 0644u);
  EXPECT_FALSE(fs::exists(temp_));  // the temp area went with the downloads
  EXPECT_FALSE(fs::exists(app_ + "__oldfiles.lst"));
}

// A real copied program is started and replaced while it runs; afterwards its path holds the new
// bytes with 0755, and exactly one process is still found under that path.
TEST_F(Upgrade, RunningProgramIsReplacedAndKeepsRunning) {
  Make();
  const std::string program = CopyProgram(app_ + "sleeper");
  PosixProcessLauncher real;
  LaunchRequest r;
  r.argv = {program, "3000"};
  ASSERT_TRUE(real.Launch(r).started);
  // The upgrade must only start once the program is surely running, which its ".ready" file shows.
  ASSERT_TRUE(WaitForFile(program + ".ready"));
  Entry("sleeper", "#!/bin/sh\necho new\n");
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(list_.GetState(), UpdateCopyOk);
  EXPECT_EQ(Read(program), "#!/bin/sh\necho new\n");
  EXPECT_EQ(Mode(program), 0755u);
  EXPECT_EQ(FindProcessesByPath(RealProcessTable(), program).size(), 1u);  // still running
  // Ends the program, which would otherwise outlive the test.
  KillProcessByPath(RealProcessTable(), program, std::chrono::milliseconds(100));
}

// The copy is all or nothing: a failure on entry 2 of 3 leaves every target as it was, runs no
// action and no run entry and keeps the downloads and the local list; the retry completes and runs
// each action once.
TEST_F(Upgrade, FailedEntryLeavesTheInstallationAsItWas) {
  Make();
  // The installed list and the newly fetched one differ, so the test can tell whether the new list
  // was put in place: the failure must keep "<old/>", the retry must install "<new/>".
  Write(app_ + "upd.xml", "<old/>");
  Write(config_->GetListTempXmlPath(), "<new/>");
  for (const char* name : {"a.bin", "b.bin", "c.bin"})
    Write(app_ + name, std::string("old ") + name);
  ::chmod((app_ + "a.bin").c_str(), 0755);
  // kActionRun makes each entry a program to start after the copy, which the retry checks in list
  // order.
  Entry("a.bin", "new a.bin", kActionRun);
  Entry("b.bin", "new b.bin", kActionRun);
  Entry("c.bin", "new c.bin", kActionRun);
  CopyProgram(app_ + "after");
  // Run text is program, arguments and wait word separated by tabs; here there are no arguments
  // and "0", which does not wait.
  list_.AddRunCommand("{app}after\t\t0");
  // Every rename of b.bin or of its aside names fails with EBUSY until renameError is cleared
  // before the retry.
  fs_.renameError = EBUSY;
  fs_.renameFailures = -1;
  fs_.renameFailTarget = app_ + "b.bin";  // b.bin and every aside name of it
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(recorder_.get(), false);
  EXPECT_EQ(States(), (std::vector<int>{10, 11}));
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    EXPECT_EQ(Read(app_ + name), std::string("old ") + name);
    // The completed downloads (name plus "_") are kept for the next run.
    EXPECT_TRUE(fs::exists(temp_ + "/" + name + "_")) << name;
  }
  EXPECT_EQ(Mode(app_ + "a.bin"), 0755u);
  // No aside copy such as "b.bin.__old9" may be left behind in the application folder.
  for (const auto& f : fs::directory_iterator(app_)) {
    EXPECT_EQ(f.path().filename().string().find(".bin."), std::string::npos) << f.path();
  }
  EXPECT_EQ(Read(app_ + "upd.xml"), "<old/>");
  EXPECT_TRUE(fs::exists(config_->GetListTempXmlPath()));
  EXPECT_TRUE(launcher_.calls.empty());  // no action, no run entry
  // The logged aside name is .__old9, the one reached after the earlier aside names also failed.
  EXPECT_TRUE(LoggedContains("backup file error[" + app_ + "b.bin]to[" + app_ + "b.bin.__old9]"));
  // The window reads the target and the cause first, without the folders around them.
  const std::string reason =
      "Update not completed: b.bin: the old file cannot be kept for a restore";
  EXPECT_TRUE(LoggedContains(reason));
  const auto events = recorder_->Events();
  // The window gets the same reason as a "status:" event with ",0" appended.
  EXPECT_NE(std::find(events.begin(), events.end(), "status:" + reason + ",0"), events.end());

  fs_.renameError = 0;
  // The failed run left another state, so the retry must be put back to UpdateCheckLocalOk first.
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(list_.GetState(), UpdateCopyOk);
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    EXPECT_EQ(Read(app_ + name), std::string("new ") + name);
  }
  EXPECT_EQ(Read(app_ + "upd.xml"), "<new/>");
  std::vector<std::string> started;
  // The last argv element of each launch is the program path: the three actions in list order,
  // then the run entry.
  for (const auto& call : launcher_.calls) started.push_back(call.argv.back());
  EXPECT_EQ(started, (std::vector<std::string>{app_ + "a.bin", app_ + "b.bin", app_ + "c.bin",
                                               app_ + "after"}));
}

// Only the first aside name ".__old" fails, so c.bin is set aside as ".__old0" and the upgrade
// still succeeds. When removing that aside file afterwards works, nothing is left; when it fails
// with EBUSY, the file stays and is listed in __oldfiles.lst.
TEST_F(Upgrade, OldFileKeptUntilEveryTargetIsPlaced) {
  struct Case {
    int unlinkError;   // removing the old file afterwards fails with this
    bool listedAsOld;  // ... so it waits in the old-files list for the next start
  } cases[] = {{0, false}, {EBUSY, true}};
  for (const auto& c : cases) {
    Make();
    // Each case starts without an old-files list, so "<missing>" (what Read gives for an absent
    // file) means nothing was listed.
    fs::remove(app_ + "__oldfiles.lst");
    Write(app_ + "c.bin", "old c");
    // Make does not reset list_, so the first case's entry has to be dropped here.
    list_.RemoveAll();
    Entry("c.bin", "new c");
    fs_.renameError = EBUSY;
    fs_.renameFailures = 2;  // the first name ".__old": its link and its move
    fs_.renameFailTarget = app_ + "c.bin.__old";
    fs_.unlinkError = c.unlinkError;
    fs_.unlinkFailPath = app_ + "c.bin.__old0";
    list_.SetStateDirect(UpdateCheckLocalOk);
    tasks_->FinishThreadProc(nullptr, false);
    EXPECT_EQ(list_.GetState(), UpdateCopyOk);
    EXPECT_EQ(Read(app_ + "c.bin"), "new c");
    EXPECT_TRUE(LoggedContains("backup file error[" + app_ + "c.bin]to[" + app_ + "c.bin.__old]"));
    EXPECT_EQ(fs::exists(app_ + "c.bin.__old0"), c.listedAsOld);
    EXPECT_EQ(Read(app_ + "__oldfiles.lst"),
              c.listedAsOld ? "\r\n" + app_ + "c.bin.__old0" : std::string("<missing>"));
    // The unlink failure and the aside file are cleared so the next case starts clean.
    fs_.unlinkError = 0;
    fs::remove(app_ + "c.bin.__old0");
  }
}

// Run text is split on tabs into program, arguments and wait word; {app} expands to the
// application folder and the arguments are split on spaces. The wait words in the table choose
// waiting. A program outside the application folder, named directly or reached through "..", is
// refused and never launched.
TEST_F(Upgrade, RunTextTable) {
  Make();
  CopyProgram(app_ + "App2019/x");
  // Only tabs separate the fields, so "a9b" stays whole as the program.
  EXPECT_EQ(SplitRunText("a9b\tc 9\td").program, "a9b");
  struct Case {
    const char* wait;
    bool waits;
  };
  const Case cases[] = {{"1", true},   {"yes", true},     {"true", true},   {"on", true},
                        {"", false},   {"0", false},      {"false", false}, {"n", false},
                        {"no", false}, {"nowait", false}, {"off", false}};
  for (const auto& c : cases) {
    launcher_.calls.clear();
    EXPECT_TRUE(tasks_->RunActions(std::string("{app}App2019/x\t-port 9000\t") + c.wait, nullptr));
    ASSERT_EQ(launcher_.calls.size(), 1u) << c.wait;
    EXPECT_EQ(launcher_.calls[0].argv,
              (std::vector<std::string>{app_ + "App2019/x", "-port", "9000"}));
    EXPECT_EQ(launcher_.calls[0].wait, c.waits) << c.wait;
  }
  launcher_.calls.clear();
  // An absolute path outside the application folder is refused and logged as
  // "refused[run][/bin/true]".
  EXPECT_FALSE(tasks_->RunActions("/bin/true\t\t1", nullptr));
  EXPECT_FALSE(tasks_->RunActions("{app}../outside\t\t", nullptr));
  EXPECT_TRUE(launcher_.calls.empty());
  EXPECT_TRUE(LoggedContains("refused[run][/bin/true]"));
}

// The guard refuses to remove either guarded root, any folder above them, or a path that is itself
// a symlink. Removing temp_ deletes the link inside it without following it, so the folder the
// link points to keeps its content.
TEST_F(Upgrade, RemovalGuard) {
  Make();
  const TreeGuard guard = MakeTreeGuard(app_, root_ + "tmp/");
  EXPECT_FALSE(RemoveDirectoryTree(app_, guard));
  EXPECT_FALSE(RemoveDirectoryTree(root_ + "tmp/", guard));
  EXPECT_FALSE(RemoveDirectoryTree(root_, guard));  // above both
  EXPECT_TRUE(fs::exists(app_ + "upd.ini"));
  fs::create_directories(root_ + "outside/keep");
  fs::create_directories(temp_ + "/sub");
  fs::create_directory_symlink(root_ + "outside", temp_ + "/sub/link");
  fs::create_directory_symlink(root_ + "outside", root_ + "tmp/alias");
  EXPECT_FALSE(RemoveDirectoryTree(root_ + "tmp/alias", guard));  // a link itself
  EXPECT_TRUE(RemoveDirectoryTree(temp_, guard));
  EXPECT_FALSE(fs::exists(temp_));
  EXPECT_TRUE(fs::exists(root_ + "outside/keep"));
}

// Included lists already sit in the temp area as "__" plus their relative path and are installed
// at LocalSubListPath without any fetch. The nested one needs app_/lists to exist. The main list
// exists only under the quick-check name with ".xml" appended, and that file is installed as
// upd.xml.
TEST_F(Upgrade, ListsInstalledWithoutFetching) {
  Make();
  list_.AddIncludeUrl("sub.xml");
  list_.AddIncludeUrl("lists/more.xml");
  Write(temp_ + "/__sub.xml", "<sub/>");
  Write(temp_ + "/__lists/more.xml", "<more/>");
  fs::create_directories(app_ + "lists");
  const std::string t = config_->GetListTempXmlPath();
  Write(t + ".xml", "<quick/>");  // only the other quick-check name exists
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(list_.GetState(), UpdateCopyOk);
  EXPECT_EQ(Read(LocalSubListPath(app_, "sub.xml")), "<sub/>");
  EXPECT_EQ(Read(LocalSubListPath(app_, "lists/more.xml")), "<more/>");
  EXPECT_EQ(Read(app_ + "upd.xml"), "<quick/>");
  EXPECT_TRUE(fetched_.empty());
}

TEST_F(Upgrade, QuickCheckListFallsBackToThePlainName) {
  Make();
  // The reverse case: the temp list path now ends in ".xml", but only the name without those 4
  // characters exists, and that file is installed.
  config_->SetListTempXmlPath(config_->GetListTempXmlPath() + ".xml");
  Write(config_->GetListTempXmlPath().substr(0, config_->GetListTempXmlPath().size() - 4),
        "<plain/>");
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(Read(app_ + "upd.xml"), "<plain/>");
}

// With UnZip=0 the downloads stay as archives (name plus kZipSuffix), each checked against its
// digest before anything moves. b.bin has no hash and is not what fails. a.bin's mismatch fails
// the whole copy: neither archive reaches the application folder and a.bin's stays in temp.
TEST_F(Upgrade, KeptArchivesAreCheckedBeforeAnythingMoves) {
  Make("[Frelvane]\nUnZip=0\n");
  auto zipped = [this](const std::string& name, const std::string& content) {
    ZipWriter zip;
    ASSERT_TRUE(zip.Create(temp_ + "/" + name + kZipSuffix).ok);
    ASSERT_TRUE(zip.AddBytes(name, content).ok);
    ASSERT_TRUE(zip.Close().ok);
  };
  zipped("a.bin", "right");
  zipped("b.bin", "wrong");
  updatefileinfo a, b;
  a.name = "a.bin";
  a.hash = "sha256:" + std::string("4a7d1ed414474e4033ac29ccb8653d9b") +
           "fa4a2cb5a1b1b1d4a0ba0db4a8cb1f10";  // not the digest of "right"
  b.name = "b.bin";
  list_.Append(a);
  list_.Append(b);
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(list_.GetState(), UpdateCopyError);
  EXPECT_FALSE(fs::exists(app_ + "a.bin._.zip"));
  EXPECT_FALSE(fs::exists(app_ + "b.bin._.zip"));
  EXPECT_TRUE(fs::exists(temp_ + "/a.bin._.zip"));
  // The elevated copy could not check it: the list is not handed over.
  EXPECT_FALSE(tasks_->RestartAsAdministrator(true));
  EXPECT_TRUE(elevation_.calls.empty());

  // With the right digest the whole temp area moves into the application folder.
  DownLoadList fresh;
  list_.RemoveAll();
  // With the digest of the real content both archives move into the application folder as
  // "name._.zip".
  a.hash = "sha256:" + FileDigestHexOf("right");
  list_.Append(a);
  list_.Append(b);
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  EXPECT_EQ(list_.GetState(), UpdateCopyOk);
  EXPECT_TRUE(fs::exists(app_ + "a.bin._.zip"));
  EXPECT_TRUE(fs::exists(app_ + "b.bin._.zip"));
}

// The saved command line is split with quotes respected, "/silent \"a b\"" giving {"/silent", "a
// b"}, then the elevated restart arguments follow, starting with kRunAsAdminArgument. The list is
// saved to the temp list path and can be loaded back with its one entry, and "runasadmin" is set
// in the dictionary.
TEST_F(Upgrade, RestartAsAdministratorSavesTheListAndPassesTheArguments) {
  Make();
  config_->dictionary().SetAt("commandline", "/silent \"a b\"");
  Entry("a.bin", "");
  // A finished download, unlike the failed archive check above, lets the list be handed over.
  list_.SetStateDirect(UpdateDownloadOk);
  ASSERT_TRUE(tasks_->RestartAsAdministrator(true));
  ASSERT_EQ(elevation_.calls.size(), 1u);
  std::vector<std::string> expected{"/silent", "a b"};
  for (const auto& a : config_->GetElevatedRestartArguments()) expected.push_back(a);
  EXPECT_EQ(elevation_.calls[0], expected);
  EXPECT_EQ(expected.at(2), kRunAsAdminArgument);
  DownLoadList back;
  ASSERT_TRUE(back.Load(config_->GetListTempListPath()));
  EXPECT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetAt(0).name, "a.bin");
  EXPECT_EQ(config_->dictionary().Get("runasadmin"), kRunAsAdminArgument);
  // RestartWindows goes through IPower, which counts exactly one reboot.
  EXPECT_TRUE(tasks_->RestartWindows());
  EXPECT_EQ(power_.reboots, 1);
}

// A config write refused with EACCES and answered Yes goes through the same restart, with false,
// so the list is not saved. The write itself still reports failure.
TEST_F(Upgrade, ConfigAccessDeniedRoadUsesTheSameRestart) {
  Make();
  config_->SetAdminRestart([this] { return tasks_->RestartAsAdministrator(false); });
  fs_.replaceError = EACCES;
  prompter_.answer = Answer::Yes;
  const std::string v = "1";
  EXPECT_FALSE(config_->WriteIniValue("Frelvane", "X", &v));
  ASSERT_EQ(elevation_.calls.size(), 1u);
  EXPECT_FALSE(fs::exists(config_->GetListTempListPath()));  // no list saved
  // Clears the restart request this call left pending.
  ClearRestartRequest();
}

// The map plays the server, and any URL not in it fails to fetch. The first check queues the main
// list's two files and the included list's file. Once these are installed, the local list matches
// the served versions, so a second check queues nothing.
TEST_F(Upgrade, AFollowingCheckQueuesNothing) {
  Make();
  const std::string listUrl = "http://lists.test/upd.xml";
  const std::map<std::string, std::string> served = {
      {listUrl,
       "<update><file path='a.dll' ver='2'/><file path='lib/b.so' ver='5'/>"
       "<include>sub.xml</include></update>"},
      {"http://lists.test/sub.xml", "<update><file path='s.dat' ver='3'/></update>"},
  };
  Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
  Write(app_ + "a.dll", "old a");
  // Each check starts from an empty list in state UpdateNone and runs the ini check before the
  // update check.
  auto check = [&] {
    list_.RemoveAll();
    list_.SetStateDirect(UpdateNone);
    CheckServices c;
    c.config = config_.get();
    c.list = &list_;
    c.folders = folders_;
    c.prompter = &prompter_;
    c.launcher = &launcher_;
    c.programPath = app_ + "frelvane";
    c.fetch = [&](const std::string& url, const std::string& target, ListFetchKind) {
      const auto it = served.find(url);
      if (it == served.end()) return false;
      Write(target, it->second);
      return true;
    };
    UpdateCheck checker(c);
    EXPECT_TRUE(checker.CheckIniOrMakeSample(nullptr, false));
    EXPECT_TRUE(checker.CheckForUpdates(nullptr));
    std::vector<std::string> names;
    for (const auto& e : list_.Entries()) names.push_back(e.name);
    return names;
  };

  ASSERT_EQ(check(), (std::vector<std::string>{"a.dll", "lib/b.so", "s.dat"}));
  // Marks every queued file as completely downloaded so the upgrade can install it without
  // fetching.
  for (const auto& e : list_.Entries()) Write(temp_ + "/" + e.name + kCompletedSuffix, "new");
  list_.SetStateDirect(UpdateCheckLocalOk);
  tasks_->FinishThreadProc(nullptr, false);
  ASSERT_EQ(list_.GetState(), UpdateCopyOk);
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new");
  EXPECT_TRUE(fetched_.empty());

  EXPECT_TRUE(check().empty());
}

}  // namespace
}  // namespace frelvane
