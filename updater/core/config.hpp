#pragma once
// The updater's configuration store: the cached ini reader and writer, the process-wide
// `dictionary`, the fixed folders and file names (application folder, main ini, temp base, temp
// area and its sibling files), the hours clock and the log.
// Thread rule: every member is safe from any thread: one mutex guards the dictionary, one the
// parsed-file cache, one writer mutex covers a write and its cache update; log lines and ini
// writes are also serialised across processes by file locks.
// Ownership: the services in ConfigParams outlive the Config.
// Failure: readers never fail (missing = empty); WriteIniValue returns false and logs; WriteLog
// drops a line it cannot write; a refused temp folder gives empty temp paths.

#include "updater/core/ini.hpp"
#include "updater/core/privatefolders.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/status.hpp"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sys/types.h>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace frelvane {

// The process-wide text-to-text map: ini cache (section immediately followed by key, e.g.
// "FrelvaneSkin") and values other modules store under fixed keys.
class dictionary final {
public:
  bool Lookup(const std::string& key, std::string& value) const;
  std::string Get(const std::string& key) const;
  void SetAt(const std::string& key, std::string value);

private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> map_;
};

// Defaults of the size bounds (see Config::GetListByteCap and GetUnpackRatio).
inline constexpr int64_t kDefaultMaxListMiB = 16;
inline constexpr int64_t kDefaultMaxUnpackRatio = 100;

// Command-line word of the elevated copy.
inline constexpr const char* kRunAsAdminArgument = "___runas_admin___";

struct ConfigParams {
  std::string appDir;    // folder of the program, ends in "/"
  std::string baseName;  // program file name without extension
  PrivateFolders folders;
  bool elevatedCopy = false;  // this process is the elevated restart
  std::vector<std::string>
      elevatedRestartArguments;      // default: kRunAsAdminArgument + folder options
  IClock* clock = nullptr;           // default: a SystemClock
  FileSystem* fileSystem = nullptr;  // default: FileSystem::Real()
  IPrompter* prompter = nullptr;     // default: WindowlessPrompter answering No into the log
  IElevation* elevation = nullptr;   // default: none (the question is answered but nothing starts)
};

// Hooks the neighbouring modules plug in.
struct ConfigHooks {
  // Hands a (scrubbed) log line to the registered notification targets.
  std::function<void(const std::string& text)> notifyLog;
  // Translates and formats a language key of section [MAIN] with already formatted arguments.
  std::function<std::string(const std::string& key, const std::vector<std::string>& args)> format;
};

bool IsListStateKey(const std::string& section, const std::string& key);
// Hours since 1984-02-27 00:00:02 local time (taken as daylight-saving time), toward zero.
int64_t HoursSinceEpoch(std::time_t t);
// The boolean rule of GetIniBool applied to a text.
bool IniTextIsTrue(const std::string& text);

// Folder of /proc/self/exe ending in "/" in appDir; NotFound (appDir empty) when the program's
// path cannot be read (no /proc): the program folder is then unknown, never "/".
Status AppDirectoryFromExe(std::string& appDir);
// The base name of a program path.
std::string ProgramBaseName(const std::string& programPath);
// "list-" + 16 hex digits of SHA-256(listUrl).
std::string ListNameFromUrl(const std::string& listUrl);

// Process-wide "restart requested" flag: set when the user agreed to continue in an elevated copy;
// every road checks it after each step and returns. Windowed roads also get the handler called.
bool IsRestartRequested();
void RequestRestart();
void ClearRestartRequest();  // for tests
void SetRestartRequestedHandler(std::function<void()> handler);

class Config final {
public:
  explicit Config(ConfigParams params);

  void SetHooks(ConfigHooks hooks);
  // The road to the elevated copy when an ini cannot be written: starts it (without saving the
  // update list), true when it started. When unset, the elevation service is called directly.
  void SetAdminRestart(std::function<bool()> restart);

  // Ok when the configuration can be used: Refused when the application folder is unknown, not
  // absolute or the root folder "/" (containment would then be off); the program shows it and ends.
  Status status() const;

  const std::string& GetAppDirectory() const { return params_.appDir; }
  const std::string& GetBaseName() const { return params_.baseName; }
  const PrivateFolders& GetPrivateFolders() const { return params_.folders; }
  bool IsElevatedCopy() const { return params_.elevatedCopy; }
  const std::vector<std::string>& GetElevatedRestartArguments() const {
    return params_.elevatedRestartArguments;
  }
  IElevation* elevation() const { return params_.elevation; }
  std::string GetMainIniPath() const;

  std::string GetIniValue(const std::string& section, const std::string& key);
  std::string GetIniString(const std::string& section, const std::string& key,
                           const std::string& defaultValue);
  bool GetIniBool(const std::string& section, const std::string& key,
                  const std::string& defaultValue);
  // A whole number >= 0 of [section] key; defaultValue when the key is empty or not such a number.
  int64_t GetIniCount(const std::string& section, const std::string& key, int64_t defaultValue);
  // The largest update list or sub-list taken, in bytes: [Frelvane] MaxListMiB (default 16; 0 and
  // values that are not whole numbers count as the default).
  int64_t GetListByteCap();
  // An unpacked item may hold this many times its archive's bytes: [Frelvane] MaxUnpackRatio
  // (default 100; 0 turns the bound off).
  int64_t GetUnpackRatio();
  bool IsAutoNext() { return GetIniBool("Frelvane", "AutoNext", "0"); }
  bool IsAutoFinish() { return GetIniBool("Frelvane", "AutoFinish", "0"); }
  // Writes one key (nullptr removes it); true when the file was replaced.
  bool WriteIniValue(const std::string& section, const std::string& key, const std::string* value);

  // The temp base (the private folder, or the application folder with TempAppPath). Empty when
  // the private folder is refused (a link, another user's, shared): nothing may then be written
  // there; the first refusal is logged. The list paths below are empty then too.
  std::string GetTempBase();
  std::string GetListName();
  std::string GetListTempDirectory();
  std::string GetListTempXmlPath();
  // From now on GetListTempXmlPath returns path (the quick check switches to the ".xml.xml" file).
  void SetListTempXmlPath(std::string path);
  std::string GetListTempListPath();
  std::string GetListStateIniPath();
  std::string GetMainApplicationPath();

  int64_t HoursNow() const { return HoursSinceEpoch(clock_->Now()); }
  IClock& clock() { return *clock_; }
  FileSystem& fileSystem() { return *fs_; }

  // One line to the registered targets and, when [Frelvane] Log is set, to the log file.
  void WriteLog(const std::string& text);

  frelvane::dictionary& dictionary() { return dictionary_; }

private:
  std::string IniPathFor(const std::string& section, const std::string& key);
  std::optional<std::string> ReadFromFile(const std::string& path, const std::string& section,
                                          const std::string& key);
  std::string Format(const std::string& key, const std::vector<std::string>& args);
  // name inside the temp base; empty when the temp base is refused.
  std::string InTempBase(const std::string& name);

  ConfigParams params_;
  SystemClock systemClock_;
  std::unique_ptr<WindowlessPrompter> windowless_;
  IClock* clock_;
  FileSystem* fs_;
  IPrompter* prompter_;

  std::mutex hooksMutex_;
  ConfigHooks hooks_;
  std::function<bool()> adminRestart_;

  frelvane::dictionary dictionary_;

  struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtimeNs = 0;
    int64_t size = -1;
    IniDocument doc;
  };
  std::mutex cacheMutex_;
  std::map<std::string, CachedFile> cache_;

  std::mutex writerMutex_;

  std::mutex pathsMutex_;
  std::optional<std::string> tempDir_, tempXml_, tempLst_;
  std::atomic<bool> tempRefusalLogged_{false};
};

// The other name of the fetched list: "<list>.xml.xml" for "<list>.xml" and back (the quick check
// and the prefetch move the fetched list to the longer name).
std::string OtherListXmlName(const std::string& path);

}  // namespace frelvane
