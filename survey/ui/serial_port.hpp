// The serial ports the memory transfer reads: COM n of the user interface is the device
// /dev/ttyS<n-1>, unless the environment variable TRXFLUX_COM<n> names another device (tests
// point it at one end of a pseudo-terminal pair). Ports are opened read only, raw, 8 data bits,
// no parity, one stop bit, no flow control; the program never writes to the instrument.
//
// Over Qt's serial port, used blocking (no event loop). Thread rule: a port is a Qt object and
// belongs to the thread that opened it; it is read and destroyed there. Opening gives a plain
// worker thread the event machinery Qt's port sets up when it opens (this needs the program's
// Qt application object). Opening and probing may run on any thread while the environment does
// not change. Ownership: the port owns the device and releases it
// when destroyed. Failure: opening returns nullptr (and the reason, when asked); reads say why
// no line came.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/status.hpp"
#include "survey/serialline.hpp"

class QSerialPort;

namespace trx {

// Ports the probe tries: COM1 to COM20.
inline constexpr int max_com_port = 20;

// The device of port n (n >= 1).
std::string com_port_device(int n);

// A serial device read line by line (see survey/serialline.hpp for the line rule).
class SerialPort final : public LineSerialPort {
public:
  // Opens `device` (a serial device or a terminal; a full path such as a pseudo-terminal is
  // taken as it stands) and sets it to `speed` baud (300 to 115200, the standard rates).
  // nullptr on failure; `why` (optional) receives the reason with the device.
  static std::unique_ptr<SerialPort> open(const std::string& device, std::int32_t speed,
                                          Status* why = nullptr);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Waits for data (no sleeping): returns as soon as a line is whole. After the device hung
  // up or failed, the lines already received are still given, then `closed`.
  LineWait read_line(std::string& line, std::chrono::milliseconds timeout) override;

private:
  explicit SerialPort(std::unique_ptr<QSerialPort> port);
  // Moves what the port has received into the splitter.
  void take_received();

  std::unique_ptr<QSerialPort> port_;
  bool closed_ = false;
  LineSplitter splitter_;
};

// Opens COM n at `speed`; nullptr when it does not open.
std::unique_ptr<LineSerialPort> open_com_port(std::int32_t n, std::int32_t speed);

// The ports among COM1..COM20 that open (each is released again at once), in order. A port
// left at its default device is tried only when the system lists that device as a serial port.
std::vector<int> available_com_ports();

}  // namespace trx
