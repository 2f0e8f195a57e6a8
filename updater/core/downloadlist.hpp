#pragma once
// The update list: entries to update plus the state, description, named values, addresses and
// run commands of one update run, and its binary archive (the ".lst" file and the offline
// package's "dwonlist" item).
// Thread rule: every member function is safe from any thread (one internal mutex); entries are
// returned as copies. AddListEntry also takes named lock 0xB0001 to serialise appends.
// Failure: Save/Load return false (Load also logs a line naming the file through the log hook);
// a damaged archive adds nothing.

#include "updater/core/seams.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace frelvane {

class INotifyTarget;

inline constexpr int32_t kDescriptionEntryFlags = 0x7F000000;
inline constexpr int32_t kRunEntryFlags = 0x7E000000;
// Action bits of a file entry.
inline constexpr int32_t kActionRun = 1;
inline constexpr int32_t kActionDel = 2;
inline constexpr int32_t kActionReg = 4;
inline constexpr int32_t kActionBoot = 8;

inline constexpr const char* kDefaultFileUrlPattern = "{listurl-base}/{filename}";
// Name of the list archive's item inside an offline package (spelled as stored).
inline constexpr const char* kListArchiveZipItem = "dwonlist";

struct updatefileinfo {
  std::string url;
  std::string name;
  std::string dstname;
  std::string version;
  std::string message;
  std::string shortcut;
  std::string shortcuticon;
  std::string iconindex;
  int32_t flags = 0;
  // "sha256:<hex>" or "md5:<hex>" from the list; kept in memory only, never archived.
  std::string hash;

  bool operator==(const updatefileinfo&) const = default;
};

class DownLoadList final {
public:
  // Called after SetState stored a new state: sets host properties, notifies, runs event commands.
  using StateHook = std::function<void(DownLoadList& list, int state, INotifyTarget* owner)>;
  using LogHook = std::function<void(const std::string& line)>;

  DownLoadList() = default;
  DownLoadList(const DownLoadList&) = delete;
  DownLoadList& operator=(const DownLoadList&) = delete;

  void SetStateHook(StateHook hook);
  void SetLogHook(LogHook hook);

  int GetState() const;
  // Stores the state, then runs the state hook (owner may be null).
  void SetState(int state, INotifyTarget* owner = nullptr);
  // Sets the state without notification (loading a saved list).
  void SetStateDirect(int state);

  // Entries.
  int GetCount() const;
  updatefileinfo GetAt(int index) const;  // empty entry when out of range
  void SetAtGrow(int index, const updatefileinfo& entry);
  void RemoveAt(int index, int count = 1);
  void RemoveAll();
  void Append(const updatefileinfo& entry);  // plain append, no normalising
  std::vector<updatefileinfo> Entries() const;

  // Texts.
  std::string description() const;
  void set_description(std::string text);
  std::string listBase() const;
  void set_listBase(std::string text);
  std::string fileUrlPattern() const;
  void set_fileUrlPattern(std::string text);
  std::string tempFolder() const;
  void set_tempFolder(std::string text);
  std::string spareText() const;
  void set_spareText(std::string text);

  // Named values; the end key "!-end------" is refused (false).
  bool SetValue(const std::string& key, const std::string& value);
  std::string GetValue(const std::string& key) const;
  std::map<std::string, std::string> values() const;

  std::vector<std::string> includeUrls() const;
  void AddIncludeUrl(std::string url);
  void ClearIncludeUrls();
  std::vector<std::string> runCommands() const;
  void AddRunCommand(std::string command);
  void ClearRunCommands();

  int32_t restartNeeded() const;
  void set_restartNeeded(int32_t value);

  // Moves description and run entries out of the entries (see the source for the rules).
  void SplitSpecialEntries();

  // Copies state (through other.SetState, or SetStateDirect without notify), texts, arrays,
  // restartNeeded and, when withEntries, the entries; values are not copied.
  void CopyTo(DownLoadList& other, bool withEntries, bool notify = true) const;

  // Archive.
  std::string Serialize() const;
  // Parses the archive and merges it into this list; false (nothing changed) when damaged.
  bool LoadBytes(std::string_view bytes);
  bool Save(const std::string& path, FileSystem& fs = FileSystem::Real()) const;
  bool Load(const std::string& path);

private:
  mutable std::mutex mutex_;
  StateHook stateHook_;
  LogHook logHook_;
  int32_t state_ = 0;
  std::vector<updatefileinfo> entries_;
  std::string description_;
  std::map<std::string, std::string> values_;
  std::string listBase_;
  std::string fileUrlPattern_ = kDefaultFileUrlPattern;
  std::string tempFolder_;
  std::string spareText_;
  std::vector<std::string> includeUrls_;
  std::vector<std::string> runCommands_;
  int32_t restartNeeded_ = 0;
};

// An entry name as the list stores it: "|" -> "\", every "._.zip" removed (again until none is
// left, so that a second pass changes nothing), then trimmed. Paths are checked on this form.
std::string NormalizeEntryName(std::string_view name);
// The same without the trim: "|" -> "\" and every "._.zip" removed.
std::string StripEntryName(std::string_view name);

// Entries that need no download: delete actions, the kinds 16 and 32, and description and run
// entries (any of the kind bits 0x7F000000). The download counts them done; a package skips them.
bool EntryNeedsNoDownload(const updatefileinfo& entry);

// Normalises the entry (version lower-cased and trimmed; name by NormalizeEntryName) and appends
// it under named lock 0xB0001.
void AddListEntry(updatefileinfo entry, DownLoadList& list);

}  // namespace frelvane
