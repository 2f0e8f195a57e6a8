// Real implementations of the replaceable services.
#include "updater/core/seams.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process's own environment: a launch without asUser passes it to the child unchanged, and
// PkexecAskingUser picks session variables from it.
extern char** environ;

namespace frelvane {

std::time_t SystemClock::Now() const { return std::time(nullptr); }

void SystemClock::Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

namespace {

// Finds a program name without "/" in PATH, as a shell would, before the fork.
std::string ResolveProgram(const std::string& name) {
  // A name containing "/" is used as given, relative to the working folder. When PATH is unset, a
  // fixed default list is searched.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    // An empty PATH element, as in "::" or a leading ":", stands for the current folder, as in a
    // shell.
    if (dir.empty()) dir.push_back('.');  // push_back: GCC 12 at -O3 warns wrongly about = "."
    std::string candidate = dir + "/" + name;
    // The first executable match wins. Example: with PATH "/usr/bin:/bin", "pkexec" tries
    // "/usr/bin/pkexec", then "/bin/pkexec". No match returns empty, which Launch reports as
    // ENOENT.
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// write may accept fewer bytes than asked, so the loop continues from where it stopped. On failure
// errno is left for the caller to read.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

constexpr std::chrono::milliseconds kWaitUntilPoll{50};

enum class Waited { Ended, Running, Failed };

// Waits for the child's end (status filled); with until, polls and stops once it answers true.
Waited WaitForChild(pid_t pid, const std::function<bool()>& until, int& status) {
  while (true) {
    // WNOHANG is used only when until is given; otherwise waitpid blocks until the child ends.
    const pid_t done = waitpid(pid, &status, until ? WNOHANG : 0);
    if (done == pid) return Waited::Ended;
    // EINTR is retried; any other error (for example ECHILD) gives Failed.
    if (done < 0 && errno != EINTR) return Waited::Failed;
    if (done == 0) {
      // until is asked only while the child still runs, once every 50 ms.
      if (until()) return Waited::Running;
      std::this_thread::sleep_for(kWaitUntilPoll);
    }
  }
}

// What the child of a launch runs, all prepared before fork.
struct ChildPlan {
  // The pointers and the groups reference point into Launch's locals. The forked child has its own
  // copy of that memory, so they stay valid until execve.
  const char* program;
  char* const* argv;
  const UserIdentity* user;  // null: the launcher's own user and environment
  char* const* environment;
  const std::vector<gid_t>& groups;
  const char* workDir;  // null: the launcher's folder
  bool wait;            // false: detached through a second fork
};

// Reports errno through the pipe and ends the child.
[[noreturn]] void ChildFailed(int errFd) {
  // errno is saved first so that the write cannot change the value being reported.
  int e = errno;
  (void)!write(errFd, &e, sizeof e);
  // _exit rather than exit, so the child does not run the parent's atexit handlers or flush copies
  // of its stdio buffers.
  _exit(127);
}

// The child's part of a launch: only async-signal-safe calls.
[[noreturn]] void RunChild(const ChildPlan& plan, int errFd) {
  // With the double fork, the inner child still holds errFd, so an exec failure of the program
  // reaches the parent. The intermediate child's exit code 0 is then not a result.
  if (!plan.wait) {
    // Detach: the intermediate child ends at once and the program is adopted by init.
    const pid_t inner = fork();
    if (inner < 0) ChildFailed(errFd);
    if (inner > 0) _exit(0);
  }
  // Groups first, then the group, then the user: each later step needs the rights the earlier
  // ones still had.
  const UserIdentity* user = plan.user;
  // setgroups and setgid need root. After setuid the child would no longer have the right to
  // change its groups.
  if (user && (setgroups(plan.groups.size(), plan.groups.data()) != 0 || setgid(user->gid) != 0 ||
               setuid(user->uid) != 0)) {
    ChildFailed(errFd);
  }
  if (plan.workDir && chdir(plan.workDir) != 0) ChildFailed(errFd);
  // execve returns only on failure. On success the O_CLOEXEC pipe end closes, which the parent
  // sees as end of file.
  execve(plan.program, plan.argv, plan.environment);
  ChildFailed(errFd);
}

}  // namespace

LaunchResult PosixProcessLauncher::Launch(const LaunchRequest& request) {
  LaunchResult result;
  if (request.argv.empty() || request.argv[0].empty()) {
    result.error = "no program given";
    return result;
  }
  const std::string program = ResolveProgram(request.argv[0]);
  if (program.empty()) {
    result.error = "program not found: " + request.argv[0];
    result.errorNumber = ENOENT;
    return result;
  }
  // Everything the child needs is prepared before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A user launch gets only the environment built for that user, not this process's environment.
  const UserIdentity* user = request.asUser ? &*request.asUser : nullptr;
  std::vector<char*> userEnv;
  std::vector<gid_t> userGroups;
  if (user) {
    for (const auto& e : user->environment) userEnv.push_back(const_cast<char*>(e.c_str()));
    userEnv.push_back(nullptr);
    userGroups.assign(user->groups.begin(), user->groups.end());
  }
  const ChildPlan child{program.c_str(),
                        argv.data(),
                        user,
                        user ? userEnv.data() : environ,
                        userGroups,
                        request.workDir.empty() ? nullptr : request.workDir.c_str(),
                        request.wait};

  int errPipe[2];
  // O_CLOEXEC makes a successful exec close the write end, so the parent's read returns 0. A
  // failed exec sends the child's errno as an int instead.
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    result.error = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  const bool wait = request.wait;
  const pid_t pid = fork();
  if (pid < 0) {
    result.error = std::string("fork: ") + std::strerror(errno);
    close(errPipe[0]);
    close(errPipe[1]);
    return result;
  }
  if (pid == 0) {
    close(errPipe[0]);
    RunChild(child, errPipe[1]);
  }
  // The parent must close its own write end, or the read below would never see end of file.
  close(errPipe[1]);
  int childErrno = 0;
  ssize_t got;
  do {
    got = read(errPipe[0], &childErrno, sizeof childErrno);
  } while (got < 0 && errno == EINTR);
  close(errPipe[0]);

  int status = 0;
  // Reaps at once in two cases: the intermediate child of a detached launch, which exits right
  // away, and a child whose exec failed and exited with 127. A waiting launch that succeeded is
  // reaped by WaitForChild.
  if (!wait || got == sizeof childErrno) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
  // The child's errno is reported, for example EACCES gives "prog: Permission denied".
  if (got == sizeof childErrno) {
    result.error = request.argv[0] + ": " + std::strerror(childErrno);
    result.errorNumber = childErrno;
    return result;
  }
  result.started = true;
  result.pid = pid;
  if (wait) {
    const Waited waited = WaitForChild(pid, request.waitUntil, status);
    // Running means until answered true. Failed leaves running false with no exit code.
    if (waited != Waited::Ended) {
      result.running = waited == Waited::Running;
      return result;
    }
    if (WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      // A signal is reported as 128 plus its number, as a shell does: SIGKILL (9) gives 137.
      result.exitCode = 128 + WTERMSIG(status);
    }
  } else {
    result.pid = -1;  // the program's own id is not known after the double fork
  }
  return result;
}

bool PkexecElevation::RestartElevated(const std::vector<std::string>& arguments,
                                      const ElevationStarted& began) {
  char self[PATH_MAX];
  // readlink adds no NUL, so one byte is kept free for it below.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = '\0';
  LaunchRequest request;
  request.argv = {"pkexec", self};
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  // Without began, success means only that pkexec itself was started.
  if (!began) return launcher_.Launch(request).started;
  // pkexec ends at once (126, 127) when the prompt is refused; otherwise it runs the copy, which
  // shows it has begun.
  request.wait = true;
  request.waitUntil = began;
  const LaunchResult result = launcher_.Launch(request);
  // began is asked once more after pkexec ended, so a copy that signalled just as pkexec exited
  // still counts. pkexec's exit code is not consulted.
  return result.started && (result.running || began());
}

// Does not wait: Ok means pkexec started, not that the program succeeded.
Status PkexecElevation::RunElevated(const std::vector<std::string>& argv) {
  if (argv.empty()) return Status::Error(StatusCode::Invalid, "", "no program given");
  LaunchRequest request;
  request.argv = {"pkexec"};
  request.argv.insert(request.argv.end(), argv.begin(), argv.end());
  const LaunchResult result = launcher_.Launch(request);
  if (result.started) return Status::Ok();
  // ENOENT comes from the PATH search, so it names pkexec itself; other errors name the program
  // that was asked for.
  if (result.errorNumber == ENOENT)
    return Status::Error(StatusCode::NotFound, request.argv[0], result.error);
  return Status::Error(StatusCode::Failed, argv[0], result.error);
}

namespace {

// The session variables carried from this process into the asking user's programs.
bool CarriedVariable(std::string_view entry) {
  // Each name includes its "=", so only that exact variable matches ("DISPLAY_X=1" is not
  // carried). The "LC_" prefix carries every locale category, such as LC_ALL or LC_TIME.
  static constexpr std::string_view kNames[] = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "XAUTHORITY=", "LANG=", "LANGUAGE=", "TERM="};
  for (const auto name : kNames) {
    if (entry.substr(0, name.size()) == name) return true;
  }
  return entry.substr(0, 3) == "LC_";
}

}  // namespace

std::optional<UserIdentity> PkexecAskingUser() {
  if (geteuid() != 0) return std::nullopt;
  const char* text = std::getenv("PKEXEC_UID");
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long uid = std::strtoul(text, &end, 10);
  // Refuses text with trailing characters, an out-of-range value, uid 0 (root asking for itself)
  // and ids that do not fit in unsigned.
  if (errno || *end || uid == 0 || uid > UINT_MAX) return std::nullopt;
  passwd entry{};
  passwd* found = nullptr;
  // A fixed 64 KiB buffer: an entry larger than that makes getpwuid_r fail, and nullopt is
  // returned.
  std::vector<char> buffer(1 << 16);
  if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      !found) {
    return std::nullopt;
  }
  UserIdentity user;
  user.uid = static_cast<unsigned>(uid);
  user.gid = entry.pw_gid;
  int count = 64;
  std::vector<gid_t> groups(count);
  // When 64 slots are too few, getgrouplist returns -1 and sets count to the number needed, so the
  // second call gets an array of that size. The resize after it trims to the count actually
  // filled.
  if (getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(count);
    getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count);
  }
  groups.resize(count);
  user.groups.assign(groups.begin(), groups.end());
  // The base environment is built from the password entry, with a fixed PATH, rather than copied
  // from the elevated process.
  user.environment = {std::string("HOME=") + entry.pw_dir, std::string("USER=") + entry.pw_name,
                      std::string("LOGNAME=") + entry.pw_name,
                      std::string("SHELL=") + entry.pw_shell, "PATH=/usr/local/bin:/usr/bin:/bin"};
  for (char** e = environ; *e; ++e) {
    if (CarriedVariable(*e)) user.environment.emplace_back(*e);
  }
  const std::string runtime = "/run/user/" + std::to_string(uid);
  struct stat st {};
  // /run/user/<uid> is used only when it is a folder owned by that user. The session bus address
  // is added only when its socket exists there.
  if (::stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) {
    user.environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    if (::stat((runtime + "/bus").c_str(), &st) == 0) {
      user.environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus");
    }
  }
  return user;
}

bool LogindPower::Reboot() {
  LaunchRequest request;
  request.argv = {"systemctl", "reboot"};
  // True means systemctl was started; whether the reboot was accepted is not checked.
  return launcher_.Launch(request).started;
}

namespace {

// The longest chain of symbolic links followed, as the system's own limit.
constexpr int kMaxLinkChain = 40;

// Any value not matched by a case, Answer::No included, gives "No".
const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Yes:
      return "Yes";
    case Answer::Cancel:
      return "Cancel";
    case Answer::Retry:
      return "Retry";
    case Answer::No:
      break;
  }
  return "No";
}

}  // namespace

Answer WindowlessPrompter::Ask(const std::string& text, const std::string& title, Buttons,
                               Answer defaultAnswer) {
  // No window is shown: the question is logged with the default answer in brackets, for example
  // "Update: Restart now? [Yes]", and that default is returned.
  if (log_) log_(title + ": " + text + " [" + AnswerName(defaultAnswer) + "]");
  return defaultAnswer;
}

void WindowlessPrompter::ShowMessage(const std::string& text, const std::string& title,
                                     MessageKind) {
  if (log_) log_(title + ": " + text);
}

// Follows the chain of symbolic links from path to the file a replacement would actually write.
// target is set only on success.
Status ResolveReplaceTarget(const std::string& path, std::string& target) {
  std::string at = path;
  for (int links = 0; links <= kMaxLinkChain; ++links) {
    struct stat st {};
    // Any lstat failure, not only a missing file, ends the chain at the current name.
    if (::lstat(at.c_str(), &st) != 0) break;  // a new file: made where the chain ends
    if (!S_ISLNK(st.st_mode)) {
      if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
        return Status::Error(StatusCode::Refused, at,
                             at + " has " + std::to_string(st.st_nlink) +
                                 " hard links: it is not replaced, as that would part it from the "
                                 "others, nor written in place, as a stop could leave it half "
                                 "written. A symbolic link in place of the others is written "
                                 "through.");
      }
      break;
    }
    // A link owned by neither the effective user nor root is not followed.
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
      return Status::Error(StatusCode::Refused, at,
                           "The symbolic link " + at + " belongs to another user: not followed.");
    }
    // A link's st_size is its target's length, and one extra byte lets a read that fills the
    // buffer show that the target grew meanwhile. A size of 0 (as some /proc links report) uses
    // PATH_MAX.
    std::string next(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), next.data(), next.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= next.size()) {
      return Status::Error(StatusCode::Io, at, "The symbolic link " + at + " cannot be read.");
    }
    next.resize(static_cast<std::size_t>(n));
    const auto slash = at.rfind('/');
    // A relative target is taken against the link's folder, without resolving "." or "..".
    // Example: "/opt/app/run" pointing to "bin/run" gives "/opt/app/bin/run".
    if (next.front() != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    at = next;
    // Reached after the 41st link has been followed, so chains of up to 40 links are accepted.
    if (links == kMaxLinkChain) {
      return Status::Error(StatusCode::Refused, path,
                           "The symbolic links from " + path + " lead on too far: not followed.");
    }
  }
  target = at;
  return Status::Ok();
}

// Returns 0 or the errno value, the form every FileSystem method uses.
int FileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSystem::Link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileSystem::Unlink(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

int FileSystem::ReplaceFile(const std::string& path, std::string_view contents) {
  mode_t mode = 0644;
  struct stat st {};
  const bool present = ::stat(path.c_str(), &st) == 0;
  if (present) {
    // An existing file this process may not write is refused, even though its folder's write right
    // would allow the rename.
    if (::access(path.c_str(), W_OK) != 0) return EACCES;
    // The kept mode includes the setuid, setgid and sticky bits; a new file gets 0644.
    mode = st.st_mode & 07777;
  }
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  // The temporary file is in the same folder, so the rename stays within one file system. mkostemp
  // replaces "XXXXXX" and creates the file exclusively.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno ? errno : EIO;
  int err = 0;
  if (!WriteAll(fd, contents.data(), contents.size())) err = errno ? errno : EIO;
  if (!err && ::fchmod(fd, mode) != 0) err = errno;
  // An elevated copy keeps the owner of the file it replaces, so the user can still write it.
  if (!err && present && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0)) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) err = errno;
  }
  // fsync comes before the rename, so after a crash the name never points to unwritten data.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  // On any error the temporary file is removed and the original stays untouched.
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

int FileSystem::Append(const std::string& path, std::string_view bytes) {
  // O_APPEND puts each write at the current end of the file; a missing file is created with mode
  // 0644.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = WriteAll(fd, bytes.data(), bytes.size()) ? 0 : (errno ? errno : EIO);
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

FileSystem& FileSystem::Real() {
  // Created once on first use; initialization of a function-local static is thread-safe.
  static FileSystem fs;
  return fs;
}

}  // namespace frelvane
