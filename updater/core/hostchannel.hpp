#pragma once
// The updater's end of the host channel: a notification target that sends each notification as a
// frame to the host's socket and waits for its acknowledgement. A host that does not acknowledge
// within the time-out is dropped (one log line) and later sends return at once; end of stream
// means the host is gone. The host's properties are mirrored by a reader thread.
// Thread rule: any thread may notify; sends are serialised (write and acknowledgement are one
// step). Ownership: shared_ptr; the destructor stops and joins the reader thread.
// Failure: Connect returns nullptr with a reason; a host of another user is refused.

#include "updater/core/hostframe.hpp"
#include "updater/core/notify.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace frelvane {

inline constexpr std::chrono::milliseconds kHostAckTimeout{5000};

class HostConnection final : public INotifyTarget {
public:
  using Log = std::function<void(const std::string&)>;

  static std::shared_ptr<HostConnection> Connect(const std::string& runtimeFolder, uint64_t token,
                                                 std::chrono::milliseconds ackTimeout, Log log,
                                                 std::string& error);
  ~HostConnection() override;

  bool WantsStateMessages() const override;
  void OnProperties(int state, int entryCount) override;
  void OnState(int state, int entryCount) override;
  void OnLog(const std::string& text) override;
  void OnDownloadProgress(int finished, int entryCount) override;
  void OnDescription(const std::string& text) override;
  void OnStatusText(const std::string& text, int64_t image) override;

  // False once the host closed the channel or was dropped.
  bool connected() const { return !gone_.load(); }
  // A property the host set on itself (0 when never set).
  int64_t HostProperty(const std::string& name) const;
  uint64_t token() const { return token_; }

private:
  HostConnection() = default;
  bool Send(const hostproto::Frame& frame);
  void ReaderLoop();
  void Drop(const std::string& why);

  int fd_ = -1;
  uint64_t token_ = 0;
  std::chrono::milliseconds ackTimeout_{kHostAckTimeout};
  Log log_;
  std::atomic<bool> gone_{false};
  std::atomic<bool> dropLogged_{false};
  std::mutex sendMutex_;
  mutable std::mutex stateMutex_;
  std::condition_variable acked_;
  uint64_t acks_ = 0;
  uint64_t sent_ = 0;
  std::map<std::string, int64_t> properties_;
  std::thread reader_;
};

}  // namespace frelvane
