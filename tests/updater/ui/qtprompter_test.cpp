// The windowed prompter asked from a worker thread: the box shows on the GUI thread, and a GUI
// thread that waits for the worker serves events, so the question is answered and nothing hangs.
#include "updater/ui/qtprompter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <string>
#include <thread>

namespace frelvane {
namespace {

// Answers the first message box that shows, from the GUI thread's event loop: clicks the given
// button, or presses Escape when there is none. Records the box's text and its buttons.
class BoxAnswerer {
public:
  explicit BoxAnswerer(QMessageBox::StandardButton click = QMessageBox::Yes) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, click] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        seen_ = box->text().toStdString();
        buttons_ = box->standardButtons();
        timer_.stop();
        if (click == QMessageBox::NoButton) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(box, &escape);
        } else {
          box->button(click)->click();
        }
        return;
      }
    });
    timer_.start();
  }
  const std::string& seen() const { return seen_; }
  QMessageBox::StandardButtons buttons() const { return buttons_; }

private:
  QTimer timer_;
  std::string seen_;
  QMessageBox::StandardButtons buttons_;
};

TEST(QtPrompterTest, AWorkersQuestionIsShownWhileTheGuiThreadWaitsForIt) {
  QtPrompter prompter([](const std::string&) {});
  BoxAnswerer clicker;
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

// Each button set shows its own buttons, and each button (Escape too) gives its own answer.
TEST(QtPrompterTest, TheBoxShowsTheAskedButtonsAndAnswersTheOnePressed) {
  using B = QMessageBox;
  struct Case {
    Buttons buttons;
    B::StandardButton press;  // NoButton: Escape
    B::StandardButtons shown;
    Answer answer;
  } cases[] = {
      {Buttons::YesNoCancel, B::Yes, B::Yes | B::No | B::Cancel, Answer::Yes},
      {Buttons::YesNoCancel, B::No, B::Yes | B::No | B::Cancel, Answer::No},
      {Buttons::YesNoCancel, B::Cancel, B::Yes | B::No | B::Cancel, Answer::Cancel},
      {Buttons::YesNoCancel, B::NoButton, B::Yes | B::No | B::Cancel, Answer::Cancel},
      {Buttons::RetryCancel, B::Retry, B::Retry | B::Cancel, Answer::Retry},
      {Buttons::RetryCancel, B::NoButton, B::Retry | B::Cancel, Answer::Cancel},
      {Buttons::YesNo, B::NoButton, B::Yes | B::No, Answer::No},
  };
  QtPrompter prompter([](const std::string&) {});
  for (const Case& c : cases) {
    BoxAnswerer answerer(c.press);
    const Answer answer = prompter.Ask("Go on?", "Frelvane", c.buttons, Answer::Yes);
    EXPECT_EQ(answerer.buttons(), c.shown) << int(c.buttons) << " " << int(c.press);
    EXPECT_EQ(answer, c.answer) << int(c.buttons) << " " << int(c.press);
  }
}

}  // namespace
}  // namespace frelvane
