// Serial ports over Qt's serial port, used blocking on the thread that opened them.
#include "survey/ui/serial_port.hpp"

#include <QByteArray>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QString>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace trx {
namespace {

constexpr std::array<std::int32_t, 9> standard_speeds = {300,   1200,  2400,  4800,  9600,
                                                         19200, 38400, 57600, 115200};

bool is_standard_speed(std::int32_t baud) {
  return std::find(standard_speeds.begin(), standard_speeds.end(), baud) != standard_speeds.end();
}

void fail(Status* why, const std::string& device, std::string reason) {
  if (why != nullptr) *why = Status::failure(std::move(reason), device);
}

// Why the port did not open, in words.
std::string open_failure(const QSerialPort& port) {
  switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
      return "cannot be opened: no such device";
    case QSerialPort::PermissionError:
      return "cannot be opened: in use or access denied";
    case QSerialPort::OpenError:
      return "cannot be opened: already open";
    default:
      return "is not a usable serial port: " + port.errorString().toStdString();
  }
}

// Raw 8N1 at `speed`, no flow control.
bool set_line(QSerialPort& port, std::int32_t speed) {
  return port.setBaudRate(speed) && port.setDataBits(QSerialPort::Data8) &&
         port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
         port.setFlowControl(QSerialPort::NoFlowControl);
}

// Qt's port watches its device with a notifier, which needs an event dispatcher on the thread
// that opens it even when the port is used blocking. A worker thread gets one the first time an
// event loop object is made on it; without the application object Qt can make none.
void ensure_event_dispatcher() {
  if (QThread::currentThread()->eventDispatcher() != nullptr) return;
  if (QCoreApplication::instance() == nullptr) return;
  const QEventLoop loop;
}

std::string default_device(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

// The devices the system lists as serial ports.
std::vector<std::string> system_serial_devices() {
  std::vector<std::string> devices;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    devices.push_back(info.systemLocation().toStdString());
  return devices;
}

}  // namespace

std::string com_port_device(int n) {
  const std::string name = "TRXFLUX_COM" + std::to_string(n);
  const char* value = std::getenv(name.c_str());
  if (value != nullptr && *value != '\0') return value;
  return default_device(n);
}

SerialPort::SerialPort(std::unique_ptr<QSerialPort> port) : port_(std::move(port)) {}

SerialPort::~SerialPort() = default;

std::unique_ptr<SerialPort> SerialPort::open(const std::string& device, std::int32_t speed,
                                             Status* why) {
  if (!is_standard_speed(speed)) {
    fail(why, device, "unsupported speed " + std::to_string(speed));
    return nullptr;
  }
  ensure_event_dispatcher();
  auto port = std::make_unique<QSerialPort>(QString::fromStdString(device));
  if (!port->open(QIODevice::ReadOnly)) {
    fail(why, device, open_failure(*port));
    return nullptr;
  }
  if (!set_line(*port, speed)) {
    fail(why, device, "is not a usable serial port: " + port->errorString().toStdString());
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(std::move(port)));
}

void SerialPort::take_received() {
  if (port_->bytesAvailable() <= 0) return;
  const QByteArray bytes = port_->readAll();
  splitter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

LineWait SerialPort::read_line(std::string& line, std::chrono::milliseconds timeout) {
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline = clock::now() + timeout;
  for (;;) {
    const LineWait next = splitter_.next(line);
    if (next != LineWait::timeout) return next;
    if (closed_) return LineWait::closed;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return LineWait::timeout;
    const bool ready = port_->waitForReadyRead(static_cast<int>(left));
    take_received();
    // A wait that ends without data and without a time-out means the device hung up or failed
    // (a read of nothing after a hang-up, an I/O error, the device removed).
    const QSerialPort::SerialPortError error = port_->error();
    if (!ready && error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
      closed_ = true;
    port_->clearError();
  }
}

std::unique_ptr<LineSerialPort> open_com_port(std::int32_t n, std::int32_t speed) {
  return SerialPort::open(com_port_device(n), speed);
}

std::vector<int> available_com_ports() {
  std::vector<int> ports;
  std::optional<std::vector<std::string>> listed;  // asked for once, when first needed
  for (int n = 1; n <= max_com_port; ++n) {
    const std::string device = com_port_device(n);
    if (device == default_device(n)) {
      if (!listed) listed = system_serial_devices();
      if (std::find(listed->begin(), listed->end(), device) == listed->end()) continue;
    }
    if (SerialPort::open(device, 9600) != nullptr) ports.push_back(n);
  }
  return ports;
}

}  // namespace trx
