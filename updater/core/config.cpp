// The updater's configuration store and log.
#include "updater/core/config.hpp"

#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

// Implements the configuration store: ini reads go first to the process-wide dictionary, then to a
// per-file parse cache that is checked against the file's device, inode, nanosecond mtime and
// size, and only then to the disk. Writes take a process mutex and a named file lock, replace the
// file, then update the dictionary and drop the cached parse, so later reads see the new value. A
// write refused for lack of rights can ask to restart elevated, which sets the process-wide
// restart flag. Temp-area paths are named from a hash of the list URL and kept once found. Log
// lines are scrubbed, handed to the notify hook, and appended to the log file under a named lock.
std::atomic<bool> g_restartRequested{false};
std::mutex g_restartHandlerMutex;
std::function<void()> g_restartHandler;

// The loop runs until no "//" is left, so a run such as "a///b" ends as "a/b".
std::string ReduceDoubleSlashes(std::string s) {
  while (s.find("//") != std::string::npos) s = ReplaceAll(s, "//", "/");
  return s;
}

// Two lowercase digits per byte, high nibble first, so the byte 0xA5 becomes "a5".
std::string Hex(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// A SHA-256 digest has 32 bytes, so the result has 64 hex digits; callers here keep the first 16.
std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return Hex(digest, length);
}

// Each "%s" or "%d" takes the next argument in order, and a missing argument becomes empty. Any
// other '%' is copied as is, so "Can't write %s" with {"/a.ini"} gives "Can't write /a.ini".
std::string DefaultFormat(const std::string& key, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] == '%' && i + 1 < key.size() && (key[i + 1] == 's' || key[i + 1] == 'd')) {
      out += next < args.size() ? args[next++] : std::string();
      ++i;
    } else {
      out += key[i];
    }
  }
  return out;
}

}  // namespace

// On a miss, value is left untouched; on a hit it gets a copy made under the lock.
bool dictionary::Lookup(const std::string& key, std::string& value) const {
  std::lock_guard lock(mutex_);
  const auto it = map_.find(key);
  if (it == map_.end()) return false;
  value = it->second;
  return true;
}

// A missing key and a key stored as empty both give "".
std::string dictionary::Get(const std::string& key) const {
  std::string v;
  Lookup(key, v);
  return v;
}

void dictionary::SetAt(const std::string& key, std::string value) {
  std::lock_guard lock(mutex_);
  map_[key] = std::move(value);
}

// These two keys are read from and written to the list-state ini in the temp base, not the main
// ini (see IniPathFor).
bool IsListStateKey(const std::string& section, const std::string& key) {
  return section == "Frelvane" && (key == "OwerCheckTm" || key == "ListFileZip");
}

// tm_mon is zero-based, so 1 is February, and mktime reads the fields as local time with DST set.
// Integer division truncates toward zero: t = e + 7199 gives 1, and times before the epoch give
// zero or negative hours.
int64_t HoursSinceEpoch(std::time_t t) {
  std::tm epoch{};
  epoch.tm_year = 1984 - 1900;
  epoch.tm_mon = 1;
  epoch.tm_mday = 27;
  epoch.tm_hour = 0;
  epoch.tm_min = 0;
  epoch.tm_sec = 2;
  epoch.tm_isdst = 1;
  const std::time_t e = std::mktime(&epoch);
  return (static_cast<int64_t>(t) - static_cast<int64_t>(e)) / 3600;
}

// After trimming and lowercasing, 't' and 'y' become '1' and only the first character decides. So
// "Yes" and "true" are true, while "no", "0" and "" are false.
bool IniTextIsTrue(const std::string& text) {
  std::string t = Trim(ToLowerAscii(text));
  for (char& c : t) {
    if (c == 't' || c == 'y') c = '1';
  }
  return !t.empty() && t.front() == '1';
}

// readlink writes no terminator, so one byte is held back and the length n is used instead. A
// slash at index 0 would make the folder "/", which is refused like an unreadable link.
Status AppDirectoryFromExe(std::string& appDir) {
  appDir.clear();
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  const std::string path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  const auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    return Status::Error(StatusCode::NotFound, "/proc/self/exe",
                         "The program folder cannot be determined (/proc/self/exe unreadable)");
  }
  appDir = path.substr(0, slash + 1);
  return Status::Ok();
}

// The folder is cut at the last '/' or '\\', then the last extension is removed.
// "/opt/up.date.bin" gives "up.date", but ".hidden" stays whole because a dot at index 0 is kept.
std::string ProgramBaseName(const std::string& programPath) {
  const auto slash = programPath.find_last_of("/\\");
  std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string ListNameFromUrl(const std::string& listUrl) {
  return "list-" + Sha256Hex(listUrl).substr(0, 16);
}

bool IsRestartRequested() { return g_restartRequested.load(); }

// The flag is set before the handler runs. The handler is copied under the lock and called outside
// it, so it may itself call SetRestartRequestedHandler without deadlocking.
void RequestRestart() {
  g_restartRequested.store(true);
  std::function<void()> handler;
  {
    std::lock_guard lock(g_restartHandlerMutex);
    handler = g_restartHandler;
  }
  if (handler) handler();
}

void ClearRestartRequest() { g_restartRequested.store(false); }

void SetRestartRequestedHandler(std::function<void()> handler) {
  std::lock_guard lock(g_restartHandlerMutex);
  g_restartHandler = std::move(handler);
}

// The windowless prompter's callback captures this, and the Config owns the prompter. Default
// elevated-restart arguments are built only when the caller gave none.
Config::Config(ConfigParams params) : params_(std::move(params)) {
  if (params_.appDir.empty() || params_.appDir.back() != '/') params_.appDir += '/';
  clock_ = params_.clock ? params_.clock : &systemClock_;
  fs_ = params_.fileSystem ? params_.fileSystem : &FileSystem::Real();
  if (!params_.prompter) {
    windowless_ =
        std::make_unique<WindowlessPrompter>([this](const std::string& line) { WriteLog(line); });
  }
  prompter_ = params_.prompter ? params_.prompter : windowless_.get();
  if (params_.elevatedRestartArguments.empty()) {
    params_.elevatedRestartArguments = {kRunAsAdminArgument};
    for (auto& o : PrivateFolderOptions(params_.folders))
      params_.elevatedRestartArguments.push_back(o);
  }
}

// Because the constructor appends '/', an empty appDir arrives here as "/" and is refused, as is
// "//" or any other text made only of slashes.
Status Config::status() const {
  const std::string& dir = params_.appDir;
  if (dir.size() < 2 || dir.front() != '/' || dir.find_first_not_of('/') == std::string::npos) {
    return Status::Error(StatusCode::Refused, dir,
                         "The application folder is unknown or the root folder: " + dir);
  }
  return Status::Ok();
}

void Config::SetHooks(ConfigHooks hooks) {
  std::lock_guard lock(hooksMutex_);
  hooks_ = std::move(hooks);
}

void Config::SetAdminRestart(std::function<bool()> restart) {
  std::lock_guard lock(hooksMutex_);
  adminRestart_ = std::move(restart);
}

// With appDir "/opt/app/" and baseName "up", "/opt/app//up.ini" reduces to "/opt/app/up.ini".
std::string Config::GetMainIniPath() const {
  return ReduceDoubleSlashes(params_.appDir + "/" + params_.baseName + ".ini");
}

std::string Config::IniPathFor(const std::string& section, const std::string& key) {
  return IsListStateKey(section, key) ? GetListStateIniPath() : GetMainIniPath();
}

// A file that cannot be stat'ed drops its cache entry. A cached parse is reused only when all four
// stat fields match; otherwise the file (at most 16 MiB) is read and parsed again.
std::optional<std::string> Config::ReadFromFile(const std::string& path, const std::string& section,
                                                const std::string& key) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    std::lock_guard lock(cacheMutex_);
    cache_.erase(path);
    return std::nullopt;
  }
  const int64_t mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard lock(cacheMutex_);
    const auto it = cache_.find(path);
    if (it != cache_.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
        it->second.mtimeNs == mtimeNs && it->second.size == st.st_size) {
      return it->second.doc.Get(section, key);
    }
  }
  const auto bytes = ReadWholeFile(path, 16u << 20);
  if (!bytes) return std::nullopt;
  CachedFile file{st.st_dev, st.st_ino, mtimeNs, static_cast<int64_t>(st.st_size),
                  IniDocument::Parse(*bytes)};
  auto value = file.doc.Get(section, key);
  // A file changed while it was read is parsed again next time.
  if (static_cast<int64_t>(bytes->size()) == file.size) {
    std::lock_guard lock(cacheMutex_);
    cache_[path] = std::move(file);
  }
  return value;
}

// The key is the section followed directly by the key, with no separator. Only non-empty cached
// values are trusted, so an empty value is read from the file again each time and a key added
// later is picked up. Values are cut to 1000 code points, then trimmed.
std::string Config::GetIniValue(const std::string& section, const std::string& key) {
  const std::string cacheKey = section + key;
  std::string cached;
  if (dictionary_.Lookup(cacheKey, cached) && !cached.empty()) return cached;
  const auto raw = ReadFromFile(IniPathFor(section, key), section, key);
  std::string value = raw ? Trim(CutToCodePoints(*raw, 1000)) : std::string();
  dictionary_.SetAt(cacheKey, value);
  return value;
}

std::string Config::GetIniString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) {
  std::string v = GetIniValue(section, key);
  return v.empty() ? defaultValue : v;
}

bool Config::GetIniBool(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
  return IniTextIsTrue(GetIniString(section, key, defaultValue));
}

// The whole text must be a non-negative decimal number, so "12x", "-3", "+5" and "" all give
// defaultValue.
int64_t Config::GetIniCount(const std::string& section, const std::string& key,
                            int64_t defaultValue) {
  const std::string text = GetIniValue(section, key);
  int64_t value = -1;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0)
    return defaultValue;
  return value;
}

// Clamping to 2^20 MiB before shifting keeps the result at most 2^40 bytes; the default 16 gives
// 16777216.
int64_t Config::GetListByteCap() {
  int64_t mib = GetIniCount("Frelvane", "MaxListMiB", kDefaultMaxListMiB);
  if (mib == 0) mib = kDefaultMaxListMiB;  // no list fits in nothing
  return std::min<int64_t>(mib, int64_t{1} << 20) << 20;
}

int64_t Config::GetUnpackRatio() {
  return GetIniCount("Frelvane", "MaxUnpackRatio", kDefaultMaxUnpackRatio);
}

// The hook is copied under the lock and called outside it.
std::string Config::Format(const std::string& key, const std::vector<std::string>& args) {
  std::function<std::string(const std::string&, const std::vector<std::string>&)> format;
  {
    std::lock_guard lock(hooksMutex_);
    format = hooks_.format;
  }
  return format ? format(key, args) : DefaultFormat(key, args);
}

// The path is empty when a list-state key is written while the private temp folder is refused.
bool Config::WriteIniValue(const std::string& section, const std::string& key,
                           const std::string* value) {
  const std::string path = IniPathFor(section, key);
  if (path.empty()) {
    WriteLog("Write ini failed [" + section + "][" + key + "]: no private temporary folder");
    return false;
  }
  int err = 0;
  {
    // One writer at a time in this process and, through the file lock, across processes: the
    // file and the cache always end with the same value.
    std::lock_guard writer(writerMutex_);
    NamedLock fileLock = AcquireFileLock("ini-" + Sha256Hex(path).substr(0, 16));
    // A linked ini keeps its link: the file it leads to gets the new content.
    std::string target;
    if (const Status linked = ResolveReplaceTarget(path, target); !linked) {
      WriteLog("Write ini failed [" + section + "][" + key + "] " + linked.message);
      return false;
    }
    const auto bytes = ReadWholeFile(target, 16u << 20);
    struct stat st {};
    if (!bytes && ::stat(target.c_str(), &st) == 0) {
      err = EIO;  // present but unreadable or too large: never replaced by a truncated copy
    } else {
      // A missing file starts from an empty document, so writing a key creates the file.
      IniDocument doc = IniDocument::Parse(bytes ? *bytes : std::string());
      doc.Set(section, key, value);
      err = fs_->ReplaceFile(target, doc.Text());
    }
    if (err == 0) {
      // The dictionary gets the trimmed value that GetIniValue would produce. A removal stores "",
      // which makes the next read go back to the file.
      dictionary_.SetAt(section + key, value ? Trim(*value) : std::string());
      std::lock_guard lock(cacheMutex_);
      cache_.erase(path);
      return true;
    }
  }
  // Only EACCES or EPERM in a process that is not the elevated copy leads to the question; other
  // errors, including the EIO above, are only logged. With no admin-restart hook, the restart flag
  // is set even when no elevation service exists. Every branch returns false.
  if ((err == EACCES || err == EPERM) && !params_.elevatedCopy) {
    const std::string text = Format(
        "Can't write to file\n%s\nRequest run as administrator.\nRestart program now?", {path});
    if (prompter_->AskYesNo(text, Format("Frelvane", {}), Answer::No) == Answer::Yes) {
      std::function<bool()> restart;
      {
        std::lock_guard lock(hooksMutex_);
        restart = adminRestart_;
      }
      if (restart) {
        if (restart()) RequestRestart();
      } else {
        if (params_.elevation) params_.elevation->RestartElevated(params_.elevatedRestartArguments);
        RequestRestart();
      }
    }
    return false;
  }
  WriteLog("Write ini failed [" + section + "][" + key + "] " + path + ": " + std::strerror(err));
  return false;
}

// TempAppPath returns the application folder without the private-folder check. exchange makes sure
// only the first refusal is logged.
std::string Config::GetTempBase() {
  if (GetIniBool("Frelvane", "TempAppPath", "0")) return params_.appDir;
  // Checked on every use: a folder swapped for a link later is refused then too.
  const Status folder = EnsurePrivateFolder(params_.folders.tempBase);
  if (!folder) {
    if (!tempRefusalLogged_.exchange(true)) {
      WriteLog("The private temporary folder is refused: " + folder.message);
    }
    return {};
  }
  return params_.folders.tempBase;
}

std::string Config::InTempBase(const std::string& name) {
  const std::string base = GetTempBase();
  return base.empty() ? base : ReduceDoubleSlashes(base + "/" + name);
}

std::string Config::GetListName() { return ListNameFromUrl(GetIniValue("UPDATEINFO", "ListURL")); }

// Only a non-empty path is kept, so a refused temp folder is tried again on the next call. A kept
// path stays even if ListURL changes later.
std::string Config::GetListTempDirectory() {
  std::lock_guard lock(pathsMutex_);
  if (tempDir_) return *tempDir_;
  std::string path = InTempBase(GetListName());
  if (!path.empty()) tempDir_ = path;
  return path;
}

std::string Config::GetListTempXmlPath() {
  std::lock_guard lock(pathsMutex_);
  if (tempXml_) return *tempXml_;
  std::string path = InTempBase(GetListName() + ".xml");
  if (!path.empty()) tempXml_ = path;
  return path;
}

void Config::SetListTempXmlPath(std::string path) {
  std::lock_guard lock(pathsMutex_);
  tempXml_ = std::move(path);
}

std::string Config::GetListTempListPath() {
  std::lock_guard lock(pathsMutex_);
  if (tempLst_) return *tempLst_;
  std::string path = InTempBase(GetListName() + ".lst");
  if (!path.empty()) tempLst_ = path;
  return path;
}

// Not kept, unlike the paths above: it follows the current ListURL and temp-base state on every
// call.
std::string Config::GetListStateIniPath() { return InTempBase(GetListName() + ".ini"); }

// Backslashes become slashes and a relative value is joined to the application folder, so
// "bin\\app" gives "/opt/app/bin/app".
std::string Config::GetMainApplicationPath() {
  std::string v = ReplaceAll(GetIniValue("APPLICATION", "Application"), "\\", "/");
  if (v.empty()) return v;
  if (v.front() != '/') v = params_.appDir + "/" + v;
  return ReduceDoubleSlashes(v);
}

// Both the hook and the file get the scrubbed text. The log path is always joined to appDir, so
// "/var/log/u.log" becomes "/opt/app/var/log/u.log". Lines end in CRLF, and the named lock
// serialises appends across processes.
void Config::WriteLog(const std::string& text) {
  const std::string scrubbed = ScrubUrlUserinfo(text);
  std::function<void(const std::string&)> notify;
  {
    std::lock_guard lock(hooksMutex_);
    notify = hooks_.notifyLog;
  }
  if (notify) notify(scrubbed);
  const std::string log = GetIniValue("Frelvane", "Log");
  if (log.empty()) return;
  const std::time_t now = clock_->Now();
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d %H:%M:%S]", &local);
  const std::string path = ReduceDoubleSlashes(params_.appDir + "/" + ReplaceAll(log, "\\", "/"));
  NamedLock lock = AcquireNamedLock(kLockLog);
  fs_->Append(path, std::string(stamp) + scrubbed + "\r\n");
}

// "/t/list-ab.xml.xml" gives "/t/list-ab.xml", and "/t/list-ab.xml" gives "/t/list-ab.xml.xml". A
// ".xml.xml" at index 0 is not collapsed; ".xml" is appended instead.
std::string OtherListXmlName(const std::string& path) {
  const auto twice = path.find(".xml.xml");
  return twice != std::string::npos && twice > 0
             ? path.substr(0, twice) + ".xml" + path.substr(twice + 8)
             : path + ".xml";
}

}  // namespace frelvane
