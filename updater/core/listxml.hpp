#pragma once
// The update check: reading update-list XML documents (pugixml; no DTD, no entities), comparing
// the remote list with the installed one, and the check thread around it.
// Parsing is a pure function of bytes (LoadListXmlBytes); the check reaches the network only
// through the injected list fetch, processes only through the launcher, the user only through the
// prompter, and windows only through the notification interface.
// Thread rule: one check runs at a time per update list (the check thread is the only writer of
// the list while it runs); the parse functions are safe from any thread for distinct outputs.
// Failure: LoadListXml returns false for a document that cannot be read, does not parse or has no
// known root (entries read before a failure stay); only an I/O or memory error is shown to the
// user. CheckForUpdates returns false and reports a status text for every failed step.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/state.hpp"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace frelvane {

// Action text to bits: the leading decimal number, then | 1 for "run"/"exe", 2 for "del",
// 4 for "reg", 8 for "boot" (substrings anywhere, case-insensitive).
int ParseActionFlags(std::string_view text);

// Separator of the four fields of a run entry's name (path, param, wait, key).
inline constexpr char kRunFieldSeparator = '\t';

struct ListXmlOptions {
  const MacroFolders* folders = nullptr;  // names, targets and includes must resolve inside these
  LogFunction log;                        // parse errors and dropped elements
  IPrompter* prompter = nullptr;  // shows "The xml file format error!" on I/O or memory errors
  std::string errorSubject;       // the address (remote) or path (local) shown with that text
  // Lower-cased names already taken by remote documents of this check (shared across them); null:
  // duplicates are looked for within the document only.
  std::set<std::string>* takenNames = nullptr;
  // A remote document without a fileurl element resets the file-address pattern to the default;
  // sub-lists keep the main list's pattern unless they name their own.
  bool defaultFileUrl = true;
};

// Reads one list document into entries. With remote, the file-address pattern and the include
// texts go to updateList.
bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options);
bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options);

// Removes every entry named exactly like the running updater's program file (lower-cased).
void RemoveSelfFromList(DownLoadList& list, const std::string& programPath);

// The local counterpart of a sub-list: <appdir>/<include text>.
std::string LocalSubListPath(const std::string& appDir, const std::string& include);

// Fetches url into target (a list, a sub-list or a signature); true when the file is in place.
enum class ListFetchKind { List, Signature };
using ListFetch =
    std::function<bool(const std::string& url, const std::string& target, ListFetchKind kind)>;

struct CheckServices {
  Config* config = nullptr;
  DownLoadList* list = nullptr;
  MacroFolders folders;
  IPrompter* prompter = nullptr;
  IProcessLauncher* launcher = nullptr;
  ListFetch fetch;
  std::string runMode;      // "checkforupdates", "appenter", "appenternoprompt", ...
  std::string programPath;  // the updater's own program file
  // Delivers the description to the registered windows that asked for messages.
  std::function<void(const std::string&)> deliverDescription;
  // Status texts go through it when set (registered hosts get their form of the text).
  Notifier* notifier = nullptr;
};

class UpdateCheck final {
public:
  explicit UpdateCheck(CheckServices services);

  // Checks ListURL (sets the list base) and, when it is empty, offers to write a sample ini.
  bool CheckIniOrMakeSample(INotifyTarget* window, bool ask);
  // Fetches and reads the lists and queues the changed entries. True when both lists were read.
  bool CheckForUpdates(INotifyTarget* window);
  // Stores the hour in OwerCheckTm and starts the hidden list prefetch copy.
  void StartListPrefetch();
  // The whole check with its state changes and notices; page: the window is the welcome page.
  void CheckThreadProc(INotifyTarget* window, bool page = false);

private:
  void Status(INotifyTarget* window, const std::string& text);
  std::string Tr(const std::string& key) const;
  bool SignatureOk(const std::string& path);
  ListXmlOptions Options(const std::string& subject, std::set<std::string>* taken);

  CheckServices s_;
};

}  // namespace frelvane
