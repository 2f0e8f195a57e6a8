// Fuzzes the memory transfer with what an instrument might send: the first byte picks how the
// bytes arrive (piece size, hang-up or silence at the end), the rest is the stream. Time is
// simulated, so silences cost nothing. Checks that every end is one of the results, that the
// dump holds no more lines than were announced and each line obeys the line rule.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "survey/transfer.hpp"

namespace {

class BytesPort final : public trx::LineSerialPort {
public:
  BytesPort(std::string_view bytes, std::size_t piece, bool hang_up)
      : bytes_(bytes), piece_(piece), hang_up_(hang_up) {}
  trx::LineWait read_line(std::string& line, std::chrono::milliseconds) override {
    for (;;) {
      const trx::LineWait next = splitter_.next(line);
      if (next != trx::LineWait::timeout) return next;
      if (bytes_.empty()) return hang_up_ ? trx::LineWait::closed : trx::LineWait::timeout;
      const std::size_t n = std::min(piece_, bytes_.size());
      splitter_.feed(bytes_.substr(0, n));
      bytes_.remove_prefix(n);
    }
  }

private:
  std::string_view bytes_;
  std::size_t piece_;
  bool hang_up_;
  trx::LineSplitter splitter_;
};

class Lines final : public trx::DumpSink {
public:
  trx::Status create() override { return trx::Status::success(); }
  trx::Status append(std::string_view line) override {
    if (line.empty() || line.size() > trx::max_line_bytes || line.find('\n') != line.npos)
      __builtin_trap();
    const char last = line.back();
    if (last == ' ' || last == '\t' || last == '\r') __builtin_trap();
    ++count;
    return trx::Status::success();
  }
  trx::Status close() override { return trx::Status::success(); }
  std::int64_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = (data[0] & 0x3F) + 1;
  const bool hang_up = (data[0] & 0x40) != 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)trx::parse_identification(stream.substr(0, stream.find('\n')));

  Lines dump;
  trx::TransferEvents events;
  std::atomic<bool> stop{false};
  trx::TransferRun run(
      {false, "COM1", 9600},
      [&](std::int32_t, std::int32_t) {
        return std::make_unique<BytesPort>(stream, piece, hang_up);
      },
      dump, events);
  const trx::TransferOutcome out = run.run(stop);
  const int result = static_cast<int>(out.result);
  if (result < 0 || result > 4 || out.result == trx::TransferResult::cannot_open) __builtin_trap();
  if (out.lines_written != dump.count || out.lines_written > out.announced) __builtin_trap();
  if (out.result == trx::TransferResult::ok && !out.serial) __builtin_trap();
  if (out.result == trx::TransferResult::comm_error && out.detail.ok()) __builtin_trap();
  return 0;
}
