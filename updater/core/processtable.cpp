// The /proc process table.
#include "updater/core/processtable.hpp"

#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace frelvane {

namespace {

// The kernel adds this suffix to the target of /proc/<pid>/exe once the program file has been
// unlinked or replaced. Cutting it off lets a process still running an old copy match the path of
// the file that replaced it.
constexpr std::string_view kDeletedSuffix = " (deleted)";

// A pid file descriptor, or -1 where the kernel has none.
int OpenPidFd(int pid) {
#ifdef SYS_pidfd_open
  // Returns -1 with errno set on failure. ESRCH means the pid names no process, and Terminate
  // reads that as "already gone".
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  // ENOSYS rather than ESRCH, so that Terminate does not take a missing pidfd for a process that
  // has ended; it falls back to kill instead.
  errno = ENOSYS;
  return -1;
#endif
}

bool SendSignal(int pidfd, int pid, int signal) {
#ifdef SYS_pidfd_send_signal
  // A pidfd is tied to the very process that was opened, so a pid reused after its end is never
  // signalled. Without a pidfd the signal goes to the pid by number.
  if (pidfd >= 0) return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#endif
  (void)pidfd;
  return ::kill(pid, signal) == 0;
}

// Signal 0 only tests for existence. EPERM means the process exists under another user, so only
// ESRCH counts as gone.
bool Gone(int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Waits until the process ended (it may linger as a zombie of its parent) or the time is up.
bool WaitForEnd(int pidfd, int pid, std::chrono::milliseconds limit) {
  if (pidfd >= 0) {
    // The pidfd turns readable (POLLIN) when the process ends, and the timeout is the limit in
    // milliseconds. r is 0 on timeout and positive once the process has ended.
    pollfd p{pidfd, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (r < 0 && errno == EINTR);
    return r > 0;
  }
  const auto end = std::chrono::steady_clock::now() + limit;
  // Fallback without a pidfd: checks every 10 ms until the deadline, then once more so that an end
  // in the last slice still counts.
  while (std::chrono::steady_clock::now() < end) {
    if (Gone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Gone(pid);
}

}  // namespace

std::vector<ProcessInfo> ProcProcessTable::List() {
  std::vector<ProcessInfo> out;
  DIR* dir = ::opendir("/proc");
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only all-digit names such as "1234" are processes; entries like "self" or "cpuinfo" fail the
    // end check.
    if (pid <= 0 || !end || *end != '\0') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    // The owner of the /proc/<pid> folder serves as the process's user id, which
    // FindProcessesByPath compares with the effective uid.
    if (::stat(base.c_str(), &st) != 0) continue;
    char buffer[PATH_MAX];
    // readlink does not add a NUL, so the string is built from n bytes. Processes whose exe link
    // cannot be read (kernel threads, other users' processes) are left out.
    const ssize_t n = ::readlink((base + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) continue;
    std::string exe(buffer, static_cast<std::size_t>(n));
    if (EndsWith(exe, kDeletedSuffix)) exe.resize(exe.size() - kDeletedSuffix.size());
    out.push_back({static_cast<int>(pid), st.st_uid, std::move(exe)});
  }
  ::closedir(dir);
  return out;
}

bool ProcProcessTable::Terminate(int pid, std::chrono::milliseconds grace) {
  const int pidfd = OpenPidFd(pid);
  // With ENOSYS, pidfd stays -1 and every later step uses kill on the pid.
  if (pidfd < 0 && errno == ESRCH) return true;
  bool ended = false;
  // ESRCH here means the process ended before SIGTERM arrived. Any other failure still leads to
  // the wait and, if needed, SIGKILL.
  if (!SendSignal(pidfd, pid, SIGTERM) && errno == ESRCH) {
    ended = true;
  } else {
    ended = WaitForEnd(pidfd, pid, grace);
    if (!ended) {
      // After SIGKILL a fixed 5-second wait decides the result, whatever grace was.
      SendSignal(pidfd, pid, SIGKILL);
      ended = WaitForEnd(pidfd, pid, std::chrono::milliseconds(5000));
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

IProcessTable& RealProcessTable() {
  static ProcProcessTable table;
  return table;
}

// Example: with appDir "/opt/app", the text "bin\\..\\tool" becomes "/opt/app/bin/../tool", then
// "/opt/app/tool". A ".." above the root gives an empty result.
std::string CanonicalProgramPath(const std::string& appDir, const std::string& text) {
  std::string v = ReplaceAll(Trim(text), "\\", "/");
  if (v.empty()) return {};
  if (v.front() != '/') v = appDir + "/" + v;
  const auto lexical = LexicalPath(v);
  if (!lexical) return {};
  const auto real = RealPrefix(*lexical);
  // When RealPrefix fails on a dangling link, the lexical form is still returned, so the path can
  // be compared by name.
  return real ? *real : *lexical;
}

std::vector<int> FindProcessesByPath(IProcessTable& table, const std::string& canonicalPath) {
  std::vector<int> pids;
  if (canonicalPath.empty()) return pids;
  const uid_t self = ::geteuid();
  const int own = static_cast<int>(::getpid());
  for (const auto& p : table.List()) {
    // The comparison is byte for byte, so canonicalPath must be in the resolved form the kernel
    // reports for exe, as CanonicalProgramPath gives it.
    if (p.pid != own && p.uid == self && p.exe == canonicalPath) pids.push_back(p.pid);
  }
  return pids;
}

int KillProcessByPath(IProcessTable& table, const std::string& canonicalPath,
                      std::chrono::milliseconds grace) {
  const auto pids = FindProcessesByPath(table, canonicalPath);
  // Terminate's result is ignored; the count returned is of processes found, not of processes
  // ended.
  for (const int pid : pids) table.Terminate(pid, grace);
  return static_cast<int>(pids.size());
}

}  // namespace frelvane
