#pragma once
// The record on disk of one copy phase, "<appdir>__copyjournal.lst": which targets the phase
// replaces, where each new file is staged and under which ".__old" name each old file waits. It is
// written (temporary file, fsync, rename, fsync of the folder) once every new file is staged and
// before the first target is touched, again when the phase rolls back or is complete, and removed
// when the phase is resolved. A process that ends in between (a kill, a crash, a power loss)
// leaves it behind, and the next start resolves it before anything else, so the installation is
// wholly old or wholly new again:
// - rolled back (every old file back, every staged copy and backup removed) when the phase was
//   rolling back, or was placing and every replaced target still has its backup: the local list,
//   the command files and the run entries still belong to the old files, and the update runs again
//   whole from the kept temp area at the next update;
// - rolled forward (every staged copy placed, every backup removed) when the phase was complete,
//   or when a replaced target lost its backup, so only the new files make the installation whole.
// Whether a target was placed is read from the disk: its staged copy is gone once it was renamed
// into place.
// Thread rule: one copy phase or recovery at a time per installation (the caller's guard).
// Ownership: plain values.
// Failure: the writers return 0 or an errno value; the recovery says what it did, and leaves the
// journal and every file as they are when it lacks the rights to change them or the journal is
// damaged.

#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"

#include <functional>
#include <string>
#include <vector>

namespace frelvane {

inline constexpr const char* kCopyJournal = "__copyjournal.lst";

// One target of a copy phase: the new file staged beside it (target + staged suffix, ".XXXXXX")
// and, when there was an old file, the name it is kept under (target + backup suffix, ".__old",
// ".__old0" ... ".__old9").
struct CopyTarget {
  std::string target, stagedSuffix, backupSuffix;
  bool hadOld = false;
  std::string staged() const { return target + stagedSuffix; }
  std::string backup() const {
    return backupSuffix.empty() ? std::string() : target + backupSuffix;
  }
};

enum class CopyPhaseState { Placing, RollingBack, Complete };

std::string CopyJournalPath(const std::string& appDir);
int WriteCopyJournal(const std::string& appDir, CopyPhaseState state,
                     const std::vector<CopyTarget>& targets);
int RemoveCopyJournal(const std::string& appDir, FileSystem& fs);

using JournalLog = std::function<void(const std::string&)>;

// Puts every target back as it was before the phase, last first (a target named twice ends with
// its first old file), and removes the staged copies; a backup already gone counts as restored.
// False when a file could not be put back (logged).
bool RollBackTargets(const std::vector<CopyTarget>& targets, FileSystem& fs, const JournalLog& log);
// Places every staged copy still there and removes the backups (one that cannot go is listed in
// the old-files list). False when a staged copy could not be placed (logged).
bool RollForwardTargets(const std::string& appDir, const std::vector<CopyTarget>& targets,
                        FileSystem& fs, const JournalLog& log);
// fsyncs the folder of every target, so the renames done in them outlast a power loss.
void SyncTargetFolders(const std::vector<CopyTarget>& targets);

enum class CopyRecovery {
  None,           // no journal: nothing was interrupted
  RolledBack,     // the installation is wholly old again
  RolledForward,  // the installation is wholly new
  NoRights,       // this process may not change the folders of the targets: nothing touched
  Failed          // a damaged journal or a file that could not be moved: the journal is kept
};

// Resolves the journal a copy phase left behind (see the head of this file). Every target must lie
// inside the application folders (folders) and every name end as the phase makes them; a journal
// that says otherwise is damaged and nothing is changed.
CopyRecovery ResolveInterruptedCopy(const MacroFolders& folders, FileSystem& fs,
                                    const JournalLog& log);

}  // namespace frelvane
