// The updater's end of the host channel.
#include "updater/core/hostchannel.hpp"

#include "updater/core/privatefolders.hpp"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace frelvane {

using namespace hostproto;

std::shared_ptr<HostConnection> HostConnection::Connect(const std::string& runtimeFolder,
                                                        uint64_t token,
                                                        std::chrono::milliseconds ackTimeout,
                                                        Log log, std::string& error) {
  const std::string path = SocketPath(runtimeFolder, token);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path must hold the path and its terminator, hence the >= test.
  if (path.size() >= sizeof addr.sun_path) {
    error = "host socket path too long: " + path;
    return nullptr;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = "cannot connect to host " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // The peer's user id must equal ExpectedPeerUid before anything is sent; a mismatch closes the
  // socket.
  const auto uid = PeerUid(fd);
  if (!uid || *uid != ExpectedPeerUid()) {
    error = "host " + path + " belongs to another user; refused";
    ::close(fd);
    return nullptr;
  }
  std::shared_ptr<HostConnection> c(new HostConnection());
  c->fd_ = fd;
  c->token_ = token;
  c->ackTimeout_ = ackTimeout;
  c->log_ = std::move(log);
  // The reader thread must run before the greeting, since only it counts the acknowledgement that
  // Send waits for. It holds a raw pointer because the destructor joins it before the object goes
  // away.
  c->reader_ = std::thread([raw = c.get()] { raw->ReaderLoop(); });
  // On a failed greeting, c is released on return, and its destructor shuts down the socket and
  // joins the reader.
  if (!c->Send({kHello, 0, 0, {}})) {
    error = "host " + path + " did not answer the greeting";
    return nullptr;
  }
  return c;
}

HostConnection::~HostConnection() {
  // Shutdown wakes the reader's unlimited wait with end of stream. The descriptor is closed only
  // after the join, so the reader never uses a closed or reused number.
  gone_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) ::close(fd_);
}

void HostConnection::ReaderLoop() {
  FrameReader reader(fd_);
  Frame frame;
  while (true) {
    const ReadResult r = reader.Next(frame, std::chrono::milliseconds(-1));
    // Any result other than a whole frame (end of stream or a bad length) ends the loop, because
    // the wait has no time limit.
    if (r != ReadResult::Frame) break;
    std::lock_guard lock(stateMutex_);
    if (frame.message == kAck) {
      ++acks_;
      acked_.notify_all();
    } else if (frame.message == kProperty) {
      properties_[frame.text] = frame.wparam;
    }
  }
  // End of stream: the host is gone.
  gone_ = true;
  std::lock_guard lock(stateMutex_);
  acked_.notify_all();
}

void HostConnection::Drop(const std::string& why) {
  gone_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  if (!dropLogged_.exchange(true) && log_)
    log_("host " + std::to_string(token_) + " " + why + "; no more messages are sent to it");
}

bool HostConnection::Send(const Frame& frame) {
  // sendMutex_ keeps one frame in flight, so the in-order acknowledgements match sequence numbers
  // one to one.
  std::lock_guard send(sendMutex_);
  if (gone_) return false;
  // One deadline covers both the write and the wait for the acknowledgement.
  const auto deadline = std::chrono::steady_clock::now() + ackTimeout_;
  uint64_t seq;
  {
    std::lock_guard lock(stateMutex_);
    seq = ++sent_;
  }
  if (!SendAll(fd_, EncodeFrame(frame), deadline)) {
    Drop("could not be written to within the time-out");
    return false;
  }
  std::unique_lock lock(stateMutex_);
  // Example: the third frame gets seq 3 and waits until acks_ reaches 3. A wait ended by gone_
  // passes this test, so the return below gives false without a drop message.
  if (!acked_.wait_until(lock, deadline, [&] { return acks_ >= seq || gone_.load(); })) {
    lock.unlock();
    Drop("did not acknowledge within the time-out");
    return false;
  }
  return acks_ >= seq;
}

bool HostConnection::WantsStateMessages() const {
  return HostProperty(kPropNeedMsg) == kNeedMsgValue;
}

int64_t HostConnection::HostProperty(const std::string& name) const {
  std::lock_guard lock(stateMutex_);
  const auto it = properties_.find(name);
  return it == properties_.end() ? 0 : it->second;
}

void HostConnection::OnProperties(int state, int entryCount) {
  // The count is sent only when the state frame was acknowledged.
  if (Send({kProperty, state, 0, kPropState})) Send({kProperty, entryCount, 0, kPropCount});
}

void HostConnection::OnState(int state, int entryCount) {
  Send({kMsgState, state, entryCount, {}});
}
void HostConnection::OnLog(const std::string& text) { Send({kMsgLog, 0, 0, text}); }
void HostConnection::OnDownloadProgress(int finished, int entryCount) {
  Send({kMsgProgress, finished, entryCount, {}});
}
void HostConnection::OnDescription(const std::string& text) { Send({kMsgDescription, 0, 0, text}); }
void HostConnection::OnStatusText(const std::string& text, int64_t image) {
  // The image value travels in lparam.
  Send({kMsgStatus, 0, image, text});
}

}  // namespace frelvane
