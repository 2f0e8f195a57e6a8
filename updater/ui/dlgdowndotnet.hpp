#pragma once
// The .NET installer dialog: downloads the installer for a framework version into the temp area
// with a block view of the transfer, then starts it with administrator rights once its SHA-256
// matches the configured one.
// Thread rule: GUI thread; the download runs on a worker thread that reaches the dialog only
// through INotifyTarget, whose calls are queued to the GUI thread. The worker is joined before the
// dialog is destroyed.
// Ownership: the services outlive the dialog. Failure: a failed download or an installer that does
// not match its hash shows the failure text and offers "Download" again; nothing is started. A
// verified installer that cannot be started shows why and is offered ("Install") again.

#include "updater/core/config.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/windowentry.hpp"

#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class QPushButton;

namespace frelvane {

class CMyDownloadBlockView;

class CDlgDownDotnet final : public QDialog, public INotifyTarget {
public:
  enum class State { Nothing = 0, Downloaded = 1, DownloadFailed = 2 };

  CDlgDownDotnet(DotNetDialogServices services, std::string address, std::string versionText,
                 QWidget* parent = nullptr);
  ~CDlgDownDotnet() override;

  void OnInitDialog();
  // Button 1: download, or start the downloaded installer.
  void OnButton1();

  // The downloader's calls (any thread): queued to the view.
  void OnFileSize(int row, int64_t bytes) override;
  void OnPartSize(int row, int part, int64_t bytes) override;
  void OnPartBytes(int row, int part, int64_t bytes) override;
  void OnDownloadEnded(const Status& result) override;

  State state() const { return state_; }
  // What the last download's end notice said (Ok before any download).
  const Status& downloadResult() const { return downloadResult_; }
  const std::string& targetPath() const { return target_; }
  QPushButton* button1() const { return button1_; }
  CMyDownloadBlockView* view() const { return view_; }

private:
  std::string Text(const std::string& key) const;
  void Downloaded(bool succeeded);
  void JoinWorker();

  DotNetDialogServices s_;
  std::string address_, version_, twoDigits_, target_;
  State state_ = State::Nothing;
  Status downloadResult_;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  CMyDownloadBlockView* view_ = nullptr;
  std::thread worker_;
};

}  // namespace frelvane
