#pragma once
// The skinned single window: one frameless window drawn from the pictures of a skin folder (the
// background, cut to its shape by the key colour, and the hover pictures of the close, minimise,
// menu and main button areas), showing the step, a status line, the log or the entry list, a main
// button whose label follows the update state, the settings menu, and a row that starts the
// program after the update or opens the update's description. The update runs on the single
// worker (updater/core/singleworker.hpp); the check alone on a thread of its own.
// Thread rule: GUI thread. The window is registered with the Notifier as an in-process target;
// its INotifyTarget calls come from the workers and are queued to the GUI thread (texts by value).
// Both threads are joined before the window closes (events are served while it waits).
// Ownership: the services outlive the window; the window owns its skin and its workers.
// Failure: LoadSkin reports false and keeps the skin it had; failed steps show in the status
// line, the log and the main button.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/entryprogress.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/singleworker.hpp"
#include "updater/core/skinlayout.hpp"
#include "updater/core/state.hpp"

#include <QDialog>
#include <QImage>
#include <QRegion>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QPainter;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

namespace frelvane {

// Of the context: config, list, notifier (the window registers with it; null: not registered),
// language (null: English), prompter, folders (the entry menu's file information) and stop (set
// when the window is closed; the steps' own stop request).
struct SkinWindowServices : ServiceContext {
  bool elevatedRestart = false;  // this process is the elevated copy
  // The worker's steps; its check also runs alone on the check thread (states 0 and after 2).
  SingleWorkerSteps steps;
  std::function<std::vector<std::string>()> adminNeeded;
  std::function<void()> clearAdminNeeded;
  std::function<bool()> restartElevated;  // saves the list and starts the elevated copy
  std::function<bool()> restartComputer;
  std::function<bool()> runMainApplication;
  std::function<void(QWidget* owner)> makePackage;  // the offline update package dialog
  std::function<void(QWidget* owner, const std::string& text)> showDescription;  // default: dialog
};

// One skin: its areas and key colour, the background and the four hover pictures (black made
// transparent), and the region cut out of the background.
struct LoadedSkin {
  SkinLayout layout = SkinLayout::Defaults();
  QImage background;
  std::array<QImage, 4> hover;  // close, minimise, menu, main button
  QRegion region;
  std::string folder;
};

// Loads <folder> into a fresh skin that starts from the defaults; nullopt when the background is
// missing or Skin2close or Skin2button is not four numbers.
std::optional<LoadedSkin> LoadSkinFolder(const std::string& folder, Config* config);
// The region of a background: every pixel not of the key colour.
QRegion KeyColourRegion(const QImage& background, uint32_t keyColour);

class CCustomDrawDlg final : public QDialog, public INotifyTarget {
public:
  explicit CCustomDrawDlg(SkinWindowServices services, QWidget* parent = nullptr);
  ~CCustomDrawDlg() override;

  // Switches to the skin of folder; false (the current skin kept, said in the status line and the
  // log) when it cannot be loaded.
  bool LoadSkin(const std::string& folder);
  // Switches to the skin folder of that name and, once it loaded, names it in the ini; a skin
  // that cannot be loaded leaves the ini as it was.
  void SwitchSkin(const std::string& name);
  void OnInitDialog();
  void LayoutSkinWindow();
  void UpdateMainButton();
  int HitTestArea(const QPoint& point) const;

  void OnMainButton();  // 4320
  void OnAutoFinish();  // 4324
  void OnAutoStart();   // 4379
  void OnSettingsCommand(int id);
  void ShowSettingsMenu();  // 4378
  // A click on an area; false when the area does nothing (the click then moves the window).
  bool OnAreaClicked(int area);

  // The workers' calls (any thread).
  bool WantsStateMessages() const override { return true; }
  void OnState(int state, int entryCount) override;
  void OnLog(const std::string& text) override;
  void OnDescription(const std::string& text) override;
  void OnStatusText(const std::string& text, int64_t image) override;
  void OnFileSize(int row, int64_t bytes) override;
  void OnBytesReceived(int row, int64_t bytes) override;
  void OnRangeThreads(int row, int running) override;
  void OnRowImage(int row, int image) override;
  void OnCommand(WorkerCommand command) override;

  // What tests look at.
  const LoadedSkin& skin() const { return *skin_; }
  int stateView() const { return stateView_; }
  const std::string& buttonLabel() const { return buttonLabel_; }
  bool buttonEnabled() const { return buttonEnabled_; }
  bool WorkerBusy() const { return worker_.Busy(); }
  bool CheckRunning() const { return checkRunning_.load(); }
  int runRow() const { return runRow_; }
  const std::string& statusText() const { return status_; }
  // The status as drawn: its first line, elided to the status area.
  QString StatusLine() const;
  QPlainTextEdit* logEdit() const { return log_; }
  int LogLineCount() const;  // the lines the log edit holds
  QTreeWidget* list() const { return list_; }
  std::optional<SkinRect> Area(int area) const { return skin_->layout.Area(area); }
  int RowImage(int row) const;

protected:
  // A tool-tip request over the status line shows the whole status (the line may be cut).
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void reject() override;

private:
  template <class F>
  void OnGui(F&& f);
  std::string Tr(const std::string& key) const;
  const CLanguage& Language() const;
  bool AdminNeeded();
  bool LogAreaUsable(const SkinRect& area) const;
  SkinRect LogArea() const;
  void PlaceChildren();
  void StateChanged(int state, int entryCount);
  void FillList();
  void CreateList(const SkinRect& area);
  void ApplyRememberedValues();
  void ShowInLogArea(const std::string& text, bool scroll, bool onlyWhenVisible = true);
  void AppendLogLine(const std::string& line);
  void StartCheck();
  void StartWorker();
  // The main button is grey and takes no click while the check or the worker runs: neither starts
  // beside the other.
  bool ButtonBusy() const { return worker_.Busy() || checkRunning_.load(); }
  void CloseWindow();
  void RunFinish();
  void WaitForWorkers();
  void ToggleListAndLog();
  void PaintTexts(QPainter& painter);
  void PaintCheckRow(QPainter& painter);
  void PaintDescriptionTab(QPainter& painter);
  void PaintAdminRequest(QPainter& painter);

  SkinWindowServices s_;
  std::unique_ptr<LoadedSkin> skin_;
  std::shared_ptr<INotifyTarget> registration_;  // this window, not owned
  int stateView_ = 0;
  std::string buttonLabel_;
  bool buttonEnabled_ = false;
  int runRow_ = -1;  // -1 hidden, 0 unticked, 1 ticked
  int hovered_ = kNoArea;
  bool blink_ = false;
  int ticks_ = 0;
  std::string status_, logText_, description_;
  std::string shownText_;  // what the log area shows
  bool shownScrolled_ = false;
  bool shownIsLog_ = false;  // the log area shows the log text (new lines are appended)
  QPlainTextEdit* log_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QTimer* timer_ = nullptr;
  EntryProgressModel progress_;  // the last size and bytes of each row, kept without a list
  std::map<int, int> threads_, images_;
  QPoint dragFrom_;
  bool dragging_ = false;
  bool closed_ = false;
  SingleWindowWorker worker_;
  std::thread check_;
  std::atomic<bool> checkRunning_{false};
};

// Shows the skinned window for skin folder, modal, until it closes; false (nothing shown) when
// the skin cannot be loaded.
bool ShowSkinWindow(SkinWindowServices services, const std::string& folder);

}  // namespace frelvane
