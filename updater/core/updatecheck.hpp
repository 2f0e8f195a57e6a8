#pragma once
// The update check: fetching the remote list and its sub-lists, reading them and the installed
// lists, queueing the entries whose version changed, and the check thread around it.
// The check reaches the network only through the injected list fetch, processes only through the
// launcher, the user only through the prompter, and windows only through the notification
// interface.
// Thread rule: one check runs at a time per update list (the check thread is the only writer of
// the list while it runs).
// Ownership: the services given at construction outlive the check.
// Failure: CheckForUpdates returns false and reports a status text for every failed step.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/listfetch.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace frelvane {

// The local counterpart of a sub-list: <appdir>/<include text>.
std::string LocalSubListPath(const std::string& appDir, const std::string& include);
// Where the check keeps the fetched copy of a sub-list: "__<include text>" in the temp area;
// nullopt when the include leaves the application folders or that path leaves the temp area.
std::optional<std::string> SubListTempPath(const std::string& tempArea, const std::string& include,
                                           const MacroFolders& folders);

// Of the context: config, list, folders, prompter, language (the texts shown and logged; null:
// English) and notifier (status texts go through it when set; registered hosts get their form of
// the text).
struct CheckServices : ServiceContext {
  IProcessLauncher* launcher = nullptr;
  ListFetch fetch;
  std::string runMode;      // "checkforupdates", "appenter", "appenternoprompt", ...
  std::string programPath;  // the updater's own program file
  // Delivers the description to the registered windows that asked for messages.
  std::function<void(const std::string&)> deliverDescription;
  // Called when the list's entries are emptied before a refill (the download counts start again).
  std::function<void()> onListReplaced;
};

// Reads the list file at path once (at most [Frelvane] MaxListMiB); the bytes are returned when
// the signature beside it verifies over exactly them (or no [UPDATEINFO] ListPublicKey is set), so
// the bytes checked are the bytes parsed, whatever replaces the file afterwards. nullopt (logged)
// otherwise.
std::optional<std::string> ReadVerifiedListFile(Config& config, const std::string& path);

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
  // The run mode the check serves (the quick-check modes read the prefetched list).
  void SetRunMode(const std::string& mode) { s_.runMode = mode; }

private:
  const CLanguage& Language() const { return s_.language ? *s_.language : EnglishLanguage(); }
  // The remote and local documents of one check.
  struct ListPair {
    DownLoadList remote, local;
    std::set<std::string> remoteNames;  // lower-cased names the remote documents took
  };
  // Deletes target and its signature and fetches both (the signature when a key is set); true
  // when they are in place. Nothing is verified here: see ReadVerifiedList.
  bool FetchListAndSignature(const std::string& url, const std::string& target);
  // The bytes of the remote list (the quick-check copy or a fresh fetch), verified; nullopt after
  // a failure.
  std::optional<std::string> FetchMainList(INotifyTarget* window, const std::string& listUrl);
  std::optional<std::string> TakeQuickList(INotifyTarget* window, const std::string& listUrl,
                                           const std::string& xmlPath);
  // Fetches and reads every contained sub-list with its local counterpart.
  bool ReadSubLists(INotifyTarget* window, ListPair& lists);
  void QueueChangedEntries(const ListPair& lists);
  void Status(INotifyTarget* window, const std::string& text);
  // A fetch of the check failed: the status text of key with the address, or after the user's
  // stop only a log line.
  void FetchFailed(INotifyTarget* window, const std::string& key, const std::string& address);
  std::string Tr(const std::string& key) const;
  std::optional<std::string> ReadVerifiedList(const std::string& path) {
    return ReadVerifiedListFile(*s_.config, path);
  }
  ListXmlOptions Options(const std::string& subject, std::set<std::string>* taken);

  CheckServices s_;
};

}  // namespace frelvane
