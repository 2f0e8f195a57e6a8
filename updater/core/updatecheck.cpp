// The update check: lists fetched, read and compared; the check thread.
#include "updater/core/updatecheck.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/listcompare.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/textutil.hpp"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#ifndef FRELVANE_SAMPLE_LIST_URL
#define FRELVANE_SAMPLE_LIST_URL "https://updates.example.com/update/frelvaneen.xml"
#endif
#ifndef FRELVANE_SAMPLE_NAME
#define FRELVANE_SAMPLE_NAME "Demo Application"
#endif

namespace frelvane {

namespace {

// True when stat succeeds on path. Stat follows symbolic links, so a link whose target is gone
// counts as missing to the lost-file probe of QueueChangedEntries.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// An include counts as contained when ResolveListPath yields a path for it within the macro
// folders; only whether a path exists matters, and the path itself is dropped.
bool IncludeContained(const std::string& include, const MacroFolders& folders) {
  return ResolveListPath(include, folders).has_value();
}

}  // namespace

// Joins the include text to the application folder with no containment test; InstallSubLists
// resolves this path against the folders again before it writes there.
std::string LocalSubListPath(const std::string& appDir, const std::string& include) {
  return MakeAbsolutePath(appDir, include);
}

std::optional<std::string> SubListTempPath(const std::string& tempArea, const std::string& include,
                                           const MacroFolders& folders) {
  // Only the first segment of the include gets the prefix: tempArea "/t" and include "sub/a.xml"
  // give "/t/__sub/a.xml".
  const std::string target = MakeAbsolutePath(tempArea, "__" + include);
  // Three refusals: the include must resolve inside the application folders, the joined path must
  // begin with tempArea plus a slash, and no ".." segment may remain in it, since a remaining ".."
  // could climb back out after the prefix test passed.
  if (!IncludeContained(include, folders) || !StartsWith(target, tempArea + "/") ||
      target.find("/../") != std::string::npos || EndsWith(target, "/..")) {
    return std::nullopt;
  }
  return target;
}

UpdateCheck::UpdateCheck(CheckServices services) : s_(std::move(services)) {}

std::string UpdateCheck::Tr(const std::string& key) const {
  return Language().Translate("MAIN", key);
}

// User info is scrubbed from the text before it is shown or logged, so a list URL with credentials
// reaches neither. When a notifier is set it is used instead of calling the window directly; the
// log line is written either way, even with no window.
void UpdateCheck::Status(INotifyTarget* window, const std::string& text) {
  const std::string shown = ScrubUrlUserinfo(text);
  if (s_.notifier) {
    s_.notifier->SendStatusText(window, shown, -1);
  } else if (window) {
    window->OnStatusText(shown, -1);
  }
  s_.config->WriteLog(shown);
}

// The log callback captures this, so the options must not outlive the check. Remote reads pass the
// shared name set of the ListPair, so the main list and all its sub-lists record names in one set;
// local reads pass nullptr.
ListXmlOptions UpdateCheck::Options(const std::string& subject, std::set<std::string>* taken) {
  ListXmlOptions o;
  o.folders = &s_.folders;
  o.log = [this](const std::string& line) { s_.config->WriteLog(line); };
  o.prompter = s_.prompter;
  o.language = s_.language;
  o.errorSubject = subject;
  o.takenNames = taken;
  return o;
}

std::optional<std::string> ReadVerifiedListFile(Config& config, const std::string& path) {
  // ReadWholeFile stops at the cap. When the read fails, a stat tells an oversized file from an
  // unreadable one, but only for the log line. cap >> 20 gives whole MiB, e.g. 8388608 gives 8.
  const int64_t cap = config.GetListByteCap();
  auto message = ReadWholeFile(path, static_cast<std::size_t>(cap));
  if (!message) {
    struct stat st {};
    const bool tooLarge = ::stat(path.c_str(), &st) == 0 && st.st_size > cap;
    config.WriteLog(tooLarge ? "The list file " + path + " is larger than " +
                                   std::to_string(cap >> 20) + " MiB ([Frelvane] MaxListMiB)."
                             : "The list file " + path + " cannot be read.");
    return std::nullopt;
  }
  const std::string key = config.GetIniValue("UPDATEINFO", "ListPublicKey");
  // Without a public key the bytes are returned as read, and no signature is needed.
  if (key.empty()) return message;
  // The signature is looked for at SignaturePath(path) and read with its own cap; a missing or
  // unreadable one refuses the list.
  const auto signature = ReadWholeFile(SignaturePath(path), kMaxSignatureBytes);
  if (!signature) {
    config.WriteLog("The list file " + path + " has no signature beside it (" +
                    SignaturePath(path) + "): refused, as [UPDATEINFO] ListPublicKey is set.");
    return std::nullopt;
  }
  // The signature is checked over the bytes already in memory, not over a second read of the file,
  // so the returned bytes are exactly the verified ones.
  if (!VerifyEd25519(*message, *signature, key)) {
    config.WriteLog("The signature of the list file " + path + " does not verify.");
    return std::nullopt;
  }
  return message;
}

// Every failed fetch of the check ends here with a translated key and the address; Status scrubs
// user info from that address.
void UpdateCheck::FetchFailed(INotifyTarget* window, const std::string& key,
                              const std::string& address) {
  // After the user's stop the window is gone: the log says why the check ended.
  if (StopRequested(s_.stop)) {
    s_.config->WriteLog("The update check was stopped.");
    return;
  }
  Status(window, Tr(key) + "\n" + address);
}

bool UpdateCheck::CheckIniOrMakeSample(INotifyTarget* window, bool ask) {
  Config& config = *s_.config;
  const std::string listUrl = config.GetIniValue("UPDATEINFO", "ListURL");
  if (!listUrl.empty()) {
    std::string base = listUrl;
    const auto slash = listUrl.rfind('/');
    if (slash != std::string::npos && slash >= 1 && listUrl.size() - slash - 1 >= 2)
      base = listUrl.substr(0, slash);
    s_.list->set_listBase(base);
    return true;
  }
  // The ini name replaces "frelvane.ini" in the translated text, so the message names the ini of
  // this program's base name. The key text is what Translate looks up, so its spelling must stay
  // as it is.
  const std::string iniName = config.GetBaseName() + ".ini";
  if (ask && s_.prompter) {
    const std::string question =
        ReplaceAll(Tr("can't to get [UNDATEINFO]-ListURL from frelvane.ini\nMake a sample?"),
                   "frelvane.ini", iniName);
    // The sample is written only on an explicit Yes, and No is the default answer. Either way the
    // missing ListURL is reported and false returned, so the sample takes effect only on a later
    // check.
    if (s_.prompter->AskYesNo(question, "Frelvane", Answer::No) == Answer::Yes) {
      const std::string language = Tr("frelvane.lan"), zero = "0", url = FRELVANE_SAMPLE_LIST_URL,
                        app = "demo.exe", name = FRELVANE_SAMPLE_NAME;
      config.WriteIniValue("Frelvane", "Language", &language);
      config.WriteIniValue("Frelvane", "QuickCheck", &zero);
      config.WriteIniValue("UPDATEINFO", "ListURL", &url);
      config.WriteIniValue("APPLICATION", "Application", &app);
      config.WriteIniValue("APPLICATION", "Name", &name);
    }
  }
  Status(window, ReplaceAll(Tr("can't to get [UNDATEINFO]-ListURL from frelvane.ini"),
                            "frelvane.ini", iniName));
  return false;
}

// The hour goes into OwerCheckTm before the launcher test, so it is recorded even when no prefetch
// can start. The prefetch is this program again, with the private folder options and "downparam0",
// started in the application folder and not waited for; a failed start is only logged.
void UpdateCheck::StartListPrefetch() {
  Config& config = *s_.config;
  const std::string hours = std::to_string(config.HoursNow());
  config.WriteIniValue("Frelvane", "OwerCheckTm", &hours);
  if (!s_.launcher) return;
  LaunchRequest request;
  request.argv.push_back(s_.programPath);
  for (auto& option : PrivateFolderOptions(config.GetPrivateFolders()))
    request.argv.push_back(option);
  request.argv.push_back("downparam0");
  request.workDir = config.GetAppDirectory();
  request.wait = false;
  const LaunchResult result = s_.launcher->Launch(request);
  if (!result.started) config.WriteLog("The list prefetch did not start: " + result.error);
}

// Target and its signature are deleted first, so a failed fetch cannot leave an older file for a
// later read to take. The dictionary entry "__down|<target>" keeps the URL, which UpgradeTasks
// reads back to fetch a list again when its file is gone.
bool UpdateCheck::FetchListAndSignature(const std::string& url, const std::string& target) {
  Config& config = *s_.config;
  ForceDeleteFile(config.GetAppDirectory(), target, config.fileSystem());
  ForceDeleteFile(config.GetAppDirectory(), SignaturePath(target), config.fileSystem());
  config.dictionary().SetAt("__down|" + target, url);
  if (!s_.fetch || !s_.fetch(url, target, ListFetchKind::List)) return false;
  // Without a public key the list alone is enough; with one, the signature is fetched from the URL
  // plus ".sig".
  if (config.GetIniValue("UPDATEINFO", "ListPublicKey").empty()) return true;
  if (s_.fetch(url + ".sig", SignaturePath(target), ListFetchKind::Signature)) return true;
  // After the user's stop, the failed signature fetch is not blamed in the log.
  if (!StopRequested(s_.stop)) {
    config.WriteLog("The list " + ScrubUrlUserinfo(url) + " has no signature at " +
                    ScrubUrlUserinfo(url) + ".sig: refused, as [UPDATEINFO] ListPublicKey is set.");
  }
  return false;
}

std::optional<std::string> UpdateCheck::TakeQuickList(INotifyTarget* window,
                                                      const std::string& listUrl,
                                                      const std::string& xmlPath) {
  Config& config = *s_.config;
  // The list at xmlPath moves to quickPath only when no file is there yet. Its signature follows
  // only after that move, and may replace an older one. When the rename fails, whatever quickPath
  // already holds is read.
  const std::string quickPath = xmlPath + ".xml";
  // Never replaces a .xml.xml that is already there: the prefetch's list wins.
  if (::renameat2(AT_FDCWD, xmlPath.c_str(), AT_FDCWD, quickPath.c_str(), RENAME_NOREPLACE) == 0) {
    ::renameat2(AT_FDCWD, SignaturePath(xmlPath).c_str(), AT_FDCWD,
                SignaturePath(quickPath).c_str(), 0);
  }
  // Recorded so that InstallLocalList later installs the local list from this file.
  config.SetListTempXmlPath(quickPath);
  // The prefetch starts before the read. The read keeps the bytes in memory, so whatever the
  // prefetch writes afterwards does not change the list used here.
  StartListPrefetch();
  auto bytes = ReadVerifiedList(quickPath);
  if (!bytes) FetchFailed(window, "error when download the list file.", listUrl);
  return bytes;
}

std::optional<std::string> UpdateCheck::FetchMainList(INotifyTarget* window,
                                                      const std::string& listUrl) {
  Config& config = *s_.config;
  const std::string tempBase = config.GetTempBase();
  if (tempBase.empty()) {  // refused and logged by Config: nothing is fetched
    FetchFailed(window, "error when download the list file.", listUrl);
    return std::nullopt;
  }
  // With temp base "/t" and list name "app", xmlPath is "/t/app.xml" and the quick copy is
  // "/t/app.xml.xml".
  const std::string xmlPath = MakeAbsolutePath(tempBase, config.GetListName() + ".xml");
  // Only these three run modes use the quick copy, and only while QuickCheck is on, which it is
  // when unset.
  const bool quickMode = s_.runMode == "checkforupdates" || s_.runMode == "appenternoprompt" ||
                         s_.runMode == "appenter";
  if (quickMode && config.GetIniBool("Frelvane", "QuickCheck", "1"))
    return TakeQuickList(window, listUrl, xmlPath);
  // The read runs only after a complete fetch, and either failure gives the same status text.
  auto bytes = FetchListAndSignature(listUrl, xmlPath) ? ReadVerifiedList(xmlPath) : std::nullopt;
  if (!bytes) {
    FetchFailed(window, "error when download the list file.", listUrl);
    return std::nullopt;
  }
  // The copy the next quick check starts from: the bytes just verified.
  const std::string quickPath = xmlPath + ".xml";
  // ReplaceFile writes the verified bytes rather than copying the file, which may have changed
  // since the read. A failed copy is only logged, because this check already has its bytes.
  if (config.fileSystem().ReplaceFile(quickPath, *bytes) != 0) {
    config.WriteLog("Cannot copy the list file to " + quickPath);
  }
  // The signature is copied beside the quick copy when it can be read, so the next quick check can
  // verify that copy too.
  if (const auto sig = ReadWholeFile(SignaturePath(xmlPath), kMaxSignatureBytes)) {
    config.fileSystem().ReplaceFile(SignaturePath(quickPath), *sig);
  }
  return bytes;
}

// Each non-empty include is fetched to its temp path and parsed into the remote document, then its
// local counterpart is parsed into the local one. An include outside the application folders is
// skipped with a log line. A fetch or verification failure ends the whole check with false.
bool UpdateCheck::ReadSubLists(INotifyTarget* window, ListPair& lists) {
  Config& config = *s_.config;
  DownLoadList& list = *s_.list;
  const std::string tempArea = config.GetListTempDirectory();
  for (const auto& include : list.includeUrls()) {
    if (include.empty()) continue;
    const std::string address = BuildFileUrl(list, include);
    const auto target = SubListTempPath(tempArea, include, s_.folders);
    if (!target) {
      config.WriteLog("Sub-list outside the application folders skipped: " + include);
      continue;
    }
    const auto bytes =
        FetchListAndSignature(address, *target) ? ReadVerifiedList(*target) : std::nullopt;
    if (!bytes) {
      FetchFailed(window, "error when download the sub list file.", address);
      return false;
    }
    ListXmlOptions subOptions = Options(address, &lists.remoteNames);
    // Set only for sub-lists; the main list is parsed with the default.
    subOptions.defaultFileUrl = false;
    LoadListXmlBytes(*bytes, lists.remote, true, list, subOptions);
    const std::string localSub = LocalSubListPath(config.GetAppDirectory(), include);
    // The local counterpart uses its own path as the error subject and adds no names to the shared
    // set.
    LoadListXml(localSub, lists.local, false, list, Options(localSub, nullptr));
  }
  return true;
}

// The lost-file probe exists only when CheckLostFile is on, and it is off when unset. The probe
// answers true when any target path of an entry does not exist, and false for an entry with no
// targets. Every entry that CompareLists returns is appended to the shared list in order.
void UpdateCheck::QueueChangedEntries(const ListPair& lists) {
  LostFileProbe lost;
  if (s_.config->GetIniBool("Frelvane", "CheckLostFile", "0")) {
    lost = [this](const updatefileinfo& entry) {
      std::vector<std::string> targets;
      GetEntryTargets(entry, s_.folders, targets);
      for (const auto& t : targets)
        if (!FileExists(t)) return true;
      return false;
    };
  }
  for (auto& e : CompareLists(lists.remote.Entries(), lists.local.Entries(), lost))
    s_.list->Append(e);
}

// A ListURL of four characters or fewer ends the check with false and no status text. Before any
// fetch, the shared list is emptied, onListReplaced is called and the description is cleared, so a
// failed check leaves no entries from an earlier one.
bool UpdateCheck::CheckForUpdates(INotifyTarget* window) {
  Config& config = *s_.config;
  DownLoadList& list = *s_.list;
  const std::string listUrl = config.GetIniValue("UPDATEINFO", "ListURL");
  if (listUrl.size() <= 4) return false;
  list.RemoveAll();
  if (s_.onListReplaced) s_.onListReplaced();
  list.set_description("");
  list.ClearIncludeUrls();
  Status(window, Tr("try to download the list file..."));
  const std::optional<std::string> remote = FetchMainList(window, listUrl);
  if (!remote) return false;

  ListPair lists;
  const std::string localPath =
      MakeAbsolutePath(config.GetAppDirectory(), config.GetBaseName() + ".xml");
  // The main remote list starts the shared name set that the sub-lists then add to; the local list
  // is <appdir>/<base name>.xml.
  LoadListXmlBytes(*remote, lists.remote, true, list, Options(listUrl, &lists.remoteNames));
  LoadListXml(localPath, lists.local, false, list, Options(localPath, nullptr));
  if (!ReadSubLists(window, lists)) return false;

  QueueChangedEntries(lists);
  list.SplitSpecialEntries();
  // The description is delivered only when a list set one and a receiver is registered.
  const std::string description = list.description();
  if (!description.empty() && s_.deliverDescription) s_.deliverDescription(description);
  return true;
}

// The check runs only while the list state is below 1; it sets 1 during the check and 3 on
// success. Any other state at the end becomes 2, with the entries and description dropped,
// including a state the list already had on entry.
void UpdateCheck::CheckThreadProc(INotifyTarget* window, bool page) {
  Config& config = *s_.config;
  DownLoadList& list = *s_.list;
  const int64_t now = config.HoursNow();
  int64_t last = 0;
  {
    const std::string text = config.GetIniValue("Frelvane", "OwerCheckTm");
    // OwerCheckTm must be a whole number. Empty, non-numeric or trailing text gives 0, which makes
    // the age large and so starts a prefetch.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), last);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) last = 0;
  }
  if (list.GetState() < 1) {
    list.SetState(1, window);
    list.set_tempFolder(config.GetListTempDirectory());
    // The sample question is asked only when there is a window to answer it.
    if (CheckIniOrMakeSample(window, window != nullptr) && CheckForUpdates(window)) {
      // The age is an absolute difference, so a clock set back also counts: now 1000 and last 940
      // give 60, which is over 48, so a prefetch starts.
      if ((now > last ? now - last : last - now) > 48) StartListPrefetch();
      if (window) window->OnCommand(WorkerCommand::CheckFinished);
      Status(window, Language().Format("MAIN", "Found %d files need to update...",
                                       {static_cast<int64_t>(list.GetCount())}));
      list.SetState(3, window);
      // The state is read again after the status text, so "nothing to update" is shown only while
      // the state is still 3.
      if (list.GetCount() == 0 && list.GetState() == 3)
        Status(window, Tr("Find nothing to update."));
    }
  }
  if (list.GetState() != 3) {
    list.SetState(2, window);
    list.RemoveAll();
    list.set_description("");
  }
  if (page && window) window->OnCommand(WorkerCommand::CheckEnded);
}

}  // namespace frelvane
