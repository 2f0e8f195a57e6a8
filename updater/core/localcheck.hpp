#pragma once
// The local-file check: before anything is copied, makes sure the application that is updated
// no longer runs and that every target of every queued entry can be replaced (by rename, so a
// running program counts as replaceable), offers to end the application, and collects the files
// only an administrator may replace so the update can continue in an elevated copy.
// No probe modifies or renames a target: a missing file is probed with a unique O_EXCL name in
// its nearest existing folder, an existing one by the write and search rights of its folder.
// Thread rule: one check runs at a time per LocalCheck (the worker thread of its window, or the
// main thread in the windowless mode); AdminNeeded may be read from any thread.
// Ownership: the services outlive the check.
// Failure: results as BOOL values and states (UpdateCheckLocalOk / UpdateCheckLocalError),
// status texts and log lines; nothing throws.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/processtable.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace frelvane {

// The two fixed files of the application folder that must be replaceable (or absent).
inline constexpr const char* kFixedListFileA = "{2767A2C0-0767-4958-ADA9-E813DF1BC478}.xml";
inline constexpr const char* kFixedListFileB = "{2767A2C0-0767-4958-ADA9-E813DF1BC489}.xml";

// Of the context: config, list, folders, prompter (questions and the Retry/Cancel box, Yes =
// Retry), notifier (status texts go through it when set), language (null: texts stay in English),
// stop (may be null; once requested, nothing is asked and the application is not ended).
struct LocalCheckServices : ServiceContext {
  IProcessTable* processes = nullptr;  // default: the real /proc table
  std::chrono::milliseconds closeGrace = kCloseGrace;
  // Checks write and search rights on a folder: 0 or an errno value (EACCES, EROFS, ...).
  // Default: faccessat with the effective ids.
  std::function<int(const std::string& folder)> folderAccess;
};

class LocalCheck final {
public:
  explicit LocalCheck(LocalCheckServices services);

  // The whole check with its state changes; page: the window is the local-file page (its list is
  // emptied first, its buttons updated and Auto Next honoured afterwards); a plain window gets
  // the Retry/Cancel box for locked targets. Only from the states 6 and 7.
  void LocalCheckThreadProc(INotifyTarget* window, bool page);

  bool CheckLocalFiles(INotifyTarget* window, bool ask);
  // True when no target of any queued entry is locked.
  bool CheckLockedEntries(INotifyTarget* window, bool ask);
  // True when [APPLICATION] Application is empty or runs in no process of this user.
  bool CheckMainProgramClosed(INotifyTarget* window);
  // True when path can be replaced (also when only administrator rights are missing: the path
  // then goes to the admin-needed list, outside the elevated copy); false when it cannot be
  // replaced (read-only file system, immutable file).
  bool IsFileLocked(const std::string& path);
  // IsFileLocked, with ask repeated in a Retry/Cancel box while the file stays locked.
  bool CheckFileWritableWithRetry(const std::string& path, bool ask);
  // Ends the configured application (exact canonical path, this user only); always true.
  bool CloseMainProgram(INotifyTarget* window);

  // Paths only an administrator may replace; not empty = the update needs the elevated copy.
  std::vector<std::string> AdminNeeded() const;
  void ClearAdminNeeded();

private:
  bool Elevated() const;
  bool MainFilesReplaceable();
  void AddAdminNeeded(const std::string& path);
  bool AdminListEmpty() const;
  void Status(INotifyTarget* window, const std::string& text, int64_t image, bool log = true);
  std::string Tr(const std::string& key) const;
  std::string Fmt(const std::string& key, const std::vector<FormatArg>& args) const;

  LocalCheckServices s_;
  mutable std::mutex adminMutex_;
  std::vector<std::string> adminNeeded_;
};

}  // namespace frelvane
