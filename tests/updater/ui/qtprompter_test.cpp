// The windowed prompter asked from a worker thread: the box shows on the GUI thread, and a GUI
// thread that waits for the worker serves events, so the question is answered and nothing hangs.
#include "updater/ui/qtprompter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>

namespace frelvane {
namespace {

// Clicks Yes on the first message box that shows, from the GUI thread's event loop.
class YesClicker {
public:
  YesClicker() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        seen_ = box->text().toStdString();
        box->button(QMessageBox::Yes)->click();
        timer_.stop();
        return;
      }
    });
    timer_.start();
  }
  const std::string& seen() const { return seen_; }

private:
  QTimer timer_;
  std::string seen_;
};

TEST(QtPrompterTest, AWorkersQuestionIsShownWhileTheGuiThreadWaitsForIt) {
  QtPrompter prompter([](const std::string&) {});
  YesClicker clicker;
  std::atomic<bool> running{true};
  Answer answer = Answer::No;
  std::thread worker([&] {
    answer = prompter.AskYesNo("Close it now?", "Frelvane", Answer::No);
    running = false;
  });
  WaitServingEvents(running);  // a plain join here would wait on the worker's box forever
  worker.join();
  EXPECT_EQ(answer, Answer::Yes);
  EXPECT_EQ(clicker.seen(), "Close it now?");
}

}  // namespace
}  // namespace frelvane
