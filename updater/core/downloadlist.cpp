// The update list and its archive.
#include "updater/core/downloadlist.hpp"

#include "updater/core/archive.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <fstream>
#include <sstream>

namespace frelvane {

// Replaces any earlier state hook. SetState calls the hook after every state change, while
// SetStateDirect never calls it.
void DownLoadList::SetStateHook(StateHook hook) {
  std::lock_guard lock(mutex_);
  stateHook_ = std::move(hook);
}

// The hook is read only by Load, which calls it with one line naming the archive that could not be
// loaded.
void DownLoadList::SetLogHook(LogHook hook) {
  std::lock_guard lock(mutex_);
  logHook_ = std::move(hook);
}

int DownLoadList::GetState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The hook is copied under the lock and called after the lock is released. This lets the hook call
// back into this list, for example GetState, without blocking on mutex_. It also means a
// concurrent SetStateHook cannot change the hook while it runs.
void DownLoadList::SetState(int state, INotifyTarget* owner) {
  StateHook hook;
  {
    std::lock_guard lock(mutex_);
    state_ = state;
    hook = stateHook_;
  }
  if (hook) hook(*this, state, owner);
}

// Same as SetState, but no hook is called. CopyTo uses it when notify is false.
void DownLoadList::SetStateDirect(int state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

int DownLoadList::GetCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

// An index outside the list gives a default-constructed entry, not an error.
updatefileinfo DownLoadList::GetAt(int index) const {
  std::lock_guard lock(mutex_);
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return {};
  return entries_[static_cast<std::size_t>(index)];
}

// A negative index is ignored. An index past the end grows the list with default entries first:
// with two entries, index 5 gives six entries, of which 2 to 4 are default.
void DownLoadList::SetAtGrow(int index, const updatefileinfo& entry) {
  if (index < 0) return;
  std::lock_guard lock(mutex_);
  if (static_cast<std::size_t>(index) >= entries_.size())
    entries_.resize(static_cast<std::size_t>(index) + 1);
  entries_[static_cast<std::size_t>(index)] = entry;
}

// The range is clipped at the end of the list. With five entries, index 3 and count 10 erase
// entries 3 and 4. A negative index, a count of zero or less, or an index past the end erases
// nothing.
void DownLoadList::RemoveAt(int index, int count) {
  std::lock_guard lock(mutex_);
  if (index < 0 || count <= 0 || static_cast<std::size_t>(index) >= entries_.size()) return;
  const auto first = entries_.begin() + index;
  const auto last =
      static_cast<std::size_t>(index) + static_cast<std::size_t>(count) >= entries_.size()
          ? entries_.end()
          : first + count;
  entries_.erase(first, last);
}

void DownLoadList::RemoveAll() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void DownLoadList::Append(const updatefileinfo& entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(entry);
}

std::vector<updatefileinfo> DownLoadList::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Generates a getter that returns a copy taken under the lock, and a setter that moves the new
// text in under the lock.
#define FRELVANE_TEXT_MEMBER(name)                  \
  std::string DownLoadList::name() const {          \
    std::lock_guard lock(mutex_);                   \
    return name##_;                                 \
  }                                                 \
  void DownLoadList::set_##name(std::string text) { \
    std::lock_guard lock(mutex_);                   \
    name##_ = std::move(text);                      \
  }
FRELVANE_TEXT_MEMBER(description)
FRELVANE_TEXT_MEMBER(listBase)
FRELVANE_TEXT_MEMBER(fileUrlPattern)
FRELVANE_TEXT_MEMBER(tempFolder)
FRELVANE_TEXT_MEMBER(spareText)
#undef FRELVANE_TEXT_MEMBER

bool DownLoadList::SetValue(const std::string& key, const std::string& value) {
  // This key ends the key/value pairs in the archive. Serialize would skip it and LoadBytes stops
  // at it, so it is refused rather than stored.
  if (key == kArchiveEndKey) return false;
  std::lock_guard lock(mutex_);
  values_[key] = value;
  return true;
}

std::string DownLoadList::GetValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

std::map<std::string, std::string> DownLoadList::values() const {
  std::lock_guard lock(mutex_);
  return values_;
}

std::vector<std::string> DownLoadList::includeUrls() const {
  std::lock_guard lock(mutex_);
  return includeUrls_;
}

void DownLoadList::AddIncludeUrl(std::string url) {
  std::lock_guard lock(mutex_);
  includeUrls_.push_back(std::move(url));
}

void DownLoadList::ClearIncludeUrls() {
  std::lock_guard lock(mutex_);
  includeUrls_.clear();
}

std::vector<std::string> DownLoadList::runCommands() const {
  std::lock_guard lock(mutex_);
  return runCommands_;
}

void DownLoadList::AddRunCommand(std::string command) {
  std::lock_guard lock(mutex_);
  runCommands_.push_back(std::move(command));
}

void DownLoadList::ClearRunCommands() {
  std::lock_guard lock(mutex_);
  runCommands_.clear();
}

int32_t DownLoadList::restartNeeded() const {
  std::lock_guard lock(mutex_);
  return restartNeeded_;
}

void DownLoadList::set_restartNeeded(int32_t value) {
  std::lock_guard lock(mutex_);
  restartNeeded_ = value;
}

// Walks backward so that an erase never shifts an entry that is still to be visited. Prepending
// each description line keeps the list's order: dstnames "a" then "b" give "a\r\nb\r\n". Only
// flags exactly equal to the special values match.
void DownLoadList::SplitSpecialEntries() {
  std::lock_guard lock(mutex_);
  std::string d;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].flags == kDescriptionEntryFlags) {
      d = entries_[i].dstname + "\r\n" + d;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (entries_[i].flags == kRunEntryFlags) {
      runCommands_.push_back(entries_[i].name);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // The literal four characters "\r\n" first, then the literal two characters "\n".
  d = ReplaceAll(d, "\\r\\n", "\r\n");
  // Replacing the literal "\n" first would leave a literal "\r" in front of every line break made
  // from "\r\n".
  description_ = ReplaceAll(d, "\\n", "\r\n");
}

// Takes a snapshot under this list's lock and releases it before locking other. The two mutexes
// are therefore never held together, so two lists copying into each other cannot deadlock. values_
// is not copied, and entries_ is replaced only when withEntries is set.
void DownLoadList::CopyTo(DownLoadList& other, bool withEntries, bool notify) const {
  if (&other == this) return;
  int32_t state;
  std::string description, listBase, pattern, temp, spare;
  std::vector<std::string> includes, runs;
  std::vector<updatefileinfo> entries;
  int32_t restart;
  {
    std::lock_guard lock(mutex_);
    state = state_;
    description = description_;
    listBase = listBase_;
    pattern = fileUrlPattern_;
    temp = tempFolder_;
    spare = spareText_;
    includes = includeUrls_;
    runs = runCommands_;
    restart = restartNeeded_;
    if (withEntries) entries = entries_;
  }
  if (notify) {
    other.SetState(state);
  } else {
    other.SetStateDirect(state);
  }
  std::lock_guard lock(other.mutex_);
  other.description_ = std::move(description);
  other.listBase_ = std::move(listBase);
  other.fileUrlPattern_ = std::move(pattern);
  other.tempFolder_ = std::move(temp);
  other.spareText_ = std::move(spare);
  other.includeUrls_ = std::move(includes);
  other.runCommands_ = std::move(runs);
  other.restartNeeded_ = restart;
  if (withEntries) other.entries_ = std::move(entries);
}

// The layout, which LoadBytes reads in the same order: key/value pairs, the end key, the include
// count and texts, the run count and texts, five texts, the state, the entry count, then each
// entry as eight texts and its flags. Empty keys are left out.
std::string DownLoadList::Serialize() const {
  std::lock_guard lock(mutex_);
  ArchiveWriter w;
  for (const auto& [key, value] : values_) {
    if (key.empty() || key == kArchiveEndKey) continue;
    w.Text(key);
    w.Text(value);
  }
  w.Text(kArchiveEndKey);
  w.U32(static_cast<uint32_t>(includeUrls_.size()));
  for (const auto& t : includeUrls_) w.Text(t);
  w.U32(static_cast<uint32_t>(runCommands_.size()));
  for (const auto& t : runCommands_) w.Text(t);
  w.Text(description_);
  w.Text(listBase_);
  w.Text(fileUrlPattern_);
  w.Text(tempFolder_);
  w.Text(spareText_);
  w.I32(state_);
  w.U32(static_cast<uint32_t>(entries_.size()));
  for (const auto& e : entries_) {
    for (const std::string* t : {&e.url, &e.name, &e.dstname, &e.version, &e.message, &e.shortcut,
                                 &e.shortcuticon, &e.iconindex}) {
      w.Text(*t);
    }
    w.I32(e.flags);
  }
  return w.bytes();
}

// On success, values are merged (a loaded key overwrites an existing one), includes, run commands
// and entries are appended, and the five texts and the state are replaced. On failure, nothing
// changes.
bool DownLoadList::LoadBytes(std::string_view bytes) {
  // Parsed into scratch values first; the list changes only when the whole archive parsed.
  ArchiveReader r(bytes);
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    std::string key;
    if (!r.Text(key)) return false;
    if (key == kArchiveEndKey) break;
    std::string value;
    if (!r.Text(value)) return false;
    pairs.emplace_back(std::move(key), std::move(value));
  }
  std::vector<std::string> includes, runs;
  for (auto* array : {&includes, &runs}) {
    uint32_t n = 0;
    if (!r.Count(n, 4)) return false;
    for (uint32_t i = 0; i < n; ++i) {
      std::string t;
      if (!r.Text(t)) return false;
      array->push_back(std::move(t));
    }
  }
  std::string description, listBase, pattern, temp, spare;
  for (std::string* t : {&description, &listBase, &pattern, &temp, &spare}) {
    if (!r.Text(*t)) return false;
  }
  int32_t state = 0;
  int32_t count = 0;
  if (!r.I32(state) || !r.I32(count)) return false;
  std::vector<updatefileinfo> entries;
  // A count of zero or below loads no entries. The bound rejects a count that the remaining bytes
  // cannot hold, before the vector is sized.
  if (count > 0) {
    // An entry takes at least 8 empty texts and its flags: 36 bytes.
    if (static_cast<uint32_t>(count) > r.remaining() / 36) return false;
    entries.resize(static_cast<std::size_t>(count));
    for (auto& e : entries) {
      for (std::string* t : {&e.url, &e.name, &e.dstname, &e.version, &e.message, &e.shortcut,
                             &e.shortcuticon, &e.iconindex}) {
        if (!r.Text(*t)) return false;
      }
      if (!r.I32(e.flags)) return false;
    }
  }
  // Everything parsed; the list is changed only from this point on.
  std::lock_guard lock(mutex_);
  for (auto& [k, v] : pairs) values_[k] = std::move(v);
  includeUrls_.insert(includeUrls_.end(), includes.begin(), includes.end());
  runCommands_.insert(runCommands_.end(), runs.begin(), runs.end());
  description_ = std::move(description);
  listBase_ = std::move(listBase);
  fileUrlPattern_ = std::move(pattern);
  tempFolder_ = std::move(temp);
  spareText_ = std::move(spare);
  state_ = state;
  entries_.insert(entries_.end(), entries.begin(), entries.end());
  return true;
}

// True only when ReplaceFile returns 0.
bool DownLoadList::Save(const std::string& path, FileSystem& fs) const {
  return fs.ReplaceFile(path, Serialize()) == 0;
}

// An empty file passes the size check, but LoadBytes fails on its first text, so it is logged and
// false is returned. A file that cannot be opened returns false without a log line.
bool DownLoadList::Load(const std::string& path) {
  // Larger than any list could be: refuse before reading it into memory.
  constexpr std::streamoff kMaxArchive = 256LL << 20;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg gives -1 on failure, which the first test rejects.
  bool ok = size >= 0 && size <= kMaxArchive;
  std::string bytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    ok = static_cast<bool>(in.read(bytes.data(), size));
  }
  ok = ok && LoadBytes(bytes);
  if (!ok) {
    LogHook log;
    {
      std::lock_guard lock(mutex_);
      // The hook is copied under the lock and called outside it, as in SetState.
      log = logHook_;
    }
    if (log) log("damaged list archive, nothing loaded: " + path);
  }
  return ok;
}

// Each "|" becomes a backslash and every "._.zip" is removed: "a|b._.zip" becomes "a\b".
std::string StripEntryName(std::string_view name) {
  std::string out = ReplaceAll(name, "|", "\\");
  // One pass can join pieces into a new suffix ("._._.zip.zip"); repeat until none is left.
  for (std::string next = ReplaceAll(out, "._.zip", ""); next != out;
       next = ReplaceAll(out, "._.zip", "")) {
    out = std::move(next);
  }
  return out;
}

// Trims after stripping, so "a ._.zip" becomes "a".
std::string NormalizeEntryName(std::string_view name) { return Trim(StripEntryName(name)); }

// The entry is taken by value, so the caller's copy keeps its original version and name. The
// version is trimmed and lowercased, and the named lock is held while the entry is appended.
void AddListEntry(updatefileinfo entry, DownLoadList& list) {
  entry.version = ToLowerAscii(Trim(entry.version));
  entry.name = NormalizeEntryName(entry.name);
  NamedLock lock = AcquireNamedLock(kLockListAppend);
  list.Append(entry);
}

// True when the flags share any bit with kActionDel, 16, 32 or kDescriptionEntryFlags.
// SplitSpecialEntries, by contrast, matches flags only when they are exactly equal.
bool EntryNeedsNoDownload(const updatefileinfo& entry) {
  return (entry.flags & (kActionDel | 16 | 32)) != 0 || (entry.flags & kDescriptionEntryFlags) != 0;
}

}  // namespace frelvane
