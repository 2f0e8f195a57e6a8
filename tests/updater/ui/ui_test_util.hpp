#pragma once
// Helpers of the updater's window tests: waiting for a condition while Qt delivers its events.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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

}  // namespace frelvane::test
