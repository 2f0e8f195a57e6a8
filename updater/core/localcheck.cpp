// The local-file check.
#include "updater/core/localcheck.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/textutil.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

// Returns 0 when the effective user may write and search the folder, otherwise the errno from
// faccessat; AT_EACCESS makes the test use effective rather than real ids.
int DefaultFolderAccess(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// The nearest folder of path that exists ("/" at worst).
std::string NearestExistingFolder(const std::string& path) {
  // Walks up the parents until one is a directory, e.g. "/opt/app/new/a.so" with only "/opt/app"
  // present gives "/opt/app"; an empty parent maps to "/".
  std::string folder = GetParentFolder(path);
  while (!folder.empty() && folder != "/" && !IsDirectory(folder)) folder = GetParentFolder(folder);
  return folder.empty() ? std::string("/") : folder;
}

// O_NOFOLLOW makes a symbolic link fail to open, so links and unopenable files count as not
// immutable; append-only is treated like immutable.
bool Immutable(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  const bool got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return got && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

// A sticky folder lets only the owner of a file (or of the folder) replace it.
bool StickyForbids(const std::string& folder, const struct stat& file) {
  // A stat failure or a missing sticky bit imposes no restriction, and root (euid 0) is never
  // restricted.
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX)) return false;
  const uid_t me = ::geteuid();
  return me != 0 && file.st_uid != me && dir.st_uid != me;
}

}  // namespace

// Services left empty fall back to the real process table and the faccessat probe, so later calls
// can dereference them without checks.
LocalCheck::LocalCheck(LocalCheckServices services) : s_(std::move(services)) {
  if (!s_.processes) s_.processes = &RealProcessTable();
  if (!s_.folderAccess) s_.folderAccess = DefaultFolderAccess;
}

// Without a language the key itself is returned as the text.
std::string LocalCheck::Tr(const std::string& key) const {
  return s_.language ? s_.language->Translate("MAIN", key) : key;
}

// A shared default CLanguage still substitutes the arguments when no language is set.
std::string LocalCheck::Fmt(const std::string& key, const std::vector<FormatArg>& args) const {
  static const CLanguage english;
  return (s_.language ? *s_.language : english).Format("MAIN", key, args);
}

// The notifier takes precedence over calling the window directly; the line goes to the log only
// when log is set and a config exists.
void LocalCheck::Status(INotifyTarget* window, const std::string& text, int64_t image, bool log) {
  if (s_.notifier) {
    s_.notifier->SendStatusText(window, text, image);
  } else if (window) {
    window->OnStatusText(text, image);
  }
  if (log && s_.config) s_.config->WriteLog(text);
}

bool LocalCheck::Elevated() const { return s_.config && s_.config->IsElevatedCopy(); }

// Returns a copy taken under the lock, so the caller can iterate while other threads add paths.
std::vector<std::string> LocalCheck::AdminNeeded() const {
  std::lock_guard lock(adminMutex_);
  return adminNeeded_;
}

void LocalCheck::ClearAdminNeeded() {
  std::lock_guard lock(adminMutex_);
  adminNeeded_.clear();
}

bool LocalCheck::AdminListEmpty() const {
  std::lock_guard lock(adminMutex_);
  return adminNeeded_.empty();
}

void LocalCheck::AddAdminNeeded(const std::string& path) {
  // Nothing is recorded when elevated or when IsVistaOrLater is false.
  if (Elevated() || !IsVistaOrLater()) return;
  std::lock_guard lock(adminMutex_);
  adminNeeded_.push_back(path);
}

// Returns true when the path can be written or created. It returns false for a read-only file
// system or an immutable or append-only file. A permission error still returns true but records
// the path in the admin list.
bool LocalCheck::IsFileLocked(const std::string& path) {
  if (Elevated()) ClearAdminNeeded();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Missing: can a file be made where it will go? Probed under a unique name, never the target.
    const std::string folder = NearestExistingFolder(path);
    // The root folder yields "" so the probe path does not begin with "//".
    std::string probe = (folder == "/" ? std::string() : folder) + "/.frelvane-probe-XXXXXX";
    // mkostemp fills in the XXXXXX and creates a fresh file, which is closed and unlinked at once.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return true;
    }
    // Privileges cannot help on a read-only file system, so this counts as a plain failure.
    if (errno == EROFS) return false;
    if (errno == EACCES || errno == EPERM) AddAdminNeeded(path);
    return true;
  }
  const std::string folder = NearestExistingFolder(path);
  if (Immutable(path)) return false;
  const int err = s_.folderAccess(folder);
  if (err == EROFS) return false;
  // The sticky-folder rule is checked only when the folder itself grants access.
  if (err == EACCES || err == EPERM || (err == 0 && StickyForbids(folder, st))) {
    AddAdminNeeded(path);
    return true;
  }
  return true;
}

// Loops while the path tests unwritable. With no ask flag, no prompter or a stop request it gives
// up at once. Only Retry tests again.
bool LocalCheck::CheckFileWritableWithRetry(const std::string& path, bool ask) {
  while (!IsFileLocked(path)) {
    if (!ask || !s_.prompter || StopRequested(s_.stop)) return false;
    const std::string text = Tr("Can't overwrite the file,Please close it.") + "\n" + path;
    if (s_.prompter->Ask(text, Tr("Frelvane"), Buttons::RetryCancel, Answer::Cancel) !=
        Answer::Retry)
      return false;
  }
  return true;
}

// An empty Application value means there is no program to wait for. Status image 0 reports still
// running and 7 reports closed.
bool LocalCheck::CheckMainProgramClosed(INotifyTarget* window) {
  const std::string app = Trim(s_.config->GetIniValue("APPLICATION", "Application"));
  if (app.empty()) return true;
  const std::string path = CanonicalProgramPath(s_.config->GetAppDirectory(), app);
  if (!FindProcessesByPath(*s_.processes, path).empty()) {
    Status(window, Tr("The main program has not closed") + " " + app, 0);
    return false;
  }
  Status(window, Tr("The main program has closed") + "[" + app + "]", 7);
  return true;
}

// Always returns true, so the caller's re-check decides whether the close worked.
bool LocalCheck::CloseMainProgram(INotifyTarget* /*window*/) {
  const std::string app = s_.config->GetIniValue("APPLICATION", "Application");
  KillProcessByPath(*s_.processes, CanonicalProgramPath(s_.config->GetAppDirectory(), app),
                    s_.closeGrace);
  return true;
}

// All three files are tested even after a failure, so each one can feed the admin list.
bool LocalCheck::MainFilesReplaceable() {
  const std::string& appDir = s_.config->GetAppDirectory();
  bool ok = true;
  for (const std::string& name : {s_.config->GetBaseName() + ".xml", std::string(kFixedListFileA),
                                  std::string(kFixedListFileB)}) {
    if (!CheckFileWritableWithRetry(MakeAbsolutePath(appDir, name), false)) ok = false;
  }
  return ok;
}

bool LocalCheck::CheckLocalFiles(INotifyTarget* window, bool ask) {
  bool running = !CheckMainProgramClosed(window);
  bool filesOk = MainFilesReplaceable();
  if (running) {
    // Offered only while the application runs; afterwards everything is tested again.
    const std::string text = Fmt("Find main program [%s] not closed, Close it now?",
                                 {s_.config->GetIniValue("APPLICATION", "Name")}) +
                             "\n" + s_.config->GetMainApplicationPath();
    // The "mostsimple" skin closes the application without asking.
    const bool simplest = s_.config->dictionary().Get("updateskin") == "mostsimple";
    // Once the user stopped the run nobody is asked and the application is never ended.
    const bool close =
        !StopRequested(s_.stop) &&
        (simplest ||
         (s_.prompter && s_.prompter->AskYesNo(text, Tr("Frelvane"), Answer::No) == Answer::Yes));
    if (close && CloseMainProgram(window)) {
      Status(window, Tr("The main program has closed"), 1);
      running = !CheckMainProgramClosed(window);
      filesOk = MainFilesReplaceable();
    }
  }
  bool ok = !running && filesOk;
  // Locked entries are checked even while the application runs, so their status lines still
  // appear.
  if (!CheckLockedEntries(window, ask)) ok = false;
  return ok;
}

bool LocalCheck::CheckLockedEntries(INotifyTarget* window, bool ask) {
  if (Elevated()) ClearAdminNeeded();
  Status(window, Tr("Check locked file..."), 1);
  // Works on a copy of the entries, so later changes to the list do not affect this pass.
  const std::vector<updatefileinfo> entries = s_.list->Entries();
  const int n = static_cast<int>(entries.size());
  int locked = 0;
  auto log = [this](const std::string& line) { s_.config->WriteLog(line); };
  // Stops at the first entry that adds to the admin list, because the run must be repeated with
  // privileges anyway.
  for (int i = 0; i < n && AdminListEmpty(); ++i) {
    Status(window, Fmt("Examining the %d files,total of %d...", {int64_t{i + 1}, int64_t{n}}), -1,
           false);
    // Entries marked for deletion are skipped, as are entries that resolve to no target.
    if (entries[i].flags & kActionDel) continue;
    std::vector<std::string> targets;
    if (GetEntryTargets(entries[i], s_.folders, targets, log) == 0) continue;
    for (const auto& t : targets) {
      if (CheckFileWritableWithRetry(t, ask)) continue;
      ++locked;
      Status(window, Tr("File is locked") + "[" + t + "]", 0);
    }
  }
  if (locked == 0) {
    Status(window, Tr("No locked files"), 7);
  } else {
    // n counts entries while locked counts targets, so one entry can add several.
    Status(window, Fmt("%d update files has %d locked", {int64_t{n}, int64_t{locked}}), 0);
  }
  return locked == 0;
}

void LocalCheck::LocalCheckThreadProc(INotifyTarget* window, bool page) {
  DownLoadList& list = *s_.list;
  const int state = list.GetState();
  // Runs only after a finished download or as a repeat of the local check; any other state is left
  // untouched.
  if (state != UpdateDownloadOk && state != UpdateCheckLocal) return;
  if (page && window) window->OnClearList();
  list.SetState(UpdateCheckLocal, window);
  // In page mode the user is never prompted to retry.
  const bool ask = window && !page;
  // Only the admin list uses this result.
  CheckFileWritableWithRetry(s_.config->GetMainIniPath(), false);  // feeds the admin list only
  bool ok = true;
  if (Elevated()) ClearAdminNeeded();
  if (AdminListEmpty()) ok = CheckLocalFiles(window, ask);
  // Clearing before and after the check means an elevated copy never ends in the admin-needed
  // branch.
  if (Elevated()) ClearAdminNeeded();
  if (AdminListEmpty()) {
    list.SetState(ok ? UpdateCheckLocalOk : UpdateCheckLocalError, window);
  } else {
    list.SetState(UpdateCheckLocalError, window);
    Status(window, Tr("request administrator privileges to continue"), 0);
  }
  if (page && window) {
    window->OnUpdateWizardButtons();
    // Moves the wizard on only when the state compares at or above UpdateCheckLocalOk.
    if (list.GetState() >= UpdateCheckLocalOk) window->OnAutoNext();
  }
}

}  // namespace frelvane
