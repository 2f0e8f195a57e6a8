// The upgrade tasks and the two restarts.
#include "updater/core/upgrade.hpp"

#include "updater/core/downloader.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/filetree.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/shortcut.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/ziparchive.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

// True when stat succeeds. Stat follows links, so a dangling link counts as absent.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Blanks are trimmed. Text that does not begin with digits gives 0, and anything after the digits
// is ignored, so " 3x" gives 3 and "x" gives 0.
int ToInt(const std::string& text) {
  int value = 0;
  const std::string t = Trim(text);
  std::from_chars(t.data(), t.data() + t.size(), value);
  return value;
}

}  // namespace

// Case aside, a text beginning with 'n' or equal to "off" never waits; any other text waits when
// it holds 1, y, t or o anywhere. So "yes", "true", "on" and "wait" wait, while "no", "0" and ""
// do not; "off" needs its own test because it holds an o.
bool RunWaitText(std::string_view text) {
  const std::string lower = ToLowerAscii(Trim(text));
  if ((!lower.empty() && lower.front() == 'n') || lower == "off") return false;
  return lower.find_first_of("1yto") != std::string::npos;
}

// Missing fields are padded as empty strings, so a text without separators fills only the first
// member; fields past the third are dropped.
RunText SplitRunText(const std::string& text) {
  std::vector<std::string> fields;
  SplitString(text, kRunFieldSeparator, fields);
  fields.resize(std::max<std::size_t>(fields.size(), 3));
  return {fields[0], fields[1], fields[2]};
}

// When no elevation service is given, the config's is used, provided a config is present.
UpgradeTasks::UpgradeTasks(UpgradeServices services) : s_(std::move(services)) {
  if (!s_.elevation && s_.config) s_.elevation = s_.config->elevation();
}

// Without a language the key text comes back untranslated. Fmt instead formats with a default
// CLanguage, so its placeholders are still filled.
std::string UpgradeTasks::Tr(const std::string& key) const {
  return s_.language ? s_.language->Translate("MAIN", key) : key;
}

std::string UpgradeTasks::Fmt(const std::string& key, const std::vector<FormatArg>& args) const {
  static const CLanguage english;
  return (s_.language ? *s_.language : english).Format("MAIN", key, args);
}

void UpgradeTasks::Log(const std::string& line) {
  if (s_.config) s_.config->WriteLog(line);
}

// Unlike UpdateCheck::Status, this does not scrub the text. Passing false for log keeps the
// per-file copy counter out of the log.
void UpgradeTasks::Status(INotifyTarget* window, const std::string& text, int64_t image, bool log) {
  if (s_.notifier) {
    s_.notifier->SendStatusText(window, text, image);
  } else if (window) {
    window->OnStatusText(text, image);
  }
  if (log) Log(text);
}

// Asked of the config on every call; an empty result means the config refused the temp area.
std::string UpgradeTasks::TempArea() { return s_.config->GetListTempDirectory(); }

// The upgrade runs only in state UpdateCheckLocalOk. UpdateCopy is set while it runs and the
// outcome state after it. The wizard notices go to the page even when no upgrade ran.
void UpgradeTasks::FinishThreadProc(INotifyTarget* window, bool page) {
  DownLoadList& list = *s_.list;
  if (list.GetState() == UpdateCheckLocalOk) {
    if (page && window) window->OnClearList();
    list.SetState(UpdateCopy, window);
    list.SetState(DoUpgradeTasks(window) ? UpdateCopyOk : UpdateCopyError, window);
  }
  if (page && window) {
    window->OnUpdateWizardButtons();
    window->OnCommand(WorkerCommand::UpgradeEnded);
    window->OnCommand(WorkerCommand::AutoFinish);
  }
}

// Order matters. Files are copied first; entry actions and run commands then act on them; then
// sub-lists are installed and the temp area removed. The local list is installed last, so a
// failure before that point leaves the old local list to compare against next time.
bool UpgradeTasks::DoUpgradeTasks(INotifyTarget* window) {
  Config& config = *s_.config;
  failure_.clear();
  // The setting is only logged; no access rights are changed here.
  if (config.GetIniBool("Frelvane", "icacls", "0")) {
    Log("icacls is set: no access rights are granted to other users");
  }
  if (TempArea().empty()) {
    failure_ = Tr("no private temporary folder");  // Config logged why it was refused
    return false;
  }
  Status(window, Tr("Copy from temporary directory"), 1);
  // With UnZip off, each kept archive is first checked against its hash, then the whole temp tree
  // is moved into the application folder. No actions, run commands or list installs follow on this
  // path.
  if (!config.GetIniBool("Frelvane", "UnZip", "1")) {
    if (!CheckKeptArchives()) return false;
    MoveDirectoryTree(TempArea(), config.GetAppDirectory(), "", config.fileSystem());
    return true;
  }
  std::vector<bool> actionable;
  if (!CopyPhase(window, actionable)) {
    // Nothing was changed: no action and no run entry may act on a half-updated installation.
    Status(window, Tr("Update not completed") + ": " + failure_, kImageFailed);
    Log("The temporary files and the local list are kept for the next run");
    return false;
  }
  Status(window, Tr("Do upgrade tasks"), 1);
  ActionPhase(window, actionable);
  // The result of each run command is not checked, and one that fails does not stop the rest.
  for (const auto& text : s_.list->runCommands()) RunActions(text, window);
  // The sub-lists leave the temp area before it goes, so the installed ones are the compared ones.
  InstallSubLists();
  Status(window, Tr("Clear temp files"), 7);
  // The removal is bounded by a guard built from the application folder and the temp base; a
  // partial removal is only logged.
  if (!RemoveDirectoryTree(TempArea(), MakeTreeGuard(config.GetAppDirectory(),
                                                     config.GetPrivateFolders().tempBase))) {
    Log("The temporary folder was not wholly removed: " + TempArea());
  }
  Status(window, Fmt("Update completed,done %d files", {int64_t{s_.list->GetCount()}}), 7);
  if (s_.list->restartNeeded()) Status(window, Tr("Need to restart your computer"), 1);
  InstallLocalList();
  return true;
}

// Every failure is logged, but only the first becomes failure_, the text the window shows. With
// application folder "/opt/app", target "/opt/app/bin/x" and cause "denied" give "/bin/x: denied".
void UpgradeTasks::Fail(const std::string& line, const std::string& target,
                        const std::string& cause) {
  Log(line);
  if (!failure_.empty()) return;
  // The window shows the target (inside the application folder without that folder) and the
  // cause first, where a cut line keeps them; the temporary paths stay in the log.
  const std::string& appDir = s_.config->GetAppDirectory();
  failure_ = (StartsWith(target, appDir) ? target.substr(appDir.size()) : target) + ": " + cause;
}

// Works in two passes. Every entry is staged beside its targets before any target changes, and
// only then is everything placed, so a failed staging leaves the installation untouched. Delete
// entries are left to ActionPhase and stay actionable. The hold-off lock lasts the whole function,
// so a signal stop waits for the rollback or commit.
bool UpgradeTasks::CopyPhase(INotifyTarget* window, std::vector<bool>& actionable) {
  const std::vector<updatefileinfo> entries = s_.list->Entries();
  const int n = static_cast<int>(entries.size());
  actionable.assign(entries.size(), true);
  auto log = [this](const std::string& line) { Log(line); };
  // A stop by signal waits until the phase has ended or rolled back; the phase watches for it.
  std::unique_lock<std::mutex> holdOff;
  if (s_.stop) holdOff = s_.stop->HoldOff();
  std::vector<CopyTarget> staged;
  std::vector<std::string> fetched;
  std::vector<std::vector<std::string>> targets(entries.size());
  bool ok = true;
  // The loop ends at the first failed staging or at a stop.
  for (int i = 0; i < n && ok && !Stopped(); ++i) {
    const updatefileinfo& e = entries[i];
    if (window) window->OnCopyProgress(i, n);
    Status(window, Fmt("Copying files[%d/%d]...", {int64_t{i + 1}, int64_t{n}}), -1, false);
    if (e.flags & kActionDel) continue;
    if (GetEntryTargets(e, s_.folders, targets[i], log) == 0) {
      Log("Entry skipped, its target lies outside the application folders: " + e.name);
      actionable[i] = false;
      continue;
    }
    ok = StageEntry(e, targets[i], staged, fetched);
  }
  // A stop between the two passes still rolls back the staged copies.
  ok = ok && !Stopped() && PlaceAll(staged);
  if (!ok) {
    RollBack(staged);
    return false;
  }
  Commit(staged, fetched);
  // Shortcuts are made only after the commit, for entries that got targets, and point at the first
  // target; delete and skipped entries have none.
  for (int i = 0; i < n; ++i) {
    if (targets[i].empty()) continue;
    std::vector<std::string> shortcuts;
    GetEntryShortcuts(entries[i], s_.folders, shortcuts, log);
    CreateShortcuts(targets[i].front(), entries[i].shortcuticon, ToInt(entries[i].iconindex),
                    shortcuts, window);
  }
  return true;
}

// The source is the lexically normalised temp path of the entry and must lie inside the temp area.
// The completed download, source plus kCompletedSuffix, is collected so that Commit can remove it.
bool UpgradeTasks::StageEntry(const updatefileinfo& entry, const std::vector<std::string>& targets,
                              std::vector<CopyTarget>& staged, std::vector<std::string>& fetched) {
  const std::string tempArea = TempArea();
  const auto source = LexicalPath(MakeAbsolutePath(tempArea, entry.name));
  if (!source || !StartsWith(*source, tempArea + "/") || !StageTargets(*source, targets, staged)) {
    Log("Entry not updated: " + entry.name);
    return false;
  }
  fetched.push_back(*source + kCompletedSuffix);
  return true;
}

bool UpgradeTasks::StageTargets(const std::string& source, const std::vector<std::string>& targets,
                                std::vector<CopyTarget>& staged) {
  const std::string fetched = source + kCompletedSuffix;
  if (!Exists(fetched)) {
    const std::string cause = Tr("the downloaded file is missing");
    // Without a target the window names the file alone, never its temporary folder.
    const std::string shown =
        targets.empty() ? std::filesystem::path(source).filename().string() : targets.front();
    Fail("The downloaded file is missing: " + fetched, shown, cause);
    return false;
  }
  // A target is refused when a folder stands in its place. Otherwise its parent folders are made
  // and the download is copied to a staged file. Only the part of the staged path after the target
  // is kept: target "/a/b" with copy "/a/b.new" records ".new".
  for (const auto& t : targets) {
    if (IsDirectory(t)) {
      const std::string cause = Tr("a folder is in the way");
      Fail("copy file error[" + source + "]to[" + t + "] a folder is in the way", t, cause);
      return false;
    }
    CreateDirectoryChain(t);
    std::string copy;
    if (const int err = StageFileCopy(fetched, t, copy); err != 0) {
      Fail("copy file error[" + source + "]to[" + t + "] " + std::strerror(err), t,
           std::strerror(err));
      return false;
    }
    staged.push_back(CopyTarget{t, copy.substr(t.size()), {}, false});
  }
  return true;
}

// The first stop seen sets failure_ and logs once. Later calls only return true, so a stop stays
// in effect for the rest of the phase.
bool UpgradeTasks::Stopped() {
  if (!StopRequested(s_.stop)) return false;
  if (failure_.empty()) {
    failure_ = Tr("the update was stopped");
    Log("The copy was stopped");
  }
  return true;
}

namespace {

constexpr int kBackupNames = 11;  // ".__old", then ".__old0" ... ".__old9"

// Index 0 is ".__old", and index k from 1 to 10 is ".__old" followed by k - 1, so BackupSuffix(3)
// is ".__old2".
std::string BackupSuffix(int k) {
  return ".__old" + (k == 0 ? std::string() : std::to_string(k - 1));
}

// The index of the first backup name that no file beside target has; kBackupNames when all do.
int FreeBackupName(const std::string& target) {
  // Uses lstat, so a dangling link also holds a name. Only ENOENT counts as free; any other error
  // counts as taken.
  for (int k = 0; k < kBackupNames; ++k) {
    struct stat st {};
    if (::lstat((target + BackupSuffix(k)).c_str(), &st) != 0 && errno == ENOENT) return k;
  }
  return kBackupNames;
}

}  // namespace

// The first pass notes whether each target has a file and, if so, its first free backup name. When
// all eleven names are taken, the suffix stays empty and KeepOldFile searches from the start.
bool UpgradeTasks::PlaceAll(std::vector<CopyTarget>& staged) {
  if (staged.empty()) return true;
  for (auto& t : staged) {
    struct stat st {};
    t.hadOld = ::lstat(t.target.c_str(), &st) == 0;
    const int k = t.hadOld ? FreeBackupName(t.target) : kBackupNames;
    if (k < kBackupNames) t.backupSuffix = BackupSuffix(k);
  }
  // Recorded before the first target changes, so an end in the middle can be resolved.
  if (!WriteJournal(staged)) return false;
  // Marks that the journal exists, so that RollBack and Commit update and remove it.
  journalWritten_ = true;
  for (auto& t : staged) {
    // A stop is honoured between targets; the caller's rollback restores the targets already
    // placed.
    if (Stopped()) return false;
    if (t.hadOld && !KeepOldFile(t, staged)) {
      Fail("copy file error[" + t.target + "] the old file cannot be kept for a restore", t.target,
           Tr("the old file cannot be kept for a restore"));
      return false;
    }
    if (!Place(t)) return false;
  }
  return true;
}

// The journal records the Placing state with every target. A write failure goes through Fail, with
// the journal path as its target.
bool UpgradeTasks::WriteJournal(const std::vector<CopyTarget>& staged) {
  const std::string& appDir = s_.config->GetAppDirectory();
  if (const int err = WriteCopyJournal(appDir, CopyPhaseState::Placing, staged); err != 0) {
    const std::string path = CopyJournalPath(appDir);
    Fail("The copy journal cannot be written: " + path + ": " + std::strerror(err), path,
         std::strerror(err));
    return false;
  }
  return true;
}

// Starts at the recorded backup name, or at the first name when none matches. A hard link to the
// backup name is tried first; if linking fails for any reason other than EEXIST, the file is
// renamed there instead. EEXIST or a failed rename moves on to the next name. False follows when
// every name fails or a journal write fails.
bool UpgradeTasks::KeepOldFile(CopyTarget& t, const std::vector<CopyTarget>& staged) {
  FileSystem& fs = s_.config->fileSystem();
  int k = 0;
  while (k < kBackupNames && BackupSuffix(k) != t.backupSuffix) ++k;
  for (k = k < kBackupNames ? k : 0; k < kBackupNames; ++k) {
    const std::string name = t.target + BackupSuffix(k);
    struct stat st {};
    // A name other than the recorded one is recorded before the old file may move there; a name
    // some other file has is never recorded, so a rollback removes no file it did not make.
    if (BackupSuffix(k) != t.backupSuffix) {
      if (::lstat(name.c_str(), &st) == 0) {
        Log("backup file error[" + t.target + "]to[" + name + "]");
        continue;
      }
      t.backupSuffix = BackupSuffix(k);
      if (!WriteJournal(staged)) return false;
    }
    // A second name keeps the old file where it is (a running program keeps its path); where the
    // file system has no such names, the old file is moved aside.
    const int err = fs.Link(t.target, name);
    if (err == 0 || (err != EEXIST && fs.Rename(t.target, name) == 0)) return true;
    Log("backup file error[" + t.target + "]to[" + name + "]");
  }
  return false;
}

// The staged copy is renamed over the target; any old file stays reachable under the backup name
// that KeepOldFile gave it.
bool UpgradeTasks::Place(const CopyTarget& t) {
  FileSystem& fs = s_.config->fileSystem();
  if (const int err = fs.Rename(t.staged(), t.target); err != 0) {
    Fail("move file error[" + t.staged() + "]to[" + t.target + "] " + std::strerror(err), t.target,
         std::strerror(err));
    return false;
  }
  Log("update file[" + t.target + "]");
  return true;
}

// When a journal exists it is first set to RollingBack, and RollBackTargets then puts the targets
// back. The folders are synced, and the journal is removed only when every target was restored.
// Without a journal no target was changed, so nothing more is needed.
void UpgradeTasks::RollBack(const std::vector<CopyTarget>& staged) {
  const std::string& appDir = s_.config->GetAppDirectory();
  auto log = [this](const std::string& line) { Log(line); };
  // Said on disk first: a rollback cut short is taken up again by the next start.
  if (journalWritten_ && WriteCopyJournal(appDir, CopyPhaseState::RollingBack, staged) != 0) {
    Log("The copy journal cannot be written: " + CopyJournalPath(appDir));
  }
  const bool restored = RollBackTargets(staged, s_.config->fileSystem(), log);
  if (!journalWritten_) return;
  SyncTargetFolders(staged);
  // A file that could not be put back keeps the journal, so the next start tries again.
  if (restored) RemoveCopyJournal(appDir, s_.config->fileSystem());
  journalWritten_ = false;
}

// The journal says Complete only after the folders are synced. Then RollForwardTargets removes the
// old files, the completed downloads are unlinked and the journal is removed. Failures here are
// only logged, because every target is already in place.
void UpgradeTasks::Commit(const std::vector<CopyTarget>& staged,
                          const std::vector<std::string>& fetched) {
  const std::string& appDir = s_.config->GetAppDirectory();
  FileSystem& fs = s_.config->fileSystem();
  auto log = [this](const std::string& line) { Log(line); };
  // Every rename is on disk before the journal says the phase is complete.
  SyncTargetFolders(staged);
  if (journalWritten_ && WriteCopyJournal(appDir, CopyPhaseState::Complete, staged) != 0) {
    Log("The copy journal cannot be written: " + CopyJournalPath(appDir));
  }
  RollForwardTargets(appDir, staged, fs, log);  // every copy is placed: removes the old files
  for (const auto& f : fetched) fs.Unlink(f);
  if (journalWritten_) RemoveCopyJournal(appDir, fs);
  journalWritten_ = false;
}

// Entries with no flags, or not actionable, are skipped. A boot flag asks for a restart, and
// registration applies to the first target only. Delete and run exclude each other, with delete
// taking precedence; a run does not wait.
void UpgradeTasks::ActionPhase(INotifyTarget* window, const std::vector<bool>& actionable) {
  const std::vector<updatefileinfo> entries = s_.list->Entries();
  const std::string& appDir = s_.config->GetAppDirectory();
  auto log = [this](const std::string& line) { Log(line); };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const updatefileinfo& e = entries[i];
    if (e.flags == 0 || !actionable[i]) continue;
    if (e.flags & kActionBoot) s_.list->set_restartNeeded(1);
    std::vector<std::string> targets;
    GetEntryTargets(e, s_.folders, targets, log);
    for (std::size_t j = 0; j < targets.size(); ++j) {
      const std::string& t = targets[j];
      // Every occurrence of the application folder is removed from the shown path.
      const std::string shown = ReplaceAll(t, appDir, "");
      if ((e.flags & kActionReg) && j == 0) {
        Status(window, Tr("Register file") + "[" + shown + "]", 1);
        RegisterDll(t);
      }
      if (e.flags & kActionDel) {
        if (ForceDeleteFile(appDir, t, s_.config->fileSystem())) {
          Status(window, Tr("Remove file") + "[" + shown + "]", 1);
        }
      } else if ((e.flags & kActionRun) && s_.commands) {
        s_.commands->RunCommand(t, "", "", window, false, true);
      }
    }
  }
}

// The same stage, place, then roll back or commit sequence for one source file, without
// CopyPhase's stop hold-off; the completed download is removed on success.
bool UpgradeTasks::CopyFileWithBackup(const std::string& source,
                                      const std::vector<std::string>& targets) {
  std::vector<CopyTarget> staged;
  const bool ok = StageTargets(source, targets, staged) && PlaceAll(staged);
  if (!ok) {
    RollBack(staged);
    return false;
  }
  Commit(staged, {source + kCompletedSuffix});
  return true;
}

void UpgradeTasks::CreateShortcuts(const std::string& target, const std::string& icon,
                                   int iconIndex, const std::vector<std::string>& shortcuts,
                                   INotifyTarget* window) {
  std::string iconPath;
  // An icon outside the application folders gives an empty icon path rather than a refusal. Each
  // shortcut starts in its target's folder, and a failed one is only logged.
  if (!icon.empty()) iconPath = ResolveContainedPath(icon, s_.folders).value_or("");
  for (const auto& s : shortcuts) {
    Status(window, Fmt("Create shortcut[%s]...", {s}), 1);
    if (!CreateShortcut(target, GetParentFolder(target), s, iconPath, iconIndex,
                        s_.config->fileSystem())) {
      Log("Create shortcut failed[" + s + "]");
    }
  }
}

// Path macros are replaced before the text is split. Empty brackets are dropped from the status,
// so an empty parameter field gives "Run[p][wait]". The status is shown before the program is
// resolved, so a refused program is still announced. A program outside the folders, a missing one,
// or the lack of a command runner gives false.
bool UpgradeTasks::RunActions(const std::string& runText, INotifyTarget* window) {
  const RunText r = SplitRunText(ReplacePathMacros(runText, s_.folders));
  const bool wait = RunWaitText(r.wait);
  std::string text =
      Tr("Run") + "[" + r.program + "][" + r.parameters + "][" + (wait ? "wait" : "nowait") + "]";
  text = ReplaceAll(text, "[]", "");
  Status(window, text, 7);
  const auto program = ResolveContainedPath(r.program, s_.folders);
  if (!program) {
    Log("refused[run][" + r.program + "] outside the application folders");
    return false;
  }
  if (!Exists(*program) || !s_.commands) return false;
  return s_.commands->RunCommand(*program, "", r.parameters, window, wait, true);
}

// Only entries with a hash and an existing kept archive are checked. The archive's first member is
// extracted into a fresh temp file in the temp area and hashed. An archive that cannot be read, is
// empty or does not match ends the check with false; the temp file is removed either way.
bool UpgradeTasks::CheckKeptArchives() {
  const std::string tempArea = TempArea();
  for (const auto& e : s_.list->Entries()) {
    if (e.hash.empty()) continue;
    const std::string zipPath = MakeAbsolutePath(tempArea, e.name) + kZipSuffix;
    if (!Exists(zipPath)) continue;
    std::string temp = tempArea + "/.frelvane-check-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      Log("Cannot check the archive " + zipPath + ": " + std::strerror(errno));
      return false;
    }
    ::close(fd);
    ZipReader zip;
    bool ok = zip.Open(zipPath).ok && zip.Count() > 0 && zip.ExtractTo(0, temp).ok &&
              FileMatchesHash(temp, e.hash);
    ::unlink(temp.c_str());
    if (!ok) {
      Log("The downloaded archive " + zipPath + " does not match its hash; nothing is moved.");
      return false;
    }
  }
  return true;
}

// Copies rather than renames onto the destination. The fetched file and its signature are removed
// only after the copy succeeds. False when the source is missing or the copy fails.
bool UpgradeTasks::InstallFetchedList(const std::string& from, const std::string& to) {
  if (!Exists(from)) return false;
  FileSystem& fs = s_.config->fileSystem();
  if (CopyFileReplacing(from, to, fs, nullptr) != 0) return false;
  fs.Unlink(from);
  fs.Unlink(SignaturePath(from));  // checked when the list was read; no use without it
  return true;
}

// The temp path follows the "__" naming of SubListTempPath. The local path must resolve inside the
// folders, and the temp path must lie in the temp area. A temp file that is gone is fetched again
// from the URL recorded under "__down|<temp path>"; a failed install is only logged.
void UpgradeTasks::InstallSubLists() {
  Config& config = *s_.config;
  const std::string tempArea = TempArea();
  for (const auto& include : s_.list->includeUrls()) {
    if (include.empty()) continue;
    const std::string temp = MakeAbsolutePath(tempArea, "__" + include);
    const auto local =
        ResolveContainedPath(LocalSubListPath(config.GetAppDirectory(), include), s_.folders);
    if (!local || !StartsWith(LexicalPath(temp).value_or(""), tempArea + "/")) {
      Log("Sub-list outside the application folders skipped: " + include);
      continue;
    }
    if (!Exists(temp) && s_.fetch) {
      s_.fetch(config.dictionary().Get("__down|" + temp), temp);
    }
    if (!InstallFetchedList(temp, *local)) Log("The sub-list was not installed: " + *local);
  }
}

// Tried in order: the list file the check recorded, then the name OtherListXmlName gives for it,
// then a fresh fetch from the recorded URL. When all fail, only a log line remains.
void UpgradeTasks::InstallLocalList() {
  Config& config = *s_.config;
  const std::string local =
      MakeAbsolutePath(config.GetAppDirectory(), config.GetBaseName() + ".xml");
  const std::string t = config.GetListTempXmlPath();
  if (InstallFetchedList(t, local)) return;
  if (InstallFetchedList(OtherListXmlName(t), local)) return;
  if (s_.fetch && s_.fetch(config.dictionary().Get("__down|" + t), t) &&
      InstallFetchedList(t, local))
    return;
  Log("The new local list was not installed: " + local);
}

// With UnZip off, kept archives are checked before the list is saved, since the saved list carries
// no hashes. Any old saved list is removed first, so the file disappearing means the elevated copy
// has taken the new one. The elevated arguments follow the original command line.
bool UpgradeTasks::RestartAsAdministrator(bool saveList) {
  Config& config = *s_.config;
  const std::string saved = config.GetListTempListPath();
  if (saveList && !config.GetIniBool("Frelvane", "UnZip", "1") && !CheckKeptArchives()) {
    return false;  // the saved list carries no hashes: the elevated copy could not check them
  }
  config.fileSystem().Unlink(saved);
  if (saveList && !s_.list->Save(saved, config.fileSystem())) {
    Log("The update list could not be saved: " + saved);
    return false;
  }
  std::vector<std::string> arguments = SplitCommandLine(config.dictionary().Get("commandline"));
  for (const auto& a : config.GetElevatedRestartArguments()) arguments.push_back(a);
  // With a saved list the elevated copy has begun once it took the list; until then a refused
  // prompt can still end the start.
  ElevationStarted began;
  if (saveList) began = [saved] { return !Exists(saved); };
  if (!s_.elevation || !s_.elevation->RestartElevated(arguments, began)) {
    const std::string text = Tr("Can't run as administrator.");
    Log(text);
    if (saveList) config.fileSystem().Unlink(saved);  // no copy will take it
    if (s_.prompter) s_.prompter->ShowMessage(text, Tr("Frelvane"), MessageKind::Error);
    return false;
  }
  // Set only after the elevated copy has started.
  config.dictionary().SetAt("runasadmin", kRunAsAdminArgument);
  return true;
}

// False when no power service is given; otherwise the result of its reboot request.
bool UpgradeTasks::RestartWindows() { return s_.power && s_.power->Reboot(); }

}  // namespace frelvane
