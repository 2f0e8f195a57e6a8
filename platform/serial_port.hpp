// The serial ports the memory transfer reads: COM n of the user interface is the device
// /dev/ttyS<n-1>, unless the environment variable TRXFLUX_COM<n> names another device (tests
// point it at one end of a pseudo-terminal pair). Ports are opened read only, raw, 8 data bits,
// no parity, one stop bit, no flow control; the program never writes to the instrument.
//
// Plain C++ over POSIX termios and poll(); no Qt. Thread rule: a port belongs to the thread
// that reads it; opening and probing may run on any thread while the environment does not
// change. Ownership: the port owns its file descriptor and closes it when destroyed. Failure:
// opening returns nullptr (and the reason, when asked); reads say why no line came.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/status.hpp"
#include "survey/serialline.hpp"

namespace trx {

// Ports the probe tries: COM1 to COM20.
inline constexpr int max_com_port = 20;

// The device of port n (n >= 1).
std::string com_port_device(int n);

// A serial device read line by line (see survey/serialline.hpp for the line rule).
class PosixSerialPort final : public LineSerialPort {
public:
  // Opens `device` (it must be a terminal) and sets it to `speed` baud (300 to 115200, the
  // standard rates). nullptr on failure; `why` (optional) receives the reason with the device.
  static std::unique_ptr<PosixSerialPort> open(const std::string& device, std::int32_t speed,
                                               Status* why = nullptr);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  // Waits with poll() (no sleeping): returns as soon as a line is whole. After the device hung
  // up, the lines already received are still given, then `closed`.
  LineWait read_line(std::string& line, std::chrono::milliseconds timeout) override;

private:
  explicit PosixSerialPort(int fd) : fd_(fd) {}
  // Reads what is there; false when the device hung up or failed.
  bool drain();

  int fd_ = -1;
  bool closed_ = false;
  LineSplitter splitter_;
  std::vector<char> buffer_ = std::vector<char>(std::size_t{1} << 16);
};

// Opens COM n at `speed`; nullptr when it does not open.
std::unique_ptr<LineSerialPort> open_com_port(std::int32_t n, std::int32_t speed);

// The ports among COM1..COM20 that open (each is released again at once), in order.
std::vector<int> available_com_ports();

}  // namespace trx
