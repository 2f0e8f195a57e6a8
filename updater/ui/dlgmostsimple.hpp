#pragma once
// The minimal window: a small captioned window with two lines (the step and the status) that runs
// an update (mode 0) or only a check (modes 1 and 2) without asking the user anything, and closes
// itself when its worker has ended. Enter, Escape and the close box do not end it.
// Thread rule: GUI thread; the worker runs on a thread of its own and reaches the window only
// through a QueuedTarget (state, status, end). The worker is joined when its end is handled and
// before the window is destroyed.
// Ownership: the services outlive the window. Failure: what failed shows in the status line and
// the log; targets that need administrator rights lead to the question and the elevated restart.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"
#include "updater/core/windowentry.hpp"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace frelvane {

class QueuedTarget;

inline constexpr int kMostSimpleUpdate = 0;
inline constexpr int kMostSimpleCheck = 1;
inline constexpr int kMostSimpleAppEnter = 2;

// What the minimal window needs; every action that leaves the process is a seam.
// Of the context: config, list, language (null: English), prompter and notifier (may be null: no
// state messages).
struct MostSimpleServices : ServiceContext {
  bool elevatedRestart = false;  // this process is the elevated copy
  // Modes 1 and 2: the update check with the window; mode 0: the whole update.
  std::function<void(INotifyTarget* window)> check;
  std::function<void(INotifyTarget* window)> updateWorker;
  std::function<std::vector<std::string>()> adminNeeded;
  std::function<void()> clearAdminNeeded;
  std::function<bool()> restartElevated;     // saves the list and starts the elevated copy
  std::function<bool()> runMainApplication;  // without the report of a missing program
  std::function<void()> appEnterContinue;    // mode 2: the question and what follows
};

class CDlgMostSimple final : public QDialog, public INotifyTarget {
public:
  CDlgMostSimple(MostSimpleServices services, int mode, QWidget* parent = nullptr);
  ~CDlgMostSimple() override;

  // Title, registration, and the worker of the mode.
  void OnInitDialog();

  // The worker's calls, on the GUI thread (the queued target forwards them here).
  void OnState(int state, int count) override;
  void OnStatusText(const std::string& text, int64_t image) override;
  void OnCommand(WorkerCommand command) override;

  int mode() const { return mode_; }
  int stateView() const { return state_; }
  std::string StepText() const;
  const std::string& statusText() const { return status_; }
  bool workerEnded() const { return ended_; }

  // Enter, Escape and the close box do nothing.
  void reject() override {}
  void accept() override {}

protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void WorkerEnded();
  std::string Tr(const std::string& key) const;

  MostSimpleServices s_;
  int mode_;
  int state_ = UpdateNone;
  std::string status_;
  bool ended_ = false;
  std::shared_ptr<QueuedTarget> target_;
  std::thread worker_;
};

// Runs the minimal window of the program in a mode, modal, with the application object's workers.
void ShowMostSimpleWindow(const MostSimpleWindowServices& services, int mode);

}  // namespace frelvane
