#pragma once
// The download page of the wizard: one row per entry of the update list with its thread count,
// bytes done and size, filled while the scheduler downloads the files on the page's worker thread;
// Next downloads the failed files again from state 5 and moves on from state 6. Its entry menu
// shows an entry's file and download information.
// Thread rule: GUI thread; the worker and the file threads reach the page only through
// INotifyTarget, whose calls are queued to the GUI thread (texts by value). The worker is joined
// before the page is destroyed.
// Ownership: the services outlive the page; the sheet owns the page.
// Failure: the scheduler reports failed files in the rows (image 0) and the status line.

#include "updater/core/downloadlist.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/entryprogress.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/ui/entrymenu.hpp"
#include "updater/ui/wizardsheet.hpp"

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QTreeWidget;

namespace frelvane {

// Sizes the columns of a download list (file, thread, done, total) to the list: each number column
// as wide as its heading and the values it shows at the moment, so neither is cut; the file column
// takes the rest of the list's inside, whatever the list's width. Shows the text of the cell under
// the mouse as its tool tip (ListToolTip), so a name cut short can be read whole. Shared by the
// download page and the skinned window.
void SizeDownloadColumns(QTreeWidget* list);

// Of the context: list, language (null: English), prompter (the entry menu's messages) and
// folders (the file information's targets).
struct DownloadPageServices : ServiceContext {
  DownloadScheduler* scheduler = nullptr;
  std::function<bool()> autoNext;  // whether Auto Next is ticked
};

class CUpdateDownload final : public WizardPage, public INotifyTarget {
public:
  enum Column { kColumnFile = 0, kColumnThreads = 1, kColumnDone = 2, kColumnTotal = 3 };

  explicit CUpdateDownload(DownloadPageServices services, QWidget* parent = nullptr);
  ~CUpdateDownload() override;

  void OnInitDialog() override;
  void OnSetActive() override;
  int OnWizardNext() override;
  void UpdateWizardButtons();
  // The page's worker: the download with its automatic re-runs.
  void DownloadPageThreadProc();
  void OnEntryMenuCommand(EntryMenuCommand command);

  // The workers' calls (any thread).
  void OnStatusText(const std::string& text, int64_t image) override;
  void OnFileSize(int row, int64_t bytes) override;
  void OnBytesReceived(int row, int64_t bytes) override;
  void OnRangeThreads(int row, int running) override;
  void OnRowImage(int row, int image) override;
  void OnUpdateWizardButtons() override;
  void OnAutoNext() override;

  QTreeWidget* list() const { return list_; }
  QLabel* status() const { return status_; }
  int RowImage(int row) const;
  bool WorkerRunning() const;

private:
  template <class F>
  void OnGui(F&& f);
  void StartWorker();
  void JoinWorker();
  void ShowEntryMenu(const QPoint& at);
  int CurrentRow() const;
  EntryMenuTexts MenuTexts() const;
  std::string Tr(const std::string& key) const;

  DownloadPageServices s_;
  QLabel* status_ = nullptr;
  QTreeWidget* list_ = nullptr;
  EntryProgressModel progress_;
  std::thread worker_;
  std::atomic<bool> running_{false};
};

}  // namespace frelvane
