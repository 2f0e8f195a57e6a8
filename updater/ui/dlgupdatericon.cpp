#include "updater/ui/dlgupdatericon.hpp"

#include "updater/ui/pictures.hpp"
#include "updater/ui/qtprompter.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace frelvane {
namespace {

constexpr QSize kWindowSize{219, 141};  // bitmap 168
constexpr int kTextMargin = 20;
constexpr int kLineStep = 20;
constexpr int kLinksAboveBottom = 32;
constexpr int kCancelGap = 5;
constexpr int kScreenMargin = 5;
// The window's bottom edge stays this far above the screen's: room for a panel at the bottom that
// reserves none (a notification area without a window manager), whose icon stays clickable.
constexpr int kScreenBottomMargin = 45;
constexpr int kFontPixels = 11;
const QRect kCloseArea{QPoint(196, 8), QPoint(210, 22)};
constexpr char kClose[] = "close";
constexpr char kCancel[] = "cancel";
constexpr char kCheck[] = "check";
constexpr char kUpdate[] = "update";

// The window's background (bitmap 168): a light gradient with a frame.
QPixmap Background() {
  QPixmap picture(kWindowSize);
  QPainter p(&picture);
  QLinearGradient fill(0, 0, 0, kWindowSize.height());
  fill.setColorAt(0, QColor(255, 255, 255));
  fill.setColorAt(1, QColor(214, 228, 245));
  p.fillRect(picture.rect(), fill);
  p.setPen(QColor(60, 100, 160));
  p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  return picture;
}

// The close box: a cross on ground, drawn whether hovered or not, so that a user sees where the
// window closes.
QPixmap CloseBox(const QColor& ground, const QColor& cross) {
  QPixmap picture(kCloseArea.size());
  picture.fill(ground);
  QPainter p(&picture);
  p.setPen(QPen(cross, 2));
  p.drawLine(4, 4, 10, 10);
  p.drawLine(10, 4, 4, 10);
  return picture;
}

// The close box at rest: a dark cross on the window's ground.
QPixmap CloseMark() { return CloseBox(Qt::transparent, QColor(70, 80, 95)); }

// The close box while hovered (bitmap 170): a white cross on red.
QPixmap CloseHighlight() { return CloseBox(QColor(200, 60, 50), Qt::white); }

}  // namespace

CDlgUpdaterIcon::CDlgUpdaterIcon(TrayServices services, QWidget* parent) : QDialog(parent) {
  services.post = [this](std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
  };
  tray_ = std::make_unique<TrayNotifier>(std::move(services), *this);
  setFixedSize(kWindowSize);
  setMouseTracking(true);
  // The small dialog font the 219-pixel window was laid out for.
  QFont small = font();
  small.setPixelSize(kFontPixels);
  setFont(small);
  setWindowIcon(AppIcon());
}

CDlgUpdaterIcon::~CDlgUpdaterIcon() {
  if (timer_) timer_->stop();
  WaitServingEvents(tray_->CheckThreadRunning());
  tray_->Stop();
  delete icon_;
}

void CDlgUpdaterIcon::OnInitDialog() {
  timer_ = new QTimer(this);
  timer_->setInterval(kTrayTimerPeriod);
  connect(timer_, &QTimer::timeout, this, [this] { tray_->OnTimer(); });
  timer_->start();
  background_ = Background();
  closeMark_ = CloseMark();
  closeHot_ = CloseHighlight();
  Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    flags |= Qt::Tool;
    icon_ = new QSystemTrayIcon(AppIcon());
    icon_->setToolTip(QString::fromStdString(tray_->Tr("TRYICON", "Update Center")));
    icon_->setContextMenu(BuildMenu());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      // Many Linux trays send no double click: a single click shows the window as well.
      if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick) ShowNotifierWindow();
    });
    icon_->show();
  }
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(tray_->NameText()));
  if (!icon_) ShowNotifierWindow();  // without a notification area the window stays in sight
  tray_->Start();
}

QMenu* CDlgUpdaterIcon::BuildMenu() {
  auto* menu = new QMenu(this);
  QAction* show =
      menu->addAction(QString::fromStdString(tray_->Tr("TRYICON", "Show check window")));
  connect(show, &QAction::triggered, this, [this] { OnMenuCommand(kTrayShowWindow); });
  menu->addSeparator();
  QAction* exit = menu->addAction(QString::fromStdString(tray_->Tr("MAIN", "Exit")));
  connect(exit, &QAction::triggered, this, [this] { OnMenuCommand(kTrayExit); });
  show->setData(kTrayShowWindow);
  exit->setData(kTrayExit);
  return menu;
}

void CDlgUpdaterIcon::OnMenuCommand(int command) {
  if (command == kTrayShowWindow) ShowNotifierWindow();
  if (command == kTrayExit) End();
}

void CDlgUpdaterIcon::ShowNotifierWindow() {
  if (ended_) return;
  if (!isVisible() || isMinimized()) {
    // The bottom-right corner of the screen, high enough to clear a notification area that
    // reserves no room; where panels do reserve room, also inside the area they leave free.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect whole = screen->geometry();
      const QRect free = screen->availableGeometry();
      const int right = std::min(whole.right(), free.right()) + 1 - kScreenMargin;
      const int bottom = std::min(whole.bottom() + 1 - kScreenBottomMargin,
                                  free.bottom() + 1 - kScreenMargin);
      move(right - width(), bottom - height());
    }
  }
  showNormal();
  raise();
  activateWindow();
}

void CDlgUpdaterIcon::HideWindow() {
  if (icon_) {
    hide();
  } else {
    showMinimized();
  }
}

void CDlgUpdaterIcon::Repaint() { update(); }

void CDlgUpdaterIcon::SetTip(const std::string& tip) {
  if (icon_) icon_->setToolTip(QString::fromStdString(tip));
}

void CDlgUpdaterIcon::End() {
  if (ended_) return;
  ended_ = true;
  if (timer_) timer_->stop();
  if (icon_) icon_->hide();
  hide();
  if (loop_) loop_->quit();
}

void CDlgUpdaterIcon::RunUntilEnded() {
  if (ended_) return;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec();
  loop_ = nullptr;
}

void CDlgUpdaterIcon::LayoutHotAreas() {
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  const QFontMetrics plain(font());
  const QRect text = rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
  hot_.clear();
  hot_[kClose] = kCloseArea;
  const std::string countdown = tray_->CountdownText();
  if (!countdown.empty()) {
    const int y = text.top() + 2 * kLineStep;
    const int x =
        text.left() + plain.horizontalAdvance(QString::fromStdString(countdown)) + kCancelGap;
    const QString cancel = QString::fromStdString(tray_->Tr("TRYICON", "Cancel"));
    hot_[kCancel] = QRect(x, y, plain.horizontalAdvance(cancel), plain.height());
  }
  // "Check again" and "Update" are centred at one and two thirds of the width.
  const int y = height() - kLinksAboveBottom;
  const QString check = QString::fromStdString(tray_->Tr("TRYICON", "Check again"));
  const QString update = QString::fromStdString(tray_->Tr("TRYICON", "Update"));
  hot_[kCheck] = QRect(width() / 3 - plain.horizontalAdvance(check) / 2, y,
                       plain.horizontalAdvance(check), plain.height());
  hot_[kUpdate] = QRect(2 * width() / 3 - plain.horizontalAdvance(update) / 2, y,
                        plain.horizontalAdvance(update), plain.height());
}

QRect CDlgUpdaterIcon::HotArea(const std::string& name) {
  LayoutHotAreas();
  const auto it = hot_.find(name);
  return it == hot_.end() ? QRect() : it->second;
}

std::string CDlgUpdaterIcon::HotAreaAt(const QPoint& at) {
  LayoutHotAreas();
  for (const auto& [name, area] : hot_) {
    if (area.contains(at)) return name;
  }
  return {};
}

void CDlgUpdaterIcon::paintEvent(QPaintEvent* /*event*/) {
  LayoutHotAreas();
  QPainter p(this);
  p.drawPixmap(0, 0, background_);
  QFont plain = font();
  QFont bold = plain;
  bold.setWeight(QFont::Bold);
  QFont underlined = plain;
  underlined.setUnderline(true);
  const QRect text = rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
  const auto line = [&](const QFont& f, int y, const std::string& s) {
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(
        QRect(text.left(), y, width() - text.left() - kScreenMargin, QFontMetrics(f).height()),
        Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(s));
  };
  line(bold, text.top(), tray_->NameText());
  line(plain, text.top() + kLineStep, tray_->statusText());
  line(plain, text.top() + 2 * kLineStep, tray_->CountdownText());
  const std::pair<const char*, std::string> links[] = {
      {kCancel, tray_->Tr("TRYICON", "Cancel")},
      {kCheck, tray_->Tr("TRYICON", "Check again")},
      {kUpdate, tray_->Tr("TRYICON", "Update")}};
  for (const auto& [name, label] : links) {
    const auto it = hot_.find(name);
    if (it == hot_.end()) continue;
    const bool hovered = hovered_ == name;
    p.setFont(hovered ? underlined : plain);
    p.setPen(hovered ? QColor(0, 0, 255) : QColor(0, 0, 0));
    p.drawText(it->second, Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(label));
  }
  p.drawPixmap(kCloseArea.topLeft(), hovered_ == kClose ? closeHot_ : closeMark_);
}

void CDlgUpdaterIcon::OnLeftButtonDown(const QPoint& at) {
  const std::string area = HotAreaAt(at);
  if (area == kClose) {
    tray_->OnClose();
  } else if (area == kCancel) {
    tray_->OnCancel();
  } else if (area == kCheck) {
    tray_->OnCheckAgain();
  } else if (area == kUpdate) {
    tray_->OnUpdate();
  }
}

void CDlgUpdaterIcon::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  if (HotAreaAt(at).empty()) {
    // Outside the hot areas the window moves with the mouse.
    if (!windowHandle() || !windowHandle()->startSystemMove()) {
      dragging_ = true;
      dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    return;
  }
  OnLeftButtonDown(at);
}

void CDlgUpdaterIcon::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragFrom_);
    return;
  }
  const std::string now = HotAreaAt(event->position().toPoint());
  if (now != hovered_) {
    hovered_ = now;
    update();
  }
}

void CDlgUpdaterIcon::mouseReleaseEvent(QMouseEvent* /*event*/) { dragging_ = false; }

void CDlgUpdaterIcon::leaveEvent(QEvent* /*event*/) {
  // The mouse left the window: no link stays highlighted.
  if (hovered_.empty()) return;
  hovered_.clear();
  update();
}

void CDlgUpdaterIcon::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = BuildMenu();
  menu->exec(event->globalPos());
  menu->deleteLater();
}

void CDlgUpdaterIcon::keyPressEvent(QKeyEvent* event) {
  // The window has no buttons, so the dialog's own Enter (the default button) does nothing.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CDlgUpdaterIcon::closeEvent(QCloseEvent* event) {
  if (ended_) return;
  // "close" only hides the window (minimises it where there is no notification area).
  event->ignore();
  tray_->OnClose();
}

void CDlgUpdaterIcon::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && icon_) {
    QMetaObject::invokeMethod(
        this, [this] { hide(); }, Qt::QueuedConnection);
  }
}

}  // namespace frelvane
