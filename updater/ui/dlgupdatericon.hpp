#pragma once
// The tray notifier of the tryicon mode: an icon in the notification area and a small popup
// window with the application's name, what the last check found, the countdown to the automatic
// update with "Cancel", and "Check again" and "Update". The behaviour (period, countdown, the
// update from the tray) is TrayNotifier's (updater/core/traynotifier.hpp); this window draws it
// and feeds it the 500 ms timer, the clicks and the tray's events. The notifier runs in an event
// loop of its own (RunUntilEnded), never as a modal dialog: its window comes and goes while the
// notifier lives on, and the tray icon takes clicks meanwhile. The window stays hidden until a
// check finds entries. Where the desktop has no notification area the window is never hidden
// (closing it minimises it) and its right-click menu offers Exit.
// Thread rule: GUI thread; the check thread's reports are queued to it. The check thread is
// joined before the window is destroyed.
// Ownership: the services outlive the window; the window owns the notifier and the tray icon.
// Failure: a failed check shows as the status text; nothing throws.

#include "updater/core/traynotifier.hpp"
#include "updater/core/windowentry.hpp"

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include <map>
#include <memory>
#include <string>

class QEventLoop;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace frelvane {

// Commands of the tray's menu.
enum TrayMenu : int { kTrayShowWindow = 40096, kTrayExit = 40097 };

class CDlgUpdaterIcon final : public QDialog, public ITrayView {
public:
  // services.post is filled by the window (its own event queue).
  explicit CDlgUpdaterIcon(TrayServices services, QWidget* parent = nullptr);
  ~CDlgUpdaterIcon() override;

  // Timer, pictures, the tray icon, and the first check.
  void OnInitDialog();
  // Serves events until the notifier ends (at once when it has ended already).
  void RunUntilEnded();
  // A command of the tray's or the window's menu.
  void OnMenuCommand(int command);
  // A click on the window at a point of its client area (hot areas, else nothing).
  void OnLeftButtonDown(const QPoint& at);

  // ITrayView (GUI thread).
  void ShowNotifierWindow() override;
  void HideWindow() override;
  void Repaint() override;
  void SetTip(const std::string& tip) override;
  void End() override;

  TrayNotifier& notifier() { return *tray_; }
  bool trayAvailable() const { return icon_ != nullptr; }
  bool ended() const { return ended_; }
  // The rectangle of a hot area ("close", "cancel", "check", "update"); empty when absent.
  QRect HotArea(const std::string& name);
  QMenu* BuildMenu();

  // Escape does nothing; Enter hides the window.
  void reject() override {}
  void accept() override { HideWindow(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void LayoutHotAreas();
  std::string HotAreaAt(const QPoint& at);

  std::unique_ptr<TrayNotifier> tray_;
  QTimer* timer_ = nullptr;
  QSystemTrayIcon* icon_ = nullptr;
  QPixmap background_, closeMark_, closeHot_;
  std::map<std::string, QRect> hot_;
  std::string hovered_;
  QEventLoop* loop_ = nullptr;  // the loop RunUntilEnded serves
  bool ended_ = false;
  bool dragging_ = false;
  QPoint dragFrom_;
};

// Runs the tray notifier of the program until it ends.
void RunTrayNotifier(const TrayWindowServices& services);

}  // namespace frelvane
