/*
 * Loads a skin folder into a background, hover pictures, a window shape and a layout of areas,
 * then runs a frameless window drawn from it that drives the update. A check thread and a single
 * worker report through the notify calls; each call is queued to the GUI thread before it touches
 * any state. The log edit and the download list share one area and swap via a tab. Status,
 * caption, button, step, the row below the log and the tab are painted, and clicks are routed by
 * hit-testing the skin's areas. Closing requests the stop and joins both threads before the dialog
 * goes.
 */
#include "updater/ui/skinwindow.hpp"

#include "updater/core/settingsmenu.hpp"
#include "updater/core/wizardflow.hpp"
#include "updater/ui/dlgdescription.hpp"
#include "updater/ui/entrymenu.hpp"
#include "updater/ui/pictures.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/stateimages.hpp"
#include "updater/ui/updatedownload.hpp"
#include "updater/ui/updatesheet.hpp"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QWindow>

#include <filesystem>

namespace frelvane {
namespace {

// With this period, PaintCheckRow draws the description icon on odd ticks only, so it shows for
// 400 ms and then hides for 400 ms.
constexpr int kBlinkMilliseconds = 400;
constexpr int kRunRowHeight = 20;  // the log area's bottom is raised by this for the run row
// LogAreaUsable uses strict comparisons: an area 51 pixels high and 81 wide is usable, while 50
// high is not.
constexpr int kLogMinHeight = 50;  // a log area this high or lower shows neither log nor list
constexpr int kLogMinWidth = 80;   // ... or this wide or narrower
// The file column also stores the row's state image index under kImageRole, so RowImage can read
// it back.
constexpr int kColumnFile = 0, kColumnThreads = 1, kColumnDone = 2, kColumnTotal = 3;
constexpr int kImageRole = Qt::UserRole + 1;

QRect ToQRect(const SkinRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A hover picture with black made transparent.
QImage BlackTransparent(const QImage& image) {
  // Converted to ARGB32 so that each pixel is one QRgb word whose alpha can be cleared. The
  // 0xFFFFFF mask ignores alpha, so any black pixel becomes fully transparent.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == 0) row[x] = 0;
    }
  }
  return out;
}

// The background with the key colour's pixels transparent (a translucent window shows them as
// holes where the compositor ignores the mask).
QImage KeyTransparent(const QImage& image, uint32_t key) {
  // Only the low 24 RGB bits are compared with the key, so a key with any higher bit set never
  // matches.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
  }
  return out;
}

QImage LoadFirst(const std::string& folder, const char* base) {
  // Tries each candidate path in order and returns the first that decodes. With none, it returns a
  // null image, which LoadSkinFolder treats as failure for the background and as no hover picture
  // for the others.
  for (const auto& path : SkinImageCandidates(folder, base)) {
    QImage image(QString::fromStdString(path));
    if (!image.isNull()) return image;
  }
  return {};
}

// The unticked (161) and ticked (162) box, 12 x 12.
QImage CheckBoxImage(bool ticked) {
  QImage image(12, 12, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QColor(80, 80, 80));
  // A 12-pixel box runs from 0 to 11, with the tick drawn as two lines inside it.
  p.drawRect(0, 0, 11, 11);
  if (ticked) {
    p.setPen(QPen(QColor(20, 20, 20), 2));
    p.drawLine(3, 6, 5, 9);
    p.drawLine(5, 9, 9, 3);
  }
  return image;
}

// The description icon (164), 16 x 14: a page with lines.
QImage DescriptionIcon() {
  QImage image(16, 14, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.fillRect(2, 0, 12, 14, QColor(255, 250, 220));
  p.setPen(QColor(120, 90, 20));
  p.drawRect(2, 0, 11, 13);
  // Draws three text lines, at y 3, 6 and 9.
  for (int y = 3; y <= 10; y += 3) p.drawLine(4, y, 11, y);
  return image;
}

}  // namespace

QRegion KeyColourRegion(const QImage& background, uint32_t keyColour) {
  // Reconverts only formats whose pixels are not 32-bit words; the pixel pointer cast below relies
  // on 4 bytes per pixel.
  const QImage image =
      background.format() == QImage::Format_RGB32 || background.format() == QImage::Format_ARGB32
          ? background
          : background.convertToFormat(QImage::Format_ARGB32);
  // Passes the row stride in pixels (bytes per line / 4) as well as the width, so padded scan
  // lines are stepped over correctly.
  const auto rects =
      KeyColourRegion(reinterpret_cast<const uint32_t*>(image.constBits()), image.width(),
                      image.height(), image.bytesPerLine() / 4, keyColour);
  std::vector<QRect> qrects;
  qrects.reserve(rects.size());
  for (const auto& r : rects) qrects.emplace_back(r.x, r.y, r.width, r.height);
  QRegion region;
  region.setRects(qrects.data(), static_cast<int>(qrects.size()));
  return region;
}

std::optional<LoadedSkin> LoadSkinFolder(const std::string& folder, Config* config) {
  // An empty folder fails before anything is read.
  if (folder.empty()) return std::nullopt;
  LoadedSkin skin;
  skin.folder = folder;
  const QImage background = LoadFirst(folder, kSkinBackground);
  const SkinValues values = ReadSkinValues(folder, config);
  // Fails unless the background decodes and both the close and button values parsed; the hover
  // pictures are optional.
  if (background.isNull() || !values.closeParsed || !values.buttonParsed) return std::nullopt;
  skin.layout = values.layout;
  // The drawn background gets key-coloured pixels made transparent, while the region that becomes
  // the window mask is measured on the unconverted background using the same key.
  skin.background = KeyTransparent(background, skin.layout.keyColour);
  skin.region = KeyColourRegion(background, skin.layout.keyColour);
  const char* hovers[] = {kSkinCloseImage, kSkinMinimiseImage, kSkinMenuImage, kSkinButtonImage};
  // A hover picture that is missing leaves its slot empty, and drawing an empty slot paints
  // nothing. The slots follow the order of the names above.
  for (size_t i = 0; i < skin.hover.size(); ++i) {
    const QImage image = LoadFirst(folder, hovers[i]);
    if (!image.isNull()) skin.hover[i] = BlackTransparent(image);
  }
  return skin;
}

// ---- the window ----

CCustomDrawDlg::CCustomDrawDlg(SkinWindowServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      s_(std::move(services)),
      skin_(std::make_unique<LoadedSkin>()),
      worker_(s_.steps) {
  // On a Wayland platform the window paints translucently, so the transparent key pixels show
  // through as well as being cut by the mask.
  if (QGuiApplication::platformName().startsWith("wayland")) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  setMouseTracking(true);
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  // The log edit starts hidden and off the window; LayoutSkinWindow places and shows it once the
  // skin has a usable log area.
  log_->setGeometry(-20, -20, 10, 10);
  log_->hide();
  timer_ = new QTimer(this);
  // The timer repaints only the check row, and only while PaintCheckRow has set blink_. Until that
  // row's area has been measured by a paint, nothing is repainted.
  connect(timer_, &QTimer::timeout, this, [this] {
    if (!blink_) return;
    ++ticks_;
    if (const auto row = Area(kAreaCheckRow)) update(ToQRect(*row));
  });
}

CCustomDrawDlg::~CCustomDrawDlg() {
  // Joins both threads here too, in case reject() never ran. The window is unregistered only if
  // OnInitDialog registered it.
  WaitForWorkers();
  if (s_.notifier && registration_) s_.notifier->UnregisterHostWindow(this);
}

template <class F>
void CCustomDrawDlg::OnGui(F&& f) {
  // Always queued, even on the GUI thread, so the lambda runs later from the event loop. Using
  // this as the context means calls still queued when the dialog is destroyed are dropped.
  QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

const CLanguage& CCustomDrawDlg::Language() const {
  return s_.language ? *s_.language : EnglishLanguage();
}

std::string CCustomDrawDlg::Tr(const std::string& key) const {
  return Language().Translate("MAIN", key);
}

bool CCustomDrawDlg::AdminNeeded() {
  // In an elevated copy it first clears the stored need. It then reports true only when the
  // callback exists and returns a non-empty value; HitTestArea and paintEvent ask the callback
  // directly, without clearing.
  if (s_.elevatedRestart && s_.clearAdminNeeded) s_.clearAdminNeeded();
  return s_.adminNeeded && !s_.adminNeeded().empty();
}

bool CCustomDrawDlg::LoadSkin(const std::string& folder) {
  // On failure the current skin_ stays in place; only the status line changes and is logged.
  auto loaded = LoadSkinFolder(folder, s_.config);
  if (!loaded) {
    // The skin by its folder's name: the full path is the machine's business, not the user's.
    const std::string name = std::filesystem::path(folder).filename().string();
    status_ =
        Language().Format("MAIN", "The skin %s cannot be loaded; the current skin stays.", {name});
    if (s_.config) s_.config->WriteLog(status_);
    update();
    return false;
  }
  skin_ = std::make_unique<LoadedSkin>(std::move(*loaded));
  return true;
}

bool CCustomDrawDlg::LogAreaUsable(const SkinRect& area) const {
  return area.Height() > kLogMinHeight && area.Width() > kLogMinWidth;
}

// Area 9, made shorter while a row is shown below it (the run row, or the description row, which
// would otherwise lie under the log).
SkinRect CCustomDrawDlg::LogArea() const {
  // A missing log area gives an empty SkinRect, which is never usable. With the row shown, an area
  // 100 pixels high becomes 80.
  SkinRect a = Area(kAreaLog).value_or(SkinRect{});
  if (runRow_ >= 0 || DescriptionRowApplies(description_.empty(), stateView_)) {
    a.bottom -= kRunRowHeight;
  }
  return a;
}

void CCustomDrawDlg::PlaceChildren() {
  // Usability is judged on the full skin area, not the shortened one, matching LayoutSkinWindow.
  if (!LogAreaUsable(Area(kAreaLog).value_or(SkinRect{}))) return;
  const QRect a = ToQRect(LogArea());
  log_->setGeometry(a);
  if (list_) list_->setGeometry(a);
  update();
}

void CCustomDrawDlg::LayoutSkinWindow() {
  const QSize size = skin_->background.size();
  // The window takes exactly the background's size and is centred. A 400 x 300 background on an
  // available area centred at (960, 520) goes to (760, 370).
  setFixedSize(size);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
  const SkinRect a = LogArea();
  if (!LogAreaUsable(a)) {
    log_->hide();
    if (list_) list_->hide();
  } else {
    log_->setGeometry(ToQRect(a));
    log_->show();
    // Re-shows whatever was last shown, log or other text, with its scroll. onlyWhenVisible is
    // false because the edit has just been shown.
    ShowInLogArea(shownIsLog_ ? logText_ : shownText_, shownScrolled_, false);
    // The list is made only once entries exist, and starts hidden so the log is shown first.
    if (!list_ && s_.list->GetCount() > 0) CreateList(a);
    if (list_) {
      list_->setGeometry(ToQRect(a));
      list_->hide();
    }
  }
  // With the area dropped, the next paint places the row at the bottom 18 pixels of the log area
  // and stores its measured size; clicks cannot hit the row before that paint.
  skin_->layout.areas.erase(kAreaCheckRow);
  setMask(skin_->region);
}

void CCustomDrawDlg::OnInitDialog() {
  if (s_.notifier) {
    // An aliasing shared_ptr with an empty owner points at this window without owning it. That is
    // why the destructor must unregister it.
    registration_ = std::shared_ptr<INotifyTarget>(std::shared_ptr<INotifyTarget>(), this);
    s_.notifier->RegisterHostWindow(registration_);
  }
  LayoutSkinWindow();
  timer_->start(kBlinkMilliseconds);
  setWindowTitle(QString::fromStdString(Tr("Frelvane")));
  const int count = s_.list->GetCount();
  // With no entries yet, the window starts the check immediately and skips the description and
  // automatic steps until the check reports.
  if (count == 0) {
    logText_.clear();
    StartCheck();
    UpdateMainButton();
    return;
  }
  FillList();
  // With entries already present, the window starts as if the remote check had succeeded.
  stateView_ = UpdateCheckRemoteOk;
  UpdateMainButton();
  status_ = s_.elevatedRestart
                ? Tr("continue update as administrator")
                : Language().Format("MAIN", "Found %d files need to update...", {int64_t{count}});
  logText_ = status_ + "\r\n";
  ShowInLogArea(logText_, true);
  description_ = s_.list->description();
  // In the elevated copy the description is not shown, so the administrator status stays in view.
  if (!description_.empty() && !s_.elevatedRestart) ShowInLogArea(description_, false);
  PlaceChildren();
  UpdateMainButton();
  // Auto finish runs before auto start, so a state that closes the window does not also start the
  // worker; both return at once once closed_ is set.
  OnAutoFinish();
  OnAutoStart();
}

void CCustomDrawDlg::UpdateMainButton() {
  const bool admin = AdminNeeded();
  if (admin) {
    log_->hide();
    if (list_) list_->hide();
  }
  // The label changes only when the view names a key; otherwise the previous label stays.
  const MainButtonView view = MainButtonFor(stateView_, s_.list->GetCount(), admin);
  if (!view.labelKey.empty()) buttonLabel_ = Tr(view.labelKey);
  buttonEnabled_ = view.enabled;
  update();
}

int CCustomDrawDlg::HitTestArea(const QPoint& point) const {
  HitTestFlags flags;
  flags.descriptionRow = DescriptionRowApplies(description_.empty(), stateView_);
  flags.runRowShown = runRow_ >= 0;
  flags.buttonEnabled = buttonEnabled_;
  // Read straight from the callback, without the clearing that AdminNeeded does.
  flags.adminNeeded = s_.adminNeeded && !s_.adminNeeded().empty();
  return frelvane::HitTestArea(skin_->layout, point.x(), point.y(), flags);
}

// ---- the list and the log area ----

void CCustomDrawDlg::CreateList(const SkinRect& area) {
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setHeaderLabels({QString::fromStdString(Tr("file")), QString::fromStdString(Tr("thread")),
                          QString::fromStdString(Tr("done")), QString::fromStdString(Tr("total"))});
  list_->header()->setSectionsClickable(false);
  SizeDownloadColumns(list_);
  list_->setGeometry(ToQRect(area));
  list_->hide();
  connect(list_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu gets the current row, or -1 when no item is current.
    QTreeWidgetItem* item = list_->currentItem();
    ShowEntryMenu(this, list_->viewport()->mapToGlobal(at),
                  item ? list_->indexOfTopLevelItem(item) : -1,
                  ListEntryTexts(*s_.list, s_.folders, Language()), Language(), s_.prompter);
  });
  // CreateList fills the list immediately; FillList, called without a list, creates one and so
  // fills it only once.
  FillList();
}

void CCustomDrawDlg::FillList() {
  if (!list_) {
    const SkinRect a = LogArea();
    if (LogAreaUsable(a) && s_.list->GetCount() > 0) CreateList(a);  // fills it
    return;
  }
  list_->clear();
  // Once the state has reached download OK, rows that needed a download show done and the rest
  // show waiting; before that, every row shows waiting.
  const bool downloaded = s_.list->GetState() >= UpdateDownloadOk;
  for (const auto& entry : s_.list->Entries()) {
    auto* item = new QTreeWidgetItem(list_, {QString::fromStdString(entry.name)});
    const int image = downloaded && !EntryNeedsNoDownload(entry) ? kImageDone : kImageWaiting;
    item->setData(kColumnFile, kImageRole, image);
    item->setIcon(kColumnFile, QPixmap::fromImage(StateImage(image)));
    for (int c : {kColumnThreads, kColumnDone, kColumnTotal}) {
      item->setTextAlignment(c, Qt::AlignRight);
    }
  }
  // clear() discarded the progress texts and images, so the values workers reported earlier are
  // applied again.
  ApplyRememberedValues();
}

// The values the workers reported before the list existed (GUI thread only: no lock needed).
void CCustomDrawDlg::ApplyRememberedValues() {
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (const auto size = progress_.Size(row))
      item->setText(kColumnTotal, QString::fromStdString(KilobyteText(*size)));
    if (const auto bytes = progress_.Bytes(row))
      item->setText(kColumnDone, QString::fromStdString(KilobyteText(*bytes)));
    // Only rows that reported a thread count get one; the others keep an empty cell.
    if (const auto t = threads_.find(row); t != threads_.end()) {
      item->setText(kColumnThreads, QString::number(t->second));
    }
    if (const auto i = images_.find(row); i != images_.end()) {
      item->setData(kColumnFile, kImageRole, i->second);
      item->setIcon(kColumnFile, QPixmap::fromImage(StateImage(i->second)));
    }
  }
}

int CCustomDrawDlg::LogLineCount() const { return log_->blockCount(); }

int CCustomDrawDlg::RowImage(int row) const {
  const QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr;
  // Returns -1 when there is no list or the row is out of range.
  return item ? item->data(kColumnFile, kImageRole).toInt() : -1;
}

void CCustomDrawDlg::ShowInLogArea(const std::string& text, bool scroll, bool onlyWhenVisible) {
  // Compares addresses. Passing logText_ itself marks the log as shown, so later re-shows follow
  // its current contents; any other string, even an equal copy, is stored in shownText_.
  shownIsLog_ = &text == &logText_;
  if (!shownIsLog_) shownText_ = text;
  shownScrolled_ = scroll;
  // The choice is remembered even when the area is unusable, so a later LayoutSkinWindow can show
  // it.
  if (!LogAreaUsable(Area(kAreaLog).value_or(SkinRect{}))) return;
  if (onlyWhenVisible && log_->isHidden()) return;
  log_->setUpdatesEnabled(false);
  // Updates are off during the replace, so the view repaints once, after the scroll.
  log_->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
  if (scroll) log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
  log_->setUpdatesEnabled(true);
}

// A log line: appended to the edit when it already shows the log, so that a long run of lines
// costs time in proportion to their length.
void CCustomDrawDlg::AppendLogLine(const std::string& line) {
  logText_ += line;
  logText_ += "\r\n";
  // The log is shown once the state is past the remote check, or when there is no description;
  // otherwise the description stays, while the line is still added to logText_.
  const bool showLog = stateView_ > UpdateCheckRemoteOk || description_.empty();
  if (!showLog) {
    ShowInLogArea(description_, false);
    return;
  }
  // When the edit is not already showing the log, it is reset to the whole log text instead of
  // having the line appended.
  if (!shownIsLog_ || log_->isHidden() || !LogAreaUsable(Area(kAreaLog).value_or(SkinRect{}))) {
    ShowInLogArea(logText_, true);
    return;
  }
  shownScrolled_ = true;
  QTextCursor cursor(log_->document());
  cursor.movePosition(QTextCursor::End);
  // Only the new line is inserted, with Windows line ends in it made plain.
  cursor.insertText(QString::fromStdString(line + "\n").replace("\r\n", "\n"));
  log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void CCustomDrawDlg::ToggleListAndLog() {
  if (!list_) return;
  if (list_->isVisible()) {
    list_->hide();
    log_->show();
    // Restores the last shown text and its scroll position, since the edit may have been rebuilt
    // while hidden.
    ShowInLogArea(shownIsLog_ ? logText_ : shownText_, shownScrolled_);
  } else {
    list_->show();
    log_->hide();
  }
  update();
}

// ---- the workers' calls ----

void CCustomDrawDlg::OnState(int state, int entryCount) {
  // Workers call this from their own threads; the state and widgets change only in StateChanged,
  // on the GUI thread.
  OnGui([this, state, entryCount] { StateChanged(state, entryCount); });
}

void CCustomDrawDlg::StateChanged(int state, int entryCount) {
  stateView_ = state;
  // The button is updated once for the new state and again after the remote check's list and
  // description are in.
  UpdateMainButton();
  if (state == UpdateCheckRemoteOk) {
    FillList();
    description_ = s_.list->description();
    if (!description_.empty()) ShowInLogArea(description_, false);
    UpdateMainButton();
  }
  // After a successful copy with entries and a main program path, the run box appears ticked (1).
  // A negative runRow_ hides it.
  if (state == UpdateCopyOk && entryCount > 0 && s_.config &&
      !s_.config->GetMainApplicationPath().empty()) {
    runRow_ = 1;
  }
  // Placement follows runRow_ and the description, both possibly changed above.
  PlaceChildren();
  OnAutoFinish();
  OnAutoStart();
}

void CCustomDrawDlg::OnLog(const std::string& text) {
  OnGui([this, text] { AppendLogLine(text); });
}

void CCustomDrawDlg::OnDescription(const std::string& text) {
  OnGui([this, text] {
    description_ = text;
    ShowInLogArea(description_, false);
    PlaceChildren();
  });
}

void CCustomDrawDlg::OnStatusText(const std::string& text, int64_t) {
  OnGui([this, text] {
    status_ = text;
    // The status area holds one line (StatusLine); the road logs every status it shows, so the
    // rest of a longer one (an error's URL) is read in the log area.
    if (const auto a = Area(kAreaStatus)) update(ToQRect(*a));
  });
}

QString CCustomDrawDlg::StatusLine() const {
  // Keeps only the text before the first CR or LF: "Failed\nmore" shows "Failed".
  const QString first =
      QString::fromStdString(status_).section(QRegularExpression("[\\r\\n]"), 0, 0);
  const auto a = Area(kAreaStatus);
  if (!a) return first;
  // Elided at the right to the status area's width; the full text is in the tool tip.
  return QFontMetrics(font()).elidedText(first, Qt::ElideRight, a->Width());
}

void CCustomDrawDlg::OnFileSize(int row, int64_t bytes) {
  OnGui([this, row, bytes] {
    // progress_ keeps sizes for rows whose item does not exist yet; ApplyRememberedValues shows
    // them later.
    const auto change = progress_.OnFileSize(row, bytes);
    QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr;
    if (item && change.text) item->setText(kColumnTotal, QString::fromStdString(*change.text));
  });
}

void CCustomDrawDlg::OnBytesReceived(int row, int64_t bytes) {
  OnGui([this, row, bytes] {
    const auto change = progress_.OnBytesReceived(row, bytes);
    // The image is remembered even without an item, so FillList can apply it once the list exists.
    if (change.image) images_[row] = *change.image;
    QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr;
    if (!item) return;
    if (change.text) item->setText(kColumnDone, QString::fromStdString(*change.text));
    if (change.image) {
      item->setData(kColumnFile, kImageRole, *change.image);
      item->setIcon(kColumnFile, QPixmap::fromImage(StateImage(*change.image)));
    }
  });
}

void CCustomDrawDlg::OnRangeThreads(int row, int running) {
  OnGui([this, row, running] {
    const auto it = threads_.find(row);
    // A repeated count for a row is skipped without touching the item.
    if (it != threads_.end() && it->second == running) return;
    threads_[row] = running;
    if (QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr) {
      item->setText(kColumnThreads, QString::number(running));
    }
  });
}

void CCustomDrawDlg::OnRowImage(int row, int image) {
  OnGui([this, row, image] {
    const auto it = images_.find(row);
    if (it != images_.end() && it->second == image) return;
    images_[row] = image;
    if (QTreeWidgetItem* item = list_ ? list_->topLevelItem(row) : nullptr) {
      item->setData(kColumnFile, kImageRole, image);
      item->setIcon(kColumnFile, QPixmap::fromImage(StateImage(image)));
    }
  });
}

// 4323 and 4380 ask nothing of this window; the button is drawn grey while the worker runs.
void CCustomDrawDlg::OnCommand(WorkerCommand) {
  OnGui([this] { update(); });
}

// ---- commands ----

void CCustomDrawDlg::StartCheck() {
  // Does nothing while a check or the worker runs. Otherwise it joins the previous, finished check
  // thread before reusing check_.
  if (checkRunning_.load() || worker_.Busy()) return;
  if (check_.joinable()) check_.join();
  // Set before the thread starts, so StartWorker refuses from this point on.
  checkRunning_ = true;
  check_ = std::thread([this] {
    // The check reports to this window; its calls are queued to the GUI thread.
    if (s_.steps.check) s_.steps.check(this);
    checkRunning_ = false;
    // The automatic start waits for the check's end: the worker must not move the state while
    // the check still reads it.
    OnGui([this] {
      OnAutoStart();
      UpdateMainButton();
    });
  });
}

void CCustomDrawDlg::StartWorker() {
  // The worker is not started while a check runs; the check's queued OnAutoStart retries it
  // afterwards.
  if (checkRunning_.load()) return;
  worker_.Start(this);
}

void CCustomDrawDlg::OnMainButton() {
  switch (MainButtonAction(stateView_, s_.list->GetCount(), AdminNeeded())) {
    case MainButtonStep::RestartElevated:
      // Closes only when the elevated copy started: a refused start leaves the window to retry.
      if (s_.restartElevated && s_.restartElevated()) CloseWindow();
      break;
    case MainButtonStep::StartCheck:
      logText_.clear();
      StartCheck();
      break;
    case MainButtonStep::Close:
      CloseWindow();
      break;
    case MainButtonStep::StartWorker:
      StartWorker();
      break;
    case MainButtonStep::CheckLocalAgain:
      if (worker_.Busy() || checkRunning_.load()) break;
      // Resets the state to download OK and runs the worker again, which repeats the local steps;
      // this is skipped while either thread runs.
      s_.list->SetState(UpdateDownloadOk, this);
      StartWorker();
      break;
    case MainButtonStep::Finish:
      CloseWindow();
      // The window is closed and its threads joined before the finish routine runs.
      RunFinish();
      break;
    case MainButtonStep::None:
      break;
  }
  UpdateMainButton();
}

void CCustomDrawDlg::RunFinish() {
  FinishActions actions;
  actions.prompter = s_.prompter;
  actions.language = s_.language;
  // A reboot is offered when the list reports a non-zero restart need, and the main program runs
  // only when the run box is ticked.
  actions.rebootNeeded = s_.list->restartNeeded() != 0;
  actions.restartComputer = s_.restartComputer;
  actions.runMainApplication = s_.runMainApplication;
  RunFinishRoutine(actions, runRow_ == 1);
}

void CCustomDrawDlg::OnAutoFinish() {
  // No automatic step runs once the window is closing.
  if (closed_) return;
  const bool autoFinish = s_.config && s_.config->IsAutoFinish();
  switch (AutoFinishFor(stateView_, s_.list->GetCount(), autoFinish)) {
    case AutoFinishStep::Close:
      CloseWindow();
      break;
    case AutoFinishStep::CloseAndFinish:
      CloseWindow();
      RunFinish();
      break;
    case AutoFinishStep::None:
      break;
  }
}

void CCustomDrawDlg::OnAutoStart() {
  if (closed_) return;
  const bool autoNext = s_.config && s_.config->IsAutoNext();
  if (!AutoStartApplies(stateView_, s_.list->GetCount(), s_.list->description().empty(),
                        autoNext)) {
    return;
  }
  StartWorker();
  UpdateMainButton();
}

void CCustomDrawDlg::ShowSettingsMenu() {
  const auto menuArea = Area(kAreaMenu);
  if (!menuArea || !s_.config) return;
  SettingsMenu settings(*s_.config, Language());
  QMenu popup(this);
  // Zero means no item was chosen. The command runs after the menu has closed, not from inside its
  // loop.
  int chosen = 0;
  AddSettingsItems(&popup, settings.Build(), [&chosen](int id) { chosen = id; });
  popup.exec(mapToGlobal(QPoint(menuArea->left, menuArea->bottom)));
  if (chosen != 0) OnSettingsCommand(chosen);
}

void CCustomDrawDlg::OnSettingsCommand(int id) {
  // Ids outside the settings range are ignored, as is every id when there is no config.
  if (id < kSettingsFirst || id > kSettingsLast || !s_.config) return;
  SettingsMenu settings(*s_.config, Language());
  // Build fills the skin list that SkinOf maps ids against; its return value is not needed here.
  settings.Build();  // the skin list
  if (id >= kSettingsFirstSkin && id <= kSettingsLastSkin) {
    SwitchSkin(settings.SkinOf(id));
    return;
  }
  const SettingsOutcome out = settings.HandleCommand(id);
  // The package dialog opens only when a handler was supplied; the outcome's message is shown
  // afterwards.
  if (out.makePackage && s_.makePackage) s_.makePackage(this);
  if (!out.message.empty() && s_.prompter)
    s_.prompter->ShowMessage(out.message, "", MessageKind::Information);
}

void CCustomDrawDlg::SwitchSkin(const std::string& name) {
  if (name.empty() || !s_.config) return;
  if (LoadSkin(SkinFolderPath(s_.config->GetAppDirectory(), name))) {
    // The skin name is saved only after the skin has loaded, so a broken skin is never stored.
    s_.config->WriteIniValue("Frelvane", "Skin", &name);
    LayoutSkinWindow();
  }
  update();
}

void CCustomDrawDlg::CloseWindow() {
  // The closed_ guard makes repeated close requests do nothing.
  if (closed_) return;
  reject();
}

// The close area, Escape and the window's own closing are cancel: the worker is asked to stop (its
// download ends within about a second and no later step starts; an upgrade under way ends or rolls
// back) and joined before the window goes.
void CCustomDrawDlg::reject() {
  if (closed_) return;
  closed_ = true;
  // Requests the stop, hides the window at once, then waits for both threads before the dialog
  // result is set.
  if (s_.stop) s_.stop->Request();
  hide();
  WaitForWorkers();
  QDialog::reject();
}

// Joins the check and the worker; events are served meanwhile, so that a question a worker asks
// on the GUI thread before it sees the stop is answered.
void CCustomDrawDlg::WaitForWorkers() {
  // Polls every 2 ms while serving events for up to 10 ms, until neither thread reports work; only
  // then are they joined.
  while (worker_.Busy() || checkRunning_.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  worker_.Join();
  if (check_.joinable()) check_.join();
}

// ---- mouse ----

bool CCustomDrawDlg::OnAreaClicked(int area) {
  switch (area) {
    case kAreaClose:
      CloseWindow();
      return true;
    case kAreaMinimise:
      showMinimized();
      return true;
    case kAreaMenu:
      // The menu is shown from the event loop after the press handler returns, not inside it.
      QTimer::singleShot(0, this, [this] { ShowSettingsMenu(); });
      return true;
    case kAreaButton:
      // A click on a disabled or busy button is not handled, so it falls through to moving the
      // window.
      if (!buttonEnabled_ || ButtonBusy()) return false;
      OnMainButton();
      return true;
    case kAreaCheckRow:
      if (DescriptionRowApplies(description_.empty(), stateView_)) {
        if (s_.showDescription) {
          s_.showDescription(this, description_);
        } else {
          ShowDescriptionDialog(this, Language(), description_);
        }
      } else if (runRow_ >= 0) {
        // Toggles the run box between ticked (1) and unticked (0).
        runRow_ = runRow_ == 1 ? 0 : 1;
        update();
      }
      return true;
    case kAreaDescriptionTab:
      ToggleListAndLog();
      return true;
    default:
      return false;
  }
}

void CCustomDrawDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (OnAreaClicked(HitTestArea(event->position().toPoint()))) return;
  // Outside every area the window is moved: by the window system where it can, else by hand.
  if (windowHandle() && windowHandle()->startSystemMove()) return;
  dragging_ = true;
  // Keeps the press point's offset from the window corner, so the window follows the mouse without
  // jumping.
  dragFrom_ = event->globalPosition().toPoint() - pos();
}

void CCustomDrawDlg::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    move(event->globalPosition().toPoint() - dragFrom_);
    return;
  }
  const int area = HitTestArea(event->position().toPoint());
  if (area != hovered_) {
    hovered_ = area;
    update();
  }
}

void CCustomDrawDlg::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

bool CCustomDrawDlg::event(QEvent* event) {
  // Every other event goes to QDialog; tool tip events are handled here and report true either
  // way.
  if (event->type() != QEvent::ToolTip) return QDialog::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const auto a = Area(kAreaStatus);
  // The full, unelided status is shown only over the status area; elsewhere any tip is hidden.
  if (a && !status_.empty() && ToQRect(*a).contains(help->pos())) {
    QToolTip::showText(help->globalPos(), QString::fromStdString(status_), this, ToQRect(*a));
  } else {
    QToolTip::hideText();
    event->ignore();
  }
  return true;
}

void CCustomDrawDlg::leaveEvent(QEvent*) {
  if (hovered_ == kNoArea) return;
  hovered_ = kNoArea;
  update();
}

// ---- painting ----

void CCustomDrawDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, skin_->background);
  // hover[i] holds the i-th picture loaded in LoadSkinFolder (close, minimise, menu, button) and
  // is picked by the area's offset from kAreaClose.
  if (hovered_ >= kAreaClose && hovered_ <= kAreaButton) {
    painter.drawImage(0, 0, skin_->hover[hovered_ - kAreaClose]);
  }
  PaintTexts(painter);
  // While administrator rights are needed, the request picture replaces the check row and the tab.
  const bool admin = s_.adminNeeded && !s_.adminNeeded().empty();
  if (!admin) {
    PaintCheckRow(painter);
    PaintDescriptionTab(painter);
  } else {
    PaintAdminRequest(painter);
  }
}

void CCustomDrawDlg::PaintTexts(QPainter& painter) {
  painter.setFont(font());
  painter.setPen(Qt::black);
  if (const auto a = Area(kAreaStatus)) {
    painter.drawText(ToQRect(*a), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, StatusLine());
  }
  if (const auto a = Area(kAreaCaption)) {
    painter.drawText(ToQRect(*a), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(Tr("Frelvane")));
  }
  if (const auto a = Area(kAreaButton)) {
    // The label is grey whenever a click on the button would be ignored.
    const bool grey = !buttonEnabled_ || ButtonBusy();
    painter.setPen(grey ? QColor(100, 100, 100) : QColor(Qt::black));
    painter.drawText(ToQRect(*a), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(buttonLabel_));
  }
  if (const auto a = Area(kAreaStep)) {
    const QString step = QString::fromStdString(Tr(StepTextKey(stateView_)));
    painter.setPen(QColor(150, 150, 150));
    painter.drawText(ToQRect(*a), Qt::AlignLeft | Qt::AlignTop, step);
    painter.setPen(Qt::black);
    // The grey text underneath and the black text shifted one pixel up and left give the step text
    // a shadow.
    painter.drawText(ToQRect(*a).translated(-1, -1), Qt::AlignLeft | Qt::AlignTop, step);
  }
}

// The row below the log: the blinking description row, or the run box; its area is where it
// was drawn.
void CCustomDrawDlg::PaintCheckRow(QPainter& painter) {
  SkinRect at = Area(kAreaCheckRow).value_or(SkinRect{});
  // Without a measured area, the row takes the bottom 18 pixels of the log area.
  if (!Area(kAreaCheckRow)) {
    const SkinRect log = Area(kAreaLog).value_or(SkinRect{});
    at = {log.left, log.bottom - 18, log.right, log.bottom};
  }
  const QFontMetrics metrics(font());
  QString text;
  int itemWidth = 0, gap = 0;
  if (DescriptionRowApplies(description_.empty(), stateView_)) {
    blink_ = true;
    const QImage icon = DescriptionIcon();
    if (ticks_ % 2 == 1) painter.drawImage(at.left, at.top, icon);
    itemWidth = icon.width();
    gap = 10;
    text = QString::fromStdString(Tr("Renewal description"));
  } else if (runRow_ >= 0) {
    blink_ = false;
    const QImage box = CheckBoxImage(runRow_ == 1);
    painter.drawImage(at.left, at.top + 2, box);
    itemWidth = box.width();
    gap = 2;
    text = QString::fromStdString(Tr("Run the main program Immediately"));
  } else {
    blink_ = false;
    return;
  }
  painter.setPen(Qt::black);
  painter.drawText(at.left + itemWidth + gap, at.top + metrics.ascent(), text);
  // The area is stored where the row was drawn. With left 10, a 16-pixel icon, a gap of 10 and 100
  // pixels of text, its right edge is 136.
  skin_->layout.areas[kAreaCheckRow] = {at.left, at.top,
                                        at.left + itemWidth + metrics.horizontalAdvance(text) + gap,
                                        at.top + metrics.height()};
}

void CCustomDrawDlg::PaintDescriptionTab(QPainter& painter) {
  if (!list_ || !LogAreaUsable(Area(kAreaLog).value_or(SkinRect{}))) return;
  const QRect r = list_->geometry();
  const int right = r.x() + r.width();
  const int middle = r.y() + r.height() / 2;
  const bool hot = hovered_ == kAreaDescriptionTab;
  // A 7-pixel strip along the list's right edge, with a 60-pixel tab centred on it; the tab's area
  // is stored for hit testing.
  painter.fillRect(QRect(right + 1, r.y(), 7, r.height()),
                   hot ? QColor(255, 150, 150) : QColor(150, 150, 150));
  const SkinRect tab{right + 2, middle - 30, right + 7, middle + 30};
  skin_->layout.areas[kAreaDescriptionTab] = tab;
  painter.fillRect(ToQRect(tab), hot ? QColor(100, 250, 250) : QColor(250, 250, 250));
  QPolygon arrow;
  // The arrow's direction shows whether the list or the log is currently shown.
  if (list_->isVisible()) {
    arrow << QPoint(right + 2, middle - 4) << QPoint(right + 6, middle)
          << QPoint(right + 2, middle + 4);
  } else {
    arrow << QPoint(right + 2, middle) << QPoint(right + 6, middle + 4)
          << QPoint(right + 6, middle - 4);
  }
  painter.setPen(Qt::black);
  painter.setBrush(QColor(100, 100, 100));
  painter.drawPolygon(arrow);
  painter.setBrush(Qt::NoBrush);
}

void CCustomDrawDlg::PaintAdminRequest(QPainter& painter) {
  // Drawn only in the shared area, and only when both the list and the log are hidden.
  if (!list_ || list_->isVisible() || log_->isVisible()) return;
  const QRect r = list_->geometry();
  const QImage picture = AdminPicture();
  // The 128 x 128 picture needs an area of at least 130 x 130; a smaller area gets nothing.
  if (r.width() < picture.width() + 2 || r.height() < picture.height() + 2) return;
  painter.setPen(Qt::black);
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.drawImage(r.x() + 1, r.y() + 1, picture);
  painter.drawText(QRect(r.x() + 2, r.y() + picture.height() + 1, r.width() - 4,
                         r.height() - picture.height() - 1),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(Tr("request administrator privileges to continue")));
}

bool ShowSkinWindow(SkinWindowServices services, const std::string& folder) {
  EnsureApplication();
  CCustomDrawDlg window(std::move(services));
  // A skin that fails to load returns false before any window is shown.
  if (!window.LoadSkin(folder)) return false;
  window.OnInitDialog();
  // Runs modally; a restart request closes the window the same way Cancel does.
  ExecUntilRestart(window);
  return true;
}

}  // namespace frelvane
