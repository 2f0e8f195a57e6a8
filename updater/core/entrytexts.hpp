#pragma once
// Where an update-list entry's file goes (targets and shortcuts as absolute, contained paths),
// its download address, and the two texts shown for an entry: the per-entry message lines that
// the downloader appends and the information text of the "File info" command.
// Thread rule: the path functions are pure (they read only their arguments and the file system);
// the message and information functions may be called from any thread: one process-wide mutex
// (EntryTextMutex) guards every read-modify-write of an entry's message text.
// Failure: a list item that leads outside the application folder and the macro folders is dropped
// and logged; GetEntryTargets returns 0 when even the default target is outside, and callers then
// refuse the entry. Index errors give false.

#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace frelvane {

using LogFunction = std::function<void(const std::string& line)>;

// Remembers the resolved form (symbolic links followed) of each folder a batch of list paths met,
// so a list of many files in few folders resolves each folder once; every verdict stays the one
// ResolveListPath gives without it. A file that is a symbolic link is still followed every time.
// Handed explicitly to the functions below; make one only for a short batch (the file system may
// change). Thread rule: one thread at a time.
class ListPathCache final {
public:
  ListPathCache() = default;
  ListPathCache(const ListPathCache&) = delete;
  ListPathCache& operator=(const ListPathCache&) = delete;

  // RealPrefix of an absolute, lexically resolved folder, looked up once.
  std::optional<std::string> RealFolder(const std::string& folder);

private:
  std::map<std::string, std::optional<std::string>> real_;  // lexical folder -> RealPrefix of it
};

// The absolute, lexically normalised form of a list path (macros expanded, "\" taken as "/",
// relative paths against the application folder), or nullopt when it lies outside the
// application folder and the macro folders, names a system-folder macro or has a drive form.
// cache: null resolves every folder afresh.
std::optional<std::string> ResolveListPath(const std::string& path, const MacroFolders& folders,
                                           ListPathCache* cache = nullptr);

// Appends the resolved items of a destination or shortcut list (items separated by ";", "," or
// "|"; empty items skipped; a bare file name replaces the last component of the entry's default
// target) to paths, skipping a path this call already added (exact comparison). Items outside the
// allowed folders are dropped and logged. Returns the number of paths in paths.
int ParseTargetList(const std::string& name, const std::string& list, const MacroFolders& folders,
                    std::vector<std::string>& paths, const LogFunction& log = {},
                    ListPathCache* cache = nullptr);

// The target files of an entry: its destination list, else its default target alone. Returns 0
// (paths untouched) when the default target lies outside the allowed folders.
int GetEntryTargets(const updatefileinfo& entry, const MacroFolders& folders,
                    std::vector<std::string>& paths, const LogFunction& log = {},
                    ListPathCache* cache = nullptr);
// The shortcut files of an entry; 0 when it has no shortcut list or its name lies outside.
int GetEntryShortcuts(const updatefileinfo& entry, const MacroFolders& folders,
                      std::vector<std::string>& paths, const LogFunction& log = {},
                      ListPathCache* cache = nullptr);

// The download address of an entry: its own url when set, else the list's file-address pattern
// with "{listurl-base}" and "{filename}" filled in, normalised.
std::string BuildFileUrl(const DownLoadList& list, const updatefileinfo& entry);
// The same rule for a bare file name (sub-list addresses).
std::string BuildFileUrl(const DownLoadList& list, const std::string& fileName);

// The mutex that guards the message text of every entry of every list.
std::mutex& EntryTextMutex();

// Appends text and "\n" to the message text of entry index; false for an index outside the list.
bool AppendEntryMessage(DownLoadList& list, int index, const std::string& text);
// Replaces the message text (the download scheduler clears it when a file starts).
bool SetEntryMessage(DownLoadList& list, int index, const std::string& text);
// The text the "Download info" command shows: the message text, or the translated
// "This file is not to start the download" when it is empty; nullopt for a bad index.
std::optional<std::string> GetDownloadInfoText(const DownLoadList& list, int index,
                                               const CLanguage& language = EnglishLanguage());

// Size of the information-text buffer in characters, terminator included.
inline constexpr std::size_t kEntryInfoChars = 2048;
// Writes the information text of entry index (address with its userinfo removed, targets,
// shortcuts, actions; labels translated), cut to 2047 characters without splitting a character.
// False (buffer emptied) for an index outside the list.
bool BuildEntryInfo(const DownLoadList& list, int index, const MacroFolders& folders,
                    std::string& buffer, const CLanguage& language = EnglishLanguage());

}  // namespace frelvane
