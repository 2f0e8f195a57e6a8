// The copy phase's journal and the recovery of an interrupted copy phase.
#include "updater/core/copyjournal.hpp"

#include "updater/core/textutil.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {
namespace {

constexpr const char* kJournalHeader = "frelvane copy journal 1";
constexpr mode_t kJournalMode = 0644;
constexpr std::size_t kStagedNameLength = 7;  // "." and the six characters mkostemp fills in

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

const char* StateWord(CopyPhaseState state) {
  switch (state) {
    case CopyPhaseState::Placing:
      return "placing";
    case CopyPhaseState::RollingBack:
      return "rolling-back";
    case CopyPhaseState::Complete:
      return "complete";
  }
  return "";
}

// Tabs, line ends and backslashes of a path are written as escapes, so one line holds one target.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char c = text[i];
    if (c == '\\') {
      out += '\\';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string JournalText(CopyPhaseState state, const std::vector<CopyTarget>& targets) {
  std::string text = std::string(kJournalHeader) + "\n" + StateWord(state) + "\n";
  for (const auto& t : targets) {
    text += std::string(t.hadOld ? "1" : "0") + "\t" + Escape(t.target) + "\t" + t.stagedSuffix +
            "\t" + t.backupSuffix + "\n";
  }
  return text;
}

bool IsStagedSuffix(const std::string& suffix) {
  if (suffix.size() != kStagedNameLength || suffix[0] != '.') return false;
  for (std::size_t i = 1; i < suffix.size(); ++i) {
    const char c = suffix[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return true;
}

bool IsBackupSuffix(const std::string& suffix) {
  return suffix == ".__old" || (suffix.size() == 7 && StartsWith(suffix, ".__old") &&
                                suffix[6] >= '0' && suffix[6] <= '9');
}

// One line of the journal, checked: the target lies inside the application folders as written, and
// the staged copy and the backup are names the copy phase makes beside it.
std::optional<CopyTarget> ParseTarget(const std::string& line, const MacroFolders& folders) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (auto tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
    fields.push_back(line.substr(from, tab - from));
    from = tab + 1;
  }
  fields.push_back(line.substr(from));
  if (fields.size() != 4 || (fields[0] != "0" && fields[0] != "1")) return std::nullopt;
  CopyTarget t;
  t.hadOld = fields[0] == "1";
  const auto target = Unescape(fields[1]);
  t.stagedSuffix = fields[2];
  t.backupSuffix = fields[3];
  if (!target || ContainedLeafPath(*target, folders) != *target) return std::nullopt;
  t.target = *target;
  if (!IsStagedSuffix(t.stagedSuffix)) return std::nullopt;
  if (t.hadOld ? !IsBackupSuffix(t.backupSuffix) : !t.backupSuffix.empty()) return std::nullopt;
  return t;
}

struct Journal {
  CopyPhaseState state = CopyPhaseState::Placing;
  std::vector<CopyTarget> targets;
};

std::optional<Journal> ParseJournal(const std::string& text, const MacroFolders& folders) {
  LineReader reader(text);
  std::string line;
  if (!reader.ReadAnsiLine(line) || line != kJournalHeader) return std::nullopt;
  if (!reader.ReadAnsiLine(line)) return std::nullopt;
  Journal journal;
  if (line == StateWord(CopyPhaseState::Placing)) {
    journal.state = CopyPhaseState::Placing;
  } else if (line == StateWord(CopyPhaseState::RollingBack)) {
    journal.state = CopyPhaseState::RollingBack;
  } else if (line == StateWord(CopyPhaseState::Complete)) {
    journal.state = CopyPhaseState::Complete;
  } else {
    return std::nullopt;
  }
  while (reader.ReadAnsiLine(line)) {
    if (line.empty()) continue;
    auto target = ParseTarget(line, folders);
    if (!target) return std::nullopt;
    journal.targets.push_back(std::move(*target));
  }
  return journal;
}

int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Whether this process may rename and delete in the folder of every target and in the
// application folder (effective ids). A folder that is gone holds nothing to change.
bool MayChangeFolders(const std::string& appDir, const std::vector<CopyTarget>& targets) {
  std::set<std::string> folders{appDir};
  for (const auto& t : targets) folders.insert(FolderOf(t.target));
  for (const auto& folder : folders) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT) {
      return false;
    }
  }
  return true;
}

// Whether every target already replaced still has its old file under its backup name.
bool BackupsKept(const std::vector<CopyTarget>& targets) {
  for (const auto& t : targets) {
    if (t.hadOld && !Exists(t.staged()) && !Exists(t.backup())) return false;
  }
  return true;
}

void DropBackup(const std::string& appDir, const CopyTarget& t, FileSystem& fs) {
  const std::string backup = t.backup();
  // An old file that cannot go now is deleted at the next start.
  if (!backup.empty() && Exists(backup) && fs.Unlink(backup) != 0) AddOldFile(appDir, backup, fs);
}

// Puts one target back; false (logged) when its old file could not be.
bool RollBackTarget(const CopyTarget& t, FileSystem& fs, const JournalLog& log) {
  const std::string staged = t.staged(), backup = t.backup();
  if (Exists(staged)) {  // never placed: the target still holds its old file, or it is aside
    fs.Unlink(staged);
    if (backup.empty() || !Exists(backup)) return true;
    if (Exists(t.target)) {
      fs.Unlink(backup);  // a second name of the target's own old file
      return true;
    }
  } else if (!t.hadOld) {
    if (Exists(t.target)) fs.Unlink(t.target);  // there was no file before
    return true;
  } else if (!Exists(backup)) {
    return true;  // put back before
  }
  if (const int err = fs.Rename(backup, t.target); err != 0) {
    log("backup file error[" + backup + "]to[" + t.target + "] " + std::strerror(err));
    return false;
  }
  // A backup that was a second name of the target itself stays after the rename.
  if (Exists(backup)) fs.Unlink(backup);
  log("restored file[" + t.target + "]");
  return true;
}

}  // namespace

std::string CopyJournalPath(const std::string& appDir) {
  return MakeAbsolutePath(appDir, kCopyJournal);
}

int WriteCopyJournal(const std::string& appDir, CopyPhaseState state,
                     const std::vector<CopyTarget>& targets) {
  const std::string path = CopyJournalPath(appDir);
  const std::string text = JournalText(state, targets);
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // Readable by all: an unprivileged start must see that an elevated copy left it behind.
  int err = ::fchmod(fd, kJournalMode) == 0 ? 0 : errno;
  for (std::size_t done = 0; done < text.size() && !err;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  return SyncFolder(FolderOf(path));
}

int RemoveCopyJournal(const std::string& appDir, FileSystem& fs) {
  const std::string path = CopyJournalPath(appDir);
  if (const int err = fs.Unlink(path); err != 0 && err != ENOENT) return err;
  return SyncFolder(FolderOf(path));
}

bool RollBackTargets(const std::vector<CopyTarget>& targets, FileSystem& fs,
                     const JournalLog& log) {
  bool ok = true;
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (!RollBackTarget(*it, fs, log)) ok = false;
  }
  return ok;
}

bool RollForwardTargets(const std::string& appDir, const std::vector<CopyTarget>& targets,
                        FileSystem& fs, const JournalLog& log) {
  bool ok = true;
  for (const auto& t : targets) {
    const std::string staged = t.staged();
    if (Exists(staged)) {
      if (const int err = fs.Rename(staged, t.target); err != 0) {
        log("move file error[" + staged + "]to[" + t.target + "] " + std::strerror(err));
        ok = false;
        continue;
      }
      log("update file[" + t.target + "]");
    }
    DropBackup(appDir, t, fs);
  }
  return ok;
}

void SyncTargetFolders(const std::vector<CopyTarget>& targets) {
  std::set<std::string> folders;
  for (const auto& t : targets) folders.insert(FolderOf(t.target));
  for (const auto& folder : folders) SyncFolder(folder);
}

CopyRecovery ResolveInterruptedCopy(const MacroFolders& folders, FileSystem& fs,
                                    const JournalLog& log) {
  const std::string path = CopyJournalPath(folders.appDir);
  if (!Exists(path)) return CopyRecovery::None;
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
    log("An interrupted update needs administrator rights to be resolved: " + path);
    return CopyRecovery::NoRights;
  }
  const auto text = ReadWholeFile(path);
  const auto journal = text ? ParseJournal(*text, folders) : std::nullopt;
  if (!journal) {
    log("The record of an interrupted update is damaged or unreadable; nothing was changed: " +
        path);
    return CopyRecovery::Failed;
  }
  if (!MayChangeFolders(folders.appDir, journal->targets)) {
    log("An interrupted update needs administrator rights to be resolved: " + path);
    return CopyRecovery::NoRights;
  }
  const bool back = journal->state == CopyPhaseState::RollingBack ||
                    (journal->state == CopyPhaseState::Placing && BackupsKept(journal->targets));
  // The direction is on disk before the first file moves, so a recovery cut short goes on the
  // same way.
  const CopyPhaseState direction = back ? CopyPhaseState::RollingBack : CopyPhaseState::Complete;
  if (journal->state != direction) {
    if (const int err = WriteCopyJournal(folders.appDir, direction, journal->targets); err != 0) {
      log("The record of an interrupted update cannot be written: " + path + ": " +
          std::strerror(err));
      return CopyRecovery::Failed;
    }
  }
  const bool ok = back ? RollBackTargets(journal->targets, fs, log)
                       : RollForwardTargets(folders.appDir, journal->targets, fs, log);
  SyncTargetFolders(journal->targets);
  if (!ok || RemoveCopyJournal(folders.appDir, fs) != 0) {
    log("The interrupted update could not be resolved; its record is kept: " + path);
    return CopyRecovery::Failed;
  }
  log(back ? "An interrupted update was undone: the old files are back"
           : "An interrupted update was completed from its staged files");
  return back ? CopyRecovery::RolledBack : CopyRecovery::RolledForward;
}

}  // namespace frelvane
