// Entry target paths, download addresses and information texts.
#include "updater/core/entrytexts.hpp"

#include "updater/core/language.hpp"
#include "updater/core/textutil.hpp"

#include <sys/stat.h>
#include <unordered_set>

namespace frelvane {

namespace {

// Tests after trimming, so " C:x" also counts, and a drive-style path is refused before macros
// expand.
bool HasDriveForm(const std::string& path) {
  const std::string p = Trim(path);
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

// An item with either slash is taken as a full path; an item without one names a file beside the
// default target.
bool HoldsSeparator(const std::string& item) {
  return item.find_first_of("\\/") != std::string::npos;
}

}  // namespace

std::optional<std::string> ListPathCache::RealFolder(const std::string& folder) {
  auto it = real_.find(folder);
  // A nullopt result is cached too, so a folder that failed to resolve is not tried again within
  // this cache.
  if (it == real_.end()) it = real_.emplace(folder, RealPrefix(folder)).first;
  return it->second;
}

std::optional<std::string> ResolveListPath(const std::string& path, const MacroFolders& folders,
                                           ListPathCache* cache) {
  // Empty and drive-letter paths fail first. Macros then expand and the path is normalised
  // lexically; the resolved form must lie in an allowed folder, but the lexical form is what is
  // returned.
  if (path.empty() || HasDriveForm(path)) return std::nullopt;
  const auto expanded = ExpandAllowedMacros(path, folders);
  if (!expanded) return std::nullopt;
  const auto lexical = LexicalPath(*expanded);
  if (!lexical) return std::nullopt;
  if (!cache) {
    // Without a cache, the whole path and every allowed folder are resolved through RealPrefix on
    // each call.
    const auto resolved = RealPrefix(*lexical);
    if (!resolved || !InsideAllowedFolders(*resolved, folders, RealPrefix)) return std::nullopt;
    return lexical;
  }
  // With a cache, the resolved form of each folder (a list's folders and the allowed folders) is
  // looked up once. The path's own resolved form is its folder's plus the last component, which
  // is exactly what resolving the whole path gives unless that component is a link; a link is
  // resolved every time. The verdict is then the same as without the cache.
  auto realOf = [cache](const std::string& folder) { return cache->RealFolder(folder); };
  std::optional<std::string> resolved;
  const auto slash = lexical->rfind('/');
  struct stat st {};
  const bool leafIsLink = ::lstat(lexical->c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  // A path with no slash, or with only a leading one, has no folder to look up, so it is resolved
  // whole.
  if (leafIsLink || slash == std::string::npos || slash == 0) {
    resolved = RealPrefix(*lexical);
  } else if (const auto folder = realOf(lexical->substr(0, slash))) {
    // When the folder resolves to the root, its "/" is dropped, so the join gives "/name" rather
    // than "//name".
    resolved = (*folder == "/" ? std::string() : *folder) + lexical->substr(slash);
  }
  // A folder that fails to resolve leaves resolved empty, and the path is refused.
  if (!resolved || !InsideAllowedFolders(*resolved, folders, realOf)) return std::nullopt;
  return lexical;
}

int ParseTargetList(const std::string& name, const std::string& list, const MacroFolders& folders,
                    std::vector<std::string>& paths, const LogFunction& log, ListPathCache* cache) {
  // The default target is the entry name expanded against the application folder; a bare item
  // replaces only its last component.
  const std::string defaultTarget = ExpandPathMacros(folders.appDir, name, folders);
  std::vector<std::string> items;
  // Commas, bars and semicolons all separate items; "a.dll,b.dll|sub/c.dll" gives three items.
  SplitString(ReplaceAll(ReplaceAll(list, ",", ";"), "|", ";"), ';', items);
  std::unordered_set<std::string> added;  // linear dedup however long the list
  for (const auto& item : items) {
    if (item.empty()) continue;
    std::string candidate;
    if (HoldsSeparator(item)) {
      candidate = item;
    } else {
      // Only the last component of the default target is replaced.
      const auto slash = defaultTarget.rfind('/');
      // With no slash in the default target, rfind gives npos, npos + 1 wraps to 0, and the item
      // stands alone.
      candidate = defaultTarget.substr(0, slash + 1) + item;
    }
    const auto path = ResolveListPath(candidate, folders, cache);
    if (!path) {
      if (log) log("Target outside the application folders dropped: " + item);
      continue;
    }
    if (IsDirectory(*path)) {
      if (log) log("Target that is a folder dropped: " + item);
      continue;
    }
    // When two items resolve to the same path, only the first in list order is kept.
    if (!added.insert(*path).second) continue;
    paths.push_back(*path);
  }
  // The count includes any paths the caller had already placed in paths.
  return static_cast<int>(paths.size());
}

int GetEntryTargets(const updatefileinfo& entry, const MacroFolders& folders,
                    std::vector<std::string>& paths, const LogFunction& log, ListPathCache* cache) {
  // The entry's own name must resolve inside the allowed folders even when dstname lists other
  // targets; otherwise the entry gets no target.
  const auto defaultTarget = ResolveListPath(entry.name, folders, cache);
  if (!defaultTarget) {
    if (log) log("Entry outside the application folders refused: " + entry.name);
    return 0;
  }
  // A name that resolves to a folder names no file to write.
  if (IsDirectory(*defaultTarget)) {
    if (log) log("Entry that names a folder refused: " + entry.name);
    return 0;
  }
  std::vector<std::string> out;
  ParseTargetList(entry.name, entry.dstname, folders, out, log, cache);
  // An empty dstname, or one whose items were all dropped, falls back to the entry name's own
  // path.
  if (out.empty()) out.push_back(*defaultTarget);
  paths.insert(paths.end(), out.begin(), out.end());
  return static_cast<int>(paths.size());
}

int GetEntryShortcuts(const updatefileinfo& entry, const MacroFolders& folders,
                      std::vector<std::string>& paths, const LogFunction& log,
                      ListPathCache* cache) {
  // Shortcuts are listed only for an entry whose name itself resolves inside the allowed folders.
  if (!ResolveListPath(entry.name, folders, cache)) return 0;
  return ParseTargetList(entry.name, entry.shortcut, folders, paths, log, cache);
}

std::string BuildFileUrl(const DownLoadList& list, const std::string& fileName) {
  std::string url = ReplaceAll(list.fileUrlPattern(), "{listurl-base}", list.listBase());
  // The list's own address is used as given (it may already be encoded); the name is a file path
  // and is encoded here, once.
  url = ReplaceAll(url, "{filename}", EncodeUrlPath(fileName));
  return NormalizeUrl(url, "");
}

std::string BuildFileUrl(const DownLoadList& list, const updatefileinfo& entry) {
  // The entry's own url takes precedence over the pattern and is returned without NormalizeUrl.
  if (!entry.url.empty()) return entry.url;
  return BuildFileUrl(list, entry.name);
}

// One process-wide mutex makes each GetAt and SetAtGrow pair on a message atomic; without it, two
// threads appending to the same entry could lose one text.
std::mutex& EntryTextMutex() {
  static std::mutex mutex;
  return mutex;
}

bool AppendEntryMessage(DownLoadList& list, int index, const std::string& text) {
  std::lock_guard lock(EntryTextMutex());
  if (index < 0 || index >= list.GetCount()) return false;
  updatefileinfo entry = list.GetAt(index);
  // Each appended reason ends with a newline, so several failures stack as separate lines.
  entry.message += text + "\n";
  list.SetAtGrow(index, entry);
  return true;
}

bool SetEntryMessage(DownLoadList& list, int index, const std::string& text) {
  std::lock_guard lock(EntryTextMutex());
  if (index < 0 || index >= list.GetCount()) return false;
  updatefileinfo entry = list.GetAt(index);
  entry.message = text;
  list.SetAtGrow(index, entry);
  return true;
}

std::optional<std::string> GetDownloadInfoText(const DownLoadList& list, int index,
                                               const CLanguage& language) {
  std::string text;
  {
    std::lock_guard lock(EntryTextMutex());
    if (index < 0 || index >= list.GetCount()) return std::nullopt;
    text = list.GetAt(index).message;
  }
  // An empty message shows a fixed translated line instead.
  if (text.empty()) return language.Translate("MAIN", "This file is not to start the download");
  return text;
}

bool BuildEntryInfo(const DownLoadList& list, int index, const MacroFolders& folders,
                    std::string& buffer, const CLanguage& language) {
  buffer.clear();
  updatefileinfo entry;
  {
    std::lock_guard lock(EntryTextMutex());
    if (index < 0 || index >= list.GetCount()) return false;
    entry = list.GetAt(index);
  }
  auto label = [&](const char* key) { return language.Translate("MAIN", key) + "\n"; };
  std::string text = label("The URL:") + ScrubUrlUserinfo(BuildFileUrl(list, entry)) + "\n";
  text += label("The target file:");
  std::vector<std::string> paths;
  // Targets are read with no log or cache; a refused entry lists nothing under its heading.
  GetEntryTargets(entry, folders, paths);
  for (const auto& p : paths) text += p + "\n";
  paths.clear();
  if (GetEntryShortcuts(entry, folders, paths) > 0) {
    text += label("The shortcuts:");
    for (const auto& p : paths) text += p + "\n";
  }
  // Only the four action bits are named; flags of 16 alone, for example, give just the heading.
  if (entry.flags != 0) {
    text += label("The Actions:");
    if (entry.flags & kActionRun) text += label("Run");
    if (entry.flags & kActionDel) text += label("Delete");
    if (entry.flags & kActionReg) text += label("Register");
    if (entry.flags & kActionBoot) text += label("Roboot");
  }
  // Long target or shortcut lists can be cut off by the limit of kEntryInfoChars - 1.
  buffer = CutToCodePoints(text, kEntryInfoChars - 1);
  return true;
}

}  // namespace frelvane
