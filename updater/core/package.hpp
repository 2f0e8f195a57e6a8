#pragma once
// The offline package: one executable that carries an update to a computer without network
// access. Layout: the updater's own program (E bytes), a zip archive (Z bytes, items protected by
// the package password), then a 20-byte trailer: E and Z as little-endian uint32 and the marker
// "FrelvaneZip1" (all files) or "FrelvaneZip0" (changed files). Items, in order: "oldxml",
// "frelvane.ini" (without proxy credentials and the package password), "newxml", "__<include>"
// (each sub-list document the new list includes), "dwonlist" (the list archive), "0", "1", ...
// (file entries by index), "frelvane.lan".
// Reading the trailer is a pure function of bytes (DecodePackageTrailer); the archive is opened
// in place, never copied out.
// Thread rule: MakeOfflinePackage and LoadOfflinePackage run on the thread that called them and
// only read the update list (the detection loads into it before any worker starts).
// Ownership: the services outlive the calls.
// Failure: MakeOfflinePackage shows its failure through the prompter and returns it as a Status;
// a damaged package is reported ("Find some wrong in this update package!") and loads nothing.
// Installing a loaded package: updater/core/packageinstall.hpp.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/status.hpp"
#include "updater/core/ziparchive.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

inline constexpr const char* kPackageMarkerAll = "FrelvaneZip1";
inline constexpr const char* kPackageMarkerChanged = "FrelvaneZip0";
inline constexpr std::size_t kPackageMarkerBytes = 12;
inline constexpr std::size_t kPackageTrailerBytes = 20;
inline constexpr uint32_t kMinZipBytes = 22;  // an empty archive's end record

std::string EncodePackageTrailer(uint32_t programBytes, uint32_t archiveBytes, bool allFiles);

struct PackageTrailer {
  enum class Kind { None, Valid, Damaged };
  Kind kind = Kind::None;
  uint32_t programBytes = 0;  // E
  uint32_t archiveBytes = 0;  // Z
  bool allFiles = false;
};
// Reads the last bytes of a file of fileLength bytes: None without a marker; Damaged unless
// E >= 1, Z >= 22 and E + Z + 20 equals the length.
PackageTrailer DecodePackageTrailer(std::string_view lastBytes, uint64_t fileLength);

// Entries a package leaves out: delete-only, kinds 16 and 32, description and run entries.
bool PackageSkipsEntry(const updatefileinfo& entry);

// The item that carries the document of a sub-list: named like the check's copy of it.
std::string PackageSubListItem(const std::string& include);

// What dialog 166 shows for an update state and a number of queued entries.
struct PackageDialogState {
  std::string message;  // key of section "PATCH" ("%d files update." takes the count)
  bool okEnabled = true;
  bool changedEnabled = true;  // radio "with difference"
  bool allSelected = false;    // radio "with all file" selected
};
PackageDialogState PackageDialogStateFor(int state, int entryCount);

// The package password: [Frelvane] PackagePassword in hex, else the build's default (hex);
// empty = no encryption; nullopt when the text is not hex.
std::optional<std::string> PackagePassword(Config& config);

// Where a started package's archive lies: a slice of its program file.
struct PackageArchive {
  std::string path;  // the package (the running program)
  int64_t offset = 0;
  int64_t length = 0;
  bool allFiles = false;  // "FrelvaneZip1": a package of all files
  // The password that opened the archive (held in memory only, never written or logged);
  // nullopt: the configuration's.
  std::optional<std::string> password;
};

// The password that opens archive: the one that opened it, else the configuration's.
std::optional<std::string> PackagePassword(Config& config, const PackageArchive& archive);

// Extracts the item named item (ignoring case) to dest: NotFound (subject item) when the archive
// has none, else as ZipReader::ExtractTo.
Status ExtractPackageItem(const ZipReader& zip, const std::string& item, const std::string& dest,
                          const ExtractLimits& limits);
// Extracts item to the file temp, reads it (at most cap bytes) and removes temp again; nullopt
// when the item could not be extracted (status says why) or read (status stays Ok).
std::optional<std::string> ReadPackageItem(const ZipReader& zip, const std::string& item,
                                           const std::string& temp, const ExtractLimits& limits,
                                           std::size_t cap, Status& status);
// The message for an item of package that could not be extracted: missing, the password does not
// open it, or damaged (with the reason).
std::string PackageProblemText(const CLanguage& language, const std::string& package,
                               const std::string& item, const Status& failure);

// Of the context: config, list (the update list), folders, language (translates the messages; its
// table is packaged) and prompter (failure messages).
struct PackageServices : ServiceContext {
  // Fetches url into target (the list when it is missing); true when the file is in place.
  std::function<bool(const std::string& url, const std::string& target)> fetch;
  std::string programPath;  // the running program; default /proc/self/exe
};

class OfflinePackage final {
public:
  explicit OfflinePackage(PackageServices services);

  // Writes the package to outPath (replaced only when complete, mode 0755) with values in the
  // packaged list; allFiles: the whole remote list, else the queued entries.
  Status MakeOfflinePackage(const std::string& outPath,
                            const std::map<std::string, std::string>& values, bool allFiles);
  // The start-up detection: when the program carries a valid package, its list (with values)
  // is loaded into the update list and the archive's place and the password that opened it are
  // answered; nullopt otherwise. password: the one to open the archive with (the package was
  // opened before, with the configuration beside it); nullopt: the configuration's. No file is
  // left in the temp base on any road.
  std::optional<PackageArchive> LoadOfflinePackage(
      const std::optional<std::string>& password = std::nullopt);
  // Whether the program ends in a package trailer, sound or damaged.
  bool CarriesPackage() const;
  // Extracts one item of the package archive at zipPath (offset, length) to destPath.
  bool ExtractZipItem(const std::string& zipPath, int64_t offset, int64_t length,
                      const std::string& itemName, const std::string& destPath);

private:
  Status Fail(const std::string& text);
  std::string Tr(const std::string& key) const;
  const CLanguage& Language() const;
  std::string ProgramPath() const;
  std::optional<std::string> PackagedIni();
  // The verified bytes of a list document: the copy at the first of paths that exists, else
  // fetched from url to the first path (with its signature when lists are signed) and deleted
  // again; nullopt when there is none.
  std::optional<std::string> ListBytes(const std::vector<std::string>& paths,
                                       const std::string& url);
  // The fetched remote list under either of its names, else fetched now (and deleted again),
  // verified as the check verifies it; nullopt when there is none.
  std::optional<std::string> RemoteListBytes();
  // Adds the entries of the sub-lists that full names, read as the check reads them (its copies
  // in the temp area, else fetched), and their documents by include text to documents; the
  // address of a sub-list that could not be read, if any.
  std::optional<std::string> AddSubLists(DownLoadList& full, const ListXmlOptions& options,
                                         std::map<std::string, std::string>& documents);
  Status WritePackage(const std::string& outPath, const std::string& archivePath, bool allFiles);
  // Reads the list archive of the package program (trailer) with password into the update list;
  // why not, naming the package, when it cannot.
  Status LoadPackagedList(const std::string& program, const PackageTrailer& trailer,
                          const std::optional<std::string>& password);

  PackageServices s_;
};

}  // namespace frelvane
