#pragma once
// The process table of the updater: which programs of this user run from a given file, and ending
// them. Processes are read from /proc (the exact canonical path of /proc/<pid>/exe, same user
// only, this process excluded); ending one is SIGTERM, a wait, then SIGKILL.
// Thread rule: the real table is stateless and safe from any thread; fakes say their own.
// Ownership: callers keep the table alive for as long as the objects that use it.
// Failure: unreadable processes are left out of the list; Terminate reports whether the process
// is gone. Nothing throws.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace frelvane {

struct ProcessInfo {
  int pid = 0;
  uid_t uid = 0;
  std::string exe;  // the program file, with a trailing " (deleted)" removed
};

class IProcessTable {
public:
  virtual ~IProcessTable() = default;
  // Every process whose program file could be read.
  virtual std::vector<ProcessInfo> List() = 0;
  // Asks the process to end (SIGTERM), waits up to grace, then kills it (SIGKILL). True when the
  // process is gone afterwards (or was gone before).
  virtual bool Terminate(int pid, std::chrono::milliseconds grace) = 0;
};

// Over /proc, with pidfd waits where the kernel offers them.
class ProcProcessTable final : public IProcessTable {
public:
  std::vector<ProcessInfo> List() override;
  bool Terminate(int pid, std::chrono::milliseconds grace) override;
};

// The process-wide real table.
IProcessTable& RealProcessTable();

// How long a program asked to end gets before it is killed.
inline constexpr std::chrono::milliseconds kCloseGrace{5000};

// The canonical path a configured program text names: "\" taken as "/", a relative text taken
// against appDir, "." and ".." resolved, symbolic links of the existing part resolved. Empty for
// an empty (or blank) text.
std::string CanonicalProgramPath(const std::string& appDir, const std::string& text);

// The pids of the processes of this user (effective uid), other than this process, whose program
// file is exactly canonicalPath. An empty path matches nothing.
std::vector<int> FindProcessesByPath(IProcessTable& table, const std::string& canonicalPath);

// Ends every process FindProcessesByPath finds; returns how many were found.
int KillProcessByPath(IProcessTable& table, const std::string& canonicalPath,
                      std::chrono::milliseconds grace = kCloseGrace);

}  // namespace frelvane
