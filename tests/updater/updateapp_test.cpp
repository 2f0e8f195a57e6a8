// The application object's roads with fakes: the silent road's states, the host's pause and end,
// the automatic re-runs, the saved list of an elevated restart, uninstall, the temp clean-up and
// the list prefetch.
#include "updater/core/updateapp.hpp"

#include "apply_fixture.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/package.hpp"

#include <map>
#include <set>
#include <thread>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kListUrl = "http://lists.test/upd.xml";

class FakePower final : public IPower {
public:
  bool Reboot() override { return true; }
};

class AppTest : public test::ApplyFixture {
protected:
  void SetUp() override {
    ApplyFixture::SetUp();
    Write(app_ + "upd.ini", std::string("[UPDATEINFO]\nListURL=") + kListUrl +
                                "\n[APPLICATION]\nApplication=demo\n[Frelvane]\nShowWhenCheck=0\n");
    Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
    Write(app_ + "a.dll", "old a");
    served_[kListUrl] =
        "<update><file path='a.dll' ver='2'/><file path='lib/b.so' ver='1'/></update>";
  }
  CUpdateApp& Make(bool elevatedCopy = false) {
    app_object_.reset();  // it holds the Config that MakeConfig replaces
    MakeConfig(elevatedCopy);
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->RegisterHostWindow(host_);
    AppServices s;
    s.config = config_.get();
    s.list = &list_;
    s.notifier = notifier_.get();
    s.prompter = &prompter_;
    s.launcher = &launcher_;
    s.elevation = &elevation_;
    s.power = &power_;
    s.clock = &clock_;
    s.folders = folders_;
    s.programPath = app_ + "frelvane";
    s.listFetch = [this](const std::string& url, const std::string& target, ListFetchKind) {
      listFetches_.push_back(url);
      const auto it = served_.find(url);
      if (it == served_.end()) return false;
      Write(target, it->second);
      return true;
    };
    s.download = [this](INotifyTarget*, int, const std::string& url, const std::string& path,
                        const StopRequest*) {
      std::lock_guard lock(downloadMutex_);
      downloads_.push_back(url);
      if (failing_.count(url)) return Status::Error(StatusCode::Network, url, url + ": refused");
      Write(path + kCompletedSuffix, "new " + url);
      return Status::Ok();
    };
    s.fetchFile = [this](const std::string& url, const std::string& target) {
      fileFetches_.push_back(url);
      const auto it = served_.find(url);
      if (it == served_.end()) return false;
      Write(target, it->second);
      return true;
    };
    s.pausePoll = 10ms;
    s.stop = &stop_;
    s.windows.showUpdateUI = [this](INotifyTarget*) {
      ++windowsShown_;
      if (cancelWindow_) stop_.Request();  // the user cancels it
    };
    s.folderAccess = folderAccess_;
    s.package = package_;
    if (package_ && packageWindow_) s.windows.showPackage = [this](INotifyTarget*) { ++packages_; };
    app_object_ = std::make_unique<CUpdateApp>(s);
    notifier_->AttachTo(list_, config_.get(), app_object_->commands().EventRunner());
    return *app_object_;
  }
  CommandLine Mode(const std::string& mode, bool elevated = false) {
    CommandLine c;
    c.mode = mode;
    c.elevatedRestart = elevated;
    return c;
  }
  std::vector<int> States() const {
    std::vector<int> out;
    for (const auto& e : host_->Events()) {
      if (e.rfind("props:", 0) == 0) out.push_back(std::stoi(e.substr(6)));
    }
    return out;
  }
  // One of the guards an update of the installation holds, as another process would hold it.
  std::optional<UpdateGuard> HoldGuard(bool installation) {
    std::string error, holder;
    auto guard = installation
                     ? TryAcquireInstallGuard(app_, 0ms, error)
                     : TryAcquireTempAreaGuard(config_->GetTempBase(), config_->GetListName(), app_,
                                               0ms, error, holder);
    EXPECT_TRUE(guard && guard->held()) << error;
    return guard;
  }
  int Downloads() {
    std::lock_guard lock(downloadMutex_);
    return static_cast<int>(downloads_.size());
  }

  DownLoadList list_;
  std::map<std::string, std::string> served_;
  std::set<std::string> failing_;
  std::vector<std::string> listFetches_, fileFetches_, downloads_;
  std::mutex downloadMutex_;
  test::FakeLauncher launcher_;
  FakePower power_;
  std::unique_ptr<Notifier> notifier_;
  std::shared_ptr<test::RecordingTarget> host_ = std::make_shared<test::RecordingTarget>(true);
  std::unique_ptr<CUpdateApp> app_object_;
  int windowsShown_ = 0;
  bool cancelWindow_ = false;
  StopRequest stop_;
  std::function<int(const std::string&)> folderAccess_;
  std::optional<PackageArchive> package_;
  bool packageWindow_ = false;
  int packages_ = 0;
};

TEST_F(AppTest, SilentRoadUpdatesAndStartsTheApplication) {
  CopyProgram(app_ + "demo");
  EXPECT_EQ(Make().Run(Mode("silence"), host_.get()), 2);
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 13}));
  EXPECT_EQ(Read(app_ + "a.dll"), "new http://lists.test/a.dll");
  EXPECT_EQ(Read(app_ + "lib/b.so"), "new http://lists.test/lib/b.so");
  ASSERT_FALSE(launcher_.calls.empty());  // the check's list prefetch, then the application
  EXPECT_EQ(launcher_.calls.back().argv, std::vector<std::string>{app_ + "demo"});
}

// A started package: every mode takes the package road and nothing is fetched. With a window
// the package's wizard shows; a refused package shows no wizard and starts nothing; without a
// window the road installs and starts the application as the silent road does.
TEST_F(AppTest, PackageRoadFetchesNothing) {
  CopyProgram(app_ + "demo");
  MakeConfig();
  // The package of a.dll version 2, made over version 1.
  Write(config_->GetListTempXmlPath(), served_[kListUrl]);
  Write(config_->GetListTempDirectory() + "/a.dll" + kCompletedSuffix, "packaged a");
  DownLoadList queued;
  updatefileinfo e;
  e.name = "a.dll";
  e.version = "2";
  queued.Append(e);
  queued.SetStateDirect(UpdateDownloadOk);
  Write(root_ + "program", std::string(1000, 'p'));
  PackageServices ps;
  ps.config = config_.get();
  ps.list = &queued;
  ps.folders = folders_;
  ps.programPath = root_ + "program";
  const std::string package = root_ + "desk/mypatch";
  ASSERT_TRUE(OfflinePackage(ps).MakeOfflinePackage(package, {}, false).ok);
  fs::remove_all(config_->GetListTempDirectory());
  fs::remove(config_->GetListTempXmlPath());
  ps.list = &list_;
  ps.programPath = package;

  struct Case {
    const char* mode;
    bool window;
    std::string installedList;  // the local list at the start
    int wizards;
    std::string a;  // a.dll afterwards
    bool started;
  };
  const std::string v1 = "<update><file path='a.dll' ver='1'/></update>";
  const std::string v0 = "<update><file path='a.dll' ver='0'/></update>";
  const Case cases[] = {
      {"", true, v1, 1, "old a", false},
      {"silence", true, v0, 0, "old a", false},  // for another version
      {"checkforupdates", false, v0, 0, "old a", true},
      {"appenter", false, v1, 0, "packaged a", true},
  };
  for (const auto& c : cases) {
    Write(app_ + "upd.xml", c.installedList);
    list_.RemoveAll();
    ps.config = config_.get();  // each Make makes a new one
    package_ = OfflinePackage(ps).LoadOfflinePackage();
    ASSERT_TRUE(package_);
    packageWindow_ = c.window;
    packages_ = 0;
    launcher_.calls.clear();
    Make().Run(Mode(c.mode), host_.get());
    EXPECT_EQ(packages_, c.wizards) << c.mode;
    EXPECT_EQ(windowsShown_, 0) << c.mode;
    EXPECT_EQ(Read(app_ + "a.dll"), c.a) << c.mode;
    EXPECT_EQ(!launcher_.calls.empty(), c.started) << c.mode;
    EXPECT_TRUE(listFetches_.empty()) << c.mode;
    EXPECT_TRUE(fileFetches_.empty()) << c.mode;
    EXPECT_EQ(Downloads(), 0) << c.mode;
  }
  EXPECT_EQ(Read(app_ + "upd.xml"), served_[kListUrl]);  // the packaged list is the local one

  // While another process updates the installation, the package installs nothing.
  Write(app_ + "upd.xml", v1);
  Write(app_ + "a.dll", "old a");
  list_.RemoveAll();
  ps.config = config_.get();
  package_ = OfflinePackage(ps).LoadOfflinePackage();
  ASSERT_TRUE(package_);
  packageWindow_ = false;
  std::string error;
  const auto other = TryAcquireInstallGuard(app_, 0ms, error);
  ASSERT_TRUE(other && other->held()) << error;
  Make().Run(Mode("silence"), host_.get());
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_EQ(Read(app_ + "upd.xml"), v1);
  EXPECT_TRUE(LoggedContains("An update of this installation is already running."));
}

TEST_F(AppTest, PausedHostDelaysAndAGoneHostEndsTheRoad) {
  Make();
  const auto start = std::chrono::steady_clock::now();
  HostSignals pausing;
  pausing.paused = [&] { return std::chrono::steady_clock::now() - start < 300ms; };
  app_object_->Run(Mode("silence"), host_.get(), pausing);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(list_.GetState(), UpdateEnd);
  EXPECT_EQ(Read(app_ + "a.dll"), "new http://lists.test/a.dll");

  host_ = std::make_shared<test::RecordingTarget>(true);
  Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
  Make();
  downloads_.clear();
  HostSignals gone;
  gone.exitWhenGone = [] { return true; };
  app_object_->Run(Mode("silence"), host_.get(), gone);
  EXPECT_EQ(Downloads(), 0);
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 3, 13}));
}

TEST_F(AppTest, SilentRetries) {
  struct Case {
    std::set<std::string> failing;
    int downloads;
  } cases[] = {
      // The re-run of the one file completes nothing more: no further re-run.
      {{"http://lists.test/lib/b.so"}, 2 + 1},
      {{"http://lists.test/a.dll", "http://lists.test/lib/b.so"}, 2},  // nothing done: no re-run
  };
  for (const auto& c : cases) {
    list_.RemoveAll();
    failing_ = c.failing;
    downloads_.clear();
    Make().Run(Mode("silence"), nullptr);
    EXPECT_EQ(Downloads(), c.downloads);
    EXPECT_TRUE(LoggedContains("the last run completed no further file"));
    EXPECT_EQ(Read(app_ + "a.dll"), "old a");  // nothing installed after a failed download
    EXPECT_EQ(list_.GetState(), UpdateEnd);
  }
}

TEST_F(AppTest, SavedListOnlyAfterAnElevatedRestart) {
  MakeConfig();
  DownLoadList saved;
  for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
    updatefileinfo e;
    e.name = name;
    saved.Append(e);
  }
  fs::create_directories(fs::path(config_->GetListTempListPath()).parent_path());
  ASSERT_TRUE(saved.Save(config_->GetListTempListPath()));

  Make().Run(Mode("silence", true), host_.get());
  EXPECT_TRUE(listFetches_.empty());
  EXPECT_EQ(Downloads(), 0);
  ASSERT_GE(States().size(), 2u);
  EXPECT_EQ(States()[1], UpdateDownloadOk);
  EXPECT_FALSE(fs::exists(config_->GetListTempListPath()));

  // An ordinary start ignores a leftover list and deletes it.
  ASSERT_TRUE(saved.Save(config_->GetListTempListPath()));
  fs::last_write_time(config_->GetListTempListPath(), fs::file_time_type::clock::now() - 1h);
  list_.RemoveAll();
  host_ = std::make_shared<test::RecordingTarget>(true);
  Make().Run(Mode("silence"), host_.get());
  EXPECT_FALSE(listFetches_.empty());
  EXPECT_EQ(States()[1], UpdateCheckRemote);
  EXPECT_FALSE(fs::exists(config_->GetListTempListPath()));
}

// The list saved for an elevated copy is left to that copy: the prefetch never touches it, and an
// ordinary start removes only one saved before the start, and none while another run holds the
// temp-area guard (its elevated copy may not have taken the list yet: its password is asked).
TEST_F(AppTest, SavedListKeptForTheElevatedCopy) {
  struct Case {
    const char* mode;
    std::chrono::hours saved;  // relative to the start
    bool updateRuns;           // another run holds the temp-area guard
    bool kept;
  } cases[] = {
      {"downparam0", 0h, false, true},
      {"downparam0", -1h, false, true},
      {"checkforupdates", -1h, false, false},
      {"checkforupdates", 1h, false, true},  // saved after the start began
      {"checkforupdates", -1h, true, true},
  };
  for (const auto& c : cases) {
    Make();
    const std::string saved = config_->GetListTempListPath();
    Write(saved, "list");
    fs::last_write_time(saved, fs::file_time_type::clock::now() + c.saved);
    const auto other = c.updateRuns ? HoldGuard(false) : std::nullopt;
    app_object_->Run(Mode(c.mode), nullptr);
    EXPECT_EQ(fs::exists(saved), c.kept) << c.mode << " " << c.saved.count() << " " << c.updateRuns;
  }
}

// A copy failure on one entry leaves the installation as it was, and the silent road still ends
// with state 13 and the unchanged application started.
TEST_F(AppTest, SilentRoadAfterACopyFailureStartsTheUnchangedApplication) {
  CopyProgram(app_ + "demo");
  served_[kListUrl] =
      "<update><file path='a.dll' ver='2'/><file path='lib/b.so' ver='1'/>"
      "<file path='c.dat' ver='1'/></update>";
  Make();
  fs_.renameError = EBUSY;
  fs_.renameFailures = -1;
  fs_.renameFailTarget = app_ + "lib/b.so";
  app_object_->Run(Mode("silence"), host_.get());
  EXPECT_EQ(States(), (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10, 11, 13}));
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_FALSE(fs::exists(app_ + "lib/b.so"));
  EXPECT_FALSE(fs::exists(app_ + "c.dat"));
  EXPECT_EQ(Read(app_ + "upd.xml"), "<update><file path='a.dll' ver='1'/></update>");
  ASSERT_FALSE(launcher_.calls.empty());
  EXPECT_EQ(launcher_.calls.back().argv, std::vector<std::string>{app_ + "demo"});
}

// A refused elevation ends the silent road as every road ends: state 13, the application started
// unchanged, and the list saved for the elevated copy removed.
TEST_F(AppTest, RefusedElevationStartsTheUnchangedApplication) {
  CopyProgram(app_ + "demo");
  folderAccess_ = [](const std::string&) { return EACCES; };
  elevation_.refused = true;
  Make().Run(Mode("silence"), host_.get());
  EXPECT_EQ(elevation_.calls.size(), 1u);
  EXPECT_EQ(States().back(), UpdateEnd);
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_FALSE(fs::exists(config_->GetListTempListPath()));
  EXPECT_TRUE(LoggedContains("the elevation was refused"));
  ASSERT_FALSE(launcher_.calls.empty());
  EXPECT_EQ(launcher_.calls.back().argv, std::vector<std::string>{app_ + "demo"});
}

// The elevated copy starts the application as the user who asked for it, never as root.
TEST_F(AppTest, ElevatedCopyStartsTheApplicationAsTheAskingUser) {
  CopyProgram(app_ + "demo");
  UserIdentity asking;
  asking.uid = 1234;
  asking.gid = 1235;
  asking.groups = {1235, 27};
  asking.environment = {"HOME=/home/asking"};
  elevation_.askingUser = asking;
  Make(true).Run(Mode("silence", true), nullptr);
  EXPECT_EQ(Read(app_ + "a.dll"), "new http://lists.test/a.dll");
  ASSERT_FALSE(launcher_.calls.empty());
  const LaunchRequest& start = launcher_.calls.back();
  EXPECT_EQ(start.argv, std::vector<std::string>{app_ + "demo"});
  ASSERT_TRUE(start.asUser);
  EXPECT_EQ(start.asUser->uid, 1234u);
  EXPECT_EQ(start.asUser->gid, 1235u);
  EXPECT_EQ(start.asUser->groups, (std::vector<unsigned>{1235, 27}));
  EXPECT_EQ(start.asUser->environment, asking.environment);

  // Root without a known asking user: the application is not started at all.
  if (::geteuid() != 0) return;
  elevation_.askingUser.reset();
  launcher_.calls.clear();
  Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
  Make(true).Run(Mode("silence", true), nullptr);
  for (const auto& call : launcher_.calls) EXPECT_NE(call.argv.back(), app_ + "demo");
  EXPECT_TRUE(LoggedContains("never runs as root"));
}

TEST_F(AppTest, CheckForUpdatesExitsWithTheEntryCount) {
  std::string many = "<update>";
  for (int i = 0; i < 300; ++i) many += "<file path='f" + std::to_string(i) + "' ver='1'/>";
  struct Case {
    std::string list;
    int code;
  } cases[] = {
      {"<update><file path='1' ver='1'/><file path='2' ver='1'/><file path='3' ver='1'/>"
       "<file path='4' ver='1'/></update>",
       4},
      {many + "</update>", 255},
  };
  // A fresh fetch each time, not the quick check's prefetched copy.
  Write(app_ + "upd.ini", std::string("[UPDATEINFO]\nListURL=") + kListUrl +
                              "\n[APPLICATION]\nApplication=demo\n[Frelvane]\nShowWhenCheck=0\n"
                              "QuickCheck=0\n");
  for (const auto& c : cases) {
    served_[kListUrl] = c.list;
    list_.RemoveAll();
    EXPECT_EQ(Make().Run(Mode("checkforupdates"), nullptr), c.code);
    EXPECT_EQ(Downloads(), 0);
  }
}

// The quick-check roads read the list the last prefetch left and fetch no list themselves.
TEST_F(AppTest, AppEnterReadsThePrefetchedListWithoutFetching) {
  Make();
  const std::string xml = MakeAbsolutePath(config_->GetTempBase(), config_->GetListName() + ".xml");
  Write(xml + ".xml", "<update><file path='a.dll' ver='1'/></update>");
  served_[kListUrl] = "<update><file path='fetched.dll' ver='1'/></update>";
  app_object_->Run(Mode("appenternoprompt"), nullptr);
  EXPECT_TRUE(listFetches_.empty());
  EXPECT_EQ(config_->GetListTempXmlPath(), xml + ".xml");  // the prefetched list was read
  ASSERT_FALSE(launcher_.calls.empty());                   // the next prefetch was started
  EXPECT_EQ(launcher_.calls.front().argv.back(), "downparam0");
}

// The appenter question: Yes opens the window; No ends the road and starts the application;
// Cancel (also Escape) ends the road without starting it. Every answer cleans the temp files.
TEST_F(AppTest, AppEnterQuestionYesNoCancel) {
  struct Case {
    Answer answer;
    bool window, started;
  } cases[] = {
      {Answer::Yes, true, false}, {Answer::No, false, true}, {Answer::Cancel, false, false}};
  CopyProgram(app_ + "demo");
  served_["http://lists.test/sub.xml"] = "<update/>";
  for (const Case& c : cases) {
    list_.RemoveAll();
    launcher_.calls.clear();
    prompter_.buttons.clear();
    prompter_.answer = c.answer;
    windowsShown_ = 0;
    Make();
    // The list the last prefetch left (the appenter check reads it).
    Write(MakeAbsolutePath(config_->GetTempBase(), config_->GetListName() + ".xml.xml"),
          "<update><file path='a.dll' ver='2'/><include>sub.xml</include></update>");
    app_object_->Run(Mode("appenter"), nullptr);  // the check (no window), then the question
    ASSERT_EQ(prompter_.buttons, std::vector<Buttons>{Buttons::YesNoCancel});
    const std::string sub = config_->GetListTempDirectory() + "/__sub.xml";
    EXPECT_EQ(list_.GetState(), UpdateEnd) << int(c.answer);
    EXPECT_FALSE(fs::exists(sub)) << int(c.answer);
    EXPECT_EQ(windowsShown_ == 1, c.window) << int(c.answer);
    bool started = false;
    for (const auto& call : launcher_.calls) started |= call.argv.front() == app_ + "demo";
    EXPECT_EQ(started, c.started) << int(c.answer);
  }
}

TEST_F(AppTest, UninstallRemovesOnlyInsideTheApplication) {
  Write(app_ + "upd.xml",
        "<update><file path='bin/tool' ver='1'/><file path='deep/er/x.dat' ver='1'/>"
        "<file path='keep/k.dat' ver='1'/><include>sub.xml</include></update>");
  Write(app_ + "bin/tool", "t");
  Write(app_ + "deep/er/x.dat", "x");
  Write(app_ + "keep/k.dat", "k");
  Write(app_ + "keep/other", "not in the list");
  // The sub-list's own files go too; a name of it that leads outside is not followed.
  Write(app_ + "sub.xml",
        "<update><file path='subonly/s.dat' ver='1'/><file path='../outside/sentinel' ver='1'/>"
        "</update>");
  Write(app_ + "subonly/s.dat", "s");
  Write(app_ + "__oldfiles.lst", "");
  Write(root_ + "outside/sentinel", "s");
  Write(root_ + "sub.xml", "outside sub-list");
  Make();
  app_object_->Run(Mode("uninstall"), nullptr);
  for (const char* gone : {"bin/tool", "bin", "deep/er/x.dat", "deep", "keep/k.dat", "sub.xml",
                           "subonly/s.dat", "subonly", "__oldfiles.lst", "upd.xml"}) {
    EXPECT_FALSE(fs::exists(app_ + gone)) << gone;
  }
  EXPECT_TRUE(fs::exists(app_ + "keep/other"));
  EXPECT_TRUE(fs::exists(app_ + "upd.ini"));
  EXPECT_TRUE(fs::is_directory(app_));
  EXPECT_TRUE(fs::exists(root_ + "outside/sentinel"));
  EXPECT_TRUE(fs::exists(root_ + "sub.xml"));
}

TEST_F(AppTest, UninstallRefusesIncludesThatLeaveTheApplication) {
  Write(app_ + "upd.xml", "<update><include>../sub.xml</include></update>");
  Write(root_ + "sub.xml", "outside sub-list");
  Make().Run(Mode("uninstall"), nullptr);
  EXPECT_TRUE(fs::exists(root_ + "sub.xml"));
}

TEST_F(AppTest, EmptyTempRemovesThePerListFilesOnly) {
  Make();
  const std::string area = config_->GetListTempDirectory();
  const char* endings[] = {".xml.xml", ".xml", ".bin", ".ini", ".xml.sig", ".xml.xml.sig"};
  for (const char* ending : endings) Write(area + ending, "x");
  Write(area + ".lst", "x");
  Write(area + "/a.dll_", "x");
  Write(config_->GetTempBase() + "/other-list.xml", "x");
  app_object_->Run(Mode("emptytemp"), nullptr);
  for (const char* ending : endings) {
    EXPECT_FALSE(fs::exists(area + ending)) << ending;
  }
  EXPECT_FALSE(fs::exists(area));
  EXPECT_TRUE(fs::exists(config_->GetTempBase() + "/other-list.xml"));
  EXPECT_TRUE(fs::exists(app_ + "upd.ini"));
  EXPECT_TRUE(fs::exists(app_ + "upd.xml"));
}

TEST_F(AppTest, PrefetchMovesTheSignatureWithTheListAndRunsOnce) {
  Write(app_ + "upd.ini",
        std::string("[UPDATEINFO]\nListURL=") + kListUrl + "\nListPublicKey=AAAA\n");
  served_[std::string(kListUrl) + ".sig"] = "signature";
  Make();
  const std::string xml = config_->GetTempBase() + config_->GetListName() + ".xml";
  {
    // Another prefetch holds the guard: this one ends at once, touching nothing.
    const auto other = TryAcquirePrefetchGuard(config_->GetTempBase(), config_->GetListName());
    ASSERT_TRUE(other);
    app_object_->Run(Mode("downparam0"), host_.get());
    EXPECT_TRUE(fileFetches_.empty());
  }
  app_object_->Run(Mode("downparam0"), host_.get());
  EXPECT_EQ(fileFetches_, (std::vector<std::string>{kListUrl, std::string(kListUrl) + ".sig"}));
  EXPECT_EQ(Read(xml + ".xml"), served_[kListUrl]);
  EXPECT_EQ(Read(xml + ".xml.sig"), "signature");
  EXPECT_FALSE(fs::exists(xml));
  EXPECT_FALSE(fs::exists(xml + ".sig"));
  EXPECT_EQ(States().back(), UpdateCheckRemoteOk);
}

// While another process updates the installation (it holds the installation guard, or the
// temp-area guard naming this installation), the update window is not shown and the silent road
// fetches and starts nothing: a box (windowed road) or the log says that an update of this
// installation is already running, and no state 13 follows (its event commands would act on the
// installation the other process updates). An elevated copy waits for the run that started it
// to let go of the guards.
TEST_F(AppTest, SecondUpdaterOfTheInstallationSaysSoAndEnds) {
  CopyProgram(app_ + "demo");
  const std::string text = "An update of this installation is already running.";
  for (const bool installationGuard : {true, false}) {
    SCOPED_TRACE(installationGuard ? "installation guard" : "temp-area guard");
    prompter_.asked.clear();
    windowsShown_ = 0;
    host_ = std::make_shared<test::RecordingTarget>(true);
    Make();
    auto other = HoldGuard(installationGuard);
    ASSERT_TRUE(other);
    EXPECT_EQ(app_object_->Run(Mode(""), host_.get()), 0);
    EXPECT_EQ(windowsShown_, 0);
    EXPECT_EQ(prompter_.asked, std::vector<std::string>{text});
    app_object_->Run(Mode("silence"), host_.get());
    EXPECT_TRUE(listFetches_.empty());
    EXPECT_EQ(Downloads(), 0);
    EXPECT_TRUE(launcher_.calls.empty());
    EXPECT_EQ(prompter_.asked.size(), 1u);  // the silent road says it in the log only
    EXPECT_TRUE(LoggedContains(text));
    const auto states = States();
    EXPECT_EQ(std::count(states.begin(), states.end(), UpdateEnd), 0);

    std::thread ending([&] {
      std::this_thread::sleep_for(300ms);
      other.reset();  // the run that started the elevated copy ends
    });
    Make(true);
    app_object_->Run(Mode("", true), host_.get());
    ending.join();
    EXPECT_EQ(windowsShown_, 1);
  }
}

// Another installation that uses the same list, and so the same temp area, is being updated: the
// update window is not shown, and the box names that installation rather than this one.
TEST_F(AppTest, UpdateOfAnotherInstallationOfTheListIsNamed) {
  Make();
  const std::string other = root_ + "other-installation/";
  std::string error, holder;
  const auto guard = TryAcquireTempAreaGuard(config_->GetTempBase(), config_->GetListName(), other,
                                             0ms, error, holder);
  ASSERT_TRUE(guard && guard->held()) << error;
  app_object_->Run(Mode(""), host_.get());
  EXPECT_EQ(windowsShown_, 0);
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0], "An update of the installation in " + other +
                                    ", which uses the same update list, is running; try again "
                                    "when it has ended.");
}

// While an update holds either guard, uninstall and the temp clean-up say so and change nothing:
// the installation, its local list and the temp area stay as they were.
TEST_F(AppTest, UninstallAndEmptyTempWaitForNoUpdate) {
  for (const char* mode : {"uninstall", "emptytemp"}) {
    for (const bool installationGuard : {true, false}) {
      SCOPED_TRACE(std::string(mode) + (installationGuard ? ", installation" : ", temp area"));
      Make();
      const std::string part = config_->GetListTempDirectory() + "/a.dll.part";
      Write(part, "being downloaded");
      Write(config_->GetListTempXmlPath(), "the fetched list");
      const auto other = HoldGuard(installationGuard);
      ASSERT_TRUE(other);
      app_object_->Run(Mode(mode), host_.get());
      EXPECT_EQ(Read(part), "being downloaded");
      EXPECT_EQ(Read(config_->GetListTempXmlPath()), "the fetched list");
      EXPECT_EQ(Read(app_ + "a.dll"), "old a");
      EXPECT_TRUE(fs::exists(app_ + "upd.xml"));
      EXPECT_TRUE(LoggedContains("An update of this installation is already running."));
    }
  }
}

// A window closed by cancel leaves its stop request cleared once it has gone, so the next window
// of the process (the tray notifier's next update) downloads.
TEST_F(AppTest, StopOfACancelledWindowIsClearedForTheNextOne) {
  Make();
  cancelWindow_ = true;
  app_object_->Run(Mode(""), host_.get());
  EXPECT_EQ(windowsShown_, 1);
  EXPECT_FALSE(stop_.Requested());
}

}  // namespace
}  // namespace frelvane
