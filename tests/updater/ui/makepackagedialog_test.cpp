// Dialog 166 on the offscreen platform: what it offers for each update state, and OK writing a
// package of the chosen kind while the dialog stays open.
#include "updater/ui/makepackagedialog.hpp"

#include "fakes.hpp"
#include "updater/core/state.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders, then writes the bytes exactly as given.
void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class MakePackageDialogTest : public ::testing::Test {
protected:
  // Name and Application come back later as myappname and myappfile in the written package. The
  // [PATCH] texts translate the count message and the Ok label, which the tests check as "3
  // Dateien neu." and "Los". The desktop folder is created so that the default output goes there.
  void SetUp() override {
    root_ = test::FreshFolder("pkgdlg");
    app_ = root_ + "app/";
    SetNamedLockFolder(root_ + "run/");
    Write(app_ + "upd.ini",
          "[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n[APPLICATION]\nName=Demo\n"
          "Application=demo\n");
    // A 4096-byte file that stands as the program path given to the package writer.
    Write(root_ + "program", std::string(4096, 'p'));
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    p.prompter = &prompter_;
    config_ = std::make_unique<Config>(p);
    folders_.appDir = app_;
    folders_.desktop = root_ + "desk";
    fs::create_directories(folders_.desktop);
    Write(config_->GetListTempXmlPath(), "<update><file path='a.dll' ver='2'/></update>");
    Write(app_ + "a.dll", "installed a");
    language_.Parse("[PATCH]\n%d files update.=%d Dateien neu.\nOk=Los\n");
  }

  // package_ lives in the fixture because the dialog receives only package_.get(). Each call
  // replaces package_, so a dialog from an earlier call must be destroyed before the next call.
  std::unique_ptr<CDialogMakeUpdatePackeg> MakeDialog() {
    PackageServices ps;
    ps.config = config_.get();
    ps.list = &list_;
    ps.folders = folders_;
    ps.language = &language_;
    ps.prompter = &prompter_;
    ps.programPath = root_ + "program";
    package_ = std::make_unique<OfflinePackage>(ps);
    MakePackageServices s;
    s.config = config_.get();
    s.list = &list_;
    s.language = &language_;
    s.folders = folders_;
    s.package = package_.get();
    auto dialog = std::make_unique<CDialogMakeUpdatePackeg>(s);
    dialog->OnInitDialog();
    return dialog;
  }
  // static_cast does no type check, so the caller must name the widget type that really sits
  // behind the id.
  template <class W>
  static W* Get(const CDialogMakeUpdatePackeg& d, MakePackageControl id) {
    return static_cast<W*>(d.Control(id));
  }
  // Appends count entries, all named a.dll.
  void Queue(int count) {
    for (int i = 0; i < count; ++i) {
      updatefileinfo e;
      e.name = "a.dll";
      list_.Append(e);
    }
  }

  std::string root_, app_;
  MacroFolders folders_;
  test::FakePrompter prompter_;
  std::unique_ptr<Config> config_;
  DownLoadList list_;
  CLanguage language_;
  std::unique_ptr<OfflinePackage> package_;
};

TEST_F(MakePackageDialogTest, WhatEachStateOffers) {
  // Each row gives a raw state number, how many entries are queued, the expected message and which
  // controls are enabled or checked. In state 6 with 3 entries the count is formatted into the
  // translated "%d files update." text.
  struct Case {
    int state, entries;
    const char* message;
    bool ok, changed, allChecked;
  } cases[] = {
      {0, 0, "you can't make package before check version.", false, true, false},
      {2, 3, "you can't make package before check version.", false, true, false},
      {3, 0, "all files are new,you only can make update package with all files.", true, false,
       true},
      {5, 2, "you can't make package before download files.", false, true, false},
      {6, 3, "3 Dateien neu.", true, true, false},
  };
  // Every case clears and refills the list and sets its state before building a new dialog,
  // because the dialog is initialised inside MakeDialog.
  for (const auto& c : cases) {
    list_.RemoveAll();
    Queue(c.entries);
    list_.SetStateDirect(c.state);
    auto d = MakeDialog();
    const std::string where = "state " + std::to_string(c.state);
    EXPECT_EQ(Get<QLabel>(*d, MakePackageControl::Message)->text().toStdString(), c.message)
        << where;
    EXPECT_EQ(Get<QPushButton>(*d, MakePackageControl::Ok)->isEnabled(), c.ok) << where;
    EXPECT_EQ(Get<QRadioButton>(*d, MakePackageControl::ChangedFiles)->isEnabled(), c.changed)
        << where;
    EXPECT_EQ(Get<QRadioButton>(*d, MakePackageControl::AllFiles)->isChecked(), c.allChecked)
        << where;
    // The two radio buttons must always be checked in opposite ways, so exactly one of them is
    // checked.
    EXPECT_EQ(Get<QRadioButton>(*d, MakePackageControl::ChangedFiles)->isChecked(), !c.allChecked)
        << where;
  }
}

// The output goes to the desktop folder only when it exists; otherwise to the home folder.
TEST_F(MakePackageDialogTest, DefaultOutputIsTheDesktopWhenItExistsElseHome) {
  // HOME is redirected into the test folder so the home fallback is predictable. It is put back
  // afterwards, or unset again if it was unset, so later tests see the original value.
  const char* oldHome = std::getenv("HOME");
  const std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", (root_ + "home").c_str(), 1);
  // A desktop that exists, one that does not exist, and an empty one. Only the first case writes
  // to the desktop.
  const std::pair<std::string, std::string> cases[] = {
      {root_ + "desk", root_ + "desk/mypatch"},
      {root_ + "no-desk", root_ + "home/mypatch"},
      {"", root_ + "home/mypatch"},
  };
  for (const auto& [desktop, out] : cases) {
    MacroFolders f = folders_;
    f.desktop = desktop;
    EXPECT_EQ(DefaultPackageOutPath(f), out) << desktop;
  }
  if (oldHome) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// One entry is queued in UpdateDownloadOk. The test replaces the default path with /opt/demo and
// picks AllFiles, and the read-back below must show both choices.
TEST_F(MakePackageDialogTest, OkWritesThePackageOfTheChosenKindAndStaysOpen) {
  Queue(1);
  list_.SetStateDirect(UpdateDownloadOk);
  auto d = MakeDialog();
  d->show();
  EXPECT_EQ(Get<QPushButton>(*d, MakePackageControl::Ok)->text(), "Los");
  EXPECT_EQ(Get<QLineEdit>(*d, MakePackageControl::OutFile)->text().toStdString(),
            root_ + "desk/mypatch");
  EXPECT_EQ(Get<QLineEdit>(*d, MakePackageControl::DefaultPath)->text().toStdString(), app_);
  Get<QLineEdit>(*d, MakePackageControl::DefaultPath)->setText("/opt/demo");
  Get<QRadioButton>(*d, MakePackageControl::AllFiles)->setChecked(true);
  Get<QPushButton>(*d, MakePackageControl::Ok)->click();

  EXPECT_TRUE(d->isVisible());
  // front() is streamed only when the expectation fails, which happens only when asked is not
  // empty.
  EXPECT_TRUE(prompter_.asked.empty()) << prompter_.asked.front();
  const std::string out = root_ + "desk/mypatch";
  const std::string bytes = ReadWholeFile(out).value_or("");
  // The file has to be longer than the trailer, and its last kPackageMarkerBytes must be the
  // marker for the all-files kind.
  ASSERT_GT(bytes.size(), kPackageTrailerBytes);
  EXPECT_EQ(bytes.substr(bytes.size() - kPackageMarkerBytes), kPackageMarkerAll);
  d->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/make_package_dialog.png");

  // The package is read back through a new OfflinePackage whose programPath is the package itself,
  // loading into an empty list. myfilename comes from the config's baseName "upd".
  DownLoadList loaded;
  PackageServices ps;
  ps.config = config_.get();
  ps.list = &loaded;
  ps.programPath = out;
  OfflinePackage reader(ps);
  EXPECT_TRUE(reader.LoadOfflinePackage());
  EXPECT_EQ(loaded.GetValue("defaultpackagepath"), "/opt/demo");
  EXPECT_EQ(loaded.GetValue("myfilename"), "upd");
  EXPECT_EQ(loaded.GetValue("myappname"), "Demo");
  EXPECT_EQ(loaded.GetValue("myappfile"), "demo");
}

// Ok is the dialog's default button: Return in a field makes the package, as a click on Ok does.
TEST_F(MakePackageDialogTest, ReturnInAFieldPressesOk) {
  Queue(1);
  list_.SetStateDirect(UpdateDownloadOk);
  auto d = MakeDialog();
  d->show();
  auto* out = Get<QLineEdit>(*d, MakePackageControl::OutFile);
  out->setFocus();
  // Return goes to the focused field, yet the package is still written and the dialog stays open,
  // just as with a click on Ok.
  QTest::keyClick(out, Qt::Key_Return);
  EXPECT_TRUE(ReadWholeFile(root_ + "desk/mypatch").has_value());
  EXPECT_TRUE(d->isVisible());
}

}  // namespace
}  // namespace frelvane
