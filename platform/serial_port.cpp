// Serial ports over POSIX termios.
#include "platform/serial_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace trx {
namespace {

struct SpeedCode {
  std::int32_t baud;
  speed_t code;
};
// These are the only speeds accepted; open rejects any other value before it touches the device.
constexpr std::array<SpeedCode, 9> speeds = {{{300, B300},
                                              {1200, B1200},
                                              {2400, B2400},
                                              {4800, B4800},
                                              {9600, B9600},
                                              {19200, B19200},
                                              {38400, B38400},
                                              {57600, B57600},
                                              {115200, B115200}}};

bool speed_code(std::int32_t baud, speed_t& code) {
  for (const SpeedCode& s : speeds) {
    if (s.baud == baud) {
      code = s.code;
      return true;
    }
  }
  return false;
}

// Builds the failure, copies it into `why` when one is given, and returns it; the callers in this
// file use only the copy.
Status fail(Status* why, const std::string& device, std::string reason) {
  Status s = Status::failure(std::move(reason), device);
  if (why != nullptr) *why = s;
  return s;
}

std::string errno_text() { return std::generic_category().message(errno); }

// Raw 8N1 at the given speed, reads returning at once.
bool set_line(int fd, speed_t code) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0) return false;
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

// Port n maps to the value of TRXFLUX_COMn when set and not empty, else to /dev/ttyS(n-1); for
// example, 1 gives /dev/ttyS0.
std::string com_port_device(int n) {
  const std::string name = "TRXFLUX_COM" + std::to_string(n);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  return "/dev/ttyS" + std::to_string(n - 1);
}

std::unique_ptr<PosixSerialPort> PosixSerialPort::open(const std::string& device,
                                                       std::int32_t speed, Status* why) {
  speed_t code{};
  if (!speed_code(speed, code)) {
    fail(why, device, "unsupported speed " + std::to_string(speed));
    return nullptr;
  }
  // Read-only access. O_NOCTTY keeps the port from becoming the controlling terminal, and
  // O_NONBLOCK keeps open from waiting and makes an empty read fail with EAGAIN.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fail(why, device, "cannot be opened: " + errno_text());
    return nullptr;
  }
  if (::isatty(fd) == 0 || !set_line(fd, code)) {
    // errno_text reads errno from the failed isatty or termios call. It is taken before ::close,
    // which could change errno.
    fail(why, device, "is not a usable serial port: " + errno_text());
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PosixSerialPort>(new PosixSerialPort(fd));
}

PosixSerialPort::~PosixSerialPort() {
  if (fd_ >= 0) ::close(fd_);
}

// Reads until the port has nothing waiting and feeds each chunk to the splitter. Returns true when
// it stopped normally (a zero read or EAGAIN), retries after EINTR, and returns false on any other
// read error.
bool PosixSerialPort::drain() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      splitter_.feed(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
      continue;
    }
    if (n == 0) return true;  // raw mode with VMIN 0: nothing waiting
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

LineWait PosixSerialPort::read_line(std::string& line, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + timeout;
  for (;;) {
    // Lines already split are handed out before the closed flag or the clock is checked. Lines
    // received before a hang-up are therefore still returned, and only then is closed reported.
    const LineWait next = splitter_.next(line);
    if (next != LineWait::timeout) return next;
    if (closed_) return LineWait::closed;
    // The deadline is fixed once, so retries after EINTR or partial data never lengthen the wait.
    // The remaining time is rounded up, so 0.3 ms left polls for 1 ms instead of spinning with 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return LineWait::timeout;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      closed_ = true;
      continue;
    }
    if (ready == 0) continue;
    const std::size_t before = splitter_.pending();
    if (!drain()) closed_ = true;
    const bool hung_up = (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    // A hang-up counts as closed only when the drain added no bytes, so data that arrived together
    // with the hang-up is split and returned first.
    if (hung_up && splitter_.pending() == before) closed_ = true;
  }
}

std::unique_ptr<LineSerialPort> open_com_port(std::int32_t n, std::int32_t speed) {
  return PosixSerialPort::open(com_port_device(n), speed);
}

// Each port from 1 to max_com_port is probed by opening it at 9600 baud; the temporary closes the
// port at once, but the open has already set the line to raw mode.
std::vector<int> available_com_ports() {
  std::vector<int> ports;
  for (int n = 1; n <= max_com_port; ++n) {
    if (PosixSerialPort::open(com_port_device(n), 9600) != nullptr) ports.push_back(n);
  }
  return ports;
}

}  // namespace trx
