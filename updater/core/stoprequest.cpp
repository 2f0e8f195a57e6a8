#include "updater/core/stoprequest.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace frelvane {

void StopRequest::Request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  wake_.notify_all();
}

void StopRequest::Reset() {
  std::lock_guard lock(mutex_);
  requested_ = false;
}

bool StopRequest::SleepFor(std::chrono::milliseconds duration) const {
  std::unique_lock lock(mutex_);
  return wake_.wait_for(lock, duration, [this] { return requested_.load(); });
}

std::unique_lock<std::mutex> StopRequest::RequestAndAwait() {
  Request();
  return HoldOff();
}

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr unsigned char kEndWatch = 0;  // no signal has number 0: the watcher's own end
constexpr int kSignalExitBase = 128;

// The write end of the live watcher's pipe, for the handler.
std::atomic<int> gSignalPipe{-1};
struct sigaction gOldActions[sizeof kStopSignals / sizeof kStopSignals[0]];

void OnStopSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  const int fd = gSignalPipe.load();
  if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
    // a full pipe already carries a stop
  }
  errno = saved;
}

}  // namespace

StopOnSignals::StopOnSignals(StopRequest& stop, std::function<void(int)> onSignal,
                             std::function<void(int)> end)
    : stop_(stop), onSignal_(std::move(onSignal)), end_(std::move(end)) {
  if (!end_) end_ = [](int signal) { std::_Exit(kSignalExitBase + signal); };
  if (::pipe2(pipe_, O_CLOEXEC) != 0) return;
  ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);  // a full pipe drops a repeated signal, never blocks
  gSignalPipe.store(pipe_[1]);
  thread_ = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &action, &gOldActions[i]);
  }
}

StopOnSignals::~StopOnSignals() {
  if (!thread_.joinable()) return;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &gOldActions[i], nullptr);
  }
  gSignalPipe.store(-1);
  const unsigned char byte = kEndWatch;
  while (::write(pipe_[1], &byte, 1) < 0 && errno == EINTR) {}
  thread_.join();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

void StopOnSignals::Watch() {
  unsigned char byte = kEndWatch;
  for (;;) {
    const ssize_t n = ::read(pipe_[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kEndWatch) return;
    if (onSignal_) onSignal_(byte);
    const auto held = stop_.RequestAndAwait();
    end_(byte);
    return;
  }
}

}  // namespace frelvane
