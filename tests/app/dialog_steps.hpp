// Drives a shown dialog step by step in the tests of app/: each step runs once the dialog has
// handled every message the step before posted.
//
// GUI thread only; call before the call that shows the dialog. Header only.
#pragma once

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kit/dialog.hpp"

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

// Runs `step` once `ready` holds (polled from the Qt event loop, which the modal loops keep
// running); gives up after about five seconds. For waits that are not a dialog's next step.
inline void when(std::function<bool()> ready, std::function<void()> step, int tries = 1000) {
  QTimer::singleShot(5, [=] {
    if (ready()) {
      step();
    } else if (tries > 0) {
      when(ready, step, tries - 1);
    }
  });
}

}  // namespace trx::test
