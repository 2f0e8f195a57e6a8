#pragma once
// Helpers of the updater's window tests: waiting for a condition while Qt delivers its events,
// the tool tip of a list's cell, and whether a list's number columns fit what they show.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QThread>
#include <QToolTip>
#include <QTreeWidget>

#include <chrono>
#include <functional>

namespace frelvane::test {

// Pumps events until pred holds or the time is up; returns pred's last answer. The default time
// is only spent when a test fails, so it is long enough for a busy machine running the tests
// side by side under the sanitizers.
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeout.count()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// The tool tip the list shows with the mouse resting on the cell (row, column); "" for none.
inline std::string CellToolTip(QTreeWidget* list, int row, int column) {
  const QRect cell = list->visualItemRect(list->topLevelItem(row));
  const QPoint at(list->header()->sectionViewportPosition(column) + 4, cell.center().y());
  const QPoint global = list->viewport()->mapToGlobal(at);
  // A tip that is hidden fades out later: a marker tip tells "no new tip" from an old one.
  const QString marker = "(no tip)";
  QToolTip::showText(global, marker, list->viewport());
  QHelpEvent help(QEvent::ToolTip, at, global);
  QApplication::sendEvent(list->viewport(), &help);
  const QString tip = QToolTip::text();
  QToolTip::hideText();
  return tip == marker ? "" : tip.toStdString();
}

// How much wider column is than the widest text it shows (its heading or a cell's), in pixels of
// the list's font; negative when a text is cut.
inline int ColumnSlack(QTreeWidget* list, int column) {
  const QFontMetrics metrics(list->font());
  int widest = metrics.horizontalAdvance(list->headerItem()->text(column));
  for (int row = 0; row < list->topLevelItemCount(); ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(list->topLevelItem(row)->text(column)));
  }
  return list->columnWidth(column) - widest;
}

}  // namespace frelvane::test
