#include "updater/core/stoprequest.hpp"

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

}  // namespace frelvane
