// Drives the kit's own file dialog on a real X screen as a user works in it: goes to a folder,
// chooses a type, types a name and clicks Save or Open, from a timer inside the dialog's own
// loop while the program runs the dialog through exec().
//
// GUI thread only. Header only; for the tests of app/ on Xvfb.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/user_input.hpp"

namespace trx::test {

inline constexpr int dialog_deadline_ms = 120'000;
inline constexpr std::chrono::seconds watchdog_limit{300};

// Ends the test program with a message when the GUI thread has not come back within the limit
// (a modal loop nothing can reach any more); the deadline inside the dialog's loop comes first.
class Watchdog {
public:
  explicit Watchdog(std::string what) : what_(std::move(what)), thread_([this] { watch(); }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    woken_.notify_all();
    thread_.join();
  }

private:
  void watch() {
    std::unique_lock lock(mutex_);
    if (woken_.wait_for(lock, watchdog_limit, [this] { return over_; })) return;
    std::fprintf(stderr, "%s did not return within %lld s: the test program stops here\n",
                 what_.c_str(), static_cast<long long>(watchdog_limit.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }

  std::string what_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool over_ = false;
  std::thread thread_;
};

// What the user does in the file dialog: goes to a folder, chooses a type and types a name (or
// types the name first), then clicks Save (or Open).
struct DialogAnswer {
  std::string folder;
  int type = 1;      // the entry (1-based) chosen in the type box
  std::string name;  // typed into the name box
  bool name_first = false;
};

struct DialogStep {
  const char* what;
  std::function<bool()> act;  // true once the dialog took it
};

inline std::vector<DialogStep> steps_of(const DialogAnswer& a) {
  const DialogStep folder{"going to the folder",
                          [a] { return kit::user::open_file_dialog_folder(a.folder); }};
  const DialogStep type{"choosing the type", [a] { return kit::user::choose_file_type(a.type); }};
  const DialogStep name{"typing the name", [a] { return kit::user::type_file_name(a.name); }};
  const DialogStep save{"clicking Save", [] { return kit::user::accept_file_dialog(); }};
  if (a.name_first) return {folder, name, type, save};
  return {folder, type, name, save};
}

// Runs `open`, which opens the kit's file dialog and returns once the dialog closed (or once
// what the chosen file opened closed too); `steps` are what the user does in it (`what` names
// them if the dialog never returns). The dialog runs under exec(), so nothing after the opening
// call runs while it is open: a timer acts from inside the dialog's own loop, waiting until the
// dialog is the modal window on the screen, then taking each step once the dialog takes it (a
// step it does not take yet, such as a folder still loading, is tried again). A dialog still
// open at the deadline is cancelled; the result then says where it stood (empty: answered). The
// watchdog bounds the whole call.
inline std::string drive_file_dialog(const std::vector<DialogStep>& steps, const std::string& what,
                                     const std::function<void()>& open) {
  std::size_t done = 0;
  std::string failure;
  const QDeadlineTimer deadline(dialog_deadline_ms);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!failure.empty() || done == steps.size()) return;  // answered: open() may go on
    if (deadline.hasExpired()) {
      failure = "the file dialog was not answered and closed within " +
                std::to_string(dialog_deadline_ms / 1000) + " s (" +
                (done == 0 ? std::string("never ready or never in the folder")
                           : "after " + std::string(steps[done - 1].what)) +
                "): " + kit::user::modal_window_state();
      kit::user::cancel_modal_windows();
      return;
    }
    if (kit::user::file_dialog_ready() && steps[done].act()) ++done;
  });
  poll.start(20);
  const Watchdog watchdog(what);
  open();
  poll.stop();
  if (failure.empty() && done < steps.size()) failure = "the file dialog closed unanswered";
  return failure;
}

// The same for the usual answer: a folder, a type and a name, then Save (or Open).
inline std::string drive_file_dialog(const DialogAnswer& answer,
                                     const std::function<void()>& open) {
  return drive_file_dialog(steps_of(answer),
                           "the file dialog answered with " + answer.name + " in " + answer.folder,
                           open);
}

}  // namespace trx::test
