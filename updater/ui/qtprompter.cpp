#include "updater/ui/qtprompter.hpp"

#include "updater/ui/pictures.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <thread>

namespace frelvane {
namespace {

std::unique_ptr<QApplication>& Application() {
  static std::unique_ptr<QApplication> app;
  return app;
}

bool OnGuiThread() {
  return QCoreApplication::instance() &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the GUI thread and waits for it.
template <class F>
void OnGui(F&& f) {
  if (OnGuiThread()) {
    f();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f),
                              Qt::BlockingQueuedConnection);
  }
}

}  // namespace

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "frelvane";
  static char* argv[] = {name, nullptr};
  Application() = std::make_unique<QApplication>(argc, argv);
  QApplication::setWindowIcon(AppIcon());  // icon 141 on every window
}

void EndApplication() { Application().reset(); }

void WaitServingEvents(const std::atomic<bool>& running) {
  if (!OnGuiThread()) return;
  while (running.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

QtPrompter::QtPrompter(std::function<void(const std::string&)> log)
    : fallback_(std::move(log)), mainThread_(std::this_thread::get_id()) {}

bool QtPrompter::Ready() const {
  if (QCoreApplication::instance()) return true;
  if (std::this_thread::get_id() != mainThread_ || !DisplayAvailable()) return false;
  EnsureApplication();
  return true;
}

Answer QtPrompter::AskYesNo(const std::string& text, const std::string& title,
                            Answer defaultAnswer) {
  if (!Ready()) return fallback_.AskYesNo(text, title, defaultAnswer);
  Answer answer = defaultAnswer;
  OnGui([&] {
    const auto button =
        QMessageBox::question(nullptr, QString::fromStdString(title), QString::fromStdString(text),
                              QMessageBox::Yes | QMessageBox::No,
                              defaultAnswer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    answer = button == QMessageBox::Yes ? Answer::Yes : Answer::No;
  });
  return answer;
}

void QtPrompter::ShowMessage(const std::string& text, const std::string& title) {
  if (!Ready()) {
    fallback_.ShowMessage(text, title);
    return;
  }
  OnGui([&] {
    QMessageBox::information(nullptr, QString::fromStdString(title), QString::fromStdString(text));
  });
}

}  // namespace frelvane
