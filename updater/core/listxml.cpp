// Update-list XML, the compare and the check thread.
#include "updater/core/listxml.hpp"

#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/textutil.hpp"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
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

// The encoding named by an XML declaration at the start of bytes (lower-cased), or empty.
std::string DeclaredEncoding(std::string_view bytes) {
  if (!StartsWith(bytes, "<?xml")) return {};
  const auto end = bytes.find("?>");
  if (end == std::string_view::npos || end > 512) return {};
  const std::string_view decl = bytes.substr(0, end);
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  auto q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return {};
  const auto close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  return ToLowerAscii(decl.substr(q + 1, close - q - 1));
}

// Converts text in a legacy encoding to UTF-8; nullopt when the encoding is unknown or the bytes
// do not convert.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

// The first attribute of names that is present and not empty.
std::string FirstAttribute(const pugi::xml_node& node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = node.attribute(name).value();
    if (v && *v) return v;
  }
  return {};
}

// The last segment of an address ("\" as "/", doubled "/" reduced; the one before a final "/").
std::string LastUrlSegment(const std::string& url) {
  std::string u = ReplaceAll(url, "\\", "/");
  while (u.find("//") != std::string::npos) u = ReplaceAll(u, "//", "/");
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (true) {
    const auto slash = u.find('/', pos);
    pieces.push_back(u.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (pieces.size() >= 2 && pieces.back().empty()) return pieces[pieces.size() - 2];
  return pieces.back();
}

// Keeps only the contained items of a destination or shortcut list; nullopt when it had items
// and none of them is contained.
std::optional<std::string> ContainedItems(const std::string& name, const std::string& list,
                                          const MacroFolders& folders, const LogFunction& log) {
  std::vector<std::string> items;
  SplitString(ReplaceAll(ReplaceAll(list, ",", ";"), "|", ";"), ';', items);
  std::string kept;
  bool any = false;
  for (const auto& item : items) {
    if (item.empty()) continue;
    any = true;
    std::vector<std::string> out;
    if (ParseTargetList(name, item, folders, out) == 0) {
      if (log) log("List item outside the application folders dropped: " + item);
      continue;
    }
    kept += (kept.empty() ? "" : ";") + item;
  }
  if (any && kept.empty()) return std::nullopt;
  return kept;
}

// The documents are read into arrays of this check alone, so no lock between processes is needed
// here; the entries are normalised as AddListEntry does.
void AddDocumentEntry(updatefileinfo entry, DownLoadList& entries) {
  entry.version = ToLowerAscii(Trim(entry.version));
  entry.name = NormalizeEntryName(entry.name);
  entries.Append(entry);
}

// The same without trimming tabs: an empty key field leaves a final separator.
void AddRunEntry(updatefileinfo entry, DownLoadList& entries) {
  const std::string name = StripEntryName(entry.name);
  const auto first = name.find_first_not_of(" \r\n");
  const auto last = name.find_last_not_of(" \r\n");
  entry.name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  entries.Append(entry);
}

bool IncludeContained(const std::string& include, const MacroFolders& folders) {
  return ResolveListPath(include, folders).has_value();
}

}  // namespace

int ParseActionFlags(std::string_view text) {
  const std::string t = ToLowerAscii(text);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int64_t value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    value = value * 10 + (t[i++] - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  int flags = static_cast<int>(negative ? -value : value);
  if (t.find("run") != std::string::npos || t.find("exe") != std::string::npos) flags |= kActionRun;
  if (t.find("del") != std::string::npos) flags |= kActionDel;
  if (t.find("reg") != std::string::npos) flags |= kActionReg;
  if (t.find("boot") != std::string::npos) flags |= kActionBoot;
  return flags;
}

bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options) {
  auto log = [&](const std::string& line) {
    if (options.log) options.log(ScrubUrlUserinfo(line));
  };
  pugi::xml_encoding encoding = pugi::encoding_auto;
  std::string converted;
  const std::string declared = DeclaredEncoding(bytes);
  if (!declared.empty() && declared != "utf-8" && declared != "utf8" && declared != "utf-16" &&
      declared != "utf16" && declared != "iso-8859-1" && declared != "latin1" &&
      declared != "us-ascii" && declared != "ascii") {
    auto utf8 = ConvertToUtf8(bytes, declared);
    if (!utf8) {
      log("List " + options.errorSubject + ": cannot convert from the declared encoding " +
          declared);
      return false;
    }
    converted = std::move(*utf8);
    bytes = converted;
    encoding = pugi::encoding_utf8;
  }
  pugi::xml_document doc;
  const unsigned parseOptions = pugi::parse_default & ~pugi::parse_doctype;
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes.data(), bytes.size(), parseOptions, encoding);
  if (result.status == pugi::status_out_of_memory || result.status == pugi::status_io_error ||
      result.status == pugi::status_internal_error) {
    if (options.prompter) {
      options.prompter->ShowMessage(
          CLanguage::Instance().Translate("MAIN", "The xml file format error!") + "\r\n" +
              ScrubUrlUserinfo(options.errorSubject),
          "Frelvane");
    }
    return false;
  }
  if (!result) {
    log("List " + options.errorSubject + " is not well formed: " + result.description() +
        " at offset " + std::to_string(result.offset));
    return false;
  }
  pugi::xml_node root;
  for (const char* name : {"update", "updates", "frelvane"}) {
    root = doc.child(name);
    if (root) break;
  }
  if (!root) return false;

  if (remote) {
    if (options.defaultFileUrl) updateList.set_fileUrlPattern(kDefaultFileUrlPattern);
    if (const pugi::xml_node fileurl = root.child("fileurl"))
      updateList.set_fileUrlPattern(GetNodeText(fileurl));
  }

  std::set<std::string> ownNames;
  std::set<std::string>& names = options.takenNames ? *options.takenNames : ownNames;
  static const MacroFolders noFolders;
  const MacroFolders& folders = options.folders ? *options.folders : noFolders;

  const ListPathCache pathCache;
  // Every node below the root in document order, an element before its children.
  pugi::xml_node node = root.first_child();
  // The outermost description being walked through: its text already holds the text of every
  // description inside it, so those are not collected again (which would cost the square of the
  // nesting depth in time and memory).
  pugi::xml_node openDescription;
  while (node) {
    if (node.type() == pugi::node_element) {
      const std::string_view element = node.name();
      if (element == "description" && openDescription) {
        // Inside another description: its text is part of that one's.
      } else if (element == "description") {
        openDescription = node;
        updatefileinfo e;
        e.flags = kDescriptionEntryFlags;
        e.name = GetNodeText(node);
        e.dstname = e.name;
        e.version = "999";
        AddDocumentEntry(std::move(e), entries);
      } else if (element == "run") {
        const std::string fields[] = {
            GetAttributeText(node, "path"), GetAttributeText(node, "param"),
            GetAttributeText(node, "wait"), GetAttributeText(node, "key")};
        bool tab = false;
        for (const auto& f : fields) tab = tab || f.find(kRunFieldSeparator) != std::string::npos;
        if (tab) {
          log("Run element with a tab character in a value dropped: " + fields[0]);
        } else {
          updatefileinfo e;
          e.flags = kRunEntryFlags;
          for (int i = 0; i < 4; ++i) e.name += fields[i] + kRunFieldSeparator;
          e.name.pop_back();
          e.dstname = e.name;
          e.version = "999";
          AddRunEntry(std::move(e), entries);
        }
      } else if (element == "include") {
        if (remote) {
          std::string include = GetAttributeText(node, "url");
          if (include.empty()) include = GetNodeText(node);
          if (!include.empty()) {
            if (IncludeContained(include, folders)) {
              updateList.AddIncludeUrl(include);
            } else {
              log("Sub-list outside the application folders dropped: " + include);
            }
          }
        }
      } else if (element == "file") {
        updatefileinfo e;
        e.name = FirstAttribute(node, {"path", "Path", "File", "file", "Name", "name"});
        e.url = FirstAttribute(node, {"URL", "url", "Url"});
        e.dstname = FirstAttribute(node, {"DesName", "desname", "dstname", "DstName"});
        e.version = FirstAttribute(node, {"ver", "Ver", "md5", "MD5"});
        e.shortcut = FirstAttribute(node, {"shortcut", "ShortCut", "SHORTCUT"});
        e.shortcuticon = FirstAttribute(
            node, {"shortcuticon", "shorticon", "ShortCutIcon", "SHORTCUTICON", "SHORTICON"});
        e.iconindex = FirstAttribute(node, {"iconindex", "ICONINDEX", "IconIndex",
                                            "shortcuticonindex", "SHORTCUTICONINDEX"});
        e.flags = ParseActionFlags(
            FirstAttribute(node, {"oper", "Oper", "OPER", "do", "Do", "DO", "Action", "action",
                                  "ACTION", "Activity", "activity", "ACTIVITY"}));
        e.hash = MakeHashText(FirstAttribute(node, {"sha256", "SHA256"}),
                              FirstAttribute(node, {"md5", "MD5"}));
        const std::string lower = ToLowerAscii(e.name);
        if (StartsWith(lower, "http:") || StartsWith(lower, "https:")) {
          e.url = e.name;
          e.name.clear();
        }
        if (!e.url.empty() && e.name.empty()) e.name = LastUrlSegment(e.url);
        // Remote documents decide what gets written: their paths must stay inside. The local list
        // only serves the compare here.
        std::optional<std::string> dst = e.dstname, shortcut = e.shortcut;
        // The name is checked in the form it is stored and used in.
        e.name = NormalizeEntryName(e.name);
        if (remote) {
          // A blank name names no file (it would resolve to the application folder itself).
          const bool named = !e.name.empty();
          dst = named && ResolveListPath(e.name, folders)
                    ? ContainedItems(e.name, e.dstname, folders, log)
                    : std::nullopt;
          shortcut = dst ? ContainedItems(e.name, e.shortcut, folders, log) : std::nullopt;
        }
        if (!dst || !shortcut) {
          log("File entry outside the application folders dropped: " + e.name);
        } else {
          e.dstname = *dst;
          e.shortcut = *shortcut;
          // Names as the list model stores them, so duplicates compare as they will be used.
          const std::string key = ToLowerAscii(e.name);
          if (names.insert(key).second) AddDocumentEntry(std::move(e), entries);
        }
      }
    }
    // Next node in document order: first child, else next sibling of the nearest ancestor.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      if (node == openDescription) openDescription = pugi::xml_node();
      node = node.parent();
    }
    if (!node || node == root) break;
    if (node == openDescription) openDescription = pugi::xml_node();
    node = node.next_sibling();
  }
  return true;
}

bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options) {
  if (!FileExists(path)) return false;
  const auto bytes = ReadWholeFile(path, 256u << 20);
  if (!bytes) {
    if (options.prompter) {
      options.prompter->ShowMessage(
          CLanguage::Instance().Translate("MAIN", "The xml file format error!") + "\r\n" +
              ScrubUrlUserinfo(options.errorSubject),
          "Frelvane");
    }
    return false;
  }
  return LoadListXmlBytes(*bytes, entries, remote, updateList, options);
}

void RemoveSelfFromList(DownLoadList& list, const std::string& programPath) {
  const auto slash = programPath.find_last_of("/\\");
  const std::string self =
      ToLowerAscii(slash == std::string::npos ? programPath : programPath.substr(slash + 1));
  for (int i = list.GetCount(); i-- > 0;) {
    if (ToLowerAscii(list.GetAt(i).name) == self) list.RemoveAt(i);
  }
}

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
