// The memory transfer: identification, data lines, dump file.
#include "survey/transfer.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "frame/freeform.hpp"

namespace trx {
namespace {

// A data line that begins with this word ends the reading of data early with OK. The line itself
// is not written to the dump, and "Ending" ends the reading just as "End" does.
constexpr std::string_view end_word = "End";
constexpr std::string_view id_word = "TRX1";
// Only the first 12 characters of the identification word are looked at, so a word counts exactly
// when it starts with "TRX1", however long it is.
constexpr std::size_t id_word_length = 12;

std::string errno_text(int code) { return std::generic_category().message(code); }

std::string line_too_long_reason() {
  return "the instrument sent a line of more than " + std::to_string(max_line_bytes) + " bytes";
}

// The outcome's reason for a wait that brought no line.
Status failed_wait(LineWait wait, std::string_view what) {
  // Any wait other than too_long or closed falls to the default case. For a data line this
  // includes a timeout, which is reported as the instrument going silent.
  switch (wait) {
    case LineWait::too_long:
      return Status::failure(line_too_long_reason());
    case LineWait::closed:
      return Status::failure("the port closed while waiting for " + std::string(what));
    default:
      return Status::failure("the instrument went silent while sending " + std::string(what));
  }
}

}  // namespace

std::optional<Identification> parse_identification(std::string_view line) {
  std::string word;
  Identification id;
  // The word, the serial and the count are read in that order. If any of them is missing or does
  // not read, there is no identification.
  if (!read_free(line, {&word, &id.serial, &id.count}).ok()) return std::nullopt;
  if (!word.substr(0, id_word_length).starts_with(id_word)) return std::nullopt;
  return id;
}

std::optional<std::int32_t> port_number(std::string_view port_text) {
  // The first three characters are skipped unchecked. "COM12" reads 12 from "12", "COM" alone
  // gives nothing, and n < 1 rejects 0 and negative numbers.
  if (port_text.size() < 4) return std::nullopt;
  std::int32_t n = 0;
  if (!read_free(port_text.substr(3), {&n}).ok() || n < 1) return std::nullopt;
  return n;
}

// ---- DumpFile ----

DumpFile::~DumpFile() {
  if (file_ != nullptr) std::fclose(file_);
}

Status DumpFile::create() {
  // A second create closes the earlier stream first, and "wb" empties any old dump at the same
  // path.
  if (file_ != nullptr) std::fclose(file_);
  file_ = std::fopen(path_.c_str(), "wb");
  if (file_ == nullptr) return Status::failure("cannot be created: " + errno_text(errno), path_);
  // The dump's empty first line is a bare CR LF.
  return write("\r\n");
}

Status DumpFile::append(std::string_view line) {
  Status s = write(line);
  // The line end is written only when the line itself was written.
  if (s.ok()) s = write("\r\n");
  return s;
}

Status DumpFile::write(std::string_view bytes) {
  if (file_ == nullptr) return Status::failure("is not open for writing", path_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return Status::failure("cannot be written: " + errno_text(errno), path_);
  }
  return Status::success();
}

Status DumpFile::close() {
  if (file_ == nullptr) return Status::success();
  const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  // errno is saved before fclose can change it, so a flush failure reports the flush's reason. A
  // flush failure also takes precedence over a close failure.
  const int flush_error = errno;
  const bool closed = std::fclose(file_) == 0;
  // file_ is cleared whatever fclose returned, so neither the destructor nor a later close touches
  // the stream again.
  file_ = nullptr;
  if (!flushed) return Status::failure("cannot be written: " + errno_text(flush_error), path_);
  if (!closed) return Status::failure("cannot be closed: " + errno_text(errno), path_);
  return Status::success();
}

// ---- TransferRun ----

TransferRun::TransferRun(TransferSettings settings, PortOpener opener, DumpSink& dump,
                         TransferEvents& events, TransferTiming timing)
    : settings_(std::move(settings)),
      opener_(std::move(opener)),
      dump_(dump),
      events_(events),
      timing_(timing) {}

TransferOutcome TransferRun::run(const std::atomic<bool>& stop) {
  TransferOutcome out;
  out.result = TransferResult::cannot_open;
  // The result is set to cannot_open beforehand, so every early return reports that.
  if (settings_.usb) return out;
  const std::optional<std::int32_t> n = port_number(settings_.port_text);
  if (!n) return out;
  // A missing opener counts as a port that did not open.
  std::unique_ptr<LineSerialPort> port = opener_ ? opener_(*n, settings_.speed) : nullptr;
  if (!port) return out;

  // The dump is created only after the port opened, so a failed open leaves an earlier dump as it
  // was.
  out.detail = dump_.create();
  if (!out.detail.ok()) {
    out.result = TransferResult::comm_error;
    return out;
  }
  events_.port_opened();
  out.result = identify(*port, stop, out);
  if (out.result == TransferResult::ok && out.announced > 0)
    out.result = read_data(*port, stop, out);
  port.reset();

  // The dump is closed on every path after it was created. A close failure turns the result into
  // comm_error but keeps an earlier reason: after a silent data line, detail still names that
  // line.
  const Status closed = dump_.close();
  if (!closed.ok()) {
    out.result = TransferResult::comm_error;
    if (out.detail.ok()) out.detail = closed;
  }
  return out;
}

TransferResult TransferRun::identify(LineSerialPort& port, const std::atomic<bool>& stop,
                                     TransferOutcome& out) {
  std::string line;
  // With the default timing this allows 20 waits of 500 ms, about 10 s. A timed-out wait moves on
  // to the next attempt.
  for (int attempt = 1; attempt <= timing_.identification_attempts; ++attempt) {
    if (stop.load()) return TransferResult::time_out;
    events_.waiting(attempt);
    bool stopped = false;
    const LineWait wait = wait_line(port, line, timing_.identification_wait, stop, stopped);
    if (stopped) return TransferResult::time_out;
    if (wait == LineWait::timeout) continue;
    if (wait != LineWait::line) {
      out.detail = failed_wait(wait, "the identification line");
      return TransferResult::comm_error;
    }
    const std::optional<Identification> id = parse_identification(line);
    if (!id) {
      out.detail =
          Status::failure(line.empty() ? std::string("the identification line is empty")
                                       : "not an identification line: " + quote_excerpt(line));
      return TransferResult::comm_error;
    }
    out.serial = id->serial;
    // A negative count is clamped to 0, so the identified event is sent only when lines are to
    // come.
    out.announced = std::max(id->count, 0);
    if (out.announced > 0) events_.identified(*id);
    return TransferResult::ok;
  }
  return TransferResult::time_out;
}

TransferResult TransferRun::read_data(LineSerialPort& port, const std::atomic<bool>& stop,
                                      TransferOutcome& out) {
  std::string line;
  // The loop stops after the announced count even if the instrument keeps sending.
  for (std::int32_t n = 1; n <= out.announced; ++n) {
    if (stop.load()) return TransferResult::cancelled;
    events_.reading(n);
    bool stopped = false;
    const LineWait wait = wait_line(port, line, timing_.line_timeout, stop, stopped);
    if (stopped) return TransferResult::cancelled;
    const auto what = [&] {
      return "data line " + std::to_string(n) + " of " + std::to_string(out.announced);
    };
    if (wait != LineWait::line) {
      out.detail = failed_wait(wait, what());
      return TransferResult::comm_error;
    }
    if (line.empty()) {
      out.detail = Status::failure(what() + " is empty");
      return TransferResult::comm_error;
    }
    if (line.starts_with(end_word)) break;
    out.detail = dump_.append(line);
    if (!out.detail.ok()) return TransferResult::comm_error;
    ++out.lines_written;
  }
  return TransferResult::ok;
}

LineWait TransferRun::wait_line(LineSerialPort& port, std::string& line,
                                std::chrono::milliseconds timeout, const std::atomic<bool>& stop,
                                bool& stopped) {
  stopped = false;
  std::chrono::milliseconds left = timeout;
  for (;;) {
    // Steps are at most stop_check long. A 3000 ms wait with 100 ms steps makes up to 30 read_line
    // calls, and a line, a close or an over-long line returns at once.
    const std::chrono::milliseconds step = std::min(left, timing_.stop_check);
    const LineWait wait = port.read_line(line, step);
    if (wait != LineWait::timeout) return wait;
    left -= step;
    // The stop flag is looked at only after a step timed out, so a line that arrived in that step
    // is still returned.
    if (stop.load()) {
      stopped = true;
      return LineWait::timeout;
    }
    if (left.count() <= 0) return LineWait::timeout;
  }
}

}  // namespace trx
