// The range filters of the whole program on a real X screen, cancelled as a user cancels them:
// a moving average and a spike removal of several seconds on a line of a million readings, and
// Escape or a click on "Cancel" about 1.5 s in, typed and clicked through the X server (xdotool),
// so that they reach the program only when its loop reads input while the filter works. The run
// stops, the line is as it was, and the dialog then answers a real click on "Cancel" by closing.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/windowfilters.hpp"
#include "kit/dialog.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialog125.hpp"
#include "tests/app/program_on_screen.hpp"

extern char** environ;

namespace trx {
namespace {

constexpr std::int32_t line_readings = 1'000'000;
constexpr std::int32_t average_width = 101;
constexpr std::int32_t spike_width = 9999;

// Seconds one window sum of one value takes here, measured on the filters' own arithmetic, so
// that each run below lasts about six seconds on this machine as it is loaded now: long enough
// to be cancelled 1.5 s in, short enough that its progress comes fast.
double seconds_per_window_value() {
  struct Values {
    std::vector<double>& v;
    std::int32_t size() const { return static_cast<std::int32_t>(v.size()); }
    double& operator()(std::int32_t k) const { return v[static_cast<std::size_t>(k - 1)]; }
  };
  std::vector<double> values(100'000, 47'000.0);
  constexpr int passes = 10;
  const auto begin = std::chrono::steady_clock::now();
  (void)moving_average_passes(Values{values}, average_width, passes, true, [] { return true; });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
  return took.count() / (static_cast<double>(values.size()) * average_width * passes);
}

constexpr double run_seconds = 6.0;

// Runs xdotool with `args` on the test's X display and waits for it; true when it succeeded.
bool xdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("xdotool")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A real click in the middle of control `id` of the current dialog.
bool click_through_x(int id) {
  const kit::ScreenRect r = kit::control_screen_rect(id);
  return xdotool({"mousemove", std::to_string(r.x + r.width / 2),
                  std::to_string(r.y + r.height / 2), "click", "1"});
}

enum class CancelBy { escape_key, cancel_click };

struct FilterCase {
  const char* what;
  int command;
  int dialog;
  int progress;
  std::function<void()> set_parameters;  // the dialog is current
  CancelBy cancel;
};

// The user's input, given while the program works: after 1.5 s Escape or a click on the
// point where "Cancel" is, from a thread of its own, so that it does not wait for the program.
class LateInput {
public:
  LateInput(CancelBy how, kit::ScreenRect cancel) {
    thread_ = std::thread([this, how, cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      const std::string x = std::to_string(cancel.x + cancel.width / 2);
      const std::string y = std::to_string(cancel.y + cancel.height / 2);
      sent_ = how == CancelBy::escape_key ? xdotool({"key", "Escape"})
                                          : xdotool({"mousemove", x, y, "click", "1"});
      done_ = true;
    });
  }
  ~LateInput() { thread_.join(); }
  LateInput(const LateInput&) = delete;
  LateInput& operator=(const LateInput&) = delete;
  bool done() const { return done_; }
  bool sent() const { return sent_; }

private:
  std::atomic<bool> done_{false};
  std::atomic<bool> sent_{false};
  std::thread thread_;
};

class FilterCancelOnScreen : public test::ProgramOnScreen {};

TEST_F(FilterCancelOnScreen, CancelDuringALongFilterRunStopsItAndLeavesTheLine) {
  show_a_line(line_readings);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<ST_TRX_RECORD> before(program->process.records().begin(),
                                          program->process.records().end());
  const double per_value = seconds_per_window_value();
  const auto passes = static_cast<std::int32_t>(
      std::clamp(run_seconds / (per_value * line_readings * average_width), 2.0, 9999.0));
  const auto spike_range = static_cast<std::int32_t>(std::clamp(
      run_seconds / (per_value * spike_width), 2.0 * spike_width, double{line_readings}));
  const FilterCase cases[] = {
      {"moving average of width 101 over the whole line, cancelled by Escape", cmd::moving_average,
       moving_average_ids::dialog, moving_average_ids::progress,
       [passes] {
         test::type_over(moving_average_ids::width, std::to_string(average_width));
         test::type_over(moving_average_ids::passes, std::to_string(passes));
       },
       CancelBy::escape_key},
      {"spike removal of width 9999, cancelled by a click on Cancel", cmd::spike_remove,
       spike_ids::dialog, spike_ids::progress,
       [spike_range] {
         test::type_over(spike_ids::width, std::to_string(spike_width));
         test::type_over(range_ids::to_field, std::to_string(spike_range));
       },
       CancelBy::cancel_click},
  };
  for (const FilterCase& c : cases) {
    std::unique_ptr<LateInput> input;
    const auto state = [&c](int id) {
      kit::dialog_select(c.dialog);
      return kit::get_state(id);
    };
    bool seen_running = false;
    const test::Action start{
        "setting the filter and starting it", [&] {
          if (!kit::dialog_select(c.dialog) || !kit::user::dialog_window_on_show()) return false;
          c.set_parameters();
          kit::user::click(range_ids::run);
          input =
              std::make_unique<LateInput>(c.cancel, kit::control_screen_rect(range_ids::cancel));
          return true;
        }};
    const test::Action stopped{
        "stopping the run by the user's Cancel", [&] {
          if (state(range_ids::run) == kit::state_disabled) seen_running = true;
          if (!input->done() || !seen_running || state(range_ids::run) != kit::state_enabled)
            return false;
          if (!input->sent()) failure = "xdotool did not run";
          EXPECT_EQ(kit::current_dialog(), c.dialog) << c.what;
          EXPECT_EQ(kit::get_int(c.progress), 0) << c.what;
          const auto now = program->process.records();
          EXPECT_TRUE(now.size() == before.size() &&
                      std::memcmp(now.data(), before.data(), before.size() * sizeof before[0]) == 0)
              << c.what << ": the line changed";
          return true;
        }};
    const test::Action closed{"a real click on Cancel of the stopped dialog", [&] {
                                kit::dialog_select(c.dialog);
                                return click_through_x(range_ids::cancel);
                              }};
    EXPECT_EQ(run_with_actions(c.command, c.dialog, range_ids::cancel, {start, stopped, closed}),
              "")
        << c.what;
    input.reset();
  }
}

}  // namespace
}  // namespace trx
