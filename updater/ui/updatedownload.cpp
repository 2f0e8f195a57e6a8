/*
 * Drives the wizard's download page: a status line and a four-column tree with one row per entry
 * of the update list, fed by a worker thread that runs the scheduler's download. The page passes
 * itself to the scheduler as the notify target. Each callback wraps its arguments in a lambda that
 * OnGui queues to the GUI thread, where the row is found by index and updated through the progress
 * model. OnSetActive builds the rows once and starts the worker after a successful remote check;
 * OnWizardNext restarts it after UpdateDownloadError.
 */
#include "updater/ui/updatedownload.hpp"

#include "updater/core/state.hpp"
#include "updater/core/wizardflow.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/stateimages.hpp"
#include "updater/ui/translatedialog.hpp"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMetaObject>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace frelvane {
namespace {

// Stores the picture's index beside the QImage so that RowImage can tell which state a row shows;
// the image alone cannot be mapped back to an index.
constexpr int kImageRole = Qt::UserRole + 1;

// A row's state picture (waiting, started, progress, done, failed), drawn in the file column.
void SetRowImage(QTreeWidgetItem* item, int image) {
  item->setData(CUpdateDownload::kColumnFile, kImageRole, image);
  item->setData(CUpdateDownload::kColumnFile, Qt::DecorationRole, StateImage(image));
}

}  // namespace

CUpdateDownload::CUpdateDownload(DownloadPageServices services, QWidget* parent)
    : WizardPage(parent), s_(std::move(services)) {
  setWindowTitle(QString::fromStdString(Tr("Frelvane - Download")));
  headerTitle = Tr("Step2:Download to temporary directory");
  headerSubtitle =
      Tr("Download to temporary directory,after,will check local files,copy to run directory.mult "
         "thread one file.");
  auto* layout = new QVBoxLayout(this);
  status_ = new QLabel("Download", this);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(status_);
  layout->addWidget(list_, 1);
  connect(list_, &QTreeWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowEntryMenu(at); });
}

// The worker calls back into this object, so it has to be finished before the members are
// destroyed.
CUpdateDownload::~CUpdateDownload() { JoinWorker(); }

std::string CUpdateDownload::Tr(const std::string& key) const {
  return (s_.language ? *s_.language : EnglishLanguage()).Translate("MAIN", key);
}

template <class F>
void CUpdateDownload::OnGui(F&& f) {
  // Queued to this object's thread, so the lambda runs later in the GUI event loop; Qt discards
  // the call if the page is destroyed first.
  QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

void CUpdateDownload::OnInitDialog() {
  TranslateDialog(this, s_.language ? *s_.language : EnglishLanguage(), {"MAIN"});
  list_->setHeaderLabels({QString::fromStdString(Tr("file")), QString::fromStdString(Tr("thread")),
                          QString::fromStdString(Tr("done")), QString::fromStdString(Tr("total"))});
  list_->header()->setSectionsClickable(false);
  SizeDownloadColumns(list_);
  for (int c : {kColumnThreads, kColumnDone, kColumnTotal}) {
    list_->headerItem()->setTextAlignment(c, Qt::AlignRight);
  }
}

void CUpdateDownload::OnSetActive() {
  const int state = s_.list->GetState();
  // Rows are built only on the first activation; coming back to the page keeps the existing rows
  // and their progress.
  if (list_->topLevelItemCount() == 0) {
    for (const auto& entry : s_.list->Entries()) {
      auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(entry.name)});
      // A row starts as done only when the download has already succeeded and the entry is one
      // that needed downloading; every other row starts as waiting.
      const bool done = state >= UpdateDownloadOk && !EntryNeedsNoDownload(entry);
      SetRowImage(item, done ? kImageDone : kImageWaiting);
      for (int c : {kColumnThreads, kColumnDone, kColumnTotal}) {
        item->setTextAlignment(c, Qt::AlignRight);
      }
    }
  }
  if (state > UpdateDownloadError) {
    status_->setText(QString::fromStdString(Tr("continue update as administrator")));
  }
  UpdateWizardButtons();
  // Only a finished remote check starts the download here; after an error, the user restarts it
  // with Next.
  if (state == UpdateCheckRemoteOk) StartWorker();
}

void CUpdateDownload::UpdateWizardButtons() {
  if (!sheet()) return;
  // Below UpdateDownloadError the download is still to run or is running, so no button flag is
  // passed; from the error state on, Back and Next are offered.
  sheet()->SetButtons(s_.list->GetState() < UpdateDownloadError ? 0 : kWizardBack | kWizardNext);
}

int CUpdateDownload::OnWizardNext() {
  const int state = s_.list->GetState();
  if (state == UpdateDownloadError) {
    // After a failure, Next runs the download again instead of moving on, and the page stays.
    StartWorker();
    return kWizardStay;
  }
  return state > UpdateDownloadError ? kWizardGo : kWizardStay;
}

bool CUpdateDownload::WorkerRunning() const { return running_.load(); }

void CUpdateDownload::StartWorker() {
  if (running_.load()) return;
  // A finished earlier worker must be joined before worker_ gets a new thread, because assigning
  // over a joinable std::thread terminates the program.
  JoinWorker();
  // Set before the thread exists, so WorkerRunning and a second StartWorker see the worker at
  // once.
  running_ = true;
  worker_ = std::thread([this] {
    DownloadPageThreadProc();
    running_ = false;
  });
}

void CUpdateDownload::JoinWorker() {
  WaitServingEvents(running_);
  // Only a joinable thread is joined, so this does nothing more when no worker was started or it
  // was already joined.
  if (worker_.joinable()) worker_.join();
}

void CUpdateDownload::DownloadPageThreadProc() {
  const int state = s_.list->GetState();
  // Accepts the same two states that lead to StartWorker; in any other state the worker returns at
  // once.
  if (state != UpdateCheckRemoteOk && state != UpdateDownloadError) return;
  OnUpdateWizardButtons();
  s_.scheduler->DownloadWithRetries(this);
  // Auto Next is asked only after a successful download and only when a callback is set; the
  // sheet's callback reads an atomic flag, so calling it on the worker is allowed.
  if (s_.list->GetState() > UpdateDownloadError && s_.autoNext && s_.autoNext()) OnAutoNext();
  OnUpdateWizardButtons();
}

void CUpdateDownload::OnStatusText(const std::string& text, int64_t) {
  OnGui([this, text] { status_->setText(QString::fromStdString(text)); });
}

void CUpdateDownload::OnFileSize(int row, int64_t bytes) {
  OnGui([this, row, bytes] {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    // progress_ is touched only inside these queued lambdas, so the model is used from the GUI
    // thread alone; a row index with no row yet is ignored.
    if (const auto c = progress_.OnFileSize(row, bytes); c.text) {
      item->setText(kColumnTotal, QString::fromStdString(*c.text));
    }
  });
}

void CUpdateDownload::OnBytesReceived(int row, int64_t bytes) {
  OnGui([this, row, bytes] {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (!item) return;
    const auto c = progress_.OnBytesReceived(row, bytes);
    if (c.text) item->setText(kColumnDone, QString::fromStdString(*c.text));
    if (c.image) SetRowImage(item, *c.image);
  });
}

void CUpdateDownload::OnRangeThreads(int row, int running) {
  OnGui([this, row, running] {
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) {
      item->setText(kColumnThreads, QString::number(running));
    }
  });
}

void CUpdateDownload::OnRowImage(int row, int image) {
  OnGui([this, row, image] {
    if (QTreeWidgetItem* item = list_->topLevelItem(row)) SetRowImage(item, image);
  });
}

void CUpdateDownload::OnUpdateWizardButtons() {
  OnGui([this] { UpdateWizardButtons(); });
}

void CUpdateDownload::OnAutoNext() {
  OnGui([this] {
    if (sheet()) sheet()->PressNext();
  });
}

int CUpdateDownload::RowImage(int row) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  // Returns -1 for a row that does not exist.
  return item ? item->data(kColumnFile, kImageRole).toInt() : -1;
}

int CUpdateDownload::CurrentRow() const {
  QTreeWidgetItem* item = list_->currentItem();
  return item ? list_->indexOfTopLevelItem(item) : -1;
}

namespace {

// Answers a list's tool-tip requests with the text of the cell under the mouse; none over an empty
// cell or outside the rows.
class CellToolTips final : public QObject {
public:
  // Parented to the list, so the filter is destroyed along with it.
  explicit CellToolTips(QTreeWidget* list) : QObject(list), list_(list) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The help event's position is in viewport coordinates, which is what indexAt expects, because
    // the filter is installed on the viewport.
    const QModelIndex index = list_->indexAt(help->pos());
    const auto tip = ListToolTip(index.isValid() ? index.data().toString().toStdString() : "");
    if (tip) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(*tip), list_->viewport(),
                         list_->visualRect(index));
    } else {
      QToolTip::hideText();
    }
    // Returning true consumes the event, so the view's own tool tip does not appear as well.
    return true;
  }

private:
  QTreeWidget* list_;
};

}  // namespace

void SizeDownloadColumns(QTreeWidget* list) {
  QHeaderView* header = list->header();
  // The file column takes what the number columns leave of the list's inside (its frame and a
  // vertical scroll bar taken off); the number columns follow their heading and values, so the
  // columns fit the list in every language and no number is cut.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(CUpdateDownload::kColumnFile, QHeaderView::Stretch);
  for (int c : {CUpdateDownload::kColumnThreads, CUpdateDownload::kColumnDone,
                CUpdateDownload::kColumnTotal}) {
    header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
  list->viewport()->installEventFilter(new CellToolTips(list));
}

EntryMenuTexts CUpdateDownload::MenuTexts() const {
  return ListEntryTexts(*s_.list, s_.folders, s_.language ? *s_.language : EnglishLanguage());
}

void CUpdateDownload::ShowEntryMenu(const QPoint& at) {
  // Qualified so that it calls the free entry-menu function and not this member of the same name;
  // the row is -1 when there is no current item.
  frelvane::ShowEntryMenu(this, list_->viewport()->mapToGlobal(at), CurrentRow(), MenuTexts(),
                          s_.language ? *s_.language : EnglishLanguage(), s_.prompter);
}

void CUpdateDownload::OnEntryMenuCommand(EntryMenuCommand command) {
  RunEntryMenuCommand(command, CurrentRow(), MenuTexts(),
                      s_.language ? *s_.language : EnglishLanguage(), s_.prompter);
}

}  // namespace frelvane
