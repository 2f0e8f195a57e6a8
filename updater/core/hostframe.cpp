// Frames of the host channel.
#include "updater/core/hostframe.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace frelvane::hostproto {

namespace {

// Writes the low bytes of value, least significant first: with bytes 4, 0x01020304 becomes 04 03
// 02 01.
void Put(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads back a little-endian value; the caller must make sure in holds at+bytes bytes.
uint64_t Get(const std::string& in, std::size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return v;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // A deadline already past gives 0. The cap of 2^30 ms keeps the count inside the int that poll
  // takes.
  return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

}  // namespace

std::string EncodeFrame(const Frame& frame) {
  std::string out;
  // Text longer than kMaxFrameText is cut, so the receiver's length check never rejects a frame
  // built here.
  const std::size_t text = std::min(frame.text.size(), kMaxFrameText);
  // The length counts everything after itself, 20 header bytes plus the text: "abc" gives 23 and a
  // 27-byte frame.
  Put(out, kFrameHeader - 4 + text, 4);
  Put(out, frame.message, 4);
  Put(out, static_cast<uint64_t>(frame.wparam), 8);
  Put(out, static_cast<uint64_t>(frame.lparam), 8);
  out.append(frame.text, 0, text);
  return out;
}

std::string SocketPath(const std::string& runtimeFolder, uint64_t token) {
  std::string dir = runtimeFolder;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "host-" + std::to_string(token);
}

bool SendAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_DONTWAIT keeps a full socket buffer from blocking past the deadline. MSG_NOSIGNAL turns
    // a closed peer into an error instead of SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int ms = RemainingMs(deadline);
      // With no time left this fails even if the socket could take more; an interrupted poll just
      // retries.
      if (ms == 0) return false;
      if (::poll(&p, 1, ms) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::optional<unsigned> PeerUid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return static_cast<unsigned>(cred.uid);
}

bool FrameReader::TryTake(Frame& frame, bool& error) {
  error = false;
  if (buffer_.size() < 4) return false;
  const uint64_t length = Get(buffer_, 0, 4);
  // A length below 20, or above 20 plus kMaxFrameText, cannot come from EncodeFrame. It is
  // reported as an error rather than waited on.
  if (length < kFrameHeader - 4 || length > kFrameHeader - 4 + kMaxFrameText) {
    error = true;
    return false;
  }
  if (buffer_.size() < 4 + length) return false;
  frame.message = static_cast<uint32_t>(Get(buffer_, 4, 4));
  frame.wparam = static_cast<int64_t>(Get(buffer_, 8, 8));
  frame.lparam = static_cast<int64_t>(Get(buffer_, 16, 8));
  frame.text.assign(buffer_, kFrameHeader, length - (kFrameHeader - 4));
  // Only the consumed frame is erased, so bytes of the next frame already read stay for the next
  // call.
  buffer_.erase(0, 4 + length);
  return true;
}

ReadResult FrameReader::Next(Frame& frame, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    bool error = false;
    if (TryTake(frame, error)) return ReadResult::Frame;
    if (error) return ReadResult::Error;
    pollfd p{fd_, POLLIN, 0};
    // A negative timeout waits without limit. Otherwise the deadline set on entry bounds the whole
    // call, across several partial reads.
    const int ms = timeout.count() < 0 ? -1 : RemainingMs(deadline);
    const int r = ::poll(&p, 1, ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ReadResult::Error;
    }
    if (r == 0) return ReadResult::Timeout;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    // recv gives 0 only when the peer closed the stream or this end was shut down.
    if (n == 0) return ReadResult::Eof;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return ReadResult::Error;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace frelvane::hostproto
