// The .NET installer dialog offscreen: its texts name the version, a failed download offers
// "Download" again, a finished one "Install", and the installer starts only with its hash.
#include "updater/ui/dlgdowndotnet.hpp"

#include "fakes.hpp"
#include "ui_test_util.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/ui/downloadblockview.hpp"

#include <gtest/gtest.h>

#include <QPushButton>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// The fake download writes these bytes to the target on success, and Sha() hashes the same bytes,
// so a config built from Sha(kInstallerBytes, ...) holds the hash the downloaded file really has.
const std::string kInstallerBytes = "installer bytes";

class DotNetDialogTest : public ::testing::Test {
protected:
  // Named locks go into the same run folder that MakeConfig later gives the Config as its runtime
  // folder.
  void SetUp() override {
    root_ = test::FreshFolder("dotnetdlg");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
  }
  // The ini ends inside the [APPLICATION] section, so each line in extra is read there; for
  // example "dotnetfx35sha256=..." is what GetIniValue("APPLICATION", "dotnetfx35sha256") returns
  // later in the test. Call this before Make(), which reads config_.
  void MakeConfig(const std::string& extra) {
    std::ofstream(app_ + "upd.ini") << "[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n"
                                       "[APPLICATION]\n"
                                    << extra;
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    config_ = std::make_unique<Config>(p);
    // The first hook keeps every log line, so a test can show or search the last one when the
    // installer does not start.
    config_->SetHooks({[this](const std::string& line) { logged_.push_back(line); }, nullptr});
  }
  // The fake download reports a 1'048'576-byte file and one 100'000-byte part on row -1 before it
  // succeeds or fails. Because of that the view has a valid block plan even after a failed
  // download. urls_ records every call, so the tests can count the attempts.
  std::unique_ptr<CDlgDownDotnet> Make(const std::string& address) {
    DotNetDialogServices s;
    s.config = config_.get();
    s.elevation = &elevation_;
    s.download = [this](INotifyTarget* window, const std::string& url, const std::string& target) {
      urls_.push_back(url);
      window->OnFileSize(-1, 1'048'576);
      window->OnPartSize(-1, 0, 100'000);
      window->OnPartBytes(-1, 0, 100'000);
      // On failure no file is written, and failure_ is handed back as the download's Status.
      if (!succeed_) return failure_;
      std::ofstream(target) << kInstallerBytes;
      return Status::Ok();
    };
    // The dialog is built with the version "3.5", which the title and the target name
    // (dotnetfx35.exe) carry. OnInitDialog runs here, so every test starts from an initialised
    // dialog.
    auto d = std::make_unique<CDlgDownDotnet>(s, address, "3.5");
    d->OnInitDialog();
    return d;
  }
  // FileDigestHex hashes a file, so the bytes are written first to root/digest. Each call
  // overwrites that same file.
  static std::string Sha(const std::string& bytes, const std::string& root) {
    const std::string p = root + "digest";
    std::ofstream(p) << bytes;
    return FileDigestHex(p, "sha256");
  }

  std::string root_, app_;
  std::unique_ptr<Config> config_;
  test::FakeElevation elevation_;
  std::vector<std::string> urls_, logged_;
  // Atomic because the test flips it between attempts while the dialog's download is in progress
  // and the test polls its state.
  std::atomic<bool> succeed_{false};
  // A network error whose range runs from byte 51200 to byte 102399.
  // EndNoticeCarriesTheDownloadStatus checks that these exact fields reach downloadResult().
  Status failure_ = Status::Error(StatusCode::Network, "https://dl.test/fx/setup.exe", "cut")
                        .WithRange(51200, 102399);
};

TEST_F(DotNetDialogTest, DownloadAgainAfterAFailureThenInstallWithTheHash) {
  MakeConfig("dotnetfx35sha256=" + Sha(kInstallerBytes, root_) + "\n");
  // The address ends in a query, yet the expected target is still dotnetfx35.exe in the list temp
  // directory.
  auto d = Make("https://dl.test/fx/?a=1");
  EXPECT_EQ(d->windowTitle(), "Install NET Framework 3.5");
  EXPECT_EQ(d->targetPath(), config_->GetListTempDirectory() + "/dotnetfx35.exe");
  d->show();

  d->OnButton1();
  // The button is disabled as soon as a download starts, and enabled again only when the download
  // ends.
  EXPECT_FALSE(d->button1()->isEnabled());
  ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::DownloadFailed; }));
  EXPECT_EQ(d->button1()->text(), "Download");
  EXPECT_TRUE(d->button1()->isEnabled());
  EXPECT_EQ(d->view()->mode(), CMyDownloadBlockView::Mode::Failed);
  EXPECT_TRUE(d->view()->plan().valid);

  succeed_ = true;
  d->button1()->click();
  ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::Downloaded; }));
  EXPECT_EQ(d->button1()->text(), "Install");
  // One request from the failed attempt and one from the retry.
  EXPECT_EQ(urls_.size(), 2u);
  d->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/dotnet_dialog.png");

  EXPECT_EQ(FileDigestHex(d->targetPath(), "sha256"), Sha(kInstallerBytes, root_));
  EXPECT_EQ(config_->GetIniValue("APPLICATION", "dotnetfx35sha256"), Sha(kInstallerBytes, root_));
  // In the Downloaded state the button starts the installer through the elevation fake, with the
  // target path as its only argument. If nothing starts, the last log line is printed to show why.
  d->button1()->click();
  EXPECT_EQ(elevation_.programs, (std::vector<std::vector<std::string>>{
                                     {config_->GetListTempDirectory() + "/dotnetfx35.exe"}}))
      << (logged_.empty() ? "" : logged_.back());
  EXPECT_EQ(d->result(), QDialog::Accepted);
}

// The end-of-download notice carries the downloader's Status to the dialog: what failed, the
// address and the failed range's bytes.
TEST_F(DotNetDialogTest, EndNoticeCarriesTheDownloadStatus) {
  MakeConfig("Name=Demo\n");
  auto d = Make("https://dl.test/fx/setup.exe");
  d->OnButton1();
  ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::DownloadFailed; }));
  const Status& result = d->downloadResult();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.code, StatusCode::Network);
  EXPECT_EQ(result.subject, "https://dl.test/fx/setup.exe");
  EXPECT_EQ(std::make_pair(result.rangeFirst, result.rangeLast),
            std::make_pair(int64_t{51200}, int64_t{102399}));
  succeed_ = true;
  d->OnButton1();
  ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::Downloaded; }));
  EXPECT_TRUE(d->downloadResult().ok);
}

// A verified installer that cannot be started (no program grants administrator rights here): the
// view says why, and the button offers to start it again instead of downloading it again.
TEST_F(DotNetDialogTest, InstallerThatCannotStartSaysWhyAndIsOfferedAgain) {
  // With the right hash configured, only the start of the installer can fail here, not the check.
  MakeConfig("dotnetfx35sha256=" + Sha(kInstallerBytes, root_) + "\n");
  auto d = Make("https://dl.test/fx/setup.exe");
  succeed_ = true;
  d->OnButton1();
  ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::Downloaded; }));
  // The failure is set only after the download, so it affects the start and nothing else.
  elevation_.runFailure = Status::Error(StatusCode::NotFound, "pkexec", "program not found: pkexec");
  d->button1()->click();
  const std::string shown = d->view()->endText().toStdString();
  EXPECT_EQ(shown, "NET Framework 3.5 installer could not be started:\ncannot start " +
                       d->targetPath() +
                       ": no program on this computer grants administrator rights (pkexec).");
  EXPECT_NE(logged_.back().find("administrator rights (pkexec)"), std::string::npos);
  // A start that fails leaves the state at Downloaded, whereas a hash that is wrong or missing
  // drops it to DownloadFailed.
  EXPECT_EQ(d->state(), CDlgDownDotnet::State::Downloaded);
  EXPECT_EQ(d->button1()->text(), "Install");
  EXPECT_TRUE(d->button1()->isEnabled());
  d->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/dotnet_dialog_not_started.png");

  elevation_.runFailure = Status::Ok();  // the reason mended: the same file starts
  d->button1()->click();
  EXPECT_EQ(urls_.size(), 1u);  // not downloaded again
  EXPECT_EQ(elevation_.programs, (std::vector<std::vector<std::string>>{{d->targetPath()}}));
  EXPECT_EQ(d->result(), QDialog::Accepted);
}

TEST_F(DotNetDialogTest, WrongOrMissingHashStartsNothing) {
  // The first case is 64 hex digits, the length of a SHA-256 digest, but not the installer's
  // digest. The second case configures no hash at all.
  const std::pair<std::string, std::string> cases[] = {
      {"dotnetfx35sha256=" + std::string(64, 'a') + "\n", "does not match its SHA-256"},
      {"Name=Demo\n", "no SHA-256 configured"},
  };
  // Each case gets a fresh config and dialog, but elevation_ is shared between them, so the
  // emptiness check on programs covers both cases.
  for (const auto& [line, reason] : cases) {
    MakeConfig(line);
    auto d = Make("https://dl.test/fx/setup.exe");
    succeed_ = true;
    d->OnButton1();
    ASSERT_TRUE(test::WaitUntil([&] { return d->state() == CDlgDownDotnet::State::Downloaded; }));
    // The second press, made in the Downloaded state, tries the install that the hash check then
    // refuses.
    d->OnButton1();
    EXPECT_TRUE(elevation_.programs.empty()) << line;
    EXPECT_EQ(d->state(), CDlgDownDotnet::State::DownloadFailed);
    EXPECT_EQ(d->button1()->text(), "Download");
    // Not a failed download: the view says the installer did not start, and why.
    const std::string shown = d->view()->endText().toStdString();
    // rfind with start position 0 can only match at 0, so this checks that the text begins with
    // the prefix.
    EXPECT_EQ(shown.rfind("NET Framework 3.5 installer could not be started:\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(reason), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace frelvane
