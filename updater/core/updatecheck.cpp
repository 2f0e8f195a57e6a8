// The update check: lists fetched, read and compared; the check thread.
#include "updater/core/updatecheck.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/textutil.hpp"

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_map>

#ifndef FRELVANE_SAMPLE_LIST_URL
#define FRELVANE_SAMPLE_LIST_URL "https://updates.example.com/update/frelvaneen.xml"
#endif
#ifndef FRELVANE_SAMPLE_NAME
#define FRELVANE_SAMPLE_NAME "Demo Application"
#endif

namespace frelvane {

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IncludeContained(const std::string& include, const MacroFolders& folders) {
  return ResolveListPath(include, folders).has_value();
}

}  // namespace

std::string LocalSubListPath(const std::string& appDir, const std::string& include) {
  return MakeAbsolutePath(appDir, include);
}

UpdateCheck::UpdateCheck(CheckServices services) : s_(std::move(services)) {}

std::string UpdateCheck::Tr(const std::string& key) const {
  return CLanguage::Instance().Translate("MAIN", key);
}

void UpdateCheck::Status(INotifyTarget* window, const std::string& text) {
  const std::string shown = ScrubUrlUserinfo(text);
  if (s_.notifier) {
    s_.notifier->SendStatusText(window, shown, -1);
  } else if (window) {
    window->OnStatusText(shown, -1);
  }
  s_.config->WriteLog(shown);
}

ListXmlOptions UpdateCheck::Options(const std::string& subject, std::set<std::string>* taken) {
  ListXmlOptions o;
  o.folders = &s_.folders;
  o.log = [this](const std::string& line) { s_.config->WriteLog(line); };
  o.prompter = s_.prompter;
  o.errorSubject = subject;
  o.takenNames = taken;
  return o;
}

bool UpdateCheck::SignatureOk(const std::string& path) {
  const std::string key = s_.config->GetIniValue("UPDATEINFO", "ListPublicKey");
  if (key.empty()) return true;
  const auto message = ReadWholeFile(path, 256u << 20);
  const auto signature = ReadWholeFile(SignaturePath(path), 1024);
  const bool ok = message && signature && VerifyEd25519(*message, *signature, key);
  if (!ok) s_.config->WriteLog("The signature of the list file " + path + " does not verify.");
  return ok;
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
  const std::string iniName = config.GetBaseName() + ".ini";
  if (ask && s_.prompter) {
    const std::string question =
        ReplaceAll(Tr("can't to get [UNDATEINFO]-ListURL from frelvane.ini\nMake a sample?"),
                   "frelvane.ini", iniName);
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

bool UpdateCheck::CheckForUpdates(INotifyTarget* window) {
  Config& config = *s_.config;
  DownLoadList& list = *s_.list;
  const std::string listUrl = config.GetIniValue("UPDATEINFO", "ListURL");
  if (listUrl.size() <= 4) return false;
  list.RemoveAll();
  list.set_description("");
  list.ClearIncludeUrls();
  Status(window, Tr("try to download the list file..."));

  const std::string xmlPath = MakeAbsolutePath(config.GetTempBase(), config.GetListName() + ".xml");
  const std::string quickPath = xmlPath + ".xml";
  std::string remotePath;
  const bool quickMode = s_.runMode == "checkforupdates" || s_.runMode == "appenternoprompt" ||
                         s_.runMode == "appenter";
  if (quickMode && config.GetIniBool("Frelvane", "QuickCheck", "1")) {
    // Never replaces a .xml.xml that is already there: the prefetch's list wins.
    if (::renameat2(AT_FDCWD, xmlPath.c_str(), AT_FDCWD, quickPath.c_str(), RENAME_NOREPLACE) ==
        0) {
      ::renameat2(AT_FDCWD, SignaturePath(xmlPath).c_str(), AT_FDCWD,
                  SignaturePath(quickPath).c_str(), 0);
    }
    config.SetListTempXmlPath(quickPath);
    StartListPrefetch();
    remotePath = quickPath;
    if (!SignatureOk(remotePath)) {
      Status(window, Tr("error when download the list file.") + "\n" + listUrl);
      return false;
    }
  } else {
    ForceDeleteFile(config.GetAppDirectory(), xmlPath, config.fileSystem());
    ForceDeleteFile(config.GetAppDirectory(), SignaturePath(xmlPath), config.fileSystem());
    config.dictionary().SetAt("__down|" + xmlPath, listUrl);
    bool ok = s_.fetch && s_.fetch(listUrl, xmlPath, ListFetchKind::List);
    if (ok && !config.GetIniValue("UPDATEINFO", "ListPublicKey").empty()) {
      ok = s_.fetch(listUrl + ".sig", SignaturePath(xmlPath), ListFetchKind::Signature) &&
           SignatureOk(xmlPath);
    }
    if (!ok) {
      Status(window, Tr("error when download the list file.") + "\n" + listUrl);
      return false;
    }
    const auto bytes = ReadWholeFile(xmlPath, 256u << 20);
    if (!bytes || config.fileSystem().ReplaceFile(quickPath, *bytes) != 0) {
      config.WriteLog("Cannot copy the list file to " + quickPath);
    }
    if (const auto sig = ReadWholeFile(SignaturePath(xmlPath), 1024)) {
      config.fileSystem().ReplaceFile(SignaturePath(quickPath), *sig);
    }
    remotePath = xmlPath;
  }

  DownLoadList remote, local;
  std::set<std::string> remoteNames;
  const std::string localPath =
      MakeAbsolutePath(config.GetAppDirectory(), config.GetBaseName() + ".xml");
  LoadListXml(remotePath, remote, true, list, Options(listUrl, &remoteNames));
  LoadListXml(localPath, local, false, list, Options(localPath, nullptr));

  const std::string tempArea = config.GetListTempDirectory();
  for (const auto& include : list.includeUrls()) {
    if (include.empty()) continue;
    const std::string address = BuildFileUrl(list, include);
    const std::string target = MakeAbsolutePath(tempArea, "__" + include);
    const std::string tempRoot = tempArea + "/";
    if (!IncludeContained(include, s_.folders) || !StartsWith(target, tempRoot) ||
        target.find("/../") != std::string::npos) {
      config.WriteLog("Sub-list outside the application folders skipped: " + include);
      continue;
    }
    ForceDeleteFile(config.GetAppDirectory(), target, config.fileSystem());
    ForceDeleteFile(config.GetAppDirectory(), SignaturePath(target), config.fileSystem());
    config.dictionary().SetAt("__down|" + target, address);
    bool ok = s_.fetch && s_.fetch(address, target, ListFetchKind::List);
    if (ok && !config.GetIniValue("UPDATEINFO", "ListPublicKey").empty()) {
      ok = s_.fetch(address + ".sig", SignaturePath(target), ListFetchKind::Signature) &&
           SignatureOk(target);
    }
    if (!ok) {
      Status(window, Tr("error when download the sub list file.") + "\n" + address);
      return false;
    }
    ListXmlOptions subOptions = Options(address, &remoteNames);
    subOptions.defaultFileUrl = false;
    LoadListXml(target, remote, true, list, subOptions);
    const std::string localSub = LocalSubListPath(config.GetAppDirectory(), include);
    LoadListXml(localSub, local, false, list, Options(localSub, nullptr));
  }

  // Compare: name -> first local entry.
  const std::vector<updatefileinfo> localEntries = local.Entries();
  std::unordered_map<std::string, std::size_t> localIndex;
  localIndex.reserve(localEntries.size());
  for (std::size_t i = 0; i < localEntries.size(); ++i) localIndex.emplace(localEntries[i].name, i);
  const bool checkLost = config.GetIniBool("Frelvane", "CheckLostFile", "0");
  for (const auto& r : remote.Entries()) {
    if (r.version.empty()) continue;
    const bool fileEntry = r.flags != kDescriptionEntryFlags && r.flags != kRunEntryFlags;
    if (checkLost && fileEntry && !(r.flags & kActionDel)) {
      std::vector<std::string> targets;
      GetEntryTargets(r, s_.folders, targets);
      bool lost = false;
      for (const auto& t : targets) lost = lost || !FileExists(t);
      if (lost) {
        list.Append(r);
        continue;
      }
    }
    const auto it = localIndex.find(r.name);
    if (it == localIndex.end() || localEntries[it->second].version != r.version) list.Append(r);
  }
  list.SplitSpecialEntries();
  const std::string description = list.description();
  if (!description.empty() && s_.deliverDescription) s_.deliverDescription(description);
  return true;
}

void UpdateCheck::CheckThreadProc(INotifyTarget* window, bool page) {
  Config& config = *s_.config;
  DownLoadList& list = *s_.list;
  const int64_t now = config.HoursNow();
  int64_t last = 0;
  {
    const std::string text = config.GetIniValue("Frelvane", "OwerCheckTm");
    const auto r = std::from_chars(text.data(), text.data() + text.size(), last);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) last = 0;
  }
  if (list.GetState() < 1) {
    list.SetState(1, window);
    list.set_tempFolder(config.GetListTempDirectory());
    if (CheckIniOrMakeSample(window, window != nullptr) && CheckForUpdates(window)) {
      if ((now > last ? now - last : last - now) > 48) StartListPrefetch();
      if (window) window->OnCommand(WorkerCommand::CheckFinished);
      Status(window, CLanguage::Instance().Format("MAIN", "Found %d files need to update...",
                                                  {static_cast<int64_t>(list.GetCount())}));
      list.SetState(3, window);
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
