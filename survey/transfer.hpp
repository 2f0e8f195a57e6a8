// The memory transfer from the magnetometer: over a serial line the instrument sends one
// identification line ("TRX1 <serial> <number of data lines>") and then its data lines, which
// are written to the dump file "TRX1_Mem.asc" (an empty first line, then each data line, CR LF
// ends). The program only listens. "&Load to Mem" reads the dump as a native text data file.
//
// Protocol (times are maxima; a line that arrives ends a wait at once):
//   - wait for the identification line: up to 20 waits of 500 ms, the status saying which wait;
//   - an identification line that does not read as a word starting with "TRX1", a serial and a
//     count (free-form), or an empty line, is a communication error; a count of 0 or less ends
//     the transfer at once with OK;
//   - then up to `count` data lines, each within 3 s; a line beginning with "End" ends the
//     transfer early with OK.
// The stop flag is looked at every 100 ms at most: while waiting for the identification it
// ends the transfer with Time Out, while reading data with Operation Cancel.
//
// Thread rule: run() is made for a worker thread; it touches only its port, its dump sink, its
// events and the stop flag (read only). Ownership: the run owns the port it opens; the dump and
// the events belong to the caller and must outlive run(). Failure: every end is a
// TransferResult; the outcome's `detail` says why a communication error happened (the dump
// that could not be written, a silent or closed port, a line too long) and keeps the lines
// already received in the dump.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frame/status.hpp"
#include "survey/serialline.hpp"

namespace trx {

// Name of the dump file (in the writable data folder).
inline constexpr std::string_view transfer_dump_name = "TRX1_Mem.asc";

// How a transfer ended; the status text is string 9012 + the code, then " !".
enum class TransferResult : int {
  ok = 0,           // all announced lines, an "End" line, or nothing announced
  cannot_open = 1,  // "USB" chosen, no usable port text, or the port did not open
  cancelled = 2,    // stopped while data lines were read
  time_out = 3,     // no identification line in 20 waits, or stopped while waiting for it
  comm_error = 4,   // an empty or unreadable line, a silent or closed port, a dump not written
};

// What the dialog read on the GUI thread before the transfer started.
struct TransferSettings {
  bool usb = false;       // "USB" chosen: nothing is opened
  std::string port_text;  // the chosen port, "COM3"
  std::int32_t speed = 19200;
};

// The instrument's identification line read.
struct Identification {
  std::int32_t serial = 0;
  std::int32_t count = 0;  // data lines announced
};

// Reads "TRX1 1234 10": a free-form word (its first 12 characters count) that must begin with
// "TRX1", then the serial and the count as 32-bit integers. Nothing on any other line.
std::optional<Identification> parse_identification(std::string_view line);

// The port number of a port text ("COM12" gives 12): the integer read from the fourth
// character on. Nothing for a text shorter than 4 characters or without such an integer.
std::optional<std::int32_t> port_number(std::string_view port_text);

// Where received data lines go.
class DumpSink {
public:
  virtual ~DumpSink() = default;
  // Replaces any earlier dump with one holding only the empty first line.
  virtual Status create() = 0;
  // Adds one data line (without its line end).
  virtual Status append(std::string_view line) = 0;
  // Writes out what is buffered and closes; the dump keeps every line appended.
  virtual Status close() = 0;

protected:
  DumpSink() = default;
  DumpSink(const DumpSink&) = default;
  DumpSink& operator=(const DumpSink&) = default;
};

// The dump as a file: buffered writes, CR LF line ends, checked on every write and on close.
class DumpFile final : public DumpSink {
public:
  explicit DumpFile(std::string path) : path_(std::move(path)) {}
  ~DumpFile() override;
  DumpFile(const DumpFile&) = delete;
  DumpFile& operator=(const DumpFile&) = delete;

  Status create() override;
  Status append(std::string_view line) override;
  Status close() override;
  [[nodiscard]] const std::string& path() const noexcept { return path_; }

private:
  Status write(std::string_view bytes);
  std::string path_;
  std::FILE* file_ = nullptr;
};

// What the transfer reports while it runs (called on the worker thread).
class TransferEvents {
public:
  virtual ~TransferEvents() = default;
  virtual void port_opened() {}             // status "Open serial port..."
  virtual void waiting(int /*attempt*/) {}  // status "Wait response..." + attempt (1..20)
  // A valid identification with lines to come: serial and count are shown.
  virtual void identified(const Identification& /*id*/) {}
  virtual void reading(std::int32_t /*line*/) {}  // status "Reading data..." + line (1-based)
};

// Opens port n at the given speed; nullptr when it cannot be opened.
using PortOpener =
    std::function<std::unique_ptr<LineSerialPort>(std::int32_t port, std::int32_t speed)>;

struct TransferOutcome {
  TransferResult result = TransferResult::ok;
  std::optional<std::int32_t> serial;  // from a valid identification line
  std::int32_t announced = 0;          // data lines announced (0 when none came)
  std::int64_t lines_written = 0;      // data lines in the dump
  Status detail;                       // why, for a communication error; ok otherwise
};

// Waits of the protocol; tests may shorten them.
struct TransferTiming {
  std::chrono::milliseconds identification_wait{500};
  int identification_attempts = 20;
  std::chrono::milliseconds line_timeout{3000};
  std::chrono::milliseconds stop_check{100};  // longest wait before the stop flag is seen
};

// One transfer: open, identify, read the data lines into the dump, close.
class TransferRun final {
public:
  TransferRun(TransferSettings settings, PortOpener opener, DumpSink& dump, TransferEvents& events,
              TransferTiming timing = {});

  // Runs the transfer to its end. `stop` is only read.
  TransferOutcome run(const std::atomic<bool>& stop);

private:
  TransferResult identify(LineSerialPort& port, const std::atomic<bool>& stop,
                          TransferOutcome& out);
  TransferResult read_data(LineSerialPort& port, const std::atomic<bool>& stop,
                           TransferOutcome& out);
  // Waits up to `timeout` in steps of timing_.stop_check; `stopped` tells whether the stop
  // flag ended the wait.
  LineWait wait_line(LineSerialPort& port, std::string& line, std::chrono::milliseconds timeout,
                     const std::atomic<bool>& stop, bool& stopped);

  TransferSettings settings_;
  PortOpener opener_;
  DumpSink& dump_;
  TransferEvents& events_;
  TransferTiming timing_;
};

}  // namespace trx
