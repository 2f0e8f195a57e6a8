// The update wizard on the offscreen platform: the welcome page after a check (description,
// tab, red line for a failed check), the Auto Next box and the settings menu, the local-file page
// (administrator request, check again) and the finish page (Run box, automatic finish, reboot
// question), with every worker and every action leaving the process faked.
#include "updater/ui/updatesheet.hpp"

#include "fakes.hpp"
#include "ui_test_util.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/state.hpp"
#include "updater/core/upgrade.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Drives the update wizard sheet, on the offscreen platform, through its welcome, local-file and
// finish pages, and through the package page of an offline start, with the check, local check,
// upgrade, restarts, program start and package making replaced by lambdas that count their calls.
// Each test writes an upd.ini into a fresh app folder, sets the shared download list's state
// directly to say where the run stands, and then calls Make, which builds a Config and the sheet
// over that folder and list. The faked workers call check_, localCheck_ or upgrade_, which move
// the list's state and send notices through the page they are given, so a test sets them before
// the page that starts them is shown. Page updates arrive as queued calls, so results are awaited
// with WaitUntil polls rather than read at once.
class WizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own root, and named locks are kept in its run/ folder.
    root_ = test::FreshFolder("wizard");
    app_ = root_ + "app/";
    for (const char* d : {"app", "tmp", "run"}) fs::create_directories(root_ + d);
    // tmp and run are narrowed to owner-only access before the sheet makes any file or lock in
    // them.
    fs::permissions(root_ + "tmp", fs::perms::owner_all);
    fs::permissions(root_ + "run", fs::perms::owner_all);
    SetNamedLockFolder(root_ + "run/");
  }
  // Must come before Make: the Config built there reads upd.ini from app_ (base name "upd"), and
  // later GetIniValue calls read back what the sheet wrote into it.
  void Ini(const std::string& text) { std::ofstream(app_ + "upd.ini") << text; }
  // Appends without clearing, naming the entries by index: Queue(3) gives file0.dll, file1.dll and
  // file2.dll, so row 1 is file1.dll, the one row that entryInfo describes.
  void Queue(int n) {
    for (int i = 0; i < n; ++i) {
      updatefileinfo e;
      e.name = "file" + std::to_string(i) + ".dll";
      list_.Append(e);
    }
  }
  // Each call builds a new Config and a new sheet, and the reset of sheet_ destroys the previous
  // sheet. elevated marks both the Config's elevated copy and the pages' elevated restart;
  // offlinePackage makes the sheet start with the package page.
  CUpdateSheet& Make(bool elevated = false, bool offlinePackage = false) {
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    p.elevatedCopy = elevated;
    p.clock = &clock_;
    p.prompter = &prompter_;
    p.elevation = &elevation_;
    config_ = std::make_unique<Config>(p);
    UpdateSheetServices s;
    WizardServices& w = s.pages;
    w.config = config_.get();
    w.list = &list_;
    w.prompter = &prompter_;
    w.elevatedRestart = elevated;
    w.offlinePackage = offlinePackage;
    w.language = language_;
    w.stop = &stop_;
    // The worker callbacks are counted in atomics because a page's worker may call them while the
    // test thread reads the counts; with no test function set, they only count.
    w.check = [this](INotifyTarget* page) {
      ++checks_;
      if (check_) check_(page);
    };
    w.localCheck = [this](INotifyTarget* page) {
      ++localChecks_;
      if (localCheck_) localCheck_(page);
    };
    w.upgrade = [this](INotifyTarget* page) {
      if (upgrade_) upgrade_(page);
    };
    // The files needing administrator rights are read from admin_, and clearing them empties
    // admin_, which the elevated-copy test checks.
    w.adminNeeded = [this] { return admin_; };
    w.clearAdminNeeded = [this] { admin_.clear(); };
    // Each of these counts its call and reports success: the first call raises the count from 0 to
    // 1, and 1 > 0 is true.
    w.restartElevated = [this] { return ++elevations_ > 0; };
    w.restartComputer = [this] { return ++reboots_ > 0; };
    w.runMainApplication = [this] { return ++runs_ > 0; };
    // Only row 1 has file information; every other row gets an empty string, which the welcome
    // page's menu treats as nothing to show.
    w.entryInfo = [](int row) { return row == 1 ? std::string("info of file1") : std::string(); };
    s.download.list = &list_;
    // Package making is only counted, so the settings menu command can be checked without building
    // a package.
    s.makePackage = [this](QWidget*) { ++packages_; };
    sheet_ = std::make_unique<CUpdateSheet>(std::move(s));
    // A fixed size keeps the visibility, elision and header checks and the saved shots on the same
    // geometry.
    sheet_->resize(640, 420);
    sheet_->show();
    return *sheet_;
  }
  void Show(int page) { sheet_->SetActivePage(page); }
  void Shot(const char* name) { sheet_->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/" + name); }
  // Counts the settings menu's actions whose data is id, to show that rebuilding the menu never
  // adds a command twice.
  int CountActions(int id) {
    int n = 0;
    for (QAction* a : frelvane::MenuActions(sheet_->settingsMenu())) n += a->data() == id;
    return n;
  }

  std::string root_, app_;
  test::FakeClock clock_;
  test::FakePrompter prompter_;
  test::FakeElevation elevation_;
  std::unique_ptr<Config> config_;
  DownLoadList list_;
  std::vector<std::string> admin_;
  std::function<void(INotifyTarget*)> check_, localCheck_, upgrade_;
  std::atomic<int> checks_{0}, localChecks_{0};
  int elevations_ = 0, reboots_ = 0, runs_ = 0, packages_ = 0;
  // Stays null unless a test sets it, so the sheet shows its built-in texts.
  const CLanguage* language_ = nullptr;
  StopRequest stop_;
  std::unique_ptr<CUpdateSheet> sheet_;
};

TEST_F(WizardTest, FoundFilesWithADescriptionShowTheDescriptionAndDoNotAdvance) {
  Ini("[Frelvane]\nAutoNext=1\n");
  Queue(3);
  list_.set_description("What is new");
  // The check is taken as already done, so showing the welcome page must not start another one.
  list_.SetStateDirect(UpdateCheckRemoteOk);  // the window opened after a check
  Make();
  Show(0);
  CUpdateWelcom* page = sheet_->welcome();
  ASSERT_TRUE(
      test::WaitUntil([&] { return page->description() && page->description()->isVisible(); }));
  EXPECT_EQ(page->status()->fullText(), "Found 3 files need to update...");
  EXPECT_FALSE(page->list()->isVisible());
  EXPECT_TRUE(page->description()->toPlainText().endsWith("What is new"));
  EXPECT_EQ(page->rows().rowCount(), 3);
  EXPECT_EQ(sheet_->buttons(), kWizardNext);
  EXPECT_EQ(checks_.load(), 0);  // the check ran before the window opened
  Shot("wizard_welcome_description.png");
  // A WaitUntil whose condition never holds only runs the event loop for 50 ms, which gives Auto
  // Next time to act if it were going to.
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(sheet_->activeIndex(), 0);  // Auto Next waits while the description shows

  // The tab switches between the file list and the description, and a second click switches back.
  page->tab()->click();
  EXPECT_TRUE(page->list()->isVisible());
  EXPECT_FALSE(page->description()->isVisible());
  page->tab()->click();
  EXPECT_TRUE(page->description()->isVisible());
}

TEST_F(WizardTest, TheWelcomeEntryMenuShowsTheFileInfoAndTheVersionButNoDownloadInfo) {
  Queue(2);
  list_.SetStateDirect(UpdateCheckRemoteOk);
  Make();
  Show(0);
  CUpdateWelcom* page = sheet_->welcome();
  ASSERT_TRUE(test::WaitUntil([&] { return page->rows().rowCount() == 2; }));
  // Cleared so that only the prompts raised by the menu commands are compared.
  prompter_.asked.clear();
  page->OnEntryMenuCommand(EntryMenuCommand::FileInfo);  // no row selected: nothing
  page->list()->setCurrentIndex(page->rows().index(0, 0));
  page->OnEntryMenuCommand(EntryMenuCommand::FileInfo);  // no information: nothing
  page->list()->setCurrentIndex(page->rows().index(1, 0));
  page->OnEntryMenuCommand(EntryMenuCommand::DownloadInfo);  // not on this page
  page->OnEntryMenuCommand(EntryMenuCommand::FileInfo);
  page->OnEntryMenuCommand(EntryMenuCommand::Version);
  EXPECT_EQ(prompter_.asked,
            (std::vector<std::string>{"info of file1", "Current version is:1.00"}));
}

TEST_F(WizardTest, AFailedCheckShowsTheRedLineAndOnlyFinish) {
  Ini("[Frelvane]\n");
  // The faked check fails as a worker would: it sets the remote-error state through the page,
  // reports a status text and sends the end of the check.
  check_ = [this](INotifyTarget* page) {
    list_.SetState(UpdateCheckRemoteError, page);
    page->OnStatusText("list file missing", -1);
    page->OnCommand(WorkerCommand::CheckEnded);
  };
  Make();
  Show(0);
  CUpdateWelcom* page = sheet_->welcome();
  ASSERT_TRUE(test::WaitUntil([&] { return page->emptyText()->isVisible(); }));
  EXPECT_EQ(checks_.load(), 1);
  EXPECT_EQ(page->emptyText()->text(), "error when download the list file.");
  EXPECT_FALSE(page->list()->isVisible());
  EXPECT_EQ(sheet_->buttons(), kWizardFinish);
  EXPECT_TRUE(sheet_->finishButton()->isEnabled());
  EXPECT_FALSE(sheet_->nextButton()->isVisible());
  // The label is rendered and scanned for any strongly red pixel (red above 200, green and blue
  // below 80) to prove that the empty text is drawn in red.
  const QImage shot = page->emptyText()->grab().toImage();
  bool red = false;
  for (int y = 0; y < shot.height() && !red; ++y) {
    for (int x = 0; x < shot.width() && !red; ++x) {
      const QColor c = shot.pixelColor(x, y);
      red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  }
  EXPECT_TRUE(red);
  Shot("wizard_welcome_failed.png");
  // With only Finish on offer, pressing Next leaves the sheet on the welcome page.
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activeIndex(), 0);
}

TEST_F(WizardTest, AutoNextBoxAndSettingsMenu) {
  // EnableCheckBoxOfNext=0 disables the Auto Next box, and the Blue folder holding a skin.ini
  // gives the menu exactly one skin.
  Ini("[Frelvane]\nEnableCheckBoxOfNext=0\n");
  fs::create_directories(app_ + "Blue");
  std::ofstream(app_ + "Blue/skin.ini") << "[Skin]\n";
  Make();
  QCheckBox* box = sheet_->autoNextBox();
  EXPECT_FALSE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(sheet_->settingsButton()->isEnabled());
  // Two ends of a check build the settings menu twice, so the counts of 1 below show that each
  // build replaces the menu rather than appending to it.
  sheet_->welcome()->OnCommand(WorkerCommand::CheckFinished);
  sheet_->welcome()->OnCommand(WorkerCommand::CheckFinished);
  ASSERT_TRUE(test::WaitUntil([&] { return sheet_->settingsButton()->isEnabled(); }));
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(CountActions(kSettingsAutoNext), 1);  // built again, never appended twice
  EXPECT_EQ(CountActions(kSettingsMakePackage), 1);
  EXPECT_EQ(CountActions(kSettingsFirstSkin), 1);

  // The menu command writes "true" while a click on the box writes "0", and both forms are checked
  // as they stand.
  sheet_->OnSysCommand(kSettingsAutoNext);  // the menu still toggles the disabled box
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(sheet_->IsAutoNextChecked());
  EXPECT_EQ(config_->GetIniValue("Frelvane", "AutoNext"), "true");

  box->setEnabled(true);
  box->click();
  EXPECT_EQ(config_->GetIniValue("Frelvane", "AutoNext"), "0");
  EXPECT_FALSE(sheet_->IsAutoNextChecked());

  sheet_->OnSysCommand(kSettingsMakePackage);
  EXPECT_EQ(packages_, 1);
  // Choosing the first skin stores the folder's name and tells the user that it takes effect on
  // the next run.
  sheet_->OnSysCommand(kSettingsFirstSkin);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Blue");
  EXPECT_EQ(prompter_.asked.back(), "Ok,Your changes will run in next.");
}

// Every text of the sheet's button row comes from the language table: the Chinese table, and
// English where the table lacks a key.
TEST_F(WizardTest, ButtonRowTextsComeFromTheLanguageTable) {
  Ini("[Frelvane]\n");
  CLanguage chinese;
  ASSERT_TRUE(chinese.LoadResource(kLanguageSimplifiedChinese));
  CLanguage partial;
  partial.Parse("[MAIN]\nSettings=Tweak\n");
  for (const CLanguage* language : {&chinese, &partial}) {
    language_ = language;
    // A new sheet for each language, since the texts are fixed when the sheet is built.
    Make();
    sheet_->welcome()->OnCommand(WorkerCommand::CheckFinished);
    ASSERT_TRUE(test::WaitUntil([&] { return sheet_->settingsButton()->isEnabled(); }));
    // The expected text is the language's own translation: the partial table translates only
    // Settings, so Next keeps its English text while Settings reads "Tweak".
    const auto text = [&](const char* key) {
      return QString::fromStdString(language->Translate("MAIN", key));
    };
    EXPECT_EQ(sheet_->backButton()->text(), text("< Back"));
    EXPECT_EQ(sheet_->nextButton()->text(), text("Next >"));
    EXPECT_EQ(sheet_->finishButton()->text(), text("Finish"));
    EXPECT_EQ(sheet_->cancelButton()->text(), text("Cancel"));
    EXPECT_EQ(sheet_->settingsButton()->text(), text("Settings"));
    bool package = false;
    for (QAction* a : frelvane::MenuActions(sheet_->settingsMenu())) {
      package = package || a->text() == text("Make offline update package");
    }
    EXPECT_TRUE(package);
    if (language == &chinese) {
      EXPECT_NE(sheet_->nextButton()->text(), "Next >");
      Shot("wizard_chinese.png");
    } else {
      EXPECT_EQ(sheet_->nextButton()->text(), "Next >");
      EXPECT_EQ(sheet_->settingsButton()->text(), "Tweak");
    }
  }
}

// Cancel, Escape and closing the window (by its frame) ask the run's workers to stop.
TEST_F(WizardTest, EveryWayOfCancellingRequestsTheStop) {
  // Each way of cancelling gets a fresh sheet over a list in the state after a check.
  const std::pair<const char*, std::function<void(CUpdateSheet&)>> ways[] = {
      {"Cancel", [](CUpdateSheet& sheet) { sheet.cancelButton()->click(); }},
      {"Escape",
       [](CUpdateSheet& sheet) {
         // The Escape key press is sent straight to the sheet, as a key event would arrive from
         // the keyboard.
         QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(&sheet, &escape);
       }},
      {"frame", [](CUpdateSheet& sheet) { sheet.close(); }},
  };
  for (const auto& [name, cancel] : ways) {
    SCOPED_TRACE(name);
    stop_.Reset();
    // Queue appends, so the list holds one, two and then three entries over the loop; the checks
    // here do not depend on that count.
    Queue(1);
    list_.SetStateDirect(UpdateCheckRemoteOk);
    // Make returns the shown sheet, which the cancel is applied to at once.
    cancel(Make());
    EXPECT_TRUE(stop_.Requested());
    EXPECT_EQ(sheet_->result(), QDialog::Rejected);
  }
}

TEST_F(WizardTest, PicturesComeFromTheProgramFolderOrAreBuiltIn) {
  Ini("[Frelvane]\n");
  // A 30×60 PNG in the program folder replaces the watermark, while a FrelvaneLog.bmp that is not
  // a picture sits beside it and the header keeps its built-in 49×49 picture.
  QImage png(30, 60, QImage::Format_RGB32);
  png.fill(Qt::green);
  ASSERT_TRUE(png.save(QString::fromStdString(app_ + "FrelvaneLog.png")));
  std::ofstream(app_ + "FrelvaneLog.bmp") << "not a picture";
  Make();
  EXPECT_EQ(sheet_->watermark().size(), QSize(30, 60));
  EXPECT_EQ(sheet_->headerPicture().size(), QSize(49, 49));  // built-in
  Show(1);  // an interior page: the header shows the picture
  EXPECT_TRUE(sheet_->headerPictureLabel()->isVisible());
  EXPECT_EQ(sheet_->headerPictureLabel()->pixmap().size(), QSize(49, 49));
  // The local-file page's administrator picture is a drawing, not a blank square.
  const QImage admin =
      sheet_->localFile()->adminRequest()->findChild<QLabel*>()->pixmap().toImage();
  EXPECT_EQ(admin.size(), QSize(128, 128));
  EXPECT_NE(admin.pixel(64, 64), admin.pixel(2, 2));
}

TEST_F(WizardTest, ListRowsCutLongTipsAndShowTheirPicture) {
  MessageListModel model;
  // A 100-character tip is cut to 75 characters followed by "... ", an empty text has no tip at
  // all, and an image of -1 gives the row no picture.
  model.SetRows({{std::string(100, 'x'), 1}, {"", 1}});
  EXPECT_EQ(model.data(model.index(0), Qt::ToolTipRole).toString().toStdString(),
            std::string(75, 'x') + "... ");
  EXPECT_FALSE(model.data(model.index(1), Qt::ToolTipRole).isValid());
  const QImage picture = model.data(model.index(0), Qt::DecorationRole).value<QImage>();
  EXPECT_EQ(picture.size(), QSize(16, 16));
  model.AppendRow({"no picture", -1});
  EXPECT_FALSE(model.data(model.index(2), Qt::DecorationRole).isValid());
}

// An offline package: its page shows where it installs and puts the update in the state of a
// completed download; Next runs the local-file check and then the upgrade, with no check, no
// download and no Auto Next.
TEST_F(WizardTest, OfflinePackageStartsWithThePackagePageAndGoesOnToTheLocalCheck) {
  Ini("[Frelvane]\nAutoNext=1\n");
  Queue(2);
  // The package's install folder, read from the list, appears in the page's Path field.
  list_.SetValue("defaultpackagepath", "/opt/demo/");
  // The faked local check succeeds and updates the buttons, so Next then leads on to the finish
  // page.
  localCheck_ = [this](INotifyTarget* page) {
    list_.SetState(UpdateCheckLocalOk, page);
    page->OnUpdateWizardButtons();
  };
  Make(false, true);
  Show(0);
  CUpdatePackage1* page = sheet_->package();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(sheet_->welcome(), nullptr);
  EXPECT_EQ(sheet_->download(), nullptr);
  EXPECT_EQ(sheet_->autoNextBox(), nullptr);
  EXPECT_EQ(page->windowTitle(), "Frelvane - Package");
  auto* path = static_cast<QLineEdit*>(page->Control(PackagePageControl::Path));
  EXPECT_EQ(path->text(), "/opt/demo/");
  // Showing the package page alone puts the list in the completed-download state, with no download
  // run.
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  EXPECT_EQ(sheet_->buttons(), kWizardNext);
  Shot("wizard_package.png");
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activePage(), sheet_->localFile());
  ASSERT_TRUE(test::WaitUntil([&] { return sheet_->buttons() == (kWizardBack | kWizardNext); }));
  EXPECT_EQ(localChecks_.load(), 1);
  // AutoNext=1 is ignored for a package: after the local check the sheet stays until Next is
  // pressed.
  EXPECT_EQ(sheet_->activePage(), sheet_->localFile());  // Auto Next is off for a package
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activePage(), sheet_->finish());
  EXPECT_EQ(checks_.load(), 0);
}

TEST_F(WizardTest, AdministratorRightsNeededRestartsElevatedAndCloses) {
  Ini("[Frelvane]\n");
  Queue(1);
  list_.SetStateDirect(UpdateDownloadOk);
  // The faked local check names a file that needs administrator rights and fails, so the page
  // shows the administrator request in place of its list.
  localCheck_ = [this](INotifyTarget* page) {
    admin_ = {"/opt/app/a.dll"};
    list_.SetState(UpdateCheckLocalError, page);
    page->OnStatusText("request administrator privileges to continue", 3);
    page->OnUpdateWizardButtons();
  };
  Make();
  Show(2);
  CUpdateLocalFile* page = sheet_->localFile();
  ASSERT_TRUE(test::WaitUntil([&] { return page->adminRequest()->isVisible(); }));
  EXPECT_FALSE(page->list()->isVisible());
  EXPECT_EQ(sheet_->buttons(), kWizardBack | kWizardNext);
  Shot("wizard_local_admin.png");
  // Next on the request restarts elevated once and hides the sheet.
  sheet_->PressNext();
  EXPECT_EQ(elevations_, 1);
  EXPECT_FALSE(sheet_->isVisible());
}

TEST_F(WizardTest, TheElevatedCopyNeverShowsTheAdministratorRequest) {
  Ini("[Frelvane]\n");
  Queue(1);
  // Set before the sheet is made: the elevated copy must clear it when the local-file page shows,
  // not ask for rights again.
  admin_ = {"/opt/app/a.dll"};
  list_.SetStateDirect(UpdateCheckLocalOk);
  Make(true);
  Show(2);
  EXPECT_TRUE(admin_.empty());
  EXPECT_FALSE(sheet_->localFile()->adminRequest()->isVisible());
  EXPECT_TRUE(sheet_->localFile()->list()->isVisible());
}

TEST_F(WizardTest, LocalErrorsAskToCheckAgain) {
  Ini("[Frelvane]\n");
  Queue(1);
  list_.SetStateDirect(UpdateCheckLocalError);
  Make();
  Show(2);
  // Showing the page in the error state starts no check by itself.
  EXPECT_EQ(localChecks_.load(), 0);
  // No to "Check again?" keeps the page and the error state, and runs no check.
  prompter_.answer = Answer::No;
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activeIndex(), 2);
  EXPECT_EQ(list_.GetState(), UpdateCheckLocalError);
  EXPECT_EQ(prompter_.asked.back(), "Find some errors when check local file,\nCheck again?");

  localCheck_ = [this](INotifyTarget* page) {
    list_.SetState(UpdateCheckLocalOk, page);
    page->OnStatusText("Check local files completed", 7);
    page->OnUpdateWizardButtons();
  };
  prompter_.answer = Answer::Yes;
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activeIndex(), 2);
  ASSERT_TRUE(
      test::WaitUntil([&] { return !sheet_->localFile()->WorkerRunning() && localChecks_ == 1; }));
  ASSERT_TRUE(test::WaitUntil([&] { return sheet_->localFile()->rows().rowCount() == 1; }));
  EXPECT_EQ(sheet_->buttons(), kWizardBack | kWizardNext);
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activeIndex(), 3);
}

class FinishTest : public WizardTest {
protected:
  // The faked upgrade clears the rows, passes through the copy state to endState and then sends
  // the end of the upgrade and the automatic finish, in that order.
  void Upgrade(int endState) {
    upgrade_ = [this, endState](INotifyTarget* page) {
      page->OnClearList();
      list_.SetState(UpdateCopy, page);
      page->OnStatusText("Copy a.dll", 7);
      list_.SetState(endState, page);
      page->OnUpdateWizardButtons();
      page->OnCommand(WorkerCommand::UpgradeEnded);
      page->OnCommand(WorkerCommand::AutoFinish);
    };
  }
  // Shows the finish page over one entry whose local check passed, waits for the upgrade worker
  // and its row, then runs the event loop 30 ms more for notices still queued.
  void Run() {
    Queue(1);
    list_.SetStateDirect(UpdateCheckLocalOk);
    Make();
    Show(3);
    ASSERT_TRUE(test::WaitUntil([&] { return !sheet_->finish()->WorkerRunning(); }));
    ASSERT_TRUE(test::WaitUntil([&] { return sheet_->finish()->rows().rowCount() == 1; }));
    test::WaitUntil([] { return false; }, std::chrono::milliseconds(30));
  }
};

TEST_F(FinishTest, AutoFinishStartsTheProgramAfterASuccessfulUpgrade) {
  // AutoFinish=1 and a named application: the run box is ticked, the program starts once and the
  // sheet closes as accepted.
  Ini("[Frelvane]\nAutoFinish=1\n[APPLICATION]\nApplication=demo\n");
  Upgrade(UpdateCopyOk);
  Run();
  ASSERT_TRUE(sheet_->finish()->runBox());
  EXPECT_TRUE(sheet_->finish()->runBox()->isChecked());
  EXPECT_EQ(runs_, 1);
  EXPECT_EQ(sheet_->result(), QDialog::Accepted);
}

// A failed upgrade (the target's folder is a file) run by the real upgrade tasks: the finish page
// shows a row with the failure picture saying that the update is not complete and why, offers
// Finish without Next, and neither offers the program nor finishes by itself.
// Cancel while the upgrade runs: the upgrade ends as it does; its automatic finish, which arrives
// once the sheet has closed, neither finishes the sheet nor starts the program.
TEST_F(FinishTest, CancelDuringTheUpgradeLetsItEndAndNothingRunsAfter) {
  Ini("[Frelvane]\nAutoFinish=1\n[APPLICATION]\nApplication=demo\n");
  upgrade_ = [this](INotifyTarget* page) {
    // The upgrade blocks here on the stop request for up to 30 s, and the test relies on Cancel's
    // stop cutting that wait short so the copy states still follow.
    stop_.SleepFor(std::chrono::seconds(30));  // the copy is under way when Cancel comes
    list_.SetState(UpdateCopy, page);
    list_.SetState(UpdateCopyOk, page);
    page->OnUpdateWizardButtons();
    page->OnCommand(WorkerCommand::UpgradeEnded);
    page->OnCommand(WorkerCommand::AutoFinish);
  };
  Queue(1);
  list_.SetStateDirect(UpdateCheckLocalOk);
  Make();
  Show(3);
  sheet_->cancelButton()->click();
  ASSERT_TRUE(test::WaitUntil([&] { return !sheet_->finish()->WorkerRunning(); }));
  // After the worker ends, 50 ms of event loop lets its queued notices, the automatic finish among
  // them, reach the closed sheet.
  test::WaitUntil([] { return false; }, std::chrono::milliseconds(50));  // its notices arrive
  EXPECT_EQ(list_.GetState(), UpdateCopyOk);
  EXPECT_EQ(runs_, 0);
  EXPECT_EQ(sheet_->result(), QDialog::Rejected);
}

TEST_F(FinishTest, AFailedUpgradeSaysWhyAndOffersOnlyFinish) {
  Ini("[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n[Frelvane]\nAutoFinish=1\n"
      "[APPLICATION]\nApplication=demo\n");
  // A plain file named lib stands where the entry lib/b.so needs a folder, so installing that
  // entry fails with ENOTDIR.
  std::ofstream(app_ + "lib") << "a file where a folder should be";
  updatefileinfo entry;
  entry.name = "lib/b.so";
  list_.Append(entry);
  list_.SetStateDirect(UpdateCheckLocalOk);
  Make();
  // Read after Make, since the temp folder comes from the new Config; the downloaded copy is
  // placed there under its name with a trailing underscore.
  const std::string temp = config_->GetListTempDirectory();
  fs::create_directories(temp + "/lib");
  std::ofstream(temp + "/lib/b.so_") << "new b";
  upgrade_ = [this](INotifyTarget* page) {
    UpgradeServices u;
    u.config = config_.get();
    u.list = &list_;
    u.folders.appDir = app_;
    // The real upgrade tasks run on the page's worker in place of the fake.
    UpgradeTasks(u).FinishThreadProc(page, true);
  };
  Show(3);
  ASSERT_TRUE(test::WaitUntil([&] { return !sheet_->finish()->WorkerRunning(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return sheet_->buttons() == kWizardFinish; }));
  EXPECT_EQ(list_.GetState(), UpdateCopyError);
  const MessageListModel& rows = sheet_->finish()->rows();
  ASSERT_GE(rows.rowCount(), 1);
  const MessageRow* last = rows.Row(rows.rowCount() - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->image, kImageFailed);
  // The target and the cause come first; the temporary source is only in the log.
  const std::string reason =
      std::string("Update not completed: lib/b.so: ") + std::strerror(ENOTDIR);
  EXPECT_EQ(last->text, reason);
  ElidedLabel* status = sheet_->finish()->status();
  EXPECT_EQ(status->fullText().toStdString(), reason);
  EXPECT_EQ(status->toolTip().toStdString(), reason);
  const QModelIndex row = rows.index(rows.rowCount() - 1);
  EXPECT_EQ(rows.data(row, Qt::ToolTipRole).toString().toStdString(), reason);
  // Where the line is too narrow, it ends with an ellipsis and its tip keeps the whole text.
  QTreeView* view = sheet_->finish()->list();
  EXPECT_EQ(view->textElideMode(), Qt::ElideRight);
  EXPECT_LE(view->header()->sectionSize(0), view->viewport()->width());
  // At 120 px the status text is elided: it ends in an ellipsis (U+2026), and with that removed it
  // must be the start of the full reason, whole in the tip.
  status->resize(120, status->height());
  EXPECT_TRUE(status->text().endsWith(QChar(0x2026))) << status->text().toStdString();
  EXPECT_TRUE(reason.rfind(status->text().chopped(1).toStdString(), 0) == 0);
  EXPECT_EQ(status->toolTip().toStdString(), reason);
  Shot("wizard_finish_failed.png");
  // The failed entry leaves no lib.__old behind, and its downloaded file stays in the temp folder.
  EXPECT_FALSE(fs::exists(app_ + "lib.__old"));
  EXPECT_TRUE(fs::exists(temp + "/lib/b.so_"));  // kept for the next run
  EXPECT_EQ(sheet_->finish()->runBox(), nullptr);
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(sheet_->isVisible());
}

TEST_F(FinishTest, FinishRunsTheProgramOnlyWhenTickedAndAsksBeforeAReboot) {
  Ini("[APPLICATION]\nApplication=demo\n");
  Upgrade(UpdateCopyOk);
  Run();
  ASSERT_TRUE(sheet_->finish()->runBox());
  EXPECT_EQ(sheet_->buttons(), kWizardBack | kWizardFinish);
  Shot("wizard_finish.png");
  // An unticked run box starts nothing on Finish.
  sheet_->finish()->runBox()->setChecked(false);
  sheet_->PressFinish();
  EXPECT_EQ(runs_, 0);

  sheet_->finish()->runBox()->setChecked(true);
  // With a reboot needed, No to the question does neither, and Yes reboots without starting the
  // program, even though the box is ticked.
  list_.set_restartNeeded(1);
  prompter_.answer = Answer::No;
  sheet_->PressFinish();
  EXPECT_EQ(runs_, 0);
  EXPECT_EQ(reboots_, 0);
  prompter_.answer = Answer::Yes;
  sheet_->PressFinish();
  EXPECT_EQ(reboots_, 1);
  EXPECT_EQ(runs_, 0);
}

TEST_F(FinishTest, NoApplicationNoRunBox) {
  // No [APPLICATION] entry: the finish page offers no run box, and Finish starts nothing.
  Ini("[Frelvane]\n");
  Upgrade(UpdateCopyOk);
  Run();
  EXPECT_EQ(sheet_->finish()->runBox(), nullptr);
  sheet_->PressFinish();
  EXPECT_EQ(runs_, 0);
}

}  // namespace
}  // namespace frelvane
