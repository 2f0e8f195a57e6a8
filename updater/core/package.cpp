// The offline package.
#include "updater/core/package.hpp"

#include "updater/core/downloader.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/ini.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/state.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/ziparchive.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#ifndef FRELVANE_PACKAGE_PASSWORD_HEX
#define FRELVANE_PACKAGE_PASSWORD_HEX ""
#endif

namespace frelvane {

namespace {

// Appends v as four bytes, lowest byte first, so 0x01020304 becomes 04 03 02 01. This is the byte
// order in which the trailer stores E and Z.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reverses PutU32 by reading b[3] first and shifting each lower byte in, so 04 03 02 01 gives
// 0x01020304. b must hold at least four bytes.
uint32_t GetU32(std::string_view b) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

// True when stat succeeds, for a file or a folder alike; any stat error, not only a missing path,
// answers false.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Decodes hex of either letter case into raw bytes, two digits per byte. An odd length or any
// non-hex character gives nullopt: "4a" yields one byte of value 74, while "4g" or "4a5" yield
// nothing.
std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// Copies length bytes of in from offset to out; false on a short read or a failed write.
bool CopyRange(int in, int out, uint64_t offset, uint64_t length) {
  // A 64 KiB stack buffer. Each pass reads at most this much at the given offset with pread, which
  // leaves the file position of in untouched.
  char buffer[1 << 16];
  while (length > 0) {
    const std::size_t want =
        length < sizeof buffer ? static_cast<std::size_t>(length) : sizeof buffer;
    const ssize_t n = ::pread(in, buffer, want, static_cast<off_t>(offset));
    // EINTR retries the same chunk. A result of 0, meaning the file ended before length bytes,
    // fails the copy as a short read.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // write may take fewer bytes than offered, so this loop keeps writing the rest of the n bytes,
    // retrying on EINTR and failing on an error or a zero result.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    // Advances by the bytes actually read. For length 100000, the first pass wants 65536 and the
    // second wants 34464.
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

// The size comes from fstat. A failed fstat answers 0, so callers see the file as empty or too
// short.
uint64_t FileLength(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The trailer of an open file.
PackageTrailer ReadTrailer(int fd) {
  const uint64_t length = FileLength(fd);
  // A file shorter than the 20-byte trailer gets the default PackageTrailer, whose kind is None.
  if (length < kPackageTrailerBytes) return {};
  char last[kPackageTrailerBytes];
  // Exactly the last 20 bytes must be read; a short read also answers None.
  if (::pread(fd, last, sizeof last, static_cast<off_t>(length - sizeof last)) !=
      static_cast<ssize_t>(sizeof last))
    return {};
  // The file length goes along so that the decoder can check E + Z + 20 against it.
  return DecodePackageTrailer(std::string_view(last, sizeof last), length);
}

// Removes a temporary file when the scope ends, whichever road leaves it.
struct RemovedAtEnd {
  std::string path;
  // unlink's result is ignored, so a file already removed costs nothing.
  ~RemovedAtEnd() { ::unlink(path.c_str()); }
};

// The trailer of the file at path; None when it cannot be opened.
PackageTrailer ReadTrailer(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // Delegates to the descriptor overload, then closes the descriptor before returning.
  const PackageTrailer trailer = ReadTrailer(fd);
  ::close(fd);
  return trailer;
}

}  // namespace

// Builds the 20 bytes as E (four little-endian bytes), Z (four), then the 12-byte marker. For
// E=1000, Z=500 and allFiles, that is E8 03 00 00 F4 01 00 00 followed by "FrelvaneZip1".
std::string EncodePackageTrailer(uint32_t programBytes, uint32_t archiveBytes, bool allFiles) {
  std::string out;
  PutU32(out, programBytes);
  PutU32(out, archiveBytes);
  out += allFiles ? kPackageMarkerAll : kPackageMarkerChanged;
  return out;
}

PackageTrailer DecodePackageTrailer(std::string_view lastBytes, uint64_t fileLength) {
  PackageTrailer t;
  if (lastBytes.size() < kPackageTrailerBytes) return t;
  // Only the final 20 bytes count, so a caller may pass a longer tail.
  const std::string_view tail = lastBytes.substr(lastBytes.size() - kPackageTrailerBytes);
  const std::string_view marker = tail.substr(8);
  // Without either marker the kind stays None (no package at all), which differs from a marked but
  // inconsistent trailer (Damaged).
  if (marker != kPackageMarkerAll && marker != kPackageMarkerChanged) return t;
  t.allFiles = marker == kPackageMarkerAll;
  t.programBytes = GetU32(tail.substr(0, 4));
  t.archiveBytes = GetU32(tail.substr(4, 4));
  // With E=1000 and Z=500, a file of 1520 bytes is Valid, while 1519 (cut short) or 1600 (grown)
  // is Damaged. A Z below 22 is Damaged too. The sum is taken in uint64, so two large uint32
  // values cannot wrap.
  const bool sound = t.programBytes >= 1 && t.archiveBytes >= kMinZipBytes &&
                     uint64_t{t.programBytes} + t.archiveBytes + kPackageTrailerBytes == fileLength;
  t.kind = sound ? PackageTrailer::Kind::Valid : PackageTrailer::Kind::Damaged;
  return t;
}

bool PackageSkipsEntry(const updatefileinfo& entry) { return EntryNeedsNoDownload(entry); }

std::string PackageSubListItem(const std::string& include) { return "__" + include; }

// Order matters: at or below UpdateCheckRemoteError no package is possible. Next, zero queued
// entries allows only the all-files package, even if the state is still at or below
// UpdateDownloadError. Only then does an unfinished download block OK.
PackageDialogState PackageDialogStateFor(int state, int entryCount) {
  PackageDialogState d;
  if (state <= UpdateCheckRemoteError) {
    d.message = LanguageKey("PATCH", "you can't make package before check version.");
    d.okEnabled = false;
  } else if (entryCount == 0) {
    d.message =
        LanguageKey("PATCH", "all files are new,you only can make update package with all files.");
    d.changedEnabled = false;
    d.allSelected = true;
  } else if (state <= UpdateDownloadError) {
    d.message = LanguageKey("PATCH", "you can't make package before download files.");
    d.okEnabled = false;
  } else {
    d.message = LanguageKey("PATCH", "%d files update.");
  }
  return d;
}

std::optional<std::string> PackagePassword(Config& config) {
  // The ini value is trimmed, and the build default applies only when it is empty. A non-hex ini
  // text therefore yields nullopt instead of falling back.
  std::string hex = Trim(config.GetIniValue("Frelvane", "PackagePassword"));
  if (hex.empty()) hex = FRELVANE_PACKAGE_PASSWORD_HEX;
  return FromHex(hex);
}

std::optional<std::string> PackagePassword(Config& config, const PackageArchive& archive) {
  // The password that opened the archive wins, so a package opened with a given password keeps
  // using it.
  return archive.password ? archive.password : PackagePassword(config);
}

OfflinePackage::OfflinePackage(PackageServices services) : s_(std::move(services)) {}

std::string OfflinePackage::Tr(const std::string& key) const {
  // Looks up the key in section MAIN; without a language the English key itself is shown.
  return s_.language ? s_.language->Translate("MAIN", key) : key;
}

std::string OfflinePackage::ProgramPath() const {
  if (!s_.programPath.empty()) return s_.programPath;
  char buffer[4096];
  // readlink does not add a terminator, so the string is built from the returned length. A failure
  // gives an empty path, which the later open calls reject.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Logs the text on one line (CRLF replaced by spaces), shows it in an error box when a prompter is
// set, and returns it as an error Status.
Status OfflinePackage::Fail(const std::string& text) {
  if (s_.config) s_.config->WriteLog(ReplaceAll(text, "\r\n", " "));
  if (s_.prompter) s_.prompter->ShowMessage(text, Tr("Frelvane"), MessageKind::Error);
  return Status::Error(text);
}

std::optional<std::string> OfflinePackage::PackagedIni() {
  // Reads at most 16 MiB of the main ini. nullopt leaves the ini out of the package without
  // failing it.
  const auto bytes = ReadWholeFile(s_.config->GetMainIniPath(), 16u << 20);
  if (!bytes) return std::nullopt;
  // Credentials and the package secret stay on this computer.
  IniDocument doc = IniDocument::Parse(*bytes);
  // Set with nullptr removes the key, so neither value reaches the packaged ini.
  doc.Set("Frelvane", "ProxyUser", nullptr);
  doc.Set("Frelvane", "PackagePassword", nullptr);
  return doc.Text();
}

std::optional<std::string> OfflinePackage::ListBytes(const std::vector<std::string>& paths,
                                                     const std::string& url) {
  Config& config = *s_.config;
  for (const std::string& name : paths) {
    // The first existing path decides; its verified bytes are returned as they are, and no fetch
    // is attempted even when verification gives nothing.
    if (Exists(name)) return ReadVerifiedListFile(config, name);
  }
  if (!s_.fetch || paths.empty()) return std::nullopt;
  const std::string& path = paths.front();
  // A configured ListPublicKey means lists are signed. The signature must then be fetched beside
  // the list, and it is fetched only after the list fetch succeeds.
  const bool signedList = !config.GetIniValue("UPDATEINFO", "ListPublicKey").empty();
  std::optional<std::string> bytes;
  if (s_.fetch(url, path) && (!signedList || s_.fetch(url + ".sig", SignaturePath(path)))) {
    bytes = ReadVerifiedListFile(config, path);
  }
  // Fetched here for the package only: the check's files are not left behind.
  ::unlink(path.c_str());
  ::unlink(SignaturePath(path).c_str());
  return bytes;
}

std::optional<std::string> OfflinePackage::RemoteListBytes() {
  Config& config = *s_.config;
  // The check leaves the list under one name, the prefetch moves it to the other.
  const std::string path = config.GetListTempXmlPath();
  return ListBytes({path, OtherListXmlName(path)}, config.GetIniValue("UPDATEINFO", "ListURL"));
}

std::optional<std::string> OfflinePackage::AddSubLists(
    DownLoadList& full, const ListXmlOptions& options,
    std::map<std::string, std::string>& documents) {
  const std::string tempArea = s_.config->GetListTempDirectory();
  ListXmlOptions subOptions = options;
  // Sub-list entries are read with the same options except defaultFileUrl, which is off for them.
  subOptions.defaultFileUrl = false;
  for (const std::string& include : full.includeUrls()) {
    if (include.empty()) continue;
    const auto path = SubListTempPath(tempArea, include, s_.folders);
    if (!path) continue;  // the check skipped it too
    const std::string address = BuildFileUrl(*s_.list, include);
    const std::optional<std::string> bytes = ListBytes({*path}, address);
    // The first unreadable sub-list stops the loop, and its address becomes the failure text;
    // documents may already hold the earlier ones.
    if (!bytes) return address;
    // Entries go into full itself, and the shared takenNames set resolves name clashes across the
    // main list and its sub-lists.
    LoadListXmlBytes(*bytes, full, true, full, subOptions);
    documents.emplace(include, *bytes);
  }
  return std::nullopt;
}

Status OfflinePackage::MakeOfflinePackage(const std::string& outPath,
                                          const std::map<std::string, std::string>& values,
                                          bool allFiles) {
  Config& config = *s_.config;
  const std::string& appDir = config.GetAppDirectory();
  const auto password = PackagePassword(config);
  // A non-hex password stops everything before any file is created.
  if (!password) return Fail("[Frelvane] PackagePassword is not a hex text.");
  const std::string tempBase = config.GetTempBase();
  if (tempBase.empty()) return Fail(Tr("Failed to create temporary files"));
  // mkostemp creates a unique file from the XXXXXX template. It is closed at once so that
  // ZipWriter can create its archive at that name, and cleanup removes it on every road out.
  std::string archivePath = tempBase + "__mypackeg-XXXXXX";
  const int archiveFd = ::mkostemp(archivePath.data(), O_CLOEXEC);
  if (archiveFd < 0) return Fail(Tr("Failed to create temporary files") + "\r\n" + archivePath);
  ::close(archiveFd);
  const RemovedAtEnd cleanup{archivePath};
  ZipWriter zip;
  if (!zip.Create(archivePath, *password)) {
    return Fail(Tr("Failed to create temporary files") + "\r\n" + archivePath);
  }
  // check keeps only the first failing Status. Later additions still run, and the collected
  // failure is reported once all items have been tried.
  Status added = Status::Ok();
  auto check = [&added](Status s) {
    if (added && !s) added = s;
  };
  const std::string localList = MakeAbsolutePath(appDir, config.GetBaseName() + ".xml");
  if (Exists(localList)) check(zip.AddFile("oldxml", localList));
  if (const auto ini = PackagedIni()) check(zip.AddBytes("frelvane.ini", *ini));

  // The remote list, read into a list of its own: the update list is never written.
  const std::optional<std::string> newList = RemoteListBytes();
  // Without the remote list, only a changed-files package can still be made.
  if (!newList && allFiles) {
    zip.Discard();
    return Fail(Tr("error when download the list file.") + "\r\n" +
                config.GetIniValue("UPDATEINFO", "ListURL"));
  }
  DownLoadList full;
  std::set<std::string> taken;  // names taken across the list and its sub-lists, as in the check
  ListXmlOptions options;
  options.folders = &s_.folders;
  options.log = [&config](const std::string& l) { config.WriteLog(l); };
  options.takenNames = &taken;
  if (newList) LoadListXmlBytes(*newList, full, true, full, options);
  // Every file of the update: the entries of the sub-lists belong to it as the check reads them.
  // Their documents go with the new list of either kind, so that the installation compares
  // against them at its next check.
  std::map<std::string, std::string> subLists;  // include text -> document
  if (const auto failed = AddSubLists(full, options, subLists)) {
    zip.Discard();
    return Fail(Tr("error when download the sub list file.") + "\r\n" + *failed);
  }
  s_.list->CopyTo(full, false, false);
  // The full list keeps its run entries among its entries, split where it is installed; the
  // check's run commands beside them would run each a second time.
  full.ClearRunCommands();
  RemoveSelfFromList(full, ProgramPath());
  if (newList) check(zip.AddBytes("newxml", *newList));
  for (auto& [include, document] : subLists) {
    check(zip.AddBytes(PackageSubListItem(include), std::move(document)));
  }

  DownLoadList packaged;
  (allFiles ? full : *s_.list).CopyTo(packaged, true, false);
  if (!allFiles) {
    for (const auto& [k, v] : s_.list->values()) packaged.SetValue(k, v);
  }
  for (const auto& [k, v] : values) packaged.SetValue(k, v);
  check(zip.AddBytes(kListArchiveZipItem, packaged.Serialize()));

  const std::string tempArea = config.GetListTempDirectory();
  auto log = [&config](const std::string& l) { config.WriteLog(l); };
  // Entry i is stored under item name i, so item names follow the packaged order; skipped entries
  // leave gaps in the numbering.
  const std::vector<updatefileinfo> entries = packaged.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (PackageSkipsEntry(entries[i])) continue;
    const std::string fetched = MakeAbsolutePath(tempArea, entries[i].name) + kCompletedSuffix;
    std::vector<std::string> targets;
    GetEntryTargets(entries[i], s_.folders, targets, log);
    const std::string target = targets.empty() ? std::string() : targets.front();
    // The downloaded copy (temp area, name plus kCompletedSuffix) is preferred. Otherwise the
    // first installed target is used, so unchanged files come from the installation.
    const std::string source = Exists(fetched) ? fetched : target;
    if (source.empty() || !Exists(source)) {
      zip.Discard();
      // The failure names both the downloaded path and the installed path that were tried.
      return Fail(Tr("Can't find the file") + "\r\n" + fetched + "\r\n" + target);
    }
    check(zip.AddFile(std::to_string(i), source));
  }
  if (s_.language) check(zip.AddBytes("frelvane.lan", s_.language->SaveBytes()));
  if (!added) {
    zip.Discard();
    return Fail(added.message);
  }
  // The zip must be closed before WritePackage reads it. cleanup removes the temporary archive
  // only when this method returns, after WritePackage.
  if (const Status closed = zip.Close(); !closed) return Fail(closed.message);
  return WritePackage(outPath, archivePath, allFiles);
}

Status OfflinePackage::WritePackage(const std::string& outPath, const std::string& archivePath,
                                    bool allFiles) {
  // Both sources are opened before the output. If either fails, out stays -1 and no temporary
  // output is created.
  const int program = ::open(ProgramPath().c_str(), O_RDONLY | O_CLOEXEC);
  const int archive = ::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC);
  // Writing to a sibling temp file and renaming it last means outPath is replaced only by a
  // complete package.
  std::string temp = outPath + ".XXXXXX";
  const int out = program >= 0 && archive >= 0 ? ::mkostemp(temp.data(), O_CLOEXEC) : -1;
  bool ok = out >= 0;
  if (ok) {
    // A package made by a package carries only the program, never the old archive.
    const PackageTrailer own = ReadTrailer(program);
    // For a running program whose trailer is valid with E=1000, only its first 1000 bytes are
    // copied.
    const uint64_t e =
        own.kind == PackageTrailer::Kind::Valid ? own.programBytes : FileLength(program);
    const uint64_t z = FileLength(archive);
    // The trailer stores 32-bit lengths, so E must be nonzero and both lengths must fit in uint32.
    // The program is copied before the archive, and each step runs only while all earlier ones
    // succeeded.
    ok = e > 0 && e <= UINT32_MAX && z <= UINT32_MAX && CopyRange(program, out, 0, e) &&
         CopyRange(archive, out, 0, z);
    const std::string trailer =
        EncodePackageTrailer(static_cast<uint32_t>(e), static_cast<uint32_t>(z), allFiles);
    ok = ok && ::write(out, trailer.data(), trailer.size()) == static_cast<ssize_t>(trailer.size());
    // Mode 0755 makes the package executable. fsync puts the data on disk before the rename makes
    // it visible.
    ok = ok && ::fchmod(out, 0755) == 0 && ::fsync(out) == 0;
    // close is checked as well, since a deferred write error can surface there.
    if (::close(out) != 0) ok = false;
    ok = ok && ::rename(temp.c_str(), outPath.c_str()) == 0;
    // On any failure the temp file is removed and outPath stays as it was.
    if (!ok) ::unlink(temp.c_str());
  }
  if (program >= 0) ::close(program);
  if (archive >= 0) ::close(archive);
  if (!ok) return Fail(Tr("Can't create file\n") + outPath);
  return Status::Ok();
}

Status ExtractPackageItem(const ZipReader& zip, const std::string& item, const std::string& dest,
                          const ExtractLimits& limits) {
  // The lookup ignores case. A NotFound whose subject is the item is exactly what
  // PackageProblemText reports as a missing item.
  const auto index = zip.FindNoCase(item);
  if (!index) return Status::Error(StatusCode::NotFound, item, "No item " + item);
  return zip.ExtractTo(*index, dest, limits);
}

std::optional<std::string> ReadPackageItem(const ZipReader& zip, const std::string& item,
                                           const std::string& temp, const ExtractLimits& limits,
                                           std::size_t cap, Status& status) {
  // temp is removed on every road. A failed read leaves status Ok with nullopt.
  status = ExtractPackageItem(zip, item, temp, limits);
  std::optional<std::string> bytes;
  if (status) bytes = ReadWholeFile(temp, cap);
  ::unlink(temp.c_str());
  return bytes;
}

std::string PackageProblemText(const CLanguage& language, const std::string& package,
                               const std::string& item, const Status& failure) {
  // The subject must equal item, so a NotFound about something else is reported as damage.
  if (failure.code == StatusCode::NotFound && failure.subject == item) {
    return language.Format("MAIN", "The update package %s lacks the item %s.", {package, item});
  }
  if (failure.code == StatusCode::Invalid) {
    return language.Format(
        "MAIN", "The update package %s cannot be opened with the package password.", {package});
  }
  return language.Format("MAIN", "The update package %s is damaged: %s",
                         {package, failure.message});
}

bool OfflinePackage::CarriesPackage() const {
  // A Damaged trailer counts too, so a cut-short package is still recognised.
  return ReadTrailer(ProgramPath()).kind != PackageTrailer::Kind::None;
}

const CLanguage& OfflinePackage::Language() const {
  return s_.language ? *s_.language : EnglishLanguage();
}

bool OfflinePackage::ExtractZipItem(const std::string& zipPath, int64_t offset, int64_t length,
                                    const std::string& itemName, const std::string& destPath) {
  // Uses the configuration's password, not one kept in a PackageArchive.
  const auto password = PackagePassword(*s_.config);
  if (!password) return false;
  ZipReader zip;
  // offset and length select the archive slice inside the program file.
  return zip.Open(zipPath, *password, offset, length) &&
         ExtractPackageItem(zip, itemName, destPath, {});
}

std::optional<PackageArchive> OfflinePackage::LoadOfflinePackage(
    const std::optional<std::string>& given) {
  const std::string program = ProgramPath();
  const PackageTrailer trailer = ReadTrailer(program);
  // Without a trailer this is an ordinary program, and nothing is reported.
  if (trailer.kind == PackageTrailer::Kind::None) return std::nullopt;
  const std::optional<std::string> password = given ? given : PackagePassword(*s_.config);
  // Any failure is shown through Fail, and nullopt is returned.
  if (const Status loaded = LoadPackagedList(program, trailer, password); !loaded) {
    Fail(Tr("Find some wrong in this update package!") + "\r\n" + loaded.message);
    return std::nullopt;
  }
  // Special entries are split only after the list loaded successfully.
  s_.list->SplitSpecialEntries();
  // offset is E and length is Z, both taken from the trailer.
  return PackageArchive{program, trailer.programBytes, trailer.archiveBytes, trailer.allFiles,
                        password};
}

Status OfflinePackage::LoadPackagedList(const std::string& program, const PackageTrailer& trailer,
                                        const std::optional<std::string>& password) {
  const CLanguage& language = Language();
  // A Damaged trailer is rejected before any temp file is made or the zip is opened.
  if (trailer.kind == PackageTrailer::Kind::Damaged) {
    // Cut short (an interrupted copy) or grown: the archive is not where the trailer says.
    return Status::Error(
        language.Format("MAIN",
                        "The update package %s is incomplete or damaged: its length does not "
                        "match the length its end records.",
                        {program}));
  }
  const std::string tempBase = s_.config->GetTempBase();
  std::string temp = tempBase + "__list4frelvane-XXXXXX";
  // An empty temp base skips mkostemp, and the message names the template path.
  const int tfd = tempBase.empty() ? -1 : ::mkostemp(temp.data(), O_CLOEXEC);
  if (tfd < 0) return Status::Error(Tr("Failed to create temporary files") + "\r\n" + temp);
  ::close(tfd);
  const RemovedAtEnd removed{temp};  // also when the archive does not open
  ZipReader zip;
  // A missing password becomes Invalid, which reads as "cannot be opened with the package
  // password".
  Status read = password ? zip.Open(program, *password, trailer.programBytes, trailer.archiveBytes)
                         : Status::Error(StatusCode::Invalid, program, "no package password");
  std::optional<std::string> bytes;
  // ReadPackageItem overwrites read with the extraction result and reads at most 256 MiB.
  if (read) bytes = ReadPackageItem(zip, kListArchiveZipItem, temp, {}, 256u << 20, read);
  if (bytes && s_.list->LoadBytes(*bytes)) return Status::Ok();
  // What is wrong, where the archive says it; a list that does not load is damaged.
  if (read) read = Status::Error(StatusCode::Damaged, program, kListArchiveZipItem);
  return Status::Error(PackageProblemText(language, program, kListArchiveZipItem, read));
}

}  // namespace frelvane
