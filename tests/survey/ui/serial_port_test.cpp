// Serial ports on real pseudo-terminal pairs: the test holds the master side and acts as the
// instrument, the port under test opens the terminal side.
#include "survey/ui/serial_port.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "survey/transfer.hpp"

namespace trx {
namespace {

using std::chrono::milliseconds;

// The serial port needs Qt's application object, as in the program.
class QtEnvironment final : public ::testing::Environment {
public:
  // QCoreApplication keeps references to argc and argv for its whole life, so both are members
  // that outlive it; one application object is created before the first test and destroyed after
  // the last.
  void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
  void TearDown() override { app_.reset(); }

private:
  int argc_ = 1;
  // argv must point at writable characters, so the program name sits in a char buffer that argv_
  // points into rather than in a string literal.
  char name_[16] = "serial_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

// Registration runs during static initialisation, before main; gtest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A pseudo-terminal pair; master() is the instrument's end, device() the port's.
class Pty {
public:
  Pty() {
    char name[256] = {};
    // On failure the test records it and goes on with both descriptors left at -1.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
    device_ = name;
  }
  ~Pty() {
    close_master();
    if (slave_ >= 0) ::close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& device() const { return device_; }
  // The line settings of the terminal (shared by every descriptor open on it).
  termios settings() const {
    termios tio{};
    EXPECT_EQ(::tcgetattr(master_, &tio), 0);
    return tio;
  }
  void send(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Hangs up: the port's side sees the device go away. The terminal side the pair kept open
  // for the test is closed too, so only the port's own descriptor remains.
  void close_master() {
    if (slave_ >= 0) ::close(slave_);
    slave_ = -1;
    if (master_ >= 0) ::close(master_);
    // Resetting both descriptors to -1 makes a second call, and the destructor's own checks, do
    // nothing.
    master_ = -1;
  }

private:
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
};

// Sets and restores TRXFLUX_COM<n>.
class ComVariables {
public:
  // The variable is overwritten if already set; each name is remembered so the destructor unsets
  // it, and setting the same n twice only unsets it twice.
  void set(int n, const std::string& device) {
    const std::string name = "TRXFLUX_COM" + std::to_string(n);
    ::setenv(name.c_str(), device.c_str(), 1);
    names_.push_back(name);
  }
  ~ComVariables() {
    for (const std::string& n : names_) ::unsetenv(n.c_str());
  }

private:
  std::vector<std::string> names_;
};

TEST(SerialPort, ComPortDevices) {
  ComVariables vars;
  // With no TRXFLUX_COM<n> set, COM n maps to /dev/ttyS(n-1): COM1 gives ttyS0, COM12 gives
  // ttyS11.
  EXPECT_EQ(com_port_device(1), "/dev/ttyS0");
  EXPECT_EQ(com_port_device(12), "/dev/ttyS11");
  vars.set(3, "/tmp/instrument");
  EXPECT_EQ(com_port_device(3), "/tmp/instrument");
  // A variable set to nothing counts as unset, so COM4 falls back to /dev/ttyS3.
  vars.set(4, "");
  EXPECT_EQ(com_port_device(4), "/dev/ttyS3");
}

TEST(SerialPort, RefusesWhatIsNoUsablePort) {
  Pty pty;
  struct Case {
    std::string device;
    std::int32_t speed;
  };
  // One path that does not exist, one file that opens but is not a terminal, and one real terminal
  // with 12345, which is no standard rate; each must give nullptr and a failed Status naming that
  // device.
  for (const Case& c :
       {Case{"/nonexistent/port", 9600}, Case{"/dev/null", 9600}, Case{pty.device(), 12345}}) {
    SCOPED_TRACE(c.device);
    Status why;
    EXPECT_EQ(SerialPort::open(c.device, c.speed, &why), nullptr);
    EXPECT_FALSE(why.ok());
    EXPECT_EQ(why.file, c.device);
  }
}

// The access modes of this process's descriptors open on `device`.
std::vector<int> access_modes_of(const std::string& device) {
  std::vector<int> modes;
  // Each entry is a symlink to what the descriptor has open; the error_code overload keeps an
  // entry that cannot be read from throwing, and the empty result it gives matches no device.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != device) continue;
    const int fd = std::stoi(entry.path().filename().string());
    // O_ACCMODE masks off flags such as O_NONBLOCK, leaving just O_RDONLY, O_WRONLY or O_RDWR.
    modes.push_back(::fcntl(fd, F_GETFL) & O_ACCMODE);
  }
  return modes;
}

TEST(SerialPort, OpensReadOnlyRawEightNoneOneAtTheChosenSpeed) {
  Pty pty;
  // The pair itself holds the terminal side open, so its mode is taken first; erasing one match
  // for each earlier entry leaves only the descriptor the port added.
  const std::vector<int> before = access_modes_of(pty.device());
  auto port = SerialPort::open(pty.device(), 19200);
  ASSERT_NE(port, nullptr);
  std::vector<int> added = access_modes_of(pty.device());
  for (const int m : before) added.erase(std::find(added.begin(), added.end(), m));
  EXPECT_EQ(added, std::vector<int>{O_RDONLY});

  // Read through the master, since the settings belong to the terminal rather than to one
  // descriptor.
  const termios tio = pty.settings();
  EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialPort, ReadsLinesAsTheyArriveAndWaitsOutTheTimeOut) {
  Pty pty;
  auto port = SerialPort::open(pty.device(), 9600);
  ASSERT_NE(port, nullptr);
  std::string line;
  EXPECT_EQ(port->read_line(line, milliseconds(30)), LineWait::timeout);
  // The unfinished second line stays buffered across the next timeout; its trailing space only
  // becomes inner once the rest arrives.
  pty.send("TRX1 12 2\r\nS 01.02.2019 ");
  EXPECT_EQ(port->read_line(line, milliseconds(2000)), LineWait::line);
  EXPECT_EQ(line, "TRX1 12 2");
  EXPECT_EQ(port->read_line(line, milliseconds(30)), LineWait::timeout);
  pty.send("12:00:00  \n");
  EXPECT_EQ(port->read_line(line, milliseconds(2000)), LineWait::line);
  // Both "\r\n" and "\n" end a line, and trailing blanks are dropped: "S 01.02.2019 " joined with
  // "12:00:00  " gives "S 01.02.2019 12:00:00".
  EXPECT_EQ(line, "S 01.02.2019 12:00:00");
}

TEST(SerialPort, GivesTheLinesReceivedBeforeAHangUpThenClosed) {
  Pty pty;
  auto port = SerialPort::open(pty.device(), 19200);
  ASSERT_NE(port, nullptr);
  pty.send("one\ntwo\nthree without end");
  std::string line;
  ASSERT_EQ(port->read_line(line, milliseconds(2000)), LineWait::line);
  EXPECT_EQ(line, "one");
  pty.close_master();
  // After the hang-up, complete lines already received are still delivered; "three without end"
  // has no line end, is never returned, and closed repeats.
  ASSERT_EQ(port->read_line(line, milliseconds(2000)), LineWait::line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(port->read_line(line, milliseconds(2000)), LineWait::closed);
  EXPECT_EQ(port->read_line(line, milliseconds(2000)), LineWait::closed);
}

TEST(SerialPort, ProbeListsThePortsThatOpen) {
  Pty a, b;
  ComVariables vars;
  // Every COM variable points at a missing path, so no serial device of the machine is listed and
  // only COM2 and COM17 open.
  for (int n = 1; n <= max_com_port; ++n) vars.set(n, "/nonexistent/com" + std::to_string(n));
  vars.set(2, a.device());
  vars.set(17, b.device());
  EXPECT_EQ(available_com_ports(), (std::vector<int>{2, 17}));
  EXPECT_NE(open_com_port(17, 4800), nullptr);
  EXPECT_EQ(open_com_port(3, 4800), nullptr);
}

// Counts Qt's warnings while it lives (Qt's port complains when its thread lacks what it needs).
class QtWarnings {
public:
  // count is static because a Qt message handler is a plain function with no object; each instance
  // starts it at zero and restores the earlier handler on destruction.
  QtWarnings() : previous_(qInstallMessageHandler(&QtWarnings::record)) { count = 0; }
  ~QtWarnings() { qInstallMessageHandler(previous_); }
  QtWarnings(const QtWarnings&) = delete;
  QtWarnings& operator=(const QtWarnings&) = delete;
  static inline std::atomic<int> count{0};

private:
  static void record(QtMsgType type, const QMessageLogContext&, const QString&) {
    // Debug and info messages are ignored; every other type counts.
    if (type != QtDebugMsg && type != QtInfoMsg) ++count;
  }
  QtMessageHandler previous_;
};

// A whole transfer through a real port opened on a worker thread, the instrument writing from
// the test's thread in pieces.
TEST(SerialPort, CarriesAWholeTransfer) {
  const QtWarnings warnings;
  Pty pty;
  ComVariables vars;
  vars.set(1, pty.device());
  std::string expected;
  std::string sent = "TRX1 321 500\r\n";
  // Odd readings end in "\n", even ones in "\r\n", while expected uses "\r\n" for all and leaves
  // out the header, so the dump must hold only the readings with normalised line ends.
  for (int i = 1; i <= 500; ++i) {
    const std::string l =
        "S 01.02.2019 12:00:00 1 " + std::to_string(i) + " 48000." + std::to_string(i % 10);
    expected += l + "\r\n";
    sent += l + (i % 2 == 0 ? "\r\n" : "\n");
  }
  class Events final : public TransferEvents {
  public:
    void port_opened() override { opened = true; }
    std::atomic<bool> opened{false};
  } events;
  struct Dump final : DumpSink {
    Status create() override { return Status::success(); }
    Status append(std::string_view l) override {
      text.append(l).append("\r\n");
      return Status::success();
    }
    Status close() override { return Status::success(); }
    std::string text;
  } dump;
  std::atomic<bool> stop{false};
  TransferRun run({false, "COM1", 9600}, open_com_port, dump, events);
  TransferOutcome out;
  std::thread worker([&] { out = run.run(stop); });
  while (!events.opened.load()) std::this_thread::sleep_for(milliseconds(1));
  // 700-byte pieces split lines across writes, so the port must join them.
  for (std::size_t at = 0; at < sent.size(); at += 700)
    pty.send(std::string_view(sent).substr(at, 700));
  // stop is never set, so the run must end by itself after the 500 readings the header announces.
  worker.join();
  EXPECT_EQ(out.result, TransferResult::ok) << out.detail.message();
  EXPECT_EQ(out.serial, 321);
  EXPECT_EQ(dump.text, expected);
  // Opening and reading the port on the worker thread must raise no Qt warning.
  EXPECT_EQ(QtWarnings::count.load(), 0);
}

}  // namespace
}  // namespace trx
