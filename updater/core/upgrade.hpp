#pragma once
// The upgrade tasks: once the local check passed, every fetched file is put in place all or
// nothing: a copy of each is staged beside every target first; only when all are staged, the copy
// journal (updater/core/copyjournal.hpp) records the targets, the staged copies and the ".__old"
// names (the first free of ".__old", ".__old0" ... ".__old9") under which the old files will wait;
// then each existing target gets that second name (moved there where the file system has no second
// names) and the staged copy is renamed into place. When any step fails or the run's stop is
// requested, every target already replaced gets its old file back, the staged copies go, no action
// and no run entry runs, and the tasks end in UpdateCopyError with the temp area and the old local
// list kept, so the next run retries; the log and the windows say "Update not completed" and why.
// A process that ends in the middle leaves the journal, and the next start resolves it. After a
// complete copy the old files are removed (one that cannot be is listed in the old-files list for
// the next start), shortcuts are written, the entries' actions and the list's run entries run, the
// temp area is removed and the fetched list becomes the new local list.
// Also the two restarts other parts ask for: the elevated copy (RestartAsAdministrator) and the
// computer (RestartWindows), both behind seams.
// Thread rule: one run at a time per UpgradeTasks (the finish worker, or the main thread in the
// windowless mode); the update list is only read, apart from restartNeeded.
// Ownership: the services outlive the tasks.
// Failure: DoUpgradeTasks returns false and logs each failure; the restarts return false when
// nothing started.

#include "updater/core/commands.hpp"
#include "updater/core/config.hpp"
#include "updater/core/copyjournal.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

// Wait rule of a run entry's wait text: a text beginning with "n" or equal to "off" does not
// wait; otherwise it waits when the lower-cased text, with every "y", "t" and "o" taken as "1",
// contains "1".
bool RunWaitText(std::string_view text);

// The three fields of a run text (program, parameters, wait text), split at kRunFieldSeparator.
struct RunText {
  std::string program, parameters, wait;
};
RunText SplitRunText(const std::string& text);

// Of the context: config, list, folders, notifier (status texts go through it when set),
// language and prompter (the message when no elevation is available).
struct UpgradeServices : ServiceContext {
  CommandRunner* commands = nullptr;  // the one way programs start
  IElevation* elevation = nullptr;    // default: the Config's
  IPower* power = nullptr;
  // Fetches url into target (lists only); true when the file is in place.
  std::function<bool(const std::string& url, const std::string& target)> fetch;
};

class UpgradeTasks final {
public:
  explicit UpgradeTasks(UpgradeServices services);

  // From UpdateCheckLocalOk only: UpdateCopy, the tasks, then UpdateCopyOk or UpdateCopyError.
  // page: the window is the finish page (list emptied first; buttons, UpgradeEnded and
  // AutoFinish afterwards).
  void FinishThreadProc(INotifyTarget* window, bool page);
  // True when every entry was put in place.
  bool DoUpgradeTasks(INotifyTarget* window);

  // Replaces each target by the completed download of source (source + "_"), which is removed
  // afterwards, all or nothing as the copy phase does; false when it is missing or a target could
  // not be replaced (every target then holds its old file again).
  bool CopyFileWithBackup(const std::string& source, const std::vector<std::string>& targets);
  // Why the last DoUpgradeTasks did not complete, as the windows show it: the first failed target
  // (without the application folder) and the cause; empty after a complete run.
  const std::string& failure() const { return failure_; }
  void CreateShortcuts(const std::string& target, const std::string& icon, int iconIndex,
                       const std::vector<std::string>& shortcuts, INotifyTarget* window);
  // Runs one run text; false when the program is missing or outside the allowed folders.
  bool RunActions(const std::string& runText, INotifyTarget* window);

  // With UnZip "0": checks every entry kept as "._.zip" against its hash (first item of the
  // archive); false at the first mismatch.
  bool CheckKeptArchives();

  // Saves the update list (when saveList) and starts the elevated copy with the stored command
  // line and the elevated-restart arguments; false (with a message) when it did not start.
  bool RestartAsAdministrator(bool saveList);
  bool RestartWindows();

private:
  bool CopyPhase(INotifyTarget* window, std::vector<bool>& actionable);
  bool StageEntry(const updatefileinfo& entry, const std::vector<std::string>& targets,
                  std::vector<CopyTarget>& staged, std::vector<std::string>& fetched);
  bool StageTargets(const std::string& source, const std::vector<std::string>& targets,
                    std::vector<CopyTarget>& staged);
  // Chooses the backup names, writes the journal and places every staged copy; false at the first
  // failure or once the stop is requested.
  bool PlaceAll(std::vector<CopyTarget>& staged);
  bool WriteJournal(const std::vector<CopyTarget>& staged);
  // Gives the old file of t its backup name: the recorded one, else the next free one (recorded
  // first); false when none works.
  bool KeepOldFile(CopyTarget& t, const std::vector<CopyTarget>& staged);
  bool Place(const CopyTarget& target);
  void RollBack(const std::vector<CopyTarget>& staged);
  void Commit(const std::vector<CopyTarget>& staged, const std::vector<std::string>& fetched);
  // True (and the failure said) once the run's stop was requested.
  bool Stopped();
  // Logs line; the first failure of a run also becomes failure() from target and cause.
  void Fail(const std::string& line, const std::string& target, const std::string& cause);
  void ActionPhase(INotifyTarget* window, const std::vector<bool>& actionable);
  void InstallSubLists();
  void InstallLocalList();
  // Installs a list fetched into the temp area as a copy this process writes (with the mode and
  // owner of the list it replaces), then removes the fetched file. Moved in, the file would keep
  // its owner: in an elevated copy, the user whose temp area it came from.
  bool InstallFetchedList(const std::string& from, const std::string& to);
  std::string TempArea();
  void Status(INotifyTarget* window, const std::string& text, int64_t image, bool log = true);
  std::string Tr(const std::string& key) const;
  std::string Fmt(const std::string& key, const std::vector<FormatArg>& args) const;
  void Log(const std::string& line);

  UpgradeServices s_;
  std::string failure_;
  bool journalWritten_ = false;
};

}  // namespace frelvane
