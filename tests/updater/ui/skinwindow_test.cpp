// The skinned window on the offscreen platform, drawn from generated skins: the region cut by the
// key colour, switching skins (a broken one is refused), the worker road with fake steps, the
// busy flag against a click beside the automatic start, the finish routine of the button and of
// the automatic finish, the local-check retry, the description row and its dialog.
#include "updater/ui/skinwindow.hpp"

#include "fakes.hpp"
#include "updater/core/upgrade.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/entrytexts.hpp"
#include "ui_test_util.hpp"
#include "updater/core/settingsmenu.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/ui/dlgdescription.hpp"
#include "updater/ui/updatedownload.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// A background of w x h in one colour with 10 x 10 corners of the key colour.
void WriteBackground(const std::string& path, int w, int h, QColor key) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(200, 215, 230));
  QPainter p(&image);
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(w - 10, 0), QPoint(0, h - 10), QPoint(w - 10, h - 10)}) {
    p.fillRect(QRect(corner, QSize(10, 10)), key);
  }
  p.end();
  ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

class SkinWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("skinwin");
    app_ = root_ + "app/";
    for (const char* d : {"app", "tmp", "run"}) fs::create_directories(root_ + d);
    fs::permissions(root_ + "tmp", fs::perms::owner_all);
    fs::permissions(root_ + "run", fs::perms::owner_all);
    SetNamedLockFolder(root_ + "run/");
    notifier_.AttachTo(list_, nullptr, {});
  }
  void TearDown() override {
    window_.reset();
    notifier_.Clear();
  }
  void Ini(const std::string& text) { std::ofstream(app_ + "upd.ini") << text; }
  std::string Skin(const std::string& name, const std::string& ini, int w = 480, int h = 340) {
    const std::string folder = app_ + name;
    fs::create_directories(folder);
    std::ofstream(folder + "/skin.ini") << ini;
    WriteBackground(folder + "/skin2back.png", w, h, QColor(255, 0, 255));
    return folder;
  }
  std::string GoodSkin(const std::string& name = "Alpha") {
    return Skin(name,
                "[Frelvane]\nSkin2close=457,6,475,22\nSkin2button=386,300,454,324\n"
                "Skin2min=300,6,318,22\nSkin2bkcolor=255,0,255\n");
  }
  void Queue(int n) {
    for (int i = 0; i < n; ++i) {
      updatefileinfo e;
      e.name =
          i < static_cast<int>(names_.size()) ? names_[i] : "file" + std::to_string(i) + ".dll";
      list_.Append(e);
    }
  }
  CCustomDrawDlg& Make(const std::string& folder) {
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    p.clock = &clock_;
    p.prompter = &prompter_;
    p.elevation = &elevation_;
    config_ = std::make_unique<Config>(p);
    SkinWindowServices s;
    s.config = config_.get();
    s.list = &list_;
    s.notifier = &notifier_;
    s.prompter = &prompter_;
    s.language = language_;
    s.steps.list = &list_;
    s.steps.check = [this](INotifyTarget*) {
      ++checks_;
      Queue(found_);
      list_.SetState(UpdateCheckRemoteOk);
      std::this_thread::sleep_for(checkTail_);  // the check's last lines after state 3
    };
    s.steps.download = [this](INotifyTarget* window) {
      ++downloads_;
      if (download_) return download_(window);
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return !holdDownload_; });
      list_.SetState(UpdateDownloadOk);
    };
    s.steps.localCheck = [this](INotifyTarget*) {
      ++localChecks_;
      list_.SetState(localChecks_ <= failLocalChecks_ ? UpdateCheckLocalError : UpdateCheckLocalOk);
    };
    s.steps.upgrade = [this](INotifyTarget* window) {
      ++upgrades_;
      if (upgrade_) {
        upgrade_(window);
      } else {
        list_.SetState(UpdateCopyOk);
      }
    };
    s.adminNeeded = [] { return std::vector<std::string>{}; };
    s.restartComputer = [this] { return ++reboots_ > 0; };
    s.runMainApplication = [this] { return ++runs_ > 0; };
    s.showDescription = [this](QWidget*, const std::string& text) { shownDescription_ = text; };
    window_ = std::make_unique<CCustomDrawDlg>(std::move(s));
    EXPECT_TRUE(window_->LoadSkin(folder));
    return *window_;
  }
  void Open() {
    window_->OnInitDialog();
    window_->show();
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      holdDownload_ = false;
    }
    released_.notify_all();
  }
  void Click(int area) {
    const auto a = window_->Area(area);
    ASSERT_TRUE(a);
    const QPointF at(a->left + 2, a->top + 2);
    // No child window lies over an area: the click reaches the window.
    ASSERT_EQ(window_->childAt(at.toPoint()), nullptr) << "area " << area;
    QMouseEvent press(QEvent::MouseButtonPress, at, window_->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &press);
  }
  void Shot(const char* name) { window_->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/" + name); }
  bool Idle() { return !window_->WorkerBusy(); }

  std::string root_, app_;
  test::FakeClock clock_;
  test::FakePrompter prompter_;
  test::FakeElevation elevation_;
  std::unique_ptr<Config> config_;
  DownLoadList list_;
  Notifier notifier_{""};
  int found_ = 2;
  std::vector<std::string> names_;  // the names the check finds first (then "file<n>.dll")
  std::chrono::milliseconds checkTail_{0};
  std::atomic<int> checks_{0}, downloads_{0}, localChecks_{0}, upgrades_{0};
  int failLocalChecks_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  bool holdDownload_ = false;
  int reboots_ = 0, runs_ = 0;
  std::string shownDescription_;
  std::function<void(INotifyTarget*)> upgrade_;   // none: the upgrade succeeds
  std::function<void(INotifyTarget*)> download_;  // none: the download succeeds
  const CLanguage* language_ = nullptr;
  std::unique_ptr<CCustomDrawDlg> window_;
};

TEST_F(SkinWindowTest, TheKeyColourCutsTheCornersOutOfTheWindow) {
  Ini("[Frelvane]\n");
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  EXPECT_EQ(w.size(), QSize(480, 340));
  const QRegion mask = w.mask();
  for (const QPoint out : {QPoint(0, 0), QPoint(479, 0), QPoint(0, 339), QPoint(479, 339)}) {
    EXPECT_FALSE(mask.contains(out)) << out.x() << "," << out.y();
  }
  for (const QPoint in : {QPoint(240, 170), QPoint(10, 0), QPoint(469, 339)}) {
    EXPECT_TRUE(mask.contains(in)) << in.x() << "," << in.y();
  }
  EXPECT_TRUE(notifier_.IsRegistered(&w));
}

TEST_F(SkinWindowTest, ABrokenSkinIsRefusedAndTheNextStartsFromTheDefaults) {
  Ini("[Frelvane]\n");
  GoodSkin("Alpha");
  Skin("Broken", "[Frelvane]\nSkin2close=457,6,475,22\nSkin2button=386,300,454\n", 300, 200);
  Skin("Plain", "[Frelvane]\nSkin2close=1,1,9,9\nSkin2button=10,10,60,30\n", 400, 300);
  CCustomDrawDlg& w = Make(app_ + "Alpha");
  Open();
  EXPECT_EQ(w.Area(kAreaMinimise), (SkinRect{300, 6, 318, 22}));
  const QRegion before = w.mask();

  w.OnSettingsCommand(kSettingsFirstSkin + 1);  // Broken (the skins sort Alpha, Broken, Plain)
  EXPECT_EQ(w.size(), QSize(480, 340));
  EXPECT_EQ(w.mask(), before);
  EXPECT_EQ(w.skin().folder, app_ + "Alpha");
  // Said by the skin's folder name, and the next start still opens the window it opened.
  EXPECT_EQ(w.statusText(), "The skin Broken cannot be loaded; the current skin stays.");
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "");

  w.OnSettingsCommand(kSettingsFirstSkin + 2);  // Plain: no Skin2min, yellow key colour
  EXPECT_EQ(w.size(), QSize(400, 300));
  EXPECT_EQ(w.Area(kAreaMinimise), (SkinRect{427, 6, 445, 22}));
  EXPECT_EQ(w.skin().layout.keyColour, kDefaultKeyColour);
  EXPECT_TRUE(w.mask().contains(QPoint(0, 0)));  // magenta is no key colour here
  EXPECT_TRUE(prompter_.asked.empty());          // a skin switch shows no box
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Plain");

  // Without skin2back a skin is refused whatever its skin.ini says.
  fs::remove(app_ + "Plain/skin2back.png");
  EXPECT_FALSE(LoadSkinFolder(app_ + "Plain", config_.get()));
  EXPECT_TRUE(LoadSkinFolder(app_ + "Alpha", config_.get()));
  EXPECT_FALSE(w.LoadSkin(""));
}

TEST_F(SkinWindowTest, WholeUpdateFromTheCheckToFinishStartsTheProgram) {
  Ini("[Frelvane]\n[APPLICATION]\nApplication=demo\n");
  CCustomDrawDlg& w = Make(GoodSkin());
  for (int row = 0; row < 2; ++row) w.OnFileSize(row, 10 * 1024);  // before any list exists
  Open();
  // The state message arrives before the check thread has ended, and Next starts nothing while
  // the check still runs: the check's end is awaited as well.
  ASSERT_TRUE(
      test::WaitUntil([&] { return w.stateView() == UpdateCheckRemoteOk && !w.CheckRunning(); }));
  EXPECT_EQ(checks_.load(), 1);
  EXPECT_EQ(w.buttonLabel(), "Next");
  ASSERT_TRUE(w.list());
  EXPECT_EQ(w.list()->topLevelItem(1)->text(3), "11K");  // the remembered size
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyOk && Idle(); }));
  EXPECT_EQ(downloads_.load() + localChecks_.load() + upgrades_.load(), 3);
  EXPECT_EQ(w.buttonLabel(), "Finish");
  EXPECT_EQ(w.runRow(), 1);  // the program may start: the run row is ticked
  Shot("skin_window_finished.png");
  Click(kAreaCheckRow);  // placed by the paint above
  EXPECT_EQ(w.runRow(), 0);
  Click(kAreaCheckRow);
  Click(kAreaButton);
  EXPECT_TRUE(w.isHidden());
  EXPECT_EQ(runs_, 1);
  EXPECT_TRUE(prompter_.asked.empty());
}

// A name cut short in the list reads whole in its tool tip; the number columns are as wide as
// their headings and values need (none cut), and the file column takes the rest of the list.
TEST_F(SkinWindowTest, TheListGivesTheFileColumnTheRestAndShowsCutNamesInTips) {
  Ini("[Frelvane]\n");
  const std::string name = "data/subfolder_with_a_long_name/and_a_file_name_as_long.bin";
  names_ = {name, "file1.dll"};
  CCustomDrawDlg& w = Make(GoodSkin());
  for (int row = 0; row < 2; ++row) w.OnFileSize(row, 10 * 1024);
  Open();
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCheckRemoteOk && w.list(); }));
  w.OnRangeThreads(0, 3);
  QTreeWidget* list = w.list();
  list->show();
  ASSERT_TRUE(test::WaitUntil([&] { return list->isVisible() && list->topLevelItemCount() == 2; }))
      << list->isVisible() << " " << list->topLevelItemCount();
  Shot("skin_window_list_columns.png");
  int numbers = 0;
  for (int c : {CUpdateDownload::kColumnThreads, CUpdateDownload::kColumnDone,
                CUpdateDownload::kColumnTotal}) {
    const int slack = test::ColumnSlack(list, c);
    EXPECT_GE(slack, 0) << "column " << c << " cuts its text";
    EXPECT_LE(slack, 24) << "column " << c << " is wider than what it shows";
    numbers += list->columnWidth(c);
  }
  EXPECT_GE(list->columnWidth(CUpdateDownload::kColumnFile) + numbers, list->viewport()->width());
  EXPECT_LT(test::ColumnSlack(list, CUpdateDownload::kColumnFile), 0);  // the long name is cut ...
  EXPECT_EQ(test::CellToolTip(list, 0, CUpdateDownload::kColumnFile),
            name);  // ... and reads whole in its tip
  EXPECT_EQ(test::CellToolTip(list, 1, CUpdateDownload::kColumnFile), "file1.dll");
}

TEST_F(SkinWindowTest, UntickedRunRowFinishesWithoutStartingTheProgram) {
  Ini("[Frelvane]\n[APPLICATION]\nApplication=demo\n");
  Queue(1);
  list_.SetStateDirect(UpdateCheckRemoteOk);
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyOk && Idle(); }));
  w.grab();
  Click(kAreaCheckRow);
  Click(kAreaButton);
  EXPECT_EQ(runs_, 0);
}

// The automatic start and a click on Next in the same event-loop turn start one worker.
TEST_F(SkinWindowTest, AutomaticStartAndAClickInOneTurnStartOneWorker) {
  Ini("[Frelvane]\nAutoNext=1\n");
  Queue(2);
  list_.SetStateDirect(UpdateCheckRemoteOk);  // the window opened after a check
  holdDownload_ = true;
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();  // sends the automatic start
  EXPECT_TRUE(w.WorkerBusy());
  EXPECT_TRUE(w.buttonEnabled());  // still "Next" until the state moves
  Click(kAreaButton);
  w.OnMainButton();  // even the command itself finds the flag set
  Release();
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyOk && Idle(); }));
  EXPECT_EQ(downloads_.load(), 1);
  EXPECT_EQ(upgrades_.load(), 1);
}

// Auto Next after the window's own check: the worker starts once the check thread has ended,
// never beside it.
TEST_F(SkinWindowTest, AutoNextStartsTheWorkerWhenTheCheckHasEnded) {
  Ini("[Frelvane]\nAutoNext=1\n");
  checkTail_ = std::chrono::milliseconds(200);
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyOk && Idle(); }));
  EXPECT_EQ(checks_.load(), 1);
  EXPECT_EQ(downloads_.load(), 1);
  EXPECT_EQ(upgrades_.load(), 1);
}

TEST_F(SkinWindowTest, AutomaticFinishAsksTheRebootQuestionOnlyAfterASuccessfulUpgrade) {
  Ini("[Frelvane]\nAutoFinish=1\n[APPLICATION]\nApplication=demo\n");
  Queue(2);
  list_.set_restartNeeded(1);
  list_.SetStateDirect(UpdateCheckLocalOk);
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  list_.SetState(UpdateCopyError);  // a failed upgrade: nothing starts, the window stays
  test::WaitUntil([&] { return w.stateView() == UpdateCopyError; });
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_EQ(runs_, 0);

  prompter_.answer = Answer::Yes;
  list_.SetState(UpdateCopyOk);
  ASSERT_TRUE(test::WaitUntil([&] { return w.isHidden(); }));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_NE(prompter_.asked[0].find("need to restart your computer"), std::string::npos);
  EXPECT_EQ(reboots_, 1);
  EXPECT_EQ(runs_, 0);  // the reboot question replaces the program start
}

// A failed upgrade run by the real upgrade tasks (the target's folder is a file): the status line
// says that the update is not complete and why.
TEST_F(SkinWindowTest, AFailedUpgradeSaysSoOnTheStatusLine) {
  Ini("[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n[Frelvane]\n");
  std::ofstream(app_ + "lib") << "a file where a folder should be";
  updatefileinfo entry;
  entry.name = "lib/b.so";
  list_.Append(entry);
  list_.SetStateDirect(UpdateCheckRemoteOk);
  CCustomDrawDlg& w = Make(GoodSkin());
  const std::string temp = config_->GetListTempDirectory();
  fs::create_directories(temp + "/lib");
  std::ofstream(temp + "/lib/b.so_") << "new b";
  upgrade_ = [this](INotifyTarget* window) {
    UpgradeServices u;
    u.config = config_.get();
    u.list = &list_;
    u.folders.appDir = app_;
    UpgradeTasks(u).FinishThreadProc(window, false);
  };
  Open();
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyError && Idle(); }));
  const std::string reason =
      std::string("Update not completed: lib/b.so: ") + std::strerror(ENOTDIR);
  ASSERT_TRUE(test::WaitUntil([&] { return w.statusText() == reason; })) << w.statusText();
  EXPECT_EQ(runs_, 0);
  Shot("skin_window_failed_upgrade.png");
}

TEST_F(SkinWindowTest, AFailedLocalCheckOffersNextAndChecksAgain) {
  Ini("[Frelvane]\n");
  Queue(2);
  list_.SetStateDirect(UpdateCheckRemoteOk);
  failLocalChecks_ = 1;
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCheckLocalError && Idle(); }));
  EXPECT_EQ(w.buttonLabel(), "Next");
  EXPECT_TRUE(w.buttonEnabled());
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCopyOk && Idle(); }));
  EXPECT_EQ(downloads_.load(), 1);  // the files are not fetched again
  EXPECT_EQ(localChecks_.load(), 2);
}

TEST_F(SkinWindowTest, TheDescriptionRowOpensTheDescription) {
  Ini("[Frelvane]\nAutoNext=1\n");
  Queue(2);
  list_.set_description("New survey formats");
  list_.SetStateDirect(UpdateCheckRemoteOk);
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  EXPECT_FALSE(w.WorkerBusy());  // a description waits for the user
  EXPECT_EQ(w.logEdit()->toPlainText(), "New survey formats");
  w.OnLog("a line");
  ASSERT_TRUE(test::WaitUntil([&] { return !w.logEdit()->toPlainText().isEmpty(); }));
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_EQ(w.logEdit()->toPlainText(), "New survey formats");  // before the download: unchanged
  Shot("skin_window_description.png");
  Click(kAreaCheckRow);
  EXPECT_EQ(shownDescription_, "New survey formats");
}

TEST_F(SkinWindowTest, LogLinesAreAppendedAndTheTabSwitchesToTheList) {
  Ini("[Frelvane]\n");
  Queue(2);
  list_.SetStateDirect(UpdateCheckRemoteOk);
  CCustomDrawDlg& w = Make(GoodSkin());
  Open();
  for (const char* line : {"one", "two", "three"}) w.OnLog(line);
  ASSERT_TRUE(test::WaitUntil([&] { return w.logEdit()->toPlainText().endsWith("three\n"); }));
  EXPECT_EQ(w.logEdit()->toPlainText(), "Found 2 files need to update...\none\ntwo\nthree\n");
  w.grab();  // places the tab
  Click(kAreaDescriptionTab);
  EXPECT_TRUE(w.list()->isVisible());
  EXPECT_FALSE(w.logEdit()->isVisible());
  w.OnLog("four");
  Click(kAreaDescriptionTab);
  ASSERT_TRUE(test::WaitUntil([&] { return w.logEdit()->toPlainText().endsWith("four\n"); }));
  EXPECT_TRUE(w.logEdit()->isVisible());
}

// A file the server refuses, through the scheduler: the reason that follows its name in the log
// reaches the window's log area, and its row's "Download info" carries it.
TEST_F(SkinWindowTest, ARefusedFileSaysWhyInTheLogAreaAndItsDownloadInfo) {
  Ini("[Frelvane]\n");
  list_.set_fileUrlPattern("http://files.test/{filename}");
  CCustomDrawDlg& w = Make(GoodSkin());
  config_->SetHooks({[this](const std::string& line) { notifier_.NotifyLog(line); }, nullptr});
  SchedulerServices d;
  d.list = &list_;
  d.config = config_.get();
  d.notifier = &notifier_;
  d.folders.appDir = app_;
  d.tempArea = root_ + "tmp/area";
  d.download = [](INotifyTarget*, int row, const std::string& url, const std::string& path,
                  const StopRequest*) {
    if (row == 1) return Status::Error(StatusCode::Network, url, "HTTP 404 for " + url);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path + kCompletedSuffix) << "x";
    return Status::Ok();
  };
  DownloadScheduler scheduler(d);
  download_ = [&scheduler](INotifyTarget* window) { scheduler.DownloadAllFiles(window); };
  Open();
  ASSERT_TRUE(
      test::WaitUntil([&] { return w.stateView() == UpdateCheckRemoteOk && !w.CheckRunning(); }));
  Click(kAreaButton);
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateDownloadError && Idle(); }));
  const std::string reason = "HTTP 404 for http://files.test/file1.dll";
  ASSERT_TRUE(test::WaitUntil([&] {
    return w.logEdit()->toPlainText().toStdString().find("error[file1.dll]: " + reason + "\n") !=
           std::string::npos;
  })) << w.logEdit()->toPlainText().toStdString();
  EXPECT_EQ(w.RowImage(1), kImageFailed);
  EXPECT_EQ(GetDownloadInfoText(list_, 1), reason + "\n");
  Shot("skin_window_refused_file.png");
}

// A status of two lines (an error and its URL) shows its first line, cut to the status area.
TEST_F(SkinWindowTest, ALongStatusIsElidedToItsArea) {
  Ini("[Frelvane]\n");
  CCustomDrawDlg& w = Make(GoodSkin());  // not opened: no check runs beside the status
  const std::string url = "http://updates.example.test/" + std::string(200, 'p') + "/list.xml";
  w.OnStatusText("Can't connection update server! " + url + "\n" + url, -1);
  ASSERT_TRUE(test::WaitUntil([&] { return !w.statusText().empty(); }));
  const QString line = w.StatusLine();
  EXPECT_TRUE(line.startsWith("Can't connection"));
  EXPECT_FALSE(line.contains("list.xml"));
  EXPECT_LE(QFontMetrics(w.font()).horizontalAdvance(line), w.Area(kAreaStatus)->Width());
  EXPECT_TRUE(line.endsWith(QChar(0x2026))) << line.toStdString();
  // The status area's tip shows the whole status.
  const auto area = w.Area(kAreaStatus);
  const QPoint inside(area->left + 2, area->top + 2);
  QHelpEvent help(QEvent::ToolTip, inside, w.mapToGlobal(inside));
  QApplication::sendEvent(&w, &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(w.statusText()));
  QToolTip::hideText();
  w.OnStatusText("Short", -1);
  ASSERT_TRUE(test::WaitUntil([&] { return w.statusText() == "Short"; }));
  EXPECT_EQ(w.StatusLine(), "Short");
}

// A refused skin is named in the language of the window.
TEST_F(SkinWindowTest, TheRefusedSkinMessageIsTranslated) {
  Ini("[Frelvane]\n");
  GoodSkin("Alpha");
  Skin("Broken", "[Frelvane]\nSkin2close=457,6,475,22\nSkin2button=386,300,454\n", 300, 200);
  CLanguage chinese;
  ASSERT_TRUE(chinese.LoadResource(kLanguageSimplifiedChinese));
  language_ = &chinese;
  CCustomDrawDlg& w = Make(app_ + "Alpha");  // not opened: no check runs beside the switch
  w.OnSettingsCommand(kSettingsFirstSkin + 1);
  EXPECT_EQ(w.statusText(),
            chinese.Format("MAIN", "The skin %s cannot be loaded; the current skin stays.",
                           {std::string("Broken")}));
  EXPECT_EQ(w.statusText().find("cannot be loaded"), std::string::npos);
}

TEST_F(SkinWindowTest, TheShippedSkinLoads) {
  Ini("[Frelvane]\n");
  CCustomDrawDlg& w = Make(FRELVANE_SHIPPED_SKIN);
  Open();
  EXPECT_EQ(w.size(), QSize(480, 340));
  EXPECT_FALSE(w.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(w.mask().contains(QPoint(240, 170)));
  ASSERT_TRUE(test::WaitUntil([&] { return w.stateView() == UpdateCheckRemoteOk; }));
  w.OnStatusText("Found 2 files need to update...", -1);
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(20));
  Shot("skin_window.png");
}

TEST(DescriptionDialog, TypingChangesNothingAndExitCloses) {
  CDlgDescription dialog(EnglishLanguage());
  dialog.SetDescription("Line one\nLine two");
  dialog.OnInitDialog();
  dialog.show();
  dialog.edit()->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(dialog.edit(), &key);
  EXPECT_EQ(dialog.edit()->toPlainText(), "Line one\nLine two");
  EXPECT_EQ(dialog.windowTitle(), "Renewal description");
  dialog.grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/description_dialog.png");
  dialog.exitButton()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.isHidden());
}

}  // namespace
}  // namespace frelvane
