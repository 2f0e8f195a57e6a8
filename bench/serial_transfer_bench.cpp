// serial_dump_bench READINGS BAUD: one memory dump of READINGS data lines sent over a socat
// pseudo-terminal pair by a sender that paces its bytes at BAUD (10 bits a byte; a pty does not
// pace by itself), received by the real transfer (worker thread, serial port, line splitter,
// dump file). Prints "<our seconds> <sender seconds> <dump bytes>": ours from the sender's first
// byte to the closed dump, the sender's from its first byte to its last.
#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "survey/ui/serial_port.hpp"
#include "survey/transfer.hpp"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

std::string dump_text(long readings) {
  std::string text = "TRX1 4711 " + std::to_string(readings + 1) + "\r\n";
  text += "M Date Time Line Pos Field\r\n";
  char buf[96];
  for (long i = 0; i < readings; ++i) {
    const int n = std::snprintf(buf, sizeof buf, "S 01.02.2019 %02ld:%02ld:%02ld 1 %ld %.1f\r\n",
                                i / 3600 % 24, i / 60 % 60, i % 60, i % 99999,
                                48000.0 + static_cast<double>(i % 997) * 0.5);
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Writes `text` into fd at `baud`, in slices of 10 ms; returns the first and last write times.
void paced_send(int fd, const std::string& text, long baud, clock_type::time_point& first,
                clock_type::time_point& last) {
  const double bytes_per_second = static_cast<double>(baud) / 10.0;
  first = clock_type::now();
  std::size_t sent = 0;
  while (sent < text.size()) {
    const double elapsed = std::chrono::duration<double>(clock_type::now() - first).count();
    const auto allowed =
        std::min(text.size(), static_cast<std::size_t>(elapsed * bytes_per_second) + 1);
    while (sent < allowed) {
      const ssize_t n = ::write(fd, text.data() + sent, allowed - sent);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    last = clock_type::now();
    if (sent < text.size()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: serial_dump_bench READINGS BAUD\n");
    return 2;
  }
  QCoreApplication app(argc, argv);  // the serial port needs it, as in the program
  const long readings = std::atol(argv[1]);
  const long baud = std::atol(argv[2]);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("serial-dump-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string port = (dir / "com1").string(), instrument = (dir / "instrument").string();
  const std::string a = "PTY,rawer,link=" + port, b = "PTY,rawer,link=" + instrument;
  char* args[] = {const_cast<char*>("socat"), const_cast<char*>(a.c_str()),
                  const_cast<char*>(b.c_str()), nullptr};
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "socat", nullptr, nullptr, args, environ) != 0) return 1;
  while (!std::filesystem::exists(port) || !std::filesystem::exists(instrument)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const int fd = ::open(instrument.c_str(), O_WRONLY | O_NOCTTY);
  ::setenv("TRXFLUX_COM1", port.c_str(), 1);

  const std::string text = dump_text(readings);
  trx::DumpFile dump((dir / "TRX1_Mem.asc").string());
  trx::TransferEvents events;
  std::atomic<bool> stop{false};
  trx::TransferRun run({false, "COM1", 19200}, trx::open_com_port, dump, events);
  trx::TransferOutcome out;
  clock_type::time_point done;
  std::thread worker([&] {
    out = run.run(stop);
    done = clock_type::now();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the port is open
  clock_type::time_point first, last;
  paced_send(fd, text, baud, first, last);
  worker.join();

  const auto dump_bytes = std::filesystem::file_size(dump.path());
  ::close(fd);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(dir);
  if (out.result != trx::TransferResult::ok || out.lines_written != readings + 1) {
    std::fprintf(stderr, "transfer failed: %d, %lld lines, %s\n", static_cast<int>(out.result),
                 static_cast<long long>(out.lines_written), out.detail.message().c_str());
    return 1;
  }
  std::printf("%.3f %.3f %llu\n", std::chrono::duration<double>(done - first).count(),
              std::chrono::duration<double>(last - first).count(),
              static_cast<unsigned long long>(dump_bytes));
  return 0;
}
