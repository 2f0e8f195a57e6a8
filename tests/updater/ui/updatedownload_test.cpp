// The download page in a wizard sheet on the offscreen platform: rows filled from the list, the
// scheduler run on the page's worker, progress columns and images, Next from the error state, and
// the entry menu.
#include "updater/ui/updatedownload.hpp"

#include "fakes.hpp"
#include "ui_test_util.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/state.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/ui/stateimages.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <set>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

class DownloadPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("dlpage");
    SetNamedLockFolder(root_ + "run/");
    fs::create_directories(root_ + "app");
    for (const char* name : {"a.dll", "b.dll", "gone.dll"}) {
      updatefileinfo e;
      e.name = name;
      e.flags = std::string(name) == "gone.dll" ? kActionDel : 0;
      list_.Append(e);
    }
    list_.set_fileUrlPattern("http://files.test/{filename}");
    list_.SetStateDirect(UpdateCheckRemoteOk);
    SchedulerServices s;
    s.list = &list_;
    s.folders.appDir = root_ + "app/";
    s.tempArea = root_ + "tmp";
    s.download = [this](INotifyTarget* window, int row, const std::string&, const std::string& path,
                        const StopRequest*) {
      window->OnFileSize(row, 400'000);
      window->OnBytesReceived(row, 400'000);
      if (failing_.count(row)) return Status::Error(StatusCode::Network, path, "refused");
      fs::create_directories(fs::path(path).parent_path());
      std::ofstream(path + "_") << "x";
      return Status::Ok();
    };
    scheduler_ = std::make_unique<DownloadScheduler>(s);
  }
  void MakeSheet() {
    sheet_ = std::make_unique<WizardSheet>("AutoUpdate");
    DownloadPageServices p;
    p.list = &list_;
    p.scheduler = scheduler_.get();
    p.prompter = &prompter_;
    p.folders.appDir = root_ + "app/";
    page_ = new CUpdateDownload(p);
    sheet_->AddPage(page_);
    sheet_->AddPage(new WizardPage);  // the local-file page's place
    sheet_->show();
    sheet_->SetActivePage(0);
  }
  // Whether the row's file column shows the state picture of that index.
  bool Draws(int row, int image) {
    const QVariant drawn =
        page_->list()->topLevelItem(row)->data(CUpdateDownload::kColumnFile, Qt::DecorationRole);
    return drawn.canConvert<QImage>() && drawn.value<QImage>() == StateImage(image);
  }
  bool Settled() {
    return !page_->WorkerRunning() && list_.GetState() != UpdateDownload &&
           list_.GetState() != UpdateCheckRemoteOk;
  }

  std::string root_;
  DownLoadList list_;
  std::set<int> failing_;
  std::unique_ptr<DownloadScheduler> scheduler_;
  test::FakePrompter prompter_;
  std::unique_ptr<WizardSheet> sheet_;
  CUpdateDownload* page_ = nullptr;
};

TEST_F(DownloadPageTest, DownloadsOnActivationAndShowsProgress) {
  MakeSheet();
  EXPECT_EQ(page_->list()->topLevelItemCount(), 3);
  EXPECT_EQ(page_->list()->headerItem()->text(CUpdateDownload::kColumnFile), "file");
  ASSERT_TRUE(test::WaitUntil([&] { return Settled(); }));
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  // The files download side by side and their rows are updated by queued calls, so each row is
  // awaited on its own.
  auto* first = page_->list()->topLevelItem(0);
  ASSERT_TRUE(test::WaitUntil([&] {
    return page_->RowImage(0) == kImageDone && page_->RowImage(1) == kImageDone &&
           first->text(CUpdateDownload::kColumnThreads) == "0";
  }));
  EXPECT_EQ(page_->RowImage(2), kImageWaiting);  // delete-only: no download
  EXPECT_EQ(first->text(CUpdateDownload::kColumnTotal), "391K");
  EXPECT_EQ(first->text(CUpdateDownload::kColumnDone), "391K");
  // The last status text and the buttons arrive queued after the worker ended.
  EXPECT_TRUE(
      test::WaitUntil([&] { return page_->status()->text() == "Download completed 3/3."; }));
  EXPECT_TRUE(test::WaitUntil([&] { return sheet_->buttons() == (kWizardBack | kWizardNext); }));
  sheet_->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/download_page.png");
  sheet_->PressNext();
  EXPECT_EQ(sheet_->activeIndex(), 1);
}

TEST_F(DownloadPageTest, NextFromTheErrorStateDownloadsTheFailedFilesAgain) {
  failing_ = {1};
  MakeSheet();
  ASSERT_TRUE(test::WaitUntil([&] { return Settled(); }));
  EXPECT_EQ(list_.GetState(), UpdateDownloadError);
  ASSERT_TRUE(test::WaitUntil([&] { return page_->RowImage(1) == kImageFailed; }));
  ASSERT_TRUE(
      test::WaitUntil([&] { return page_->status()->text() == "Error 1 files,complete 2/3"; }));
  EXPECT_TRUE(Draws(0, kImageDone));
  EXPECT_TRUE(Draws(1, kImageFailed));
  EXPECT_TRUE(Draws(2, kImageWaiting));
  failing_.clear();
  sheet_->PressNext();  // stays on the page and downloads the failed file
  EXPECT_EQ(sheet_->activeIndex(), 0);
  ASSERT_TRUE(test::WaitUntil([&] { return list_.GetState() == UpdateDownloadOk && Settled(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return page_->RowImage(1) == kImageDone; }));
}

TEST_F(DownloadPageTest, ProgressImageAndEntryMenu) {
  list_.SetStateDirect(UpdateDownloadOk);  // shown after the download: no worker
  MakeSheet();
  EXPECT_EQ(page_->status()->text(), "continue update as administrator");
  EXPECT_EQ(page_->RowImage(0), kImageDone);
  EXPECT_EQ(page_->RowImage(2), kImageWaiting);
  page_->OnFileSize(0, 400'000'000);
  page_->OnBytesReceived(0, 200'000'000);
  ASSERT_TRUE(test::WaitUntil([&] { return page_->RowImage(0) == 16; }));
  EXPECT_TRUE(Draws(0, 16));  // half done: progress picture 8 + 8
  page_->OnFileSize(1, 0);
  page_->OnBytesReceived(1, 5000);
  ASSERT_TRUE(test::WaitUntil(
      [&] { return page_->list()->topLevelItem(1)->text(CUpdateDownload::kColumnDone) == "5K"; }));
  EXPECT_EQ(page_->RowImage(1), kImageDone);  // no size: the image stays
  // Every cell's text reads in its tip (none for an empty cell), and no number is cut.
  QTreeWidget* list = page_->list();
  EXPECT_EQ(test::CellToolTip(list, 2, CUpdateDownload::kColumnFile), "gone.dll");
  EXPECT_EQ(test::CellToolTip(list, 0, CUpdateDownload::kColumnTotal), "390626K");
  EXPECT_EQ(test::CellToolTip(list, 2, CUpdateDownload::kColumnDone), "");
  for (int c : {CUpdateDownload::kColumnDone, CUpdateDownload::kColumnTotal}) {
    EXPECT_GE(test::ColumnSlack(list, c), 0) << "column " << c;
  }

  page_->OnEntryMenuCommand(EntryMenuCommand::DownloadInfo);  // no row selected: nothing
  EXPECT_TRUE(prompter_.asked.empty());
  page_->list()->setCurrentItem(page_->list()->topLevelItem(1));
  SetEntryMessage(list_, 1, "");
  page_->OnEntryMenuCommand(EntryMenuCommand::DownloadInfo);
  page_->OnEntryMenuCommand(EntryMenuCommand::Version);
  EXPECT_EQ(prompter_.asked, (std::vector<std::string>{"This file is not to start the download",
                                                       "Current version is:1.00"}));
}

}  // namespace
}  // namespace frelvane
