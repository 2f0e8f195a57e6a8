// The host-side library of the host channel.
#include "updater/core/hostside.hpp"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace frelvane {

using namespace hostproto;

namespace {

// Bounds each frame write by the host, so a stalled updater holds mutex_ for at most about five
// seconds per frame.
constexpr auto kWriteTimeout = std::chrono::seconds(5);

}  // namespace

FrelvaneHost::~FrelvaneHost() {
  // Closes the connection first, then the listening socket, and removes the socket file.
  CloseConnection();
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(path_.c_str());
  }
}

std::unique_ptr<FrelvaneHost> FrelvaneHost::Listen(const std::string& runtimeFolder, uint64_t token,
                                                   std::string& error) {
  // Early returns destroy host, whose destructor closes a listening socket that was already made.
  std::unique_ptr<FrelvaneHost> host(new FrelvaneHost());
  host->token_ = token;
  host->path_ = SocketPath(runtimeFolder, token);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (host->path_.size() >= sizeof addr.sun_path) {
    error = "socket path too long: " + host->path_;
    return nullptr;
  }
  std::memcpy(addr.sun_path, host->path_.c_str(), host->path_.size() + 1);
  host->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (host->listenFd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return nullptr;
  }
  ::unlink(host->path_.c_str());
  if (::bind(host->listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(host->listenFd_, 4) != 0) {
    error = "cannot listen on " + host->path_ + ": " + std::strerror(errno);
    return nullptr;
  }
  return host;
}

void FrelvaneHost::SetProperty(const std::string& name, int64_t value) {
  std::lock_guard lock(mutex_);
  // The value is kept in own_ so that every later greeting resends it. It is also sent at once
  // when an updater is connected, and write failures are ignored.
  own_[name] = value;
  if (fd_ >= 0) {
    SendAll(fd_, EncodeFrame({kProperty, value, 0, name}),
            std::chrono::steady_clock::now() + kWriteTimeout);
  }
}

int64_t FrelvaneHost::Property(const std::string& name) const {
  std::lock_guard lock(mutex_);
  // Values here are mirrored from the updater's property frames; 0 means never set.
  const auto it = mirrored_.find(name);
  return it == mirrored_.end() ? 0 : it->second;
}

void FrelvaneHost::SendOwnProperties() {
  // ServeOne calls this without holding mutex_. The lock here keeps fd_ and own_ steady while the
  // frames go out.
  std::lock_guard lock(mutex_);
  for (const auto& [name, value] : own_) {
    SendAll(fd_, EncodeFrame({kProperty, value, 0, name}),
            std::chrono::steady_clock::now() + kWriteTimeout);
  }
}

bool FrelvaneHost::Accept(std::chrono::milliseconds timeout, std::string& error) {
  // Any previous connection is dropped first, so the host serves one updater at a time.
  CloseConnection();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    pollfd p{listenFd_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error = "no updater connected";
      return false;
    }
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno != EINTR) {
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    // A time-out or an interrupted poll loops back, and the deadline check above then ends the
    // wait.
    if (r <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const auto uid = PeerUid(fd);
    // Only a peer running as this process's effective user or as root is accepted. A refused peer
    // is closed and the wait goes on; its error text is replaced if time then runs out.
    if (!uid || (*uid != ::geteuid() && *uid != 0)) {
      ::close(fd);
      error = "refused a peer of another user";
      continue;
    }
    std::lock_guard lock(mutex_);
    fd_ = fd;
    reader_ = std::make_unique<FrameReader>(fd);
    return true;
  }
}

FrelvaneHost::Serve FrelvaneHost::ServeOne(const std::function<void(const Frame&)>& handler,
                                           std::chrono::milliseconds timeout) {
  if (fd_ < 0) return Serve::Error;
  Frame frame;
  // End of stream and read errors close the connection, so later calls give Error until Accept
  // runs again.
  switch (reader_->Next(frame, timeout)) {
    case ReadResult::Frame:
      break;
    case ReadResult::Eof:
      CloseConnection();
      return Serve::Eof;
    case ReadResult::Timeout:
      return Serve::Timeout;
    case ReadResult::Error:
      CloseConnection();
      return Serve::Error;
  }
  // The greeting is answered with all own properties and then an ack. Because the stream keeps
  // order, the updater's reader mirrors the properties before it counts the ack that ends Connect.
  // The greeting is not passed to handler.
  if (frame.message == kHello) {
    SendOwnProperties();
  } else {
    if (frame.message == kProperty) {
      std::lock_guard lock(mutex_);
      // Property frames are mirrored before the handler runs, so the handler already sees the new
      // value through Property.
      mirrored_[frame.text] = frame.wparam;
    }
    if (handler) handler(frame);
  }
  // The greeting is always acknowledged; other frames are acknowledged only when autoAck_ is set.
  if (autoAck_ || frame.message == kHello) {
    std::lock_guard lock(mutex_);
    SendAll(fd_, EncodeFrame({kAck, 0, 0, {}}), std::chrono::steady_clock::now() + kWriteTimeout);
  }
  return Serve::Frame;
}

void FrelvaneHost::Disconnect() {
  std::lock_guard lock(mutex_);
  // This only shuts the socket down, so the next read in ServeOne sees end of stream and closes
  // the connection itself.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void FrelvaneHost::CloseConnection() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Dropping the reader also discards any partly received frame.
  reader_.reset();
}

}  // namespace frelvane
