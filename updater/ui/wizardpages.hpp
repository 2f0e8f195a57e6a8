#pragma once
// The welcome, local-file and finish pages of the update wizard. Each page starts its worker (the
// check, the local-file check, the upgrade tasks) when it is shown in the state that worker starts
// from, shows the worker's status texts and rows, and moves the sheet on by the rules of
// updater/core/wizardflow.hpp.
// Thread rule: GUI thread; the workers reach a page only through INotifyTarget, whose calls are
// queued to the GUI thread (texts by value). A page joins its worker before it is destroyed.
// Ownership: the services outlive the pages; the sheet owns the pages.
// Failure: failed checks and upgrades show in the status line, the list and the buttons.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/ui/elidedlabel.hpp"
#include "updater/ui/entrymenu.hpp"
#include "updater/ui/messagelist.hpp"
#include "updater/ui/wizardsheet.hpp"

#include <QImage>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLineEdit;
class QLabel;
class QTextEdit;
class QToolButton;
class QTreeView;

namespace frelvane {

// What the wizard's pages need; every action that leaves the process is a seam.
// Of the context: config, list, language (null: English) and prompter.
struct WizardServices : ServiceContext {
  bool elevatedRestart = false;  // this process is the elevated copy
  bool offlinePackage = false;   // the run installs an offline package (CUpdatePackage1 first)
  // The workers, run on the page's own thread with the page as their window.
  std::function<void(INotifyTarget* page)> check;
  std::function<void(INotifyTarget* page)> localCheck;
  std::function<void(INotifyTarget* page)> upgrade;
  // The admin-needed list of the local check.
  std::function<std::vector<std::string>()> adminNeeded;
  std::function<void()> clearAdminNeeded;
  std::function<bool()> restartElevated;  // saves the list and starts the elevated copy
  std::function<bool()> restartComputer;
  std::function<bool()> runMainApplication;
  // Whether Auto Next is ticked (set by the sheet; any thread).
  std::function<bool()> autoNext;
  // An entry's information text (the entry menu); empty: none.
  std::function<std::string(int row)> entryInfo;
  QImage watermark;  // shown at the left of the exterior pages
};

// The controls of dialog 1031 "Frelvane - update package" by name (their ids in the dialog
// declaration).
enum class PackagePageControl : int {
  Path = 151,
};

// The first page of an offline package's wizard: where the package installs (the packaged list's
// "defaultpackagepath"). It starts no worker: the package was extracted before the wizard opened,
// so the page puts the update in the state a completed download leaves, and Next goes on to the
// local-file check.
class CUpdatePackage1 final : public WizardPage {
public:
  explicit CUpdatePackage1(const WizardServices& services, QWidget* parent = nullptr);

  void OnInitDialog() override;
  void OnSetActive() override;

  // The control with that id (for tests).
  QWidget* Control(PackagePageControl id) const;

private:
  const WizardServices& s_;
  QLineEdit* path_ = nullptr;
};

// A page with one worker thread and the queued notification calls.
class WorkerPage : public WizardPage, public INotifyTarget {
public:
  WorkerPage(const WizardServices& services, const char* titleKey, const char* stepKey,
             const char* statusKey);
  bool WorkerRunning() const { return running_.load(); }
  ElidedLabel* status() const { return status_; }
  // Shows text on the status line (cut with an ellipsis where it does not fit), the whole text
  // also as the line's tip.
  void SetStatus(const std::string& text);
  QLabel* stepTitle() const { return step_; }
  QTreeView* list() const { return view_; }
  MessageListModel& rows() { return rows_; }

protected:
  template <class F>
  void OnGui(F&& f);
  void StartWorker(std::function<void()> work);
  void JoinWorker();
  std::string Tr(const std::string& key) const;
  void SetSheetButtons(int flags);
  void InitList(const std::string& heading);

  const WizardServices& s_;
  QLabel* step_ = nullptr;
  ElidedLabel* status_ = nullptr;
  QTreeView* view_ = nullptr;
  QWidget* area_ = nullptr;  // the list's place; the pages stack their other views in it
  MessageListModel rows_;

private:
  std::thread worker_;
  std::atomic<bool> running_{false};
};

class CUpdateWelcom final : public WorkerPage {
public:
  explicit CUpdateWelcom(const WizardServices& services, QWidget* parent = nullptr);
  ~CUpdateWelcom() override;

  void OnInitDialog() override;
  void OnSetActive() override;
  int OnWizardNext() override;
  void UpdateWizardButtons();
  void ShowDescription();
  void HideDescription();
  void ToggleDescription();
  void OnEntryMenuCommand(EntryMenuCommand command);

  void OnStatusText(const std::string& text, int64_t image) override;
  void OnUpdateWizardButtons() override;
  void OnCommand(WorkerCommand command) override;

  QTextEdit* description() const { return description_; }
  QToolButton* tab() const { return tab_; }
  QLabel* emptyText() const { return empty_; }
  // Called with the check's notice that the settings may be shown (the sheet's menu).
  std::function<void()> onCheckFinished;

private:
  void CheckEnded();
  void FillList();
  void ShowListState();
  int CurrentRow() const;  // -1: none selected
  EntryMenuTexts MenuTexts() const;

  QTextEdit* description_ = nullptr;
  QToolButton* tab_ = nullptr;
  QLabel* empty_ = nullptr;
};

class CUpdateLocalFile final : public WorkerPage {
public:
  explicit CUpdateLocalFile(const WizardServices& services, QWidget* parent = nullptr);
  ~CUpdateLocalFile() override;

  void OnInitDialog() override;
  void OnSetActive() override;
  int OnWizardNext() override;
  void UpdateWizardButtons();

  void OnStatusText(const std::string& text, int64_t image) override;
  void OnClearList() override;
  void OnUpdateWizardButtons() override;
  void OnAutoNext() override;

  QWidget* adminRequest() const { return admin_; }

private:
  bool AdminNeeded();
  void StartCheck();

  QWidget* admin_ = nullptr;
};

class CUpdateFinish final : public WorkerPage {
public:
  explicit CUpdateFinish(const WizardServices& services, QWidget* parent = nullptr);
  ~CUpdateFinish() override;

  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnWizardFinish() override;
  void UpdateWizardButtons();

  void OnStatusText(const std::string& text, int64_t image) override;
  void OnClearList() override;
  void OnUpdateWizardButtons() override;
  void OnCommand(WorkerCommand command) override;

  QCheckBox* runBox() const { return run_; }

private:
  void MakeRunBox();

  QCheckBox* run_ = nullptr;
};

}  // namespace frelvane
