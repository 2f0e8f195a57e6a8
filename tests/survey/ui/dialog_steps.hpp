// Driving a dialog of the offscreen kit from a test: steps that act as the user once the
// dialog shows, one after another inside its loop.
#pragma once

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "kit/dialog.hpp"
#include "kit/message.hpp"

namespace trx::test {

// Steps run one after another inside the dialog's loop once it shows: each acts like the user
// (posting messages), and the next runs once the dialog has handled them, or, for a step added
// with a condition, once that holds too (one that does not hold within a minute fails the test
// and drops the steps left). Should the dialog outlive the steps, the last one closes it, so a
// failing test never hangs.
class Steps {
public:
  explicit Steps(int dialog) : dialog_(dialog) {}
  void add(std::function<void()> step) { steps_.push_back({{}, std::move(step)}); }
  void add(std::function<bool()> ready, std::function<void()> step) {
    steps_.push_back({std::move(ready), std::move(step)});
  }
  void start() {
    QTimer::singleShot(0, &context_, [this] { next(); });
  }
  bool shown() const { return shown_; }

private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void next(int tries = 12000) {
    if (!kit::dialog_loaded(dialog_)) {  // not shown yet, or closed
      if (!shown_) QTimer::singleShot(1, &context_, [this] { next(); });
      return;
    }
    shown_ = true;
    kit::dialog_select(dialog_);
    if (!steps_.empty() && steps_.front().ready && !steps_.front().ready()) {
      if (tries > 0) {
        QTimer::singleShot(5, &context_, [this, tries] { next(tries - 1); });
        return;
      }
      ADD_FAILURE() << "the condition of a step did not hold within a minute";
      steps_.clear();
    }
    if (steps_.empty()) {
      kit::post_kit_message(kit::msg_push_button, dialog_, 2);  // cancel or close
      return;
    }
    auto step = std::move(steps_.front().act);
    steps_.pop_front();
    step();
    QTimer::singleShot(0, &context_, [this] { next(); });
  }
  int dialog_;
  bool shown_ = false;
  std::deque<Step> steps_;
  QObject context_;  // pending steps end with the object
};

}  // namespace trx::test
