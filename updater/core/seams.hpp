#pragma once
// Replaceable services of the updater: clock, fetcher, process launcher, elevation, restart,
// prompter, and the file-system operations whose failures tests must produce (rename, unlink,
// whole-file replacement, append). Tests inject time, network answers, processes, elevation, user
// answers and those file-system faults through them.
// Much of the operating system is not behind a seam: more than twenty core files call POSIX
// directly, for status and link queries (stat, lstat, readlink, realpath), the downloader's part
// files (open, pwrite, ftruncate, statvfs), the temporary files of the archive and package writers
// (write, fsync, fchmod), the private folders and their owner (mkdir, openat, fchown, getpwuid_r),
// folder removal (rmdir, unlinkat), the flock guards of the prefetch and the value store, the host
// channel's socket (socket, connect, bind, poll, send, recv), the /proc process table (kill,
// readlink), access checks (faccessat, geteuid), and dlopen of the window library and of
// registered libraries. Their tests work on real temporary folders, sockets and processes.
// Thread rule: the real implementations are stateless and safe from any thread; fakes say their own.
// Ownership: callers keep the objects alive for as long as the core objects that use them.
// Failure: values (status structs, errno numbers), never exceptions.

#include "updater/core/status.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

class StopRequest;

// Wall clock and sleeping.
class IClock {
public:
  virtual ~IClock() = default;
  // Calendar time in seconds since 1970 (UTC).
  virtual std::time_t Now() const = 0;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public IClock {
public:
  std::time_t Now() const override;
  void Sleep(std::chrono::milliseconds duration) override;
};

// The headers of the final response of a request (after redirects).
struct FetchReply {
  long httpStatus = 0;
  int64_t contentLength = -1;      // -1 when the server gave none
  int64_t contentRangeStart = -1;  // N of "Content-Range: bytes N-M/T"; -1 when absent or malformed
};

// One HTTP(S) request; the body is streamed to a sink. Only http and https are spoken (redirects
// too, and a request that starts on https stays on https), TLS is verified, caches are bypassed.
struct FetchRequest {
  std::string url;
  int64_t rangeStart = -1;  // >= 0: ask for the bytes from this offset on
  int64_t rangeEnd = -1;    // >= rangeStart: ... up to this offset (inclusive) only
  // The headers only (a HEAD request): no body comes, and the connection stays open for the next
  // request. A fetcher that cannot ask so may send the body; the sink may refuse it.
  bool headersOnly = false;
  std::string proxy;      // "host:port" of an http proxy, empty = system settings
  std::string proxyUser;  // empty = none
  std::string proxyPassword;
  std::chrono::seconds connectTimeout{60};
  // This long without a byte (headers or body) once the request went out ends the transfer.
  std::chrono::seconds stallTimeout{30};
  // The low-speed floor: a transfer slower than lowSpeedBytes per second for lowSpeedTime ends
  // (a server dripping a few bytes a second must not hold a fetch for days). 0 bytes: no floor.
  int64_t lowSpeedBytes = 1024;
  std::chrono::seconds lowSpeedTime{60};
  // Called once when the first body block arrived, before it goes to the sink; returning false
  // aborts the transfer. Not called for a reply without a body. May be empty.
  std::function<bool(const FetchReply& reply)> onHeaders;
  // Once set, the transfer ends (aborted) within about a second, idle or not. May be null.
  const StopRequest* stop = nullptr;
};

struct FetchResult {
  bool ok = false;       // the transfer completed (any HTTP status)
  bool aborted = false;  // onHeaders, the sink or the stop request ended it
  FetchReply reply;      // the final response's headers (httpStatus 0: no response)
  std::string error;     // why the transfer failed, for the log (no credentials)
};

class IFetcher {
public:
  virtual ~IFetcher() = default;
  // Receives body blocks; returns false to abort the transfer.
  using Sink = std::function<bool(const char* data, std::size_t size)>;
  virtual FetchResult Fetch(const FetchRequest& request, const Sink& sink) = 0;
};

// A user whose programs an elevated copy starts: ids, groups and the session environment.
struct UserIdentity {
  unsigned uid = 0;
  unsigned gid = 0;
  std::vector<unsigned> groups;          // supplementary groups
  std::vector<std::string> environment;  // "NAME=value", replaces the elevated copy's own
};

// Starting programs: an argument vector, never a shell.
struct LaunchRequest {
  std::vector<std::string> argv;  // argv[0] is the program (absolute path or a name found in PATH)
  std::string workDir;            // empty = inherit
  bool wait = false;              // wait for the end and report its exit code
  // With wait: polled while the program runs; once it answers true the wait ends and the program
  // runs on (LaunchResult::running).
  std::function<bool()> waitUntil;
  // The program runs as this user (groups, group and user set before it starts, its environment
  // instead of this process's); the start fails when they cannot be set. None: this process's.
  std::optional<UserIdentity> asUser;
};

struct LaunchResult {
  bool started = false;
  int exitCode = -1;  // with wait: exit status, or 128 + signal
  int pid = -1;
  bool running = false;  // waitUntil ended the wait
  std::string error;     // why it did not start
  int errorNumber = 0;   // the system's error number of that (ENOENT: no such program), 0: none
};

class IProcessLauncher {
public:
  virtual ~IProcessLauncher() = default;
  virtual LaunchResult Launch(const LaunchRequest& request) = 0;
};

// fork/exec launcher: waits with waitpid when asked, else detaches through a second fork so no
// zombie remains. Exec failures are reported through a close-on-exec pipe.
class PosixProcessLauncher final : public IProcessLauncher {
public:
  LaunchResult Launch(const LaunchRequest& request) override;
};

// Polled while an elevated copy starts: true once the copy runs (it took what it was handed).
using ElevationStarted = std::function<bool()>;

// Starting an elevated copy of the updater.
class IElevation {
public:
  virtual ~IElevation() = default;
  // Starts the updater again with administrator rights and the given arguments (program excluded).
  // With began, waits until began answers true or the start ended (a refused prompt): false when
  // the copy did not start or the start ended before began answered true. Without it, false only
  // when nothing started.
  virtual bool RestartElevated(const std::vector<std::string>& arguments,
                               const ElevationStarted& began = {}) = 0;
  // Starts another program with administrator rights (argument vector, not waited for). Ok, or
  // why it did not start: NotFound (subject: the missing program) when this computer has no
  // program that grants the rights.
  virtual Status RunElevated(const std::vector<std::string>& argv) {
    (void)argv;
    return Status::Error("programs cannot be started with administrator rights here");
  }
  // In an elevated copy: the user who asked for it, as whom the user's own programs start.
  // nullopt when this process is no elevated copy or the user is unknown.
  virtual std::optional<UserIdentity> AskingUser() const { return std::nullopt; }
};

// The asking user of a process running as root under pkexec: PKEXEC_UID (not root), with the
// group, supplementary groups, home and shell the user database gives, and a session environment:
// HOME, USER, LOGNAME, SHELL, a plain PATH, the display, locale and terminal variables of this
// process, and XDG_RUNTIME_DIR and the session bus of /run/user/<uid> when they exist. nullopt
// when not root, PKEXEC_UID is missing, malformed or root, or the user is unknown.
std::optional<UserIdentity> PkexecAskingUser();

// pkexec when present; starts "<pkexec> <own program> arguments..." without waiting.
class PkexecElevation final : public IElevation {
public:
  explicit PkexecElevation(IProcessLauncher& launcher) : launcher_(launcher) {}
  bool RestartElevated(const std::vector<std::string>& arguments,
                       const ElevationStarted& began = {}) override;
  Status RunElevated(const std::vector<std::string>& argv) override;
  std::optional<UserIdentity> AskingUser() const override { return PkexecAskingUser(); }

private:
  IProcessLauncher& launcher_;
};

// Restarting the computer.
class IPower {
public:
  virtual ~IPower() = default;
  // Asks the system to restart; true when the request was accepted.
  virtual bool Reboot() = 0;
};

// logind through "systemctl reboot" (argument vector, not waited for).
class LogindPower final : public IPower {
public:
  explicit LogindPower(IProcessLauncher& launcher) : launcher_(launcher) {}
  bool Reboot() override;

private:
  IProcessLauncher& launcher_;
};

// Questions and messages for the user.
enum class Answer { No = 0, Yes = 1, Cancel = 2, Retry = 3 };

// The buttons of a question box. A box with Cancel answers Cancel to Escape and to closing it.
enum class Buttons { YesNo, YesNoCancel, RetryCancel };

// What a message tells, shown as its box's icon: information, a warning, an error, or none (a
// plain box).
enum class MessageKind { Information, Warning, Error, Plain };

class IPrompter {
public:
  virtual ~IPrompter() = default;
  // Asks with the given buttons; answers one of them (the default when nobody can be asked).
  virtual Answer Ask(const std::string& text, const std::string& title, Buttons buttons,
                     Answer defaultAnswer) = 0;
  Answer AskYesNo(const std::string& text, const std::string& title, Answer defaultAnswer) {
    return Ask(text, title, Buttons::YesNo, defaultAnswer);
  }
  virtual void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) = 0;
};

// Windowless form: answers the default and hands the text to a log function.
class WindowlessPrompter final : public IPrompter {
public:
  explicit WindowlessPrompter(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  Answer Ask(const std::string& text, const std::string& title, Buttons buttons,
             Answer defaultAnswer) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;

private:
  std::function<void(const std::string&)> log_;
};

// The file a replacement of path (an ini the user may have linked elsewhere) is to replace, in
// target: path itself, or the end of the chain of symbolic links it starts (so the link stays and
// the file it leads to gets the new content). Refused, target untouched: a link owned by someone
// other than the writer or root (an elevated copy never writes through a user's link), a chain
// longer than 40 links, and a file with other hard links (a replacement would part it from them,
// and a write in place could leave it half written).
Status ResolveReplaceTarget(const std::string& path, std::string& target);

// File-system operations that can fail in ways tests must produce (EACCES as root, ENOSPC, EXDEV,
// renames that keep failing). Every function returns 0 or an errno value. The default
// implementation calls the system; tests derive and override one function.
class FileSystem {
public:
  virtual ~FileSystem() = default;
  virtual int Rename(const std::string& from, const std::string& to);
  // A second name for a file (a hard link); EEXIST when to exists.
  virtual int Link(const std::string& from, const std::string& to);
  virtual int Unlink(const std::string& path);
  // Replaces the whole file: temporary file in the same folder, every write checked, fsync,
  // rename over the target. A present file without write permission gives EACCES. The mode of a
  // present file is kept; a new file gets 0644.
  virtual int ReplaceFile(const std::string& path, std::string_view contents);
  // Appends bytes with one write on an O_APPEND descriptor (created 0644 when missing).
  virtual int Append(const std::string& path, std::string_view bytes);

  // The process-wide real file system.
  static FileSystem& Real();
};

}  // namespace frelvane
