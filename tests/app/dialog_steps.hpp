// Drives a shown dialog step by step in the tests of app/, and waits for a dialog or a condition
// from the Qt event loop, which the dialogs' modal loops keep running.
//
// A wait that runs out of tries (about five seconds) fails the test at the line that armed it,
// naming what it waited for and the dialog that is current instead, and closes that dialog: the
// modal loop the test is held in ends, so a wrong dialog fails the test within seconds instead
// of leaving it hanging until CTest's time-out. A wait ends without a word with the test that
// armed it, so that no step runs after its captures are gone.
//
// GUI thread only; arm a wait before the call that shows the dialog. Header only.
#pragma once

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/user_input.hpp"

namespace trx::test {

// Each step is a posted call, and the dialog's loop takes the queued messages before it
// processes the next posted call. Dialog `dialog` is made current before each step. The last
// step must close the dialog; a dialog that closes earlier fails the test and runs no further
// step (whose captures may be gone by then).
inline void run_steps(int dialog, std::vector<std::function<void()>> steps) {
  auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto next = std::make_shared<std::function<void(std::size_t)>>();
  *next = [dialog, shared, next](std::size_t i) {
    QTimer::singleShot(0, [dialog, shared, next, i] {
      if (!kit::dialog_loaded(dialog)) {
        ADD_FAILURE() << "dialog " << dialog << " closed before step " << i + 1;
        *next = nullptr;
        return;
      }
      kit::dialog_select(dialog);
      (*shared)[i]();
      if (i + 1 < shared->size())
        (*next)(i + 1);
      else
        *next = nullptr;  // ends the cycle of shared pointers
    });
  };
  (*next)(0);
}

namespace waits {

inline const ::testing::TestInfo* running_test() {
  return ::testing::UnitTest::GetInstance()->current_test_info();
}

inline void give_up(const std::string& waited_for, const std::source_location& at) {
  const int current = kit::current_dialog();
  const bool window = kit::user::dialog_window_on_show();
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
      << waited_for << " within five seconds; dialog " << current
      << (window ? " \"" + kit::user::dialog_title() + "\" is current instead and is closed"
                 : " is current and no dialog window is on show");
  kit::user::close_dialog_surely();
}

struct Wait {
  std::function<bool()> ready;
  std::function<void()> step;
  std::string waited_for;  // completes "... within five seconds"
  std::source_location at;
  const ::testing::TestInfo* test = running_test();
};

inline void poll(std::shared_ptr<const Wait> wait, int tries) {
  QTimer::singleShot(5, [wait = std::move(wait), tries] {
    if (running_test() != wait->test) return;
    if (wait->ready()) {
      wait->step();
    } else if (tries > 0) {
      poll(wait, tries - 1);
    } else {
      give_up(wait->waited_for, wait->at);
    }
  });
}

inline constexpr int tries = 1000;  // of 5 ms each

}  // namespace waits

// Runs `step` once `ready` holds. For waits that are not a dialog's next step.
inline void when(std::function<bool()> ready, std::function<void()> step,
                 std::source_location at = std::source_location::current()) {
  waits::poll(std::make_shared<const waits::Wait>(waits::Wait{
                  std::move(ready), std::move(step), "the condition waited for did not hold", at}),
              waits::tries);
}

// Runs `step` once dialog `dialog` is the current dialog.
inline void when_current(int dialog, std::function<void()> step,
                         std::source_location at = std::source_location::current()) {
  waits::poll(std::make_shared<const waits::Wait>(
                  waits::Wait{[dialog] { return kit::current_dialog() == dialog; },
                              std::move(step),
                              "dialog " + std::to_string(dialog) + " did not become current", at}),
              waits::tries);
}

}  // namespace trx::test
