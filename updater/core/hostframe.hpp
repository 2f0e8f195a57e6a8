#pragma once
// Frames of the host channel: the AF_UNIX stream between the updater and the application that
// started it ("host"). The host listens on "<runtime folder>/host-<token>"; the updater connects.
// A frame is: u32 length of the rest, u32 message, i64 wparam, i64 lparam, UTF-8 text (all little
// endian). Every frame the updater sends is acknowledged by an ack frame from the host, in order;
// property frames from the host are not acknowledged.
// Thread rule: a FrameReader belongs to one thread. Failure: results and false, never throws;
// a length above kMaxFrameText is an error (the stream is then closed by the caller).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frelvane::hostproto {

inline constexpr uint32_t kHello =
    1;  // updater -> host, first frame; acked after the host's properties
inline constexpr uint32_t kAck = 2;       // host -> updater
inline constexpr uint32_t kProperty = 3;  // either way: text = property name, wparam = value
inline constexpr uint32_t kMsgStatus = 1040;
inline constexpr uint32_t kMsgState = 1974;
inline constexpr uint32_t kMsgLog = 1975;
inline constexpr uint32_t kMsgProgress = 1976;
inline constexpr uint32_t kMsgDescription = 1977;
inline constexpr int64_t kNeedMsgValue = 1974;

inline constexpr const char* kPropNeedMsg = "frelvane.needmsg";
inline constexpr const char* kPropState = "frelvane.exe";
inline constexpr const char* kPropCount = "updatefilecount";
inline constexpr const char* kPropPaused = "frelvane.paused";
inline constexpr const char* kPropExitWhenKilled = "frelvane.exitwhenwndkilled";

inline constexpr std::size_t kMaxFrameText = 16u << 20;
inline constexpr std::size_t kFrameHeader = 4 + 4 + 8 + 8;

struct Frame {
  uint32_t message = 0;
  int64_t wparam = 0;
  int64_t lparam = 0;
  std::string text;
};

std::string EncodeFrame(const Frame& frame);

// "<runtimeFolder>/host-<token>".
std::string SocketPath(const std::string& runtimeFolder, uint64_t token);

// Writes all bytes before the deadline (MSG_NOSIGNAL); false on time-out or error.
bool SendAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline);

// The user id of the peer of a connected AF_UNIX socket.
std::optional<unsigned> PeerUid(int fd);

enum class ReadResult { Frame, Eof, Timeout, Error };

class FrameReader final {
public:
  explicit FrameReader(int fd) : fd_(fd) {}
  // Waits up to timeout (negative: no limit) for one whole frame.
  ReadResult Next(Frame& frame, std::chrono::milliseconds timeout);

private:
  bool TryTake(Frame& frame, bool& error);
  int fd_;
  std::string buffer_;
};

}  // namespace frelvane::hostproto
