// Installing an offline package.
#include "updater/core/packageinstall.hpp"

#include "updater/core/config.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/filetree.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/updatecheck.hpp"

#include <filesystem>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// The item name the new list document is stored under; Prepare refuses a package lacking it, and
// matches it regardless of case.
constexpr const char* kNewListItem = "newxml";
constexpr const char* kOldListItem = "oldxml";
constexpr const char* kLanguageItem = "frelvane.lan";
// Appended to every refusal text, in the loaded language when one is set.
constexpr const char* kNothingInstalled = LanguageKey("Nothing was installed.");

bool IsFile(const std::string& path) {
  std::error_code ec;
  // The error_code form never throws: a missing path or one that cannot be examined just gives
  // false.
  return fs::is_regular_file(path, ec);
}

// Lower-cased entry name -> the field read by get, of every entry of a list document.
template <class Get>
std::map<std::string, std::string> ByName(const std::string& bytes, const MacroFolders& folders,
                                          bool remote, Get get) {
  DownLoadList list;
  ListXmlOptions options;
  options.folders = &folders;
  // When several entries share a lower-cased name, the last one's field ends up in the map because
  // operator[] overwrites.
  LoadListXmlBytes(bytes, list, remote, list, options);
  std::map<std::string, std::string> out;
  for (const auto& e : list.Entries()) out[ToLowerAscii(e.name)] = get(e);
  return out;
}

// Empty versions show as "-", so a refusal never prints an empty version.
std::string Shown(const std::string& version) { return version.empty() ? "-" : version; }

// The item named exactly name: sub-lists whose names differ only in case are distinct files.
std::optional<int64_t> FindItem(const ZipReader& zip, const std::string& name) {
  // A linear scan with exact comparison, unlike ZipReader::FindNoCase used for the fixed items.
  for (int64_t i = 0; i < zip.Count(); ++i) {
    if (zip.NameAt(i) == name) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PackageTarget> PackageTargetOf(const DownLoadList& list) {
  const std::string base = list.GetValue("myfilename");
  // The name must be one plain component, so "myfilename" cannot point into another folder.
  if (base.empty() || base == "." || base == ".." || base.find('/') != std::string::npos) {
    return std::nullopt;
  }
  const std::string given = list.GetValue("defaultpackagepath");
  // Only an absolute folder is accepted; a relative one would depend on the current directory.
  if (given.empty() || given.front() != '/') return std::nullopt;
  auto folder = LexicalPath(given);
  // LexicalPath gives nullopt when ".." climbs above "/"; the root itself is refused as an
  // installation folder. Example: "/opt/app/../tool" becomes "/opt/tool", then "/opt/tool/".
  if (!folder || *folder == "/") return std::nullopt;
  if (folder->back() != '/') *folder += '/';
  // The folder counts as an installation only if it holds the program or its ini, e.g.
  // "/opt/tool/upd" or "/opt/tool/upd.ini".
  if (!IsFile(*folder + base) && !IsFile(*folder + base + ".ini")) return std::nullopt;
  return PackageTarget{*folder, base};
}

std::string PackageTargetMissingText(const CLanguage& language, const std::string& package,
                                     const DownLoadList& list) {
  return language.Format(
             "MAIN",
             "The update package %s installs into %s, where no installation of %s "
             "is found.",
             {package, list.GetValue("defaultpackagepath"), list.GetValue("myfilename")}) +
         "\n" + language.Translate("MAIN", kNothingInstalled);
}

PackageInstall::PackageInstall(PackageServices services, PackageArchive archive)
    : s_(std::move(services)), a_(std::move(archive)) {}

const CLanguage& PackageInstall::Language() const {
  // Without a language service the English table is used, so messages are available even before a
  // package's language is loaded.
  return s_.language ? *s_.language : EnglishLanguage();
}

std::string PackageInstall::Fmt(const std::string& key, const std::vector<FormatArg>& args) const {
  return Language().Format("MAIN", key, args);
}

// Cleans up before reporting: the temp area and both temp list names are removed, so nothing from
// a refused package can reach the upgrade. The returned status carries only text, without the
// "Nothing was installed" line.
Status PackageInstall::Refuse(const std::string& text) {
  Config& config = *s_.config;
  // area_ is empty until Prepare sets it, so an early refusal removes no folder.
  if (!area_.empty()) {
    RemoveDirectoryTree(area_, MakeTreeGuard(config.GetAppDirectory(), config.GetTempBase()));
  }
  const std::string list = config.GetListTempXmlPath();
  if (!list.empty()) {
    config.fileSystem().Unlink(list);
    config.fileSystem().Unlink(OtherListXmlName(list));
  }
  const std::string shown = text + "\n" + Language().Translate("MAIN", kNothingInstalled);
  // Newlines become spaces so the log entry stays on one line.
  config.WriteLog(ReplaceAll(shown, "\n", " "));
  if (s_.prompter) {
    s_.prompter->ShowMessage(shown, Language().Translate("MAIN", "Frelvane"), MessageKind::Error);
  }
  return Status::Error(text);
}

Status PackageInstall::Open(ZipReader& zip) {
  const auto password = PackagePassword(*s_.config, a_);
  // No archive is opened when the configured password cannot be decoded.
  if (!password) return Refuse("[Frelvane] PackagePassword is not a hex text.");
  // offset and length select the archive inside the started file, so a package may be embedded at
  // a position other than the start.
  if (const Status open = zip.Open(a_.path, *password, a_.offset, a_.length); !open) {
    return Refuse(Fmt("The update package %s is damaged: %s", {a_.path, open.message}));
  }
  return Status::Ok();
}

Status PackageInstall::Extract(const ZipReader& zip, const std::string& item,
                               const std::string& dest) {
  // Creates only the folders above dest (the part before its last slash), not dest itself.
  CreateDirectoryChain(dest);
  const Status done = ExtractPackageItem(zip, item, dest, {s_.config->GetUnpackRatio(), -1});
  return done ? done : Refuse(PackageProblemText(Language(), a_.path, item, done));
}

// Reads an item into memory through a scratch file named "__<item>.package" in the temp area,
// capped at the list byte limit. On failure status holds a refusal already shown; the caller must
// check the returned optional and return status.
std::optional<std::string> PackageInstall::ItemBytes(const ZipReader& zip, const std::string& item,
                                                     Status& status) {
  const std::string temp = MakeAbsolutePath(area_, "__" + item + ".package");
  CreateDirectoryChain(temp);
  auto bytes = ReadPackageItem(zip, item, temp, {s_.config->GetUnpackRatio(), -1},
                               static_cast<std::size_t>(s_.config->GetListByteCap()), status);
  if (!status) {
    status = Refuse(PackageProblemText(Language(), a_.path, item, status));
  } else if (!bytes) {
    status = Refuse(Fmt("The update package %s is damaged: %s", {a_.path, item}));
  }
  return bytes;
}

Status PackageInstall::Prepare() {
  Config& config = *s_.config;
  // Set first, so every later refusal in Prepare removes this folder.
  area_ = config.GetListTempDirectory();
  if (area_.empty())
    return Refuse(Language().Translate("MAIN", "Failed to create temporary files"));
  ZipReader zip;
  if (const Status open = Open(zip); !open) return open;
  // Checked before logging and before wiping the area, so an old-format package leaves the temp
  // area untouched.
  if (!zip.FindNoCase(kNewListItem)) {
    return Refuse(
        Fmt("The update package %s was made by an older version of Frelvane and cannot "
            "be installed; make it again.",
            {a_.path}));
  }
  config.WriteLog("Install the update package " + a_.path);
  // Files left by an earlier download must not be installed with this package.
  RemoveDirectoryTree(area_, MakeTreeGuard(config.GetAppDirectory(), config.GetTempBase()));
  std::error_code ec;
  fs::create_directories(area_, ec);
  // The packaged list as stored: its entry indices name the file items.
  Status status;
  const auto listBytes = ItemBytes(zip, kListArchiveZipItem, status);
  if (!listBytes) return status;
  DownLoadList packaged;
  if (!packaged.LoadBytes(*listBytes)) {
    return Refuse(Fmt("The update package %s is damaged: %s", {a_.path, kListArchiveZipItem}));
  }
  const std::vector<updatefileinfo> entries = packaged.Entries();
  if (!a_.allFiles) {
    // A package built with allFiles carries every file and is installed over any version;
    // otherwise the versions must match.
    if (const Status same = CheckVersions(zip, entries); !same) return same;
  }
  const std::string listPath = config.GetListTempXmlPath();
  // The other list name is removed so only the packaged new list is found afterwards.
  config.fileSystem().Unlink(OtherListXmlName(listPath));
  if (const Status list = Extract(zip, kNewListItem, listPath); !list) return list;
  // Read back from disk under the same byte cap, and its hashes are used to check each extracted
  // file.
  const auto newList = ReadWholeFile(listPath, static_cast<std::size_t>(config.GetListByteCap()));
  if (!newList) return Refuse(Fmt("The update package %s is damaged: %s", {a_.path, kNewListItem}));
  if (const Status subLists = ExtractSubLists(zip, packaged.includeUrls()); !subLists) {
    return subLists;
  }
  return ExtractFiles(zip, entries, ByName(*newList, s_.folders, true, [](const updatefileinfo& e) {
                        return e.hash;
                      }));
}

Status PackageInstall::CheckVersions(const ZipReader& zip,
                                     const std::vector<updatefileinfo>& entries) {
  std::string oldBytes;
  // The old list is optional: without it every made version is empty, so only entries with no
  // installed version pass.
  if (zip.FindNoCase(kOldListItem)) {
    Status status;
    const auto bytes = ItemBytes(zip, kOldListItem, status);
    if (!bytes) return status;
    oldBytes = *bytes;
  }
  Config& config = *s_.config;
  const std::string local =
      MakeAbsolutePath(config.GetAppDirectory(), config.GetBaseName() + ".xml");
  // A missing or over-cap installed list reads as empty, giving every installed version as "".
  const std::string installedBytes =
      ReadWholeFile(local, static_cast<std::size_t>(config.GetListByteCap())).value_or("");
  const auto version = [](const updatefileinfo& e) { return e.version; };
  auto made = ByName(oldBytes, s_.folders, false, version);
  auto installed = ByName(installedBytes, s_.folders, false, version);
  for (const auto& e : entries) {
    if ((e.flags & kDescriptionEntryFlags) != 0) continue;  // description and run entries
    const std::string name = ToLowerAscii(e.name);
    // operator[] yields "" for names absent from a list, so an entry absent from both lists
    // passes. Example: installed "1.2", made "1.1" refuses, showing "1.2 here" and "from version
    // 1.1".
    if (made[name] == installed[name]) continue;
    return Refuse(
        Fmt("The update package %s was made for another version: %s is version %s "
            "here, the package was made from version %s.",
            {a_.path, e.name, Shown(installed[name]), Shown(made[name])}));
  }
  return Status::Ok();
}

Status PackageInstall::ExtractSubLists(const ZipReader& zip,
                                       const std::vector<std::string>& includes) {
  for (const std::string& include : includes) {
    // FindItem needs the exact name, since sub-lists differing only in case are separate items.
    const std::string item = PackageSubListItem(include);
    const auto index = FindItem(zip, item);
    // Only the sub-lists the check read are carried (not those a sub-list includes); for the
    // others the upgrade says that they were not installed, as after a download.
    if (include.empty() || !index) continue;
    const auto path = SubListTempPath(area_, include, s_.folders);
    if (!path) continue;  // outside the application folders: the upgrade skips it too
    CreateDirectoryChain(*path);
    const Status done = zip.ExtractTo(*index, *path, {s_.config->GetUnpackRatio(), -1});
    if (!done) return Refuse(PackageProblemText(Language(), a_.path, item, done));
  }
  return Status::Ok();
}

Status PackageInstall::ExtractFiles(const ZipReader& zip,
                                    const std::vector<updatefileinfo>& entries,
                                    const std::map<std::string, std::string>& hashes) {
  // Item names are the decimal entry index in the packaged list, counted over all entries
  // including skipped ones: the entry at index 3 is extracted from item "3".
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const updatefileinfo& e = entries[i];
    if (PackageSkipsEntry(e)) continue;
    // nullopt when the name would leave the temp area; that refuses the whole package instead of
    // skipping the file.
    const auto path = DownloadTempPath(area_, e.name);
    if (!path) {
      return Refuse(Fmt("The update package %s names a file outside the temporary folder: %s",
                        {a_.path, e.name}));
    }
    const std::string fetched = *path + kCompletedSuffix;
    if (const Status done = Extract(zip, std::to_string(i), fetched); !done) return done;
    const auto hash = hashes.find(ToLowerAscii(e.name));
    // Files whose name has no entry in the new list are not hash-checked.
    if (hash != hashes.end() && !FileMatchesHash(fetched, hash->second)) {
      return Refuse(
          Fmt("The file %s of the update package %s does not match its hash.", {e.name, a_.path}));
    }
  }
  return Status::Ok();
}

// Independent of Prepare: it opens its own reader, writes its scratch file under the temp base
// rather than the area, and fails quietly with false instead of refusing.
bool PackageInstall::LoadLanguage(CLanguage& language) {
  const auto password = PackagePassword(*s_.config, a_);
  const std::string base = s_.config->GetTempBase();
  ZipReader zip;
  if (!password || base.empty() || !zip.Open(a_.path, *password, a_.offset, a_.length)) {
    return false;
  }
  Status status;
  const auto bytes =
      ReadPackageItem(zip, kLanguageItem, MakeAbsolutePath(base, "__language4frelvane.tmp"),
                      {s_.config->GetUnpackRatio(), -1}, 64u << 20, status);
  return bytes && language.LoadArchive(*bytes);
}

}  // namespace frelvane
