/*
 * Builds the wizard's package, welcome, local-file and finish pages. WorkerPage lays out a
 * watermark, a step title, a status line and a one-column list, and owns one background thread per
 * page. A worker reports through the INotifyTarget overrides, and each override queues its work to
 * the GUI thread with OnGui, so the widgets and rows change there. Each page reads the shared
 * list's state to decide when its worker starts (in OnSetActive), which sheet buttons show and
 * whether Next may go on, using the wizardflow rules. The destructors join the worker before the
 * page goes.
 */
#include "updater/ui/wizardpages.hpp"

#include "updater/core/state.hpp"
#include "updater/core/wizardflow.hpp"
#include "updater/ui/pictures.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/translatedialog.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace frelvane {
namespace {

// The picture index set on every row that FillList adds.
constexpr int kImageWaitingRow = 4;

// The watermark at the left of an exterior page, when there is one.
void AddWatermark(QHBoxLayout* outer, QWidget* page, const QImage& watermark) {
  // Without a watermark no label is added, so the column takes the whole width.
  if (watermark.isNull()) return;
  auto* mark = new QLabel(page);
  // Scaled to 260 pixels high, with its aspect ratio kept.
  mark->setPixmap(QPixmap::fromImage(watermark).scaledToHeight(260, Qt::SmoothTransformation));
  mark->setAlignment(Qt::AlignTop);
  outer->addWidget(mark);
}

}  // namespace

WorkerPage::WorkerPage(const WizardServices& services, const char* titleKey, const char* stepKey,
                       const char* statusKey)
    : s_(services) {
  exterior = true;
  // Only the title goes through Tr here; the step and status keys are set as raw text.
  setWindowTitle(QString::fromStdString(Tr(titleKey)));
  auto* outer = new QHBoxLayout(this);
  AddWatermark(outer, this, s_.watermark);
  auto* column = new QVBoxLayout;
  step_ = new QLabel(QString::fromStdString(stepKey), this);
  QFont bold = step_->font();
  bold.setBold(true);
  step_->setFont(bold);
  // A status can hold a long reason with a path that cannot wrap: the line keeps to the page's
  // width (cut with an ellipsis) instead of widening the wizard past the screen; the line's tip
  // keeps the whole text.
  status_ = new ElidedLabel(QString::fromStdString(statusKey), this);
  // Cell (0,0) of this grid holds the list; the welcome and local-file pages put their
  // description, red line or admin box in the same cell, so they overlap and visibility decides
  // which one shows.
  area_ = new QWidget(this);
  auto* grid = new QGridLayout(area_);
  grid->setContentsMargins(0, 0, 0, 0);
  view_ = new QTreeView(area_);
  view_->setModel(&rows_);
  view_->setRootIsDecorated(false);
  view_->setHeaderHidden(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setUniformRowHeights(true);
  // The one column keeps to the list's width: a longer row ends with an ellipsis (its tip holds
  // the text) rather than running under the edge.
  view_->header()->setSectionResizeMode(QHeaderView::Stretch);
  view_->setTextElideMode(Qt::ElideRight);
  grid->addWidget(view_, 0, 0);
  column->addWidget(step_);
  column->addWidget(status_);
  column->addWidget(area_, 1);
  outer->addLayout(column, 1);
}

template <class F>
void WorkerPage::OnGui(F&& f) {
  // Posts f to run later on the GUI thread's event loop; if the page is destroyed first, Qt drops
  // the pending call along with its context object.
  QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

std::string WorkerPage::Tr(const std::string& key) const {
  // A null language falls back to English; every lookup uses the "MAIN" section.
  return (s_.language ? *s_.language : EnglishLanguage()).Translate("MAIN", key);
}

void WorkerPage::SetSheetButtons(int flags) {
  // Does nothing until the page has been added to a sheet.
  if (sheet()) sheet()->SetButtons(flags);
}

void WorkerPage::InitList(const std::string& heading) {
  TranslateDialog(this, s_.language ? *s_.language : EnglishLanguage(), {"MAIN"});
  rows_.SetHeading(heading);
}

void WorkerPage::StartWorker(std::function<void()> work) {
  // A start while the worker runs, or with an empty function, is ignored. Joining the finished
  // thread first is needed, because assigning over a joinable std::thread calls std::terminate.
  if (running_.load() || !work) return;
  JoinWorker();
  // Set before the thread exists, so WorkerRunning is true from the start; the thread clears it
  // itself once work returns.
  running_ = true;
  worker_ = std::thread([this, work = std::move(work)] {
    work();
    running_ = false;
  });
}

void WorkerPage::JoinWorker() {
  // Serves events while it waits for the worker to clear running_, then joins the thread if there
  // is one.
  WaitServingEvents(running_);
  if (worker_.joinable()) worker_.join();
}

// ---- package page ----

CUpdatePackage1::CUpdatePackage1(const WizardServices& services, QWidget* parent)
    : WizardPage(parent), s_(services) {
  // Exterior pages hide the sheet's header (see WizardSheet::ShowHeader).
  exterior = true;
  const CLanguage& language = s_.language ? *s_.language : EnglishLanguage();
  setWindowTitle(QString::fromStdString(language.Translate("MAIN", "Frelvane - Package")));
  auto* outer = new QHBoxLayout(this);
  AddWatermark(outer, this, s_.watermark);
  auto* column = new QVBoxLayout;
  auto* title = new QLabel("offline update package", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  column->addWidget(title);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Path:", this));
  // The installation is chosen by the package; the page shows it.
  path_ = new QLineEdit(this);
  path_->setReadOnly(true);
  row->addWidget(path_, 1);
  column->addLayout(row);
  column->addStretch(1);
  outer->addLayout(column, 1);
}

void CUpdatePackage1::OnInitDialog() {
  TranslateDialog(this, s_.language ? *s_.language : EnglishLanguage(), {"MAIN"});
  path_->setText(QString::fromStdString(s_.list->GetValue("defaultpackagepath")));
  // Leaves the list in UpdateDownloadOk, the state from which the local-file page starts its check
  // when it is shown.
  s_.list->SetState(UpdateDownloadOk, nullptr);
}

void CUpdatePackage1::OnSetActive() {
  // Only Next is offered, because this page has no earlier page to go back to.
  if (sheet()) sheet()->SetButtons(kWizardNext);
}

QWidget* CUpdatePackage1::Control(PackagePageControl id) const {
  switch (id) {
    case PackagePageControl::Path:
      return path_;
  }
  // Reached only for an id outside the enum.
  return nullptr;
}

// ---- welcome page ----

CUpdateWelcom::CUpdateWelcom(const WizardServices& services, QWidget* parent)
    : WorkerPage(services, LanguageKey("Frelvane - Welcome"),
                 LanguageKey("Step1:Check update files"),
                 LanguageKey("check update files,please wait...")) {
  // Set here because the WorkerPage constructor takes no parent.
  setParent(parent);
  auto* grid = static_cast<QGridLayout*>(area_->layout());
  empty_ = new QLabel(area_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  empty_->setStyleSheet(
      "QLabel { color: rgb(255,0,0); background: white; border: 1px solid "
      "black; }");
  empty_->hide();
  // The red line sits in the list's cell, over the list; the tab takes column 1 beside it.
  grid->addWidget(empty_, 0, 0);
  tab_ = new QToolButton(area_);
  tab_->setArrowType(Qt::LeftArrow);
  tab_->setFixedWidth(12);
  tab_->setCursor(Qt::PointingHandCursor);
  tab_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  tab_->hide();
  grid->addWidget(tab_, 0, 1);
  connect(tab_, &QToolButton::clicked, this, [this] { ToggleDescription(); });
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu opens at the click's screen position for the current row, or -1 when no row is
  // current.
  connect(view_, &QTreeView::customContextMenuRequested, this, [this](const QPoint& at) {
    ShowEntryMenu(this, view_->viewport()->mapToGlobal(at), CurrentRow(), MenuTexts(),
                  s_.language ? *s_.language : EnglishLanguage(), s_.prompter);
  });
}

void WorkerPage::SetStatus(const std::string& text) {
  status_->SetFullText(QString::fromStdString(text));
}

CUpdateWelcom::~CUpdateWelcom() { JoinWorker(); }

void CUpdateWelcom::OnInitDialog() {
  InitList("file");
  // When the list already has entries, it is filled at once. Example: with 3 entries the status
  // reads "Found 3 files need to update..."; the elevated copy shows its own notice instead.
  if (s_.list->GetCount() > 0) {
    SetStatus(s_.elevatedRestart ? Tr("continue update as administrator")
                                 : (s_.language ? *s_.language : EnglishLanguage())
                                       .Format("MAIN", "Found %d files need to update...",
                                               {static_cast<int64_t>(s_.list->GetCount())}));
    FillList();
    UpdateWizardButtons();
    ShowListState();
  }
  // A state past UpdateCheckRemoteError means the check has already run, so the page replays the
  // two notices a finished check sends; both are queued to the GUI thread.
  if (s_.list->GetState() > UpdateCheckRemoteError) {
    OnCommand(WorkerCommand::CheckEnded);
    OnCommand(WorkerCommand::CheckFinished);
  }
}

void CUpdateWelcom::OnSetActive() {
  // The check starts only from UpdateNone, so coming back to this page does not run it again.
  if (s_.list->GetState() == UpdateNone && s_.check) {
    StartWorker([this] { s_.check(this); });
  }
  UpdateWizardButtons();
  // Brings an open description back to its top.
  if (description_) description_->moveCursor(QTextCursor::Start);
}

int CUpdateWelcom::OnWizardNext() {
  // kWizardStay keeps the sheet on this page.
  return WelcomeCanGoNext(s_.list->GetState()) ? kWizardGo : kWizardStay;
}

void CUpdateWelcom::UpdateWizardButtons() {
  SetSheetButtons(WelcomeButtons(s_.list->GetState(), s_.list->GetCount(), s_.offlinePackage));
}

void CUpdateWelcom::FillList() {
  std::vector<MessageRow> rows;
  for (const auto& entry : s_.list->Entries()) rows.push_back({entry.name, kImageWaitingRow});
  rows_.SetRows(std::move(rows));
}

// Which of list, description and red line shows, and whether the tab beside them does.
void CUpdateWelcom::ShowListState() {
  // Entries show unless this is the elevated copy, and an open description covers the list. The
  // red line shows only when neither is visible and the check has ended or this is the elevated
  // copy. Example: a check that ended with 0 entries hides the list and shows the red line with
  // the WelcomeEmptyListKey text.
  const bool entries = s_.list->GetCount() > 0 && !s_.elevatedRestart;
  const bool described = description_ && description_->isVisible();
  view_->setVisible(entries && !described);
  if (s_.elevatedRestart && description_) description_->hide();
  const bool nothing = !view_->isVisible() && !(description_ && description_->isVisible());
  const bool checked = s_.list->GetState() >= UpdateCheckRemoteError || s_.elevatedRestart;
  empty_->setVisible(nothing && checked);
  empty_->setText(
      QString::fromStdString(Tr(WelcomeEmptyListKey(s_.elevatedRestart, s_.list->GetState()))));
  // The tab shows only when there are entries and a description; its arrow points right while the
  // description is open.
  tab_->setVisible(entries && !s_.list->description().empty());
  tab_->setArrowType(described ? Qt::RightArrow : Qt::LeftArrow);
}

void CUpdateWelcom::CheckEnded() {
  if (s_.list->GetCount() > 0) {
    FillList();
  } else {
    // A check that found nothing leaves an empty list rather than the old rows.
    rows_.Clear();
  }
  UpdateWizardButtons();
  ShowListState();
  // A description comes before Auto Next: the page shows it and waits. Otherwise, when there are
  // entries and Auto Next is ticked, the sheet moves on, but only if this page is still the active
  // one.
  if (!s_.list->description().empty()) {
    ShowDescription();
  } else if (s_.list->GetCount() > 0 && s_.autoNext && s_.autoNext() && sheet() &&
             sheet()->activePage() == this) {
    sheet()->PressNext();
  }
}

void CUpdateWelcom::ShowDescription() {
  const std::string text = s_.list->description();
  // Nothing is described for the elevated copy, for an empty list or for an empty text.
  if (s_.elevatedRestart || s_.list->GetCount() == 0 || text.empty()) return;
  // The text box is made on first use and reused later; it takes the list's cell, so the
  // ShowListState call below hides the list.
  if (!description_) {
    description_ = new QTextEdit(area_);
    description_->setReadOnly(true);
    description_->setPlainText(QString::fromStdString(Tr("Renewal description") + "\n\n" + text));
    static_cast<QGridLayout*>(area_->layout())->addWidget(description_, 0, 0);
    description_->moveCursor(QTextCursor::Start);
  }
  description_->show();
  ShowListState();
}

void CUpdateWelcom::HideDescription() {
  if (description_) description_->hide();
  ShowListState();
}

void CUpdateWelcom::ToggleDescription() {
  if (description_ && description_->isVisible()) {
    HideDescription();
  } else {
    ShowDescription();
  }
}

int CUpdateWelcom::CurrentRow() const {
  const QModelIndex current = view_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The welcome page's menu has no "Download info": nothing is downloaded yet.
EntryMenuTexts CUpdateWelcom::MenuTexts() const {
  EntryMenuTexts texts;
  if (s_.entryInfo) {
    // An empty info text becomes nullopt, so the menu offers nothing for that row.
    texts.fileInfo = [info = s_.entryInfo](int row) -> std::optional<std::string> {
      std::string text = info(row);
      if (text.empty()) return std::nullopt;
      return text;
    };
  }
  return texts;
}

void CUpdateWelcom::OnEntryMenuCommand(EntryMenuCommand command) {
  RunEntryMenuCommand(command, CurrentRow(), MenuTexts(),
                      s_.language ? *s_.language : EnglishLanguage(), s_.prompter);
}

// The image is ignored here, because this page's rows come only from FillList.
void CUpdateWelcom::OnStatusText(const std::string& text, int64_t) {
  // The text is captured by value, because the worker's string may be gone when the queued call
  // runs.
  OnGui([this, text] { SetStatus(text); });
}

void CUpdateWelcom::OnUpdateWizardButtons() {
  OnGui([this] { UpdateWizardButtons(); });
}

void CUpdateWelcom::OnCommand(WorkerCommand command) {
  if (command == WorkerCommand::CheckEnded) {
    OnGui([this] { CheckEnded(); });
  } else if (command == WorkerCommand::CheckFinished) {
    OnGui([this] {
      // Stays silent if no one set onCheckFinished; this page ignores any other command.
      if (onCheckFinished) onCheckFinished();
    });
  }
}

// ---- local-file page ----

CUpdateLocalFile::CUpdateLocalFile(const WizardServices& services, QWidget* parent)
    : WorkerPage(services, LanguageKey("Frelvane - Check local file"),
                 LanguageKey("Step3:Check local files"), LanguageKey("Check local files")) {
  setParent(parent);
  // The admin box shares the list's cell and stays hidden until the local check reports files that
  // need administrator rights.
  admin_ = new QWidget(area_);
  admin_->setObjectName("adminRequest");
  auto* layout = new QVBoxLayout(admin_);
  auto* picture = new QLabel(admin_);
  picture->setPixmap(QPixmap::fromImage(AdminPicture()));
  auto* text = new QLabel(
      QString::fromStdString(Tr("request administrator privileges to continue")), admin_);
  text->setWordWrap(true);
  layout->addWidget(picture);
  layout->addWidget(text, 1, Qt::AlignTop);
  admin_->setStyleSheet("#adminRequest { border: 1px solid black; }");
  admin_->hide();
  static_cast<QGridLayout*>(area_->layout())->addWidget(admin_, 0, 0);
}

CUpdateLocalFile::~CUpdateLocalFile() { JoinWorker(); }

void CUpdateLocalFile::OnInitDialog() { InitList("Msg"); }

bool CUpdateLocalFile::AdminNeeded() {
  // The elevated copy has the rights already: it never asks again.
  if (s_.elevatedRestart && s_.clearAdminNeeded) s_.clearAdminNeeded();
  // False when there is no callback; otherwise true when the reported list is not empty.
  return s_.adminNeeded && !s_.adminNeeded().empty();
}

void CUpdateLocalFile::UpdateWizardButtons() {
  const bool admin = AdminNeeded();
  SetSheetButtons(LocalFileButtons(s_.list->GetState(), admin));
  // While administrator rights are needed, the admin box replaces the list.
  view_->setVisible(!admin);
  admin_->setVisible(admin);
}

void CUpdateLocalFile::StartCheck() {
  if (s_.localCheck) StartWorker([this] { s_.localCheck(this); });
}

void CUpdateLocalFile::OnSetActive() {
  UpdateWizardButtons();
  // The check starts only from UpdateDownloadOk, the state that the download or the package page
  // leaves.
  if (s_.list->GetState() == UpdateDownloadOk) StartCheck();
}

int CUpdateLocalFile::OnWizardNext() {
  switch (LocalFileNext(s_.list->GetState(), AdminNeeded())) {
    case LocalFileNextAction::Go:
      return kWizardGo;
    case LocalFileNextAction::RestartElevated:
      // The elevated copy carries on with the saved list; this one closes once it started.
      if (s_.restartElevated && s_.restartElevated() && sheet()) sheet()->reject();
      return kWizardStay;
    case LocalFileNextAction::AskCheckAgain:
      break;
  }
  // No question is asked while the worker still runs or when there is no prompter; the page simply
  // stays.
  if (WorkerRunning() || !s_.prompter) return kWizardStay;
  if (s_.prompter->AskYesNo(Tr("Find some errors when check local file,\nCheck again?"),
                            Tr("Frelvane"), Answer::No) == Answer::Yes) {
    // Setting the state back to UpdateDownloadOk restores the check's starting state before
    // StartCheck runs it again; the question's default answer is No.
    s_.list->SetState(UpdateDownloadOk, this);
    UpdateWizardButtons();
    StartCheck();
  }
  return kWizardStay;
}

void CUpdateLocalFile::OnStatusText(const std::string& text, int64_t image) {
  OnGui([this, text, image] {
    SetStatus(text);
    // A negative image means the text is a status only; otherwise it is also appended as a row
    // with that picture.
    if (image >= 0) rows_.AppendRow({text, static_cast<int>(image)});
  });
}

void CUpdateLocalFile::OnClearList() {
  OnGui([this] { rows_.Clear(); });
}

void CUpdateLocalFile::OnUpdateWizardButtons() {
  OnGui([this] { UpdateWizardButtons(); });
}

void CUpdateLocalFile::OnAutoNext() {
  OnGui([this] {
    // Checked again on the GUI thread, because by the time the queued call runs the user may have
    // unticked Auto Next or left the page.
    if (s_.autoNext && s_.autoNext() && sheet() && sheet()->activePage() == this) {
      sheet()->PressNext();
    }
  });
}

// ---- finish page ----

CUpdateFinish::CUpdateFinish(const WizardServices& services, QWidget* parent)
    : WorkerPage(services, LanguageKey("Frelvane - Finish"),
                 LanguageKey("Step4:Copy files and finish"), LanguageKey("Copy files")) {
  setParent(parent);
}

CUpdateFinish::~CUpdateFinish() { JoinWorker(); }

void CUpdateFinish::OnInitDialog() { InitList("文件名"); }

void CUpdateFinish::OnSetActive() {
  // The upgrade starts only from UpdateCheckLocalOk, the state after a successful local check.
  if (s_.list->GetState() == UpdateCheckLocalOk && s_.upgrade) {
    StartWorker([this] { s_.upgrade(this); });
  }
  UpdateWizardButtons();
}

void CUpdateFinish::UpdateWizardButtons() { SetSheetButtons(FinishButtons(s_.list->GetState())); }

void CUpdateFinish::MakeRunBox() {
  // Made at most once, and only when the config names a main program; it is ticked by default and
  // sits in the cell below the list.
  if (run_ || !s_.config || s_.config->GetMainApplicationPath().empty()) return;
  run_ = new QCheckBox(QString::fromStdString(Tr("Run the main program Immediately")), area_);
  run_->setChecked(true);
  static_cast<QGridLayout*>(area_->layout())->addWidget(run_, 1, 0);
}

bool CUpdateFinish::OnWizardFinish() {
  FinishActions actions;
  actions.prompter = s_.prompter;
  actions.language = s_.language;
  // Any non-zero restartNeeded value counts as a reboot being needed.
  actions.rebootNeeded = s_.list->restartNeeded() != 0;
  actions.restartComputer = s_.restartComputer;
  actions.runMainApplication = s_.runMainApplication;
  // The main program is run only if the box exists and is ticked; returning true lets the sheet
  // accept.
  RunFinishRoutine(actions, run_ && run_->isChecked());
  return true;
}

void CUpdateFinish::OnStatusText(const std::string& text, int64_t image) {
  OnGui([this, text, image] {
    SetStatus(text);
    if (image >= 0) rows_.AppendRow({text, static_cast<int>(image)});
  });
}

void CUpdateFinish::OnClearList() {
  OnGui([this] { rows_.Clear(); });
}

void CUpdateFinish::OnUpdateWizardButtons() {
  OnGui([this] { UpdateWizardButtons(); });
}

void CUpdateFinish::OnCommand(WorkerCommand command) {
  if (command == WorkerCommand::UpgradeEnded) {
    OnGui([this] {
      // The run box appears only in the states FinishTakesUpgradeEnd accepts.
      if (FinishTakesUpgradeEnd(s_.list->GetState())) MakeRunBox();
    });
  } else if (command == WorkerCommand::AutoFinish) {
    OnGui([this] {
      // Auto finish needs the same state plus the config's auto-finish setting.
      if (FinishTakesUpgradeEnd(s_.list->GetState()) && s_.config && s_.config->IsAutoFinish() &&
          sheet()) {
        sheet()->PressFinish();
      }
    });
  }
}

}  // namespace frelvane
