#pragma once
// The updater's private per-user folders: the temp base (downloads, list files) and the runtime
// folder (named locks, host sockets). Each is mode 0700, owned by the user, never a symbolic link.
// Copies of the updater (hidden prefetch, elevated restart) receive both as options.
// Thread rule: pure functions apart from creating folders. Failure: Status naming the folder.

#include "updater/core/status.hpp"

#include <string>
#include <vector>

namespace frelvane {

struct PrivateFolders {
  std::string tempBase;  // "$XDG_CACHE_HOME/frelvane/" (else "$HOME/.cache/frelvane/"), ends in "/"
  std::string runtime;   // "$XDG_RUNTIME_DIR/frelvane/", else the temp base, ends in "/"
};

// The folders the environment names (not created).
PrivateFolders DefaultPrivateFolders();

// Creates the folder (and missing parents) and checks it: a directory, not a symbolic link, owned
// by the effective user (an elevated copy also accepts the user in PKEXEC_UID), mode 0700 (a wider
// mode of an own folder is narrowed).
Status EnsurePrivateFolder(const std::string& path);

// Options that hand the folders to another copy of the updater, and taking them out of a command
// line again (before the command text is built). Unknown arguments stay in order.
inline constexpr const char* kTempBaseOption = "--frelvane-temp-base=";
inline constexpr const char* kRuntimeOption = "--frelvane-runtime=";
std::vector<std::string> PrivateFolderOptions(const PrivateFolders& folders);
void TakePrivateFolderOptions(std::vector<std::string>& arguments, PrivateFolders& folders);

// The user id peers must have: the effective user, or PKEXEC_UID in an elevated copy.
unsigned ExpectedPeerUid();

// In an elevated copy (effective user root, PKEXEC_UID naming another user): gives what this
// copy created in the user's private folders (the folders themselves, folders and regular files
// below them owned by root) to that user and the user's group, so the user's own copies can use
// them afterwards. Symbolic links are never followed nor changed, and a file with more than one
// link is left alone (it may be a link to a file outside). Elsewhere it does nothing.
// Failure: the first entry that could not be handed over (the others are still handed over).
Status HandPrivateFoldersToUser(const PrivateFolders& folders);

}  // namespace frelvane
