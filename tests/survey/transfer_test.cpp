// The memory transfer over a scripted port: the line rule, the identification line, each way a
// transfer ends, and the dump file's bytes. Simulated time: a scripted silence returns a
// time-out at once, so the waits of the protocol cost nothing.
#include "survey/transfer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

using std::chrono::milliseconds;

// ---- line rule ----

struct SplitCase {
  // name is shown only in the trace; feeds are handed to the splitter in order before any line is
  // taken.
  const char* name;
  std::vector<std::string> feeds;
  std::vector<std::string> lines;
  LineWait last;  // what next() says after the lines
};

// Feeds each case's pieces, then takes lines until next() reports something other than a line, and
// checks both the lines taken and that final answer.
TEST(LineSplitter, CutsLinesByTheRule) {
  const std::string long135(135, 'x');
  // exact is max_line_bytes long, the longest line accepted. exact + "yy" before an LF, or exact
  // followed by "z" with no LF, is refused as too long.
  const std::string exact(max_line_bytes, 'y');
  const std::vector<SplitCase> cases = {
      {"LF and CR LF", {"a b\nc\r\n"}, {"a b", "c"}, LineWait::timeout},
      {"trailing blanks, tabs and CRs dropped", {"a  \t\r\r\n"}, {"a"}, LineWait::timeout},
      {"leading blanks kept", {"  a\n"}, {"  a"}, LineWait::timeout},
      {"empty lines come as empty", {"\n\r\n"}, {"", ""}, LineWait::timeout},
      {"a line in pieces", {"TR", "X1 1", "2 3", "\r", "\n"}, {"TRX1 12 3"}, LineWait::timeout},
      {"a line without LF waits", {"abc"}, {}, LineWait::timeout},
      {"a lone CR does not end a line", {"a\rb\n"}, {"a\rb"}, LineWait::timeout},
      {"135 characters whole", {long135 + "\n"}, {long135}, LineWait::timeout},
      {"the longest line", {exact + "\n"}, {exact}, LineWait::timeout},
      {"one byte more is refused", {exact + "yy\n"}, {}, LineWait::too_long},
      {"no LF in too many bytes", {exact, "z"}, {}, LineWait::too_long},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    LineSplitter s;
    for (const std::string& f : c.feeds) s.feed(f);
    std::vector<std::string> got;
    std::string line;
    LineWait w;
    while ((w = s.next(line)) == LineWait::line) got.push_back(line);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(w, c.last);
  }
}

// 50,000 rounds of feeding and taking one line, each of which must come back whole while the
// splitter's buffer is compacted.
TEST(LineSplitter, KeepsLinesWhileTheBufferIsCompacted) {
  LineSplitter s;
  std::string line;
  for (int i = 0; i < 50000; ++i) {
    s.feed("line " + std::to_string(i) + "\n");
    ASSERT_EQ(s.next(line), LineWait::line);
    ASSERT_EQ(line, "line " + std::to_string(i));
  }
  // pending() of 0 shows that every fed byte was handed out as part of a line.
  EXPECT_EQ(s.pending(), 0u);
}

// The identification must start with the upper-case word TRX1 (TRX1-B also passes), followed by
// serial and count as integers split by blanks or commas. A negative count is accepted; a
// fraction, a value past the int32 range or a missing count is not.
TEST(Identification, ReadsWordSerialAndCount) {
  struct Case {
    const char* line;
    bool ok;
    std::int32_t serial, count;
  };
  const Case cases[] = {
      {"TRX1 1234 0", true, 1234, 0},      {"TRX1 1234 10", true, 1234, 10},
      {"TRX1-B,77,5", true, 77, 5},        {"TRX1 5 -3", true, 5, -3},
      {"XYZ 1234 10", false, 0, 0},        {"trx1 1234 10", false, 0, 0},
      {"TRX1 1234", false, 0, 0},          {"TRX1 12.5 3", false, 0, 0},
      {"TRX1 99999999999 3", false, 0, 0}, {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto id = parse_identification(c.line);
    ASSERT_EQ(id.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(id->serial, c.serial);
      EXPECT_EQ(id->count, c.count);
    }
  }
}

// port_number reads the digits after the first three characters, and gives nullopt when there are
// none, when a non-digit follows, or when the number is 0.
TEST(PortNumber, FromTheFourthCharacterOn) {
  EXPECT_EQ(port_number("COM1"), 1);
  EXPECT_EQ(port_number("COM12"), 12);
  EXPECT_EQ(port_number("COM"), std::nullopt);
  EXPECT_EQ(port_number(""), std::nullopt);
  EXPECT_EQ(port_number("COMx"), std::nullopt);
  EXPECT_EQ(port_number("COM0"), std::nullopt);
}

// ---- transfers over a scripted port ----

// One step of what the instrument does: send bytes, stay silent for one wait, press "&Stop",
// or hang up.
struct Step {
  // For a silence step, text holds one '.' per wait, so its length counts the waits still to come.
  enum Kind { bytes, silence, stop, hang_up } kind;
  std::string text{};
};
Step send(std::string text) { return {Step::bytes, std::move(text)}; }
Step silence(int waits = 1) {
  return {Step::silence, std::string(static_cast<std::size_t>(waits), '.')};
}
// press_stop and hang_up carry no text.
const Step press_stop{Step::stop};
const Step hang_up{Step::hang_up};

// Serves the script as a port. Lines already split come out first, bytes steps are fed in until a
// line forms, and each silence or stop step costs one time-out that is added to waited without
// sleeping.
class ScriptedPort final : public LineSerialPort {
public:
  ScriptedPort(std::deque<Step> script, std::atomic<bool>& stop, milliseconds& waited)
      : script_(std::move(script)), stop_(stop), waited_(waited) {}
  LineWait read_line(std::string& line, milliseconds timeout) override {
    for (;;) {
      const LineWait next = splitter_.next(line);
      if (next != LineWait::timeout) return next;
      if (script_.empty()) return silent(timeout);  // silent for good
      Step& s = script_.front();
      switch (s.kind) {
        case Step::bytes:
          splitter_.feed(s.text);
          script_.pop_front();
          break;
        case Step::silence:
          // Uses up one wait and drops the step when its last '.' is gone, so silence(3) yields
          // three time-outs.
          s.text.pop_back();
          if (s.text.empty()) script_.pop_front();
          return silent(timeout);
        case Step::stop:
          // Setting stop inside a read makes the run see it at its next check, as if "&Stop" had
          // been pressed during this wait.
          stop_ = true;
          script_.pop_front();
          return silent(timeout);
        // The step is never popped, so every later read also reports closed.
        case Step::hang_up:
          return LineWait::closed;
      }
    }
  }

private:
  LineWait silent(milliseconds timeout) {
    waited_ += timeout;
    return LineWait::timeout;
  }
  std::deque<Step> script_;
  LineSplitter splitter_;
  std::atomic<bool>& stop_;
  milliseconds& waited_;
};

// Keeps the dump in memory. create clears earlier lines, and with fail_after at 0 or more, append
// fails once that many lines are held, giving a disk-full reason that names TRX1_Mem.asc; -1 never
// fails.
class MemoryDump final : public DumpSink {
public:
  Status create() override {
    created = true;
    lines.clear();
    return Status::success();
  }
  Status append(std::string_view line) override {
    if (fail_after >= 0 && static_cast<int>(lines.size()) >= fail_after) {
      return Status::failure("cannot be written: No space left on device", "TRX1_Mem.asc");
    }
    lines.emplace_back(line);
    return Status::success();
  }
  Status close() override { return Status::success(); }
  bool created = false;
  int fail_after = -1;
  std::vector<std::string> lines;
};

// Logs the open, each wait attempt and the identification in order, and keeps only the last line
// number passed to reading.
class Recorder final : public TransferEvents {
public:
  void port_opened() override { log.push_back("open"); }
  void waiting(int attempt) override { log.push_back("wait " + std::to_string(attempt)); }
  void identified(const Identification& id) override {
    log.push_back("id " + std::to_string(id.serial) + " " + std::to_string(id.count));
  }
  void reading(std::int32_t line) override { last_read = line; }
  std::vector<std::string> log;
  std::int32_t last_read = 0;
};

struct TransferRunFixture {
  TransferOutcome out;
  MemoryDump dump;
  Recorder events;
  milliseconds waited{0};
  int opened_port = 0;
  int opened_speed = 0;
};

// The seconds digit is i % 10 and the last word is i, so lines with different i differ.
std::string data_line(int i) {
  return "S 01.02.2019 12:00:0" + std::to_string(i % 10) + " 1 " + std::to_string(i);
}

// The opener records the port and speed it is given and moves the script into a ScriptedPort. The
// default settings (not USB, COM3 at 9600) are expected to open port 3 at 9600.
void transfer(TransferRunFixture& r, std::deque<Step> script,
              TransferSettings settings = {false, "COM3", 9600}) {
  std::atomic<bool> stop{false};
  const PortOpener opener = [&](std::int32_t port, std::int32_t speed) {
    r.opened_port = port;
    r.opened_speed = speed;
    return std::make_unique<ScriptedPort>(std::move(script), stop, r.waited);
  };
  TransferRun run(std::move(settings), opener, r.dump, r.events);
  r.out = run.run(stop);
}

struct TransferCase {
  const char* name;
  std::deque<Step> script;
  TransferResult result;
  std::size_t lines;  // data lines in the dump
  std::optional<std::int32_t> serial;
  bool detail;  // a reason is given
};

// Each case scripts the instrument and checks the result, the data lines written to the dump, the
// serial reported and whether a reason is given. Every case must create the dump and open port 3
// at 9600.
TEST(TransferRun, EndsAsTheInstrumentBehaves) {
  const std::string ten = "TRX1 1234 10\n";
  // Three data lines ending in LF, CR LF and trailing blanks, so the dump line count does not
  // depend on the line end.
  const std::string l1 = data_line(1) + "\n", l2 = data_line(2) + "\r\n",
                    l3 = data_line(3) + "  \n";
  // In scripted time-outs, 95 silent reads still allow the identification but 100 end in time_out.
  // During the data, 29 silent reads pass but 30 end in comm_error.
  const std::vector<TransferCase> cases = {
      {"nothing announced", {send("TRX1 1234 0\n")}, TransferResult::ok, 0, 1234, false},
      {"not an instrument", {send("XYZ 1234 10\n")}, TransferResult::comm_error, 0, {}, true},
      {"an empty identification", {send("\r\n")}, TransferResult::comm_error, 0, {}, true},
      {"all lines",
       {send("TRX1 7 3\n" + l1 + l2), silence(2), send(l3)},
       TransferResult::ok,
       3,
       7,
       false},
      {"End as fourth of ten",
       {send(ten + l1 + l2 + l3 + "End of memory\n" + l1)},
       TransferResult::ok,
       3,
       1234,
       false},
      {"identification after 19 silent waits",
       {silence(19 * 5), send("TRX1 5 1\n" + l1)},
       TransferResult::ok,
       1,
       5,
       false},
      {"20 silent waits",
       {silence(20 * 5), send("TRX1 5 1\n" + l1)},
       TransferResult::time_out,
       0,
       {},
       false},
      {"stop while waiting for the identification",
       {silence(3), press_stop, send("TRX1 5 1\n")},
       TransferResult::time_out,
       0,
       {},
       false},
      {"stop during the data",
       {send(ten + l1 + l2), press_stop, send(l3)},
       TransferResult::cancelled,
       2,
       1234,
       false},
      {"silent for 3 s mid-data",
       {send(ten + l1), silence(30), send(l2)},
       TransferResult::comm_error,
       1,
       1234,
       true},
      {"silent for just under 3 s",
       {send("TRX1 9 2\n" + l1), silence(29), send(l2)},
       TransferResult::ok,
       2,
       9,
       false},
      {"an empty data line",
       {send(ten + l1 + "\n" + l2)},
       TransferResult::comm_error,
       1,
       1234,
       true},
      {"hung up mid-data", {send(ten + l1), hang_up}, TransferResult::comm_error, 1, 1234, true},
      {"garbage without line ends",
       {send(ten + l1 + std::string(5000, '\x7f'))},
       TransferResult::comm_error,
       1,
       1234,
       true},
      {"a 135-character line whole",
       {send("TRX1 1 1\n" + std::string(135, 'z') + "\n")},
       TransferResult::ok,
       1,
       1,
       false},
  };
  // Each case gets a fresh fixture, and its script is copied into transfer because cases is const.
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransferRunFixture r;
    transfer(r, c.script);
    EXPECT_EQ(r.out.result, c.result);
    EXPECT_EQ(r.dump.lines.size(), c.lines);
    EXPECT_EQ(r.out.lines_written, static_cast<std::int64_t>(c.lines));
    EXPECT_EQ(r.out.serial, c.serial);
    // detail holds the reason; its message is printed when the expectation about having one fails.
    EXPECT_EQ(!r.out.detail.ok(), c.detail) << r.out.detail.message();
    EXPECT_TRUE(r.dump.created);
    EXPECT_EQ(r.opened_port, 3);
    EXPECT_EQ(r.opened_speed, 9600);
  }
}

// An empty script is silent for good. The run logs open, then wait 1 to wait 20, and gives up
// after 10 s of scripted waits, 500 ms per wait.
TEST(TransferRun, TwentyWaitsOfHalfASecondAreReported) {
  TransferRunFixture r;
  transfer(r, {});
  EXPECT_EQ(r.out.result, TransferResult::time_out);
  EXPECT_EQ(r.waited, milliseconds(10000));
  ASSERT_EQ(r.events.log.size(), 21u);
  EXPECT_EQ(r.events.log.front(), "open");
  EXPECT_EQ(r.events.log[1], "wait 1");
  EXPECT_EQ(r.events.log.back(), "wait 20");
}

// The header-like line after the identification counts as a data line (last_read 2 of the 2
// announced) and is written without its trailing tab, blank and CR.
TEST(TransferRun, ReportsIdentificationAndLinesAndKeepsTheLineText) {
  TransferRunFixture r;
  transfer(r, {send("TRX1 42 2\nM Date Time\t \r\n" + data_line(1) + "\n")});
  EXPECT_EQ(r.out.result, TransferResult::ok);
  EXPECT_EQ(r.out.announced, 2);
  EXPECT_EQ(r.events.log, (std::vector<std::string>{"open", "wait 1", "id 42 2"}));
  EXPECT_EQ(r.events.last_read, 2);
  EXPECT_EQ(r.dump.lines, (std::vector<std::string>{"M Date Time", data_line(1)}));
}

// USB, an empty port text and a text without a number from its fourth character all end in
// cannot_open before the opener is called, so no port is recorded and no dump is created.
TEST(TransferRun, OpensNothingForUsbOrAPortTextWithoutNumber) {
  for (const TransferSettings& s :
       {TransferSettings{true, "COM1", 9600}, TransferSettings{false, "", 9600},
        TransferSettings{false, "CO1", 9600}}) {
    TransferRunFixture r;
    transfer(r, {send("TRX1 1 0\n")}, s);
    EXPECT_EQ(r.out.result, TransferResult::cannot_open);
    EXPECT_FALSE(r.dump.created);
    EXPECT_EQ(r.opened_port, 0);
  }
  // A port that does not open leaves the old dump alone.
  MemoryDump dump;
  Recorder events;
  std::atomic<bool> stop{false};
  // An opener that returns nullptr also ends in cannot_open, and the dump is not created.
  TransferRun run(
      {false, "COM2", 9600}, [](std::int32_t, std::int32_t) { return nullptr; }, dump, events);
  EXPECT_EQ(run.run(stop).result, TransferResult::cannot_open);
  EXPECT_FALSE(dump.created);
}

// With fail_after 1 the first data line is written and the second fails; the outcome counts the
// one written line and takes the file name from the sink's failure.
TEST(TransferRun, ADumpThatCannotBeWrittenEndsWithCommErrNamingIt) {
  TransferRunFixture r;
  r.dump.fail_after = 1;
  transfer(r, {send("TRX1 3 3\n" + data_line(1) + "\n" + data_line(2) + "\n")});
  EXPECT_EQ(r.out.result, TransferResult::comm_error);
  EXPECT_EQ(r.out.lines_written, 1);
  EXPECT_EQ(r.out.detail.file, "TRX1_Mem.asc");
}

// ---- the dump file ----

std::deque<Step> three_lines() {
  // Three announced data lines, ending in LF, CR LF and LF.
  return {send("TRX1 3 3\n" + data_line(1) + "\n" + data_line(2) + "\r\n" + data_line(3) + "\n")};
}

// Runs a transfer into a real DumpFile at COM1 and 19200, moving the script into the port when it
// is opened.
TransferOutcome transfer_to_file(DumpFile& file, std::deque<Step> script) {
  std::atomic<bool> stop{false};
  milliseconds waited{0};
  Recorder events;
  TransferRun run(
      {false, "COM1", 19200},
      [&](std::int32_t, std::int32_t) {
        return std::make_unique<ScriptedPort>(std::move(script), stop, waited);
      },
      file, events);
  return run.run(stop);
}

// The dump starts with an empty line and ends every line in CR LF. After the first run the file is
// only "\r\n", so the longer old contents were replaced, not overwritten in place.
TEST(DumpFile, HoldsAnEmptyFirstLineThenTheLinesWithCrLf) {
  test::TempDir dir;
  const std::string path = dir.path("TRX1_Mem.asc");
  test::write_bytes(path, "old dump that is much longer than the new one\r\n");
  DumpFile file(path);
  EXPECT_EQ(transfer_to_file(file, {send("TRX1 1234 0\n")}).result, TransferResult::ok);
  EXPECT_EQ(test::read_bytes(path), "\r\n");
  EXPECT_EQ(transfer_to_file(file, three_lines()).result, TransferResult::ok);
  EXPECT_EQ(test::read_bytes(path),
            "\r\n" + data_line(1) + "\r\n" + data_line(2) + "\r\n" + data_line(3) + "\r\n");
}

// A missing folder cannot be created and /dev/full refuses writes; both end in comm_error with the
// outcome naming the path.
TEST(DumpFile, FailuresEndWithCommErrAndNameTheFile) {
  test::TempDir dir;
  for (const std::string& path : {dir.path("missing/TRX1_Mem.asc"), std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    DumpFile file(path);
    const TransferOutcome out = transfer_to_file(file, three_lines());
    EXPECT_EQ(out.result, TransferResult::comm_error);
    EXPECT_EQ(out.detail.file, path);
  }
}

// ---- on a worker thread ----

// A port that really waits: a line when the test hands one over, else the full time-out.
class SlowPort final : public LineSerialPort {
public:
  // taken_ counts the lines handed out, the first being the identification that announces 1000
  // lines; ready_ counts the lines the test has released.
  explicit SlowPort(std::atomic<int>& lines_ready) : ready_(lines_ready) {}
  LineWait read_line(std::string& line, milliseconds timeout) override {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Polls every 1 ms until the time-out, so a read with nothing released takes the whole
    // time-out in real time.
    while (std::chrono::steady_clock::now() < until) {
      if (ready_.load() > taken_) {
        line = taken_ == 0 ? "TRX1 8 1000" : data_line(taken_);
        ++taken_;
        return LineWait::line;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return LineWait::timeout;
  }

private:
  std::atomic<int>& ready_;
  int taken_ = 0;
};

class CountingEvents final : public TransferEvents {
public:
  void reading(std::int32_t line) override { read = line; }
  std::atomic<std::int32_t> read{0};
};

// The run works on a worker thread while this thread sets stop. Stopping during the identification
// wait gives time_out; stopping during the data gives cancelled, with the three released data
// lines in the dump.
TEST(TransferRun, StopFromAnotherThreadEndsTheRunSoon) {
  for (const bool in_data : {false, true}) {
    SCOPED_TRACE(in_data ? "stop during the data" : "stop while waiting for the identification");
    std::atomic<bool> stop{false};
    // Four lines released for the data case: the identification and three data lines.
    std::atomic<int> ready{in_data ? 4 : 0};
    MemoryDump dump;
    CountingEvents events;
    TransferTiming timing;
    timing.stop_check = milliseconds(20);
    // The port's silence after the last line must outlast any delay of this thread on a busy
    // machine, so the run is still waiting for a line when the stop comes.
    timing.line_timeout = std::chrono::minutes(1);
    TransferRun run(
        {false, "COM1", 9600},
        [&](std::int32_t, std::int32_t) { return std::make_unique<SlowPort>(ready); }, dump, events,
        timing);
    TransferOutcome out;
    std::thread worker([&] { out = run.run(stop); });
    if (in_data) {
      while (events.read.load() < 4) std::this_thread::yield();
    } else {
      // 50 ms with no line released, so the run is still waiting for the identification when stop
      // is set.
      std::this_thread::sleep_for(milliseconds(50));
    }
    stop = true;
    // The worker is joined before out is read, since the worker thread writes it.
    worker.join();
    EXPECT_EQ(out.result, in_data ? TransferResult::cancelled : TransferResult::time_out);
    EXPECT_EQ(dump.lines.size(), in_data ? 3u : 0u);
  }
}

}  // namespace
}  // namespace trx
