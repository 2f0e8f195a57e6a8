// The instrument's serial line as the memory transfer sees it: a source of whole text lines
// with a time-out, and the splitter that cuts received bytes into those lines.
//
// Line rule: a line ends at LF; CR bytes and blanks (space, tab) at its end are dropped. A line
// is taken whole whatever its length up to max_line_bytes; a longer one (counted before its
// LF) is refused as damage, so a device sending garbage without line ends cannot grow the
// buffer without bound.
//
// Thread rule: a LineSplitter or a LineSerialPort belongs to one thread (the transfer worker).
// Ownership: the splitter keeps its own copy of the bytes not yet taken as lines.
// Failure: read_line says why no line came (time-out, a line too long, the device gone).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace trx {

// Longest line accepted, in bytes before its LF.
inline constexpr std::size_t max_line_bytes = 4096;

// Why read_line returned.
enum class LineWait {
  line,      // a whole line was taken
  timeout,   // no whole line within the time-out (bytes of a started line are kept)
  too_long,  // more than max_line_bytes arrived without a LF
  closed,    // the device went away or the port failed; nothing more will come
};

// Cuts a stream of bytes into lines by the rule above. Pure: no I/O.
class LineSplitter final {
public:
  // Appends received bytes.
  void feed(std::string_view bytes);
  // Takes the next whole line into `line` (line), or says none is complete yet (timeout), or
  // that the pending bytes hold more than max_line_bytes without a LF (too_long; the splitter
  // then stays in that state).
  LineWait next(std::string& line);
  // True when a whole line (or an over-long one) is waiting.
  [[nodiscard]] bool has_line();
  // Bytes received but not yet taken.
  [[nodiscard]] std::size_t pending() const noexcept { return buffer_.size() - start_; }

private:
  std::string buffer_;
  std::size_t start_ = 0;  // first byte not yet taken
  std::size_t scan_ = 0;   // bytes from start_ on already known to hold no LF
};

// The line source the transfer reads: a serial port opened, set to its speed and 8 data bits,
// no parity, one stop bit, read only (the program never writes to the instrument).
class LineSerialPort {
public:
  virtual ~LineSerialPort() = default;
  // Waits at most `timeout` for the next whole line and takes it. Returns at once when a line
  // is already waiting. A time-out means the full time passed without a whole line.
  virtual LineWait read_line(std::string& line, std::chrono::milliseconds timeout) = 0;

protected:
  LineSerialPort() = default;
  LineSerialPort(const LineSerialPort&) = default;
  LineSerialPort& operator=(const LineSerialPort&) = default;
};

}  // namespace trx
