/*
 * Runs one worker thread for the minimal window and turns its end into the program's next step.
 * The worker reaches the window only through the QueuedTarget made in the constructor, which
 * OnInitDialog registers with the notifier before starting the thread. OnState and OnStatusText
 * store what the worker reports and repaint. The end command leads to WorkerEnded, which joins the
 * thread and then starts the program, continues the app-enter path or asks for the elevated
 * restart.
 */
#include "updater/ui/dlgmostsimple.hpp"

#include "updater/core/traynotifier.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/queuedtarget.hpp"

#include <QCloseEvent>
#include <QPainter>

namespace frelvane {
namespace {

// Dialog 171 is 200 x 40 dialog units.
constexpr int kWidth = 300;
constexpr int kHeight = 65;
// These are top-left points; paintEvent adds the font's ascent because drawText at a point uses it
// as the baseline.
constexpr QPoint kStepAt{10, 8};
constexpr QPoint kStatusAt{10, 30};

}  // namespace

CDlgMostSimple::CDlgMostSimple(MostSimpleServices services, int mode, QWidget* parent)
    : QDialog(parent), s_(std::move(services)), mode_(mode) {
  target_ = std::make_shared<QueuedTarget>(this, *this);
  setFixedSize(kWidth, kHeight);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDlgMostSimple::~CDlgMostSimple() {
  // Joined before unregistering, since the worker uses this window and its target until it
  // returns.
  if (worker_.joinable()) worker_.join();
  if (s_.notifier) s_.notifier->UnregisterHostWindow(target_.get());
}

std::string CDlgMostSimple::Tr(const std::string& key) const {
  return (s_.language ? *s_.language : EnglishLanguage()).Translate("MAIN", key);
}

void CDlgMostSimple::OnInitDialog() {
  std::string title = s_.config->GetIniValue("APPLICATION", "Name");
  if (title.empty()) title = Tr("Frelvane");
  setWindowTitle(QString::fromStdString(title));
  if (s_.notifier) s_.notifier->RegisterHostWindow(target_);
  INotifyTarget* window = target_.get();
  worker_ = std::thread([this, window] {
    if (mode_ == kMostSimpleUpdate) {
      if (s_.updateWorker) s_.updateWorker(window);
    } else if (s_.list->GetState() < UpdateCheckRemoteOk && s_.check) {
      s_.check(window);
    }
    // Sent last and queued to the GUI thread, so the join in WorkerEnded waits at most for the
    // thread to return.
    window->OnCommand(WorkerCommand::SingleWindowWorkerEnded);
  });
}

std::string CDlgMostSimple::StepText() const { return Tr(MostSimpleStepKey(state_, mode_)); }

void CDlgMostSimple::OnState(int state, int /*count*/) {
  state_ = state;
  update();
}

void CDlgMostSimple::OnStatusText(const std::string& text, int64_t /*image*/) {
  status_ = text;
  update();
}

void CDlgMostSimple::OnCommand(WorkerCommand command) {
  if (command == WorkerCommand::SingleWindowWorkerEnded) WorkerEnded();
}

void CDlgMostSimple::WorkerEnded() {
  if (ended_) return;  // the whole-update worker may report its end itself as well
  ended_ = true;
  if (worker_.joinable()) worker_.join();
  if (s_.notifier) s_.notifier->UnregisterHostWindow(target_.get());
  if (s_.elevatedRestart && s_.clearAdminNeeded) s_.clearAdminNeeded();
  const std::vector<std::string> admin =
      s_.adminNeeded ? s_.adminNeeded() : std::vector<std::string>{};
  // Mode 1 takes neither branch and only closes.
  if (admin.empty()) {
    if (mode_ == kMostSimpleUpdate) {
      // The minimal window takes no decisions: no reboot question, the program starts.
      if (s_.runMainApplication) s_.runMainApplication();
    } else if (mode_ == kMostSimpleAppEnter) {
      hide();
      if (s_.appEnterContinue) s_.appEnterContinue();
    }
  } else {
    if (s_.prompter) {
      s_.prompter->ShowMessage(Tr("request administrator privileges to continue"), Tr("Frelvane"),
                               MessageKind::Plain);
    }
    if (s_.restartElevated) s_.restartElevated();
  }
  // done() is called because accept() is overridden to do nothing.
  done(QDialog::Accepted);
}

void CDlgMostSimple::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  painter.drawText(kStepAt + QPoint(0, metrics.ascent()), QString::fromStdString(StepText()));
  painter.drawText(kStatusAt + QPoint(0, metrics.ascent()), QString::fromStdString(status_));
}

void CDlgMostSimple::closeEvent(QCloseEvent* event) {
  // Closing is refused until WorkerEnded has run.
  if (!ended_) event->ignore();
}

}  // namespace frelvane
