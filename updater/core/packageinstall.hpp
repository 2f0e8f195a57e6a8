#pragma once
// Installing an offline package on a computer without network access. The started package names
// the installation it is for (the packaged values "defaultpackagepath" and "myfilename"); the
// program runs there as that installation's updater. Before the local-file check and the upgrade
// tasks run exactly as after a download, Prepare puts the packaged update where a download would
// have left it: each file item "0", "1", ... under its entry's completed-download name in the
// temp area, checked against the entry's hash from the packaged new list, and the new list and
// its sub-lists where the upgrade tasks take the new local lists from. A package of the changed files is installed only
// over the version it was made from (the installed local list agrees with the packaged old list
// in the versions of the packaged entries).
// Thread rule: the main thread, before any worker starts.
// Ownership: the services outlive the object.
// Failure: every refusal (damaged archive, missing item, wrong password, a name leaving the temp
// area, a hash or version mismatch, a package made before it carried its new list) is shown
// through the prompter and logged, naming the package and what is wrong; the temp area is then
// removed and nothing is installed.

#include "updater/core/language.hpp"
#include "updater/core/package.hpp"
#include "updater/core/status.hpp"
#include "updater/core/ziparchive.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace frelvane {

// The installation a package is for.
struct PackageTarget {
  std::string appDir;    // ends in "/"
  std::string baseName;  // the updater's program name there
};

// The installation named by a loaded package's values: nullopt when "defaultpackagepath" is not
// an absolute folder, "myfilename" is not a plain file name, or the folder holds neither that
// program nor its ini.
std::optional<PackageTarget> PackageTargetOf(const DownLoadList& list);

// The refusal shown when PackageTargetOf found no installation.
std::string PackageTargetMissingText(const CLanguage& language, const std::string& package,
                                     const DownLoadList& list);

class PackageInstall final {
public:
  PackageInstall(PackageServices services, PackageArchive archive);

  // Checks the package against the installation and extracts it into the temp area; Ok when the
  // upgrade may run. A refusal has been shown and logged, and the temp area removed.
  Status Prepare();
  // Loads the packaged language table into language; false when the package carries none.
  bool LoadLanguage(CLanguage& language);

private:
  Status Refuse(const std::string& text);
  Status Open(ZipReader& zip);
  // Extracts item to dest; a refusal naming the package and the item when it cannot.
  Status Extract(const ZipReader& zip, const std::string& item, const std::string& dest);
  std::optional<std::string> ItemBytes(const ZipReader& zip, const std::string& item,
                                       Status& status);
  Status CheckVersions(const ZipReader& zip, const std::vector<updatefileinfo>& entries);
  // Puts the sub-list documents the package carries for includes where the check leaves them,
  // so that the upgrade installs them beside the new list.
  Status ExtractSubLists(const ZipReader& zip, const std::vector<std::string>& includes);
  Status ExtractFiles(const ZipReader& zip, const std::vector<updatefileinfo>& entries,
                      const std::map<std::string, std::string>& hashes);
  std::string Fmt(const std::string& key, const std::vector<FormatArg>& args) const;
  const CLanguage& Language() const;

  PackageServices s_;
  PackageArchive a_;
  std::string area_;
};

}  // namespace frelvane
