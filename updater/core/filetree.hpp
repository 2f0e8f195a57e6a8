#pragma once
// Whole folder trees of the updater: removing the temp area or a folder a command file names, and
// moving the temp area into the application folder. Symbolic links are never followed: a link
// inside a tree is removed or skipped as a link, whatever it points to.
// Thread rule: free functions without shared state.
// Failure: RemoveDirectoryTree refuses a guarded folder (false, nothing touched) and otherwise
// goes on past what it cannot remove; MoveDirectoryTree ignores failed moves, as stated.

#include "updater/core/seams.hpp"

#include <string>
#include <vector>

namespace frelvane {

// Folders a removal must never reach: a folder equal to or above one of them is refused.
struct TreeGuard {
  std::vector<std::string> protectedFolders;  // typically the application folder, temp base, $HOME
};

// The guard of the updater: appDir, tempBase and $HOME (when set).
TreeGuard MakeTreeGuard(const std::string& appDir, const std::string& tempBase);

// Deletes every file and folder below folder, then folder itself. False when the folder is
// refused (empty, "/", a link, not absolute, or equal to or above a guarded folder) or something
// could not be removed.
bool RemoveDirectoryTree(const std::string& folder, const TreeGuard& guard);

// Moves every file below folder to the same relative place below newRoot (oldRoot empty: relative
// to folder itself, else to oldRoot), folder by folder, then removes each emptied source folder.
// Destination folders are not created; failed moves are ignored; links are left where they are.
void MoveDirectoryTree(const std::string& folder, const std::string& newRoot,
                       const std::string& oldRoot, FileSystem& fs);

}  // namespace frelvane
