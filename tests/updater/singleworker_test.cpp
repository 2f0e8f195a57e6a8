// The single windows' worker over fake steps: which steps run from which state, the completion
// notices, and the busy flag that keeps a second worker from starting; a stop signal, which waits
// for work that holds the stop off.
#include "updater/core/singleworker.hpp"

#include "fakes.hpp"
#include "updater/core/state.hpp"
#include "updater/core/stoprequest.hpp"
#include "xvfb_display.hpp"  // WaitFor

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <vector>

namespace frelvane::test {
namespace {

// Records the worker's commands and whether its worker still counted as busy at 4380.
class CommandTarget final : public RecordingTarget {
public:
  explicit CommandTarget(bool needMsg = false) : RecordingTarget(needMsg) {}
  const SingleWindowWorker* worker = nullptr;
  std::atomic<bool> busyAtEnd{true};
  std::atomic<int> ended{0};
  void OnCommand(WorkerCommand command) override {
    Add("command:" + std::to_string(static_cast<int>(command)));
    if (command == WorkerCommand::SingleWindowWorkerEnded) {
      if (worker) busyAtEnd = worker->Busy();
      ++ended;
    }
  }
};

// Fake steps: each appends its name and moves the list to the state the case gives it.
struct FakeRoad {
  DownLoadList list;
  std::vector<std::string> ran;
  int checkEnds = UpdateCheckRemoteOk, checkFinds = 2;
  int downloadEnds = UpdateDownloadOk, localEnds = UpdateCheckLocalOk, upgradeEnds = UpdateCopyOk;

  SingleWorkerSteps Steps() {
    SingleWorkerSteps s;
    s.list = &list;
    s.check = [this](INotifyTarget*) {
      ran.push_back("check");
      for (int i = 0; i < checkFinds; ++i) list.Append(updatefileinfo{});
      list.SetState(checkEnds);
    };
    s.download = [this](INotifyTarget*) { Step("download", downloadEnds); };
    s.localCheck = [this](INotifyTarget*) { Step("local", localEnds); };
    s.upgrade = [this](INotifyTarget*) { Step("upgrade", upgradeEnds); };
    return s;
  }
  void Step(const char* name, int ends) {
    ran.push_back(name);
    list.SetState(ends);
  }
};

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

// The commands the worker sent, by number ("4323 4380").
std::string Commands(const CommandTarget& target) {
  std::vector<std::string> commands;
  for (const auto& e : target.Events()) {
    if (e.rfind("command:", 0) == 0) commands.push_back(e.substr(8));
  }
  return Joined(commands);
}

struct RoadCase {
  const char* name;
  int startState;
  int startEntries;
  int checkEnds, checkFinds, downloadEnds, localEnds, upgradeEnds;
  const char* steps;
  const char* commands;
  int endState;
};

TEST(SingleWindowWorker, RunsTheStepsFromTheListState) {
  const int ok3 = UpdateCheckRemoteOk, ok6 = UpdateDownloadOk, ok9 = UpdateCheckLocalOk,
            ok12 = UpdateCopyOk;
  const RoadCase cases[] = {
      {"whole update", 0, 0, ok3, 2, ok6, ok9, ok12, "check download local upgrade", "4323 4380",
       ok12},
      {"check failed", 0, 0, UpdateCheckRemoteError, 0, ok6, ok9, ok12, "check", "4380", 2},
      {"nothing found", 0, 0, ok3, 0, ok6, ok9, ok12, "check", "4323 4380", ok3},
      {"download failed", 0, 0, ok3, 2, UpdateDownloadError, ok9, ok12, "check download", "4380",
       5},
      {"download again from 5", UpdateDownloadError, 2, ok3, 2, ok6, ok9, ok12,
       "download local upgrade", "4323 4380", ok12},
      {"local check failed", ok3, 2, ok3, 2, ok6, UpdateCheckLocalError, ok12, "download local",
       "4380", 8},
      {"upgrade failed", ok3, 2, ok3, 2, ok6, ok9, UpdateCopyError, "download local upgrade",
       "4380", 11},
      {"elevated restart at 6", ok6, 2, ok3, 2, ok6, ok9, UpdateEnd, "local upgrade", "4323 4380",
       13},
      {"local check again from 7", UpdateCheckLocal, 1, ok3, 2, ok6, ok9, ok12, "local upgrade",
       "4323 4380", ok12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRoad road;
    road.checkEnds = c.checkEnds;
    road.checkFinds = c.checkFinds;
    road.downloadEnds = c.downloadEnds;
    road.localEnds = c.localEnds;
    road.upgradeEnds = c.upgradeEnds;
    for (int i = 0; i < c.startEntries; ++i) road.list.Append(updatefileinfo{});
    road.list.SetStateDirect(c.startState);
    CommandTarget target;
    bool cleared = false;
    EXPECT_EQ(SingleWindowWorkerThread(road.Steps(), &target, [&] { cleared = true; }), 1);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(Joined(road.ran), c.steps);
    EXPECT_EQ(Commands(target), c.commands);
    EXPECT_EQ(road.list.GetState(), c.endState);
  }
}

// The window closed while a step ran (the stop is requested during that step): that step ends as
// it does, and no later step starts — after a download that even completed no local check (whose
// question would come with no window) and no copy; after an upgrade no 4323. 4380 always comes.
TEST(SingleWindowWorker, NoStepStartsAfterAStop) {
  const struct {
    const char* stopDuring;
    const char* steps;
    const char* commands;
    int endState;
  } cases[] = {
      {"check", "check", "4380", UpdateCheckRemoteOk},
      {"download", "check download", "4380", UpdateDownloadOk},
      {"local", "check download local", "4380", UpdateCheckLocalOk},
      {"upgrade", "check download local upgrade", "4380", UpdateCopyOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopDuring);
    FakeRoad road;
    StopRequest stop;
    SingleWorkerSteps steps = road.Steps();
    steps.stop = &stop;
    for (auto* step : {&steps.check, &steps.download, &steps.localCheck, &steps.upgrade}) {
      *step = [&, inner = *step](INotifyTarget* window) {
        inner(window);
        if (road.ran.back() == c.stopDuring) stop.Request();
      };
    }
    CommandTarget target;
    SingleWindowWorkerThread(steps, &target);
    EXPECT_EQ(Joined(road.ran), c.steps);
    EXPECT_EQ(Commands(target), c.commands);
    EXPECT_EQ(road.list.GetState(), c.endState);
  }
}

TEST(SingleWindowWorker, StatesReachTheRegisteredWindow) {
  FakeRoad road;
  Notifier notifier("");
  notifier.AttachTo(road.list, nullptr, {});
  // A registered window wanting state messages sees every state of the road.
  auto target = std::make_shared<CommandTarget>(true);
  notifier.RegisterHostWindow(target);
  SingleWindowWorker worker(road.Steps());
  ASSERT_TRUE(worker.Start(target.get()));
  worker.Join();
  std::vector<std::string> states;
  for (const auto& e : target->Events()) {
    if (e.rfind("state:", 0) == 0 || e.rfind("command:", 0) == 0) states.push_back(e);
  }
  EXPECT_EQ(Joined(states), "state:3,2 state:6,2 state:9,2 state:12,2 command:4323 command:4380");
  EXPECT_FALSE(worker.Busy());
}

// A click in the same turn as the automatic start: the second Start finds the flag set on the
// calling thread and starts nothing, even before the first thread has run a single step.
TEST(SingleWindowWorker, SecondStartWhileBusyStartsNothing) {
  FakeRoad road;
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  int checks = 0;
  SingleWorkerSteps steps = road.Steps();
  steps.check = [&](INotifyTarget*) {
    std::unique_lock lock(mutex);
    ++checks;
    cv.wait(lock, [&] { return release; });
    road.list.SetState(UpdateCheckRemoteError);
  };
  SingleWindowWorker worker(steps);
  CommandTarget target;
  target.worker = &worker;
  ASSERT_TRUE(worker.Start(&target));
  EXPECT_TRUE(worker.Busy());
  EXPECT_FALSE(worker.Start(&target));
  EXPECT_FALSE(worker.Start(&target));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  worker.Join();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(target.ended.load(), 1);
  // The flag is clear when 4380 arrives, so the window may start the next worker from it.
  EXPECT_FALSE(target.busyAtEnd.load());
  road.list.SetStateDirect(UpdateNone);
  EXPECT_TRUE(worker.Start(&target));
  worker.Join();
  EXPECT_EQ(target.ended.load(), 2);
}

// SIGTERM, SIGINT and SIGHUP request the stop at once, and end the process only once the work
// that holds the stop off (the copy phase) has ended; the old handlers are back afterwards.
TEST(StopSignals, RequestTheStopAndEndOnlyAfterHeldWork) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    StopRequest stop;
    std::atomic<int> ended{0};
    std::string logged;
    {
      StopOnSignals watch(
          stop, [&](int s) { logged = std::to_string(s); }, [&](int s) { ended = s; });
      auto held = stop.HoldOff();
      ASSERT_EQ(::raise(signal), 0);
      ASSERT_TRUE(WaitFor([&] { return stop.Requested(); }, std::chrono::seconds(60)));
      EXPECT_EQ(ended.load(), 0);  // the held work runs on
      held.unlock();
      ASSERT_TRUE(WaitFor([&] { return ended.load() != 0; }, std::chrono::seconds(60)));
      EXPECT_EQ(ended.load(), signal);
      EXPECT_EQ(logged, std::to_string(signal));
    }
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

}  // namespace
}  // namespace frelvane::test
