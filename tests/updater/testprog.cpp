// A small program for the updater's process tests. What it does depends on its file name:
//   echo*      writes its arguments (NUL-terminated each) to "<own path>.out" and ends;
//   sleep*     writes "<own path>.ready", sleeps the milliseconds of its first argument
//              (default 200), writes "<own path>.done" and ends; SIGTERM ends it at once;
//   count*     appends "begin" to "<own path>.runs", sleeps the milliseconds of its first argument
//              (default 0) and appends "end": runs that overlap show two "begin" lines in a row;
//   stubborn*  ignores SIGTERM, writes "<own path>.ready" and sleeps until it is killed;
//   ids*       writes who it runs as ("<uid> <euid> <gid> <egid> <groups> <HOME> <USER>", the
//              supplementary groups joined by commas) to "<own path>.out";
//   pkexec*    stands in for pkexec when installed set-user-id root: writes "<own path>.asked",
//              becomes root wholly, names the asking user in PKEXEC_UID, keeps of the environment
//              only what the sanitizers read (pkexec too keeps only a few variables) and runs its
//              arguments (127 when it cannot).
// Files are written under a temporary name and renamed, so a reader never sees a partial one.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string OwnPath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  if (FILE* f = std::fopen(temp.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::rename(temp.c_str(), path.c_str());
  }
}

void WriteIds(const std::string& self) {
  const char* home = std::getenv("HOME");
  const char* user = std::getenv("USER");
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  std::string joined;
  for (const gid_t g : groups) joined += (joined.empty() ? "" : ",") + std::to_string(g);
  WriteFile(self + ".out", std::to_string(getuid()) + " " + std::to_string(geteuid()) + " " +
                               std::to_string(getgid()) + " " + std::to_string(getegid()) + " " +
                               (joined.empty() ? "-" : joined) + " " + (home ? home : "-") + " " +
                               (user ? user : "-"));
}

int FakePkexec(char** argv, const std::string& self) {
  const uid_t asking = getuid();
  WriteFile(self + ".asked", "");
  if (!argv[1] || setgroups(0, nullptr) != 0 || setgid(0) != 0 || setuid(0) != 0) return 127;
  std::vector<std::string> kept;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    for (const char* name : {"ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="}) {
      if (entry.rfind(name, 0) == 0) kept.push_back(entry);
    }
  }
  clearenv();
  for (auto& entry : kept) putenv(entry.data());
  setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  setenv("HOME", "/root", 1);
  setenv("PKEXEC_UID", std::to_string(asking).c_str(), 1);
  execv(argv[1], argv + 1);
  return 127;
}

void AppendLine(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string bytes = line + "\n";
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  (void)written;
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = OwnPath();
  const std::string name = self.substr(self.rfind('/') + 1);
  if (name.rfind("echo", 0) == 0) {
    std::string out;
    for (int i = 1; i < argc; ++i) out.append(argv[i], std::strlen(argv[i]) + 1);
    WriteFile(self + ".out", out);
    return 0;
  }
  if (name.rfind("sleep", 0) == 0) {
    WriteFile(self + ".ready", "");
    const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    WriteFile(self + ".done", "");
    return 0;
  }
  if (name.rfind("count", 0) == 0) {
    AppendLine(self + ".runs", "begin");
    const long ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    AppendLine(self + ".runs", "end");
    return 0;
  }
  if (name.rfind("stubborn", 0) == 0) {
    std::signal(SIGTERM, SIG_IGN);
    WriteFile(self + ".ready", "");
    for (;;) pause();
  }
  if (name.rfind("ids", 0) == 0) {
    WriteIds(self);
    return 0;
  }
  if (name.rfind("pkexec", 0) == 0) return FakePkexec(argv, self);
  return 2;
}
