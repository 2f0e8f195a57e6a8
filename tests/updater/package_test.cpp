// The offline package: the trailer, damaged packages, a round trip through a fake program, the
// entries it leaves out, and what making a package must not change.
#include "apply_fixture.hpp"

#include "updater/core/downloader.hpp"
#include "updater/core/package.hpp"
#include "updater/core/packageinstall.hpp"
#include "updater/core/state.hpp"
#include "updater/core/ziparchive.hpp"

#include <filesystem>
#include <random>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// The trailer is two 4-byte sizes in little-endian order, program then archive, followed by the
// 12-character marker: 20 bytes in all.
TEST(PackageTrailer, EncodesLittleEndianAndTheMarker) {
  const std::string t = EncodePackageTrailer(1000000, 300000, false);
  EXPECT_EQ(t, std::string("\x40\x42\x0F\x00\xE0\x93\x04\x00", 8) + "FrelvaneZip0");
  // The file length must equal program plus archive plus trailer: 1000000 + 300000 + 20 = 1300020.
  const PackageTrailer d = DecodePackageTrailer(t, 1300020);
  EXPECT_EQ(d.kind, PackageTrailer::Kind::Valid);
  EXPECT_EQ(d.programBytes, 1000000u);
  EXPECT_EQ(d.archiveBytes, 300000u);
  EXPECT_FALSE(d.allFiles);
  // With allFiles set, the sizes 5 and 30 give a valid length of 5 + 30 + 20 = 55.
  EXPECT_TRUE(DecodePackageTrailer(EncodePackageTrailer(5, 30, true), 55).allFiles);
}

TEST(PackageTrailer, DamagedAndAbsent) {
  using K = PackageTrailer::Kind;
  // Each case is trailer bytes, claimed file length and expected kind. 1320 = 1000 + 300 + 20 is
  // the only consistent length. 1041 = 1000 + 21 + 20 adds up but carries too small an archive. An
  // unknown marker or too few bytes means no package rather than a damaged one.
  const std::tuple<std::string, uint64_t, K> cases[] = {
      {EncodePackageTrailer(1000, 300, true), 1321, K::Damaged},  // sum differs
      {EncodePackageTrailer(1000, 300, true), 1000, K::Damaged},  // archive past the end
      {EncodePackageTrailer(0, 300, true), 320, K::Damaged},      // no program
      {EncodePackageTrailer(1000, 21, true), 1041, K::Damaged},   // smaller than any zip
      {EncodePackageTrailer(1000, 300, true), 1320, K::Valid},
      {std::string(8, '\0') + "FrelvaneZip2", 1320, K::None},
      {"short", 5, K::None},
  };
  for (const auto& [bytes, length, kind] : cases) {
    EXPECT_EQ(DecodePackageTrailer(bytes, length).kind, kind) << length;
  }
}

TEST(Package, EntriesLeftOut) {
  // Flag values and whether PackageSkipsEntry leaves an entry out of a package; 6 is skipped like
  // 2.
  const std::pair<int32_t, bool> cases[] = {
      {0, false},
      {1, false},
      {4, false},
      {8, false},
      {2, true},
      {6, true},
      {16, true},
      {32, true},
      {kRunEntryFlags, true},
      {kDescriptionEntryFlags, true},
  };
  for (const auto& [flags, skipped] : cases) {
    updatefileinfo e;
    e.flags = flags;
    EXPECT_EQ(PackageSkipsEntry(e), skipped) << flags;
  }
}

TEST(Package, DialogStateTable) {
  struct Case {
    int state, entries;
    const char* message;
    bool ok, changed, all;
  };
  // Per list state and entry count: the message, whether OK and "changed files" are enabled, and
  // whether "all files" is preselected. Only states 3, 6 and 9 allow making a package.
  const Case cases[] = {
      {0, 3, "you can't make package before check version.", false, true, false},
      {2, 0, "you can't make package before check version.", false, true, false},
      {3, 0, "all files are new,you only can make update package with all files.", true, false,
       true},
      {4, 2, "you can't make package before download files.", false, true, false},
      {6, 2, "%d files update.", true, true, false},
      {9, 1, "%d files update.", true, true, false},
  };
  for (const auto& c : cases) {
    const PackageDialogState d = PackageDialogStateFor(c.state, c.entries);
    EXPECT_EQ(d.message, c.message) << c.state;
    EXPECT_EQ(d.okEnabled, c.ok) << c.state;
    EXPECT_EQ(d.changedEnabled, c.changed) << c.state;
    EXPECT_EQ(d.allSelected, c.all) << c.state;
  }
}

class PackageTest : public test::ApplyFixture {
protected:
  void SetUp() override {
    ApplyFixture::SetUp();
    program_ = root_ + "fake-program";
    // One MiB of bytes from a generator seeded with 7 stands in for the program, so every run
    // packs the same contents.
    std::string bytes(1 << 20, '\0');
    std::mt19937 random(7);
    for (auto& c : bytes) c = static_cast<char>(random());
    Write(program_, bytes);
    // The ini carries proxy credentials and a package password, which RoundTripOfTheChangedFiles
    // checks are stripped from the packaged copy. The UpdateEvent entry would run a command on the
    // DownloadOk state.
    Write(app_ + "upd.ini",
          "[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n[Frelvane]\nProxyUser=me,secret\n"
          "PackagePassword=736563726574\n[UpdateEvent]\nUpdateDownloadOk={app}event.xml\n");
    Write(app_ + "event.xml", "<c><path name='{app}event-ran'/></c>");
    MakeConfig();
    notifier_ = std::make_unique<Notifier>(app_);
    // Each command the notifier would run on a state change is recorded in events_.
    notifier_->AttachTo(list_, config_.get(), [this](const std::string& c, INotifyTarget*, bool) {
      events_.push_back(c);
    });
    temp_ = config_->GetListTempDirectory();
    // The temp copy of the remote list is at version 2 for all three files; b.dll is a delete
    // entry.
    Write(config_->GetListTempXmlPath(),
          "<update><file path='a.dll' ver='2'/><file path='b.dll' ver='2' action='del'/>"
          "<file path='c.dll' ver='2'/></update>");
    // The installed list has a.dll at version 1 and c.dll as an installed file.
    Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
    Write(app_ + "c.dll", "installed c");
    // a.dll exists only as a completed download in the temp area, while c.dll exists only
    // installed. The package has to take each from its own place.
    Write(temp_ + "/a.dll" + kCompletedSuffix, "fetched a");
    Queue("a.dll", 0);
    Queue("b.dll", kActionDel);
    Queue("c.dll", 0);
    list_.SetStateDirect(UpdateDownloadOk);
    // The include URL and the file URL pattern are set here so that
    // MakingAPackageChangesNothingElse can check that they survive.
    list_.AddIncludeUrl("sub.xml");
    list_.set_fileUrlPattern("{listurl-base}/files/{filename}");
  }
  void Queue(const std::string& name, int32_t flags) {
    updatefileinfo e;
    e.name = name;
    e.flags = flags;
    e.version = "2";
    list_.Append(e);
  }
  PackageServices Services(DownLoadList& list, const std::string& program) {
    PackageServices s;
    s.config = config_.get();
    s.list = &list;
    s.folders = folders_;
    s.language = &language_;
    s.prompter = &prompter_;
    s.programPath = program;
    return s;
  }
  OfflinePackage Make(DownLoadList& list, const std::string& program,
                      decltype(PackageServices::fetch) fetch = {}) {
    PackageServices s = Services(list, program);
    s.fetch = std::move(fetch);
    return OfflinePackage(s);
  }
  // Reads the trailer from the last kPackageTrailerBytes of the package. It opens the archive at
  // the offset the trailer gives, with the password "secret", and returns the entry names in
  // archive order.
  std::vector<std::string> Items(const std::string& package) {
    const auto size = fs::file_size(package);
    std::string last = Read(package).substr(size - kPackageTrailerBytes);
    const PackageTrailer t = DecodePackageTrailer(last, size);
    ZipReader zip;
    EXPECT_TRUE(zip.Open(package, "secret", t.programBytes, t.archiveBytes).ok);
    std::vector<std::string> names;
    for (int64_t i = 0; i < zip.Count(); ++i) names.push_back(zip.NameAt(i));
    return names;
  }

  std::string program_, temp_;
  DownLoadList list_;
  CLanguage language_;
  std::unique_ptr<Notifier> notifier_;
  std::vector<std::string> events_;
};

TEST_F(PackageTest, RoundTripOfTheChangedFiles) {
  const std::string out = root_ + "desk/mypatch";
  ASSERT_TRUE(Make(list_, program_).MakeOfflinePackage(out, {{"myappname", "Demo"}}, false).ok)
      << (prompter_.asked.empty() ? "" : prompter_.asked.back());
  // The file items are named by their place in the list: a.dll is 0 and c.dll is 2. The delete
  // entry b.dll at 1 gets no item.
  EXPECT_EQ(Items(out), (std::vector<std::string>{"oldxml", "frelvane.ini", "newxml", "dwonlist",
                                                  "0", "2", "frelvane.lan"}));
  struct stat st {};
  ::stat(out.c_str(), &st);
  // The package keeps the program's executable mode 0755 and starts with the program's exact
  // bytes.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(Read(out).substr(0, 1 << 20), Read(program_));

  DownLoadList loaded;
  // Loading works from the package alone: the archive starts right after the 1 MiB of program
  // bytes, and the list and its myappname value are restored.
  const auto archive = Make(loaded, out).LoadOfflinePackage();
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->offset, 1 << 20);
  EXPECT_FALSE(archive->allFiles);
  EXPECT_EQ(loaded.GetValue("myappname"), "Demo");
  ASSERT_EQ(loaded.GetCount(), 3);
  EXPECT_EQ(loaded.GetAt(2).name, "c.dll");
  EXPECT_TRUE(prompter_.asked.empty());

  // The packaged ini carries no credentials and no package secret.
  const std::string dest = root_ + "ini-out";
  const auto size = fs::file_size(out);
  // 20 is the trailer size, the same as kPackageTrailerBytes in Items.
  const PackageTrailer t = DecodePackageTrailer(Read(out).substr(size - 20), size);
  ASSERT_TRUE(
      Make(list_, out).ExtractZipItem(out, t.programBytes, t.archiveBytes, "FRELVANE.INI", dest));
  EXPECT_EQ(Read(dest).find("ProxyUser"), std::string::npos);
  EXPECT_EQ(Read(dest).find("PackagePassword"), std::string::npos);
  EXPECT_NE(Read(dest).find("ListURL"), std::string::npos);
  // Without the password nothing comes out.
  ZipReader plain;
  // The archive's directory opens without a password, but extracting the item "0" fails and leaves
  // no file behind.
  ASSERT_TRUE(plain.Open(out, "", t.programBytes, t.archiveBytes).ok);
  EXPECT_FALSE(plain.ExtractTo(*plain.FindNoCase("0"), root_ + "no-password").ok);
  EXPECT_FALSE(fs::exists(root_ + "no-password"));
}

// "All files" packs every file entry of the remote list, found under either of its names (the
// prefetch moves it to ".xml.xml") or fetched for the package and deleted afterwards.
TEST_F(PackageTest, AllFilesPacksEveryFileEntryOfTheRemoteListUnderEitherName) {
  // The remote list adds d.dll, which the installed list does not name but which is installed, so
  // only an all-files package carries it.
  const std::string remote =
      "<update><file path='a.dll' ver='2'/><file path='b.dll' ver='2' action='del'/>"
      "<file path='c.dll' ver='2'/><file path='d.dll' ver='1'/></update>";
  Write(app_ + "d.dll", "installed d");
  const std::string xml = config_->GetListTempXmlPath();
  std::vector<std::string> fetched;
  // The fake fetch records each URL and writes the remote list to the target the package asks for.
  const auto fetch = [&](const std::string& url, const std::string& target) {
    fetched.push_back(url);
    Write(target, remote);
    return true;
  };
  // There are three passes: the list at its own path, at that path with ".xml" appended, and
  // nowhere, in which case it must be fetched.
  for (const std::string& present : {xml, xml + ".xml", std::string()}) {
    fs::remove(xml);
    fetched.clear();
    if (!present.empty()) Write(present, remote);
    const std::string out = root_ + "desk/all";
    ASSERT_TRUE(Make(list_, program_, fetch).MakeOfflinePackage(out, {}, true).ok) << present;
    EXPECT_EQ(Items(out), (std::vector<std::string>{"oldxml", "frelvane.ini", "newxml", "dwonlist",
                                                    "0", "2", "3", "frelvane.lan"}))
        << present;
    // The fetch is used only in the pass where no copy of the list exists.
    EXPECT_EQ(fetched.size(), present.empty() ? 1u : 0u) << present;
    // The list remains at its own path only in the first pass: a copy fetched for the package is
    // deleted once it is packed.
    EXPECT_EQ(fs::exists(xml), present == xml) << present;  // a list fetched here is not kept
    // The copy is removed so that each pass starts with no list in place.
    if (!present.empty()) fs::remove(present);
  }
}

// "All files" also packs the entries of the sub-lists the list names: from the check's copy in the
// temp area, else fetched for the package and deleted afterwards; a sub-list that cannot be read
// gives no package and says which.
TEST_F(PackageTest, AllFilesPacksTheEntriesOfTheSubLists) {
  // The temp list names the sub-list sub.xml, whose single entry e.dll is installed.
  Write(config_->GetListTempXmlPath(),
        "<update><file path='a.dll' ver='2'/><include>sub.xml</include></update>");
  Write(app_ + "e.dll", "installed e");
  const std::string sub = "<update><file path='e.dll' ver='1'/></update>";
  // The check keeps its copy of sub.xml in the temp area under "__sub.xml", the same name the
  // package item gets.
  const std::string copy = temp_ + "/__sub.xml";
  struct Row {
    bool checkCopy;
    bool fetchable;
    std::vector<std::string> items;  // empty: no package
  };
  // The rows are: the check's copy present; no copy but a fetch that works; neither, which makes
  // no package.
  const Row rows[] = {
      {true,
       false,
       {"oldxml", "frelvane.ini", "newxml", "__sub.xml", "dwonlist", "0", "1", "frelvane.lan"}},
      {false,
       true,
       {"oldxml", "frelvane.ini", "newxml", "__sub.xml", "dwonlist", "0", "1", "frelvane.lan"}},
      {false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.checkCopy) + std::to_string(row.fetchable));
    fs::remove(copy);
    if (row.checkCopy) Write(copy, sub);
    std::vector<std::string> fetched;
    const auto fetch = [&](const std::string& url, const std::string& target) {
      fetched.push_back(url);
      if (row.fetchable) Write(target, sub);
      return row.fetchable;
    };
    prompter_.asked.clear();
    const std::string out = root_ + "desk/all";
    fs::remove(out);
    const bool made = Make(list_, program_, fetch).MakeOfflinePackage(out, {}, true).ok;
    EXPECT_EQ(made, !row.items.empty());
    // The fetch is called only when the check's copy is missing, and it is called once.
    EXPECT_EQ(fetched.size(), row.checkCopy ? 0u : 1u);
    EXPECT_EQ(fs::exists(copy), row.checkCopy);  // a sub-list fetched here is not kept
    if (made) {
      EXPECT_EQ(Items(out), row.items);
    } else {
      ASSERT_EQ(prompter_.asked.size(), 1u);
      // The one message starts with the sub-list error text, and no package file is written.
      EXPECT_EQ(prompter_.asked[0].rfind("error when download the sub list file.\r\n", 0), 0u);
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

// A run entry of the list is one run command of the loaded package, whatever its kind: a package
// of all files keeps it among the entries of its full list, a package of the changed files
// carries the check's run commands.
TEST_F(PackageTest, EachRunEntryLoadsAsOneRunCommand) {
  const std::string remote =
      "<update><file path='a.dll' ver='2'/>"
      "<run path='{app}hook.sh' param='run-entry' wait='1'/></update>";
  Write(config_->GetListTempXmlPath(), remote);
  DownLoadList checked;
  // The remote list is parsed the way the check parses it, and the run entry is split off, so runs
  // holds the command in the form the check produces.
  LoadListXmlBytes(remote, checked, true, checked, {});
  checked.SplitSpecialEntries();
  const std::vector<std::string> runs = checked.runCommands();
  ASSERT_EQ(runs.size(), 1u);
  list_.AddRunCommand(runs[0]);  // as the check queued it
  // Both package kinds must load the same single run command. The changed-files kind carries
  // list_'s command, and the all-files kind carries the run entry of its full list.
  for (const bool allFiles : {false, true}) {
    SCOPED_TRACE(allFiles ? "all files" : "changed files");
    const std::string out = root_ + "desk/run";
    ASSERT_TRUE(Make(list_, program_).MakeOfflinePackage(out, {}, allFiles).ok);
    DownLoadList loaded;
    ASSERT_TRUE(Make(loaded, out).LoadOfflinePackage());
    EXPECT_EQ(loaded.runCommands(), runs);
  }
}

TEST_F(PackageTest, MakingAPackageChangesNothingElse) {
  const std::string out = root_ + "desk/mypatch";
  ASSERT_TRUE(Make(list_, program_).MakeOfflinePackage(out, {}, true).ok);
  EXPECT_TRUE(events_.empty());  // no state notification, so no [UpdateEvent] command
  // The include URLs, the file URL pattern, the list values and the state all stay as SetUp left
  // them.
  EXPECT_EQ(list_.includeUrls(), (std::vector<std::string>{"sub.xml"}));
  EXPECT_EQ(list_.fileUrlPattern(), "{listurl-base}/files/{filename}");
  EXPECT_TRUE(list_.GetValue("defaultpackagepath").empty());
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  // A package made by a package carries the program once.
  const std::string again = root_ + "desk/again";
  // The earlier package is used as the program here. Its trailer's program size is used, so the
  // new package holds only the first 1 MiB and not the old archive as well.
  ASSERT_TRUE(Make(list_, out).MakeOfflinePackage(again, {}, true).ok);
  const auto size = fs::file_size(again);
  const PackageTrailer t = DecodePackageTrailer(Read(again).substr(size - 20), size);
  EXPECT_EQ(t.programBytes, 1u << 20);
  EXPECT_TRUE(t.allFiles);
}

TEST_F(PackageTest, MissingSourceWritesNothing) {
  // Without the installed c.dll, one of the changed files has no source.
  fs::remove(app_ + "c.dll");
  const std::string out = root_ + "desk/mypatch";
  EXPECT_FALSE(Make(list_, program_).MakeOfflinePackage(out, {}, false).ok);
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].rfind("Can't find the file\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(out));
  // No temporary archive is left behind either.
  for (const auto& e : fs::directory_iterator(root_ + "tmp")) {
    EXPECT_EQ(e.path().filename().string().rfind("__mypackeg", 0), std::string::npos);
  }
}

TEST_F(PackageTest, DamagedPackagesLoadNothing) {
  const std::string zipless = root_ + "zipless";
  // zipless has a consistent trailer (100 + 30 + 20 bytes), but its 30 archive bytes are no zip,
  // so loading reports the package as damaged.
  Write(zipless,
        std::string(100, 'x') + std::string(30, 'z') + EncodePackageTrailer(100, 30, true));
  const std::string badSum = root_ + "badsum";
  // badSum's trailer claims 30 archive bytes that are absent, so the sizes do not add up. Its
  // empty reason checks only the common opening text.
  Write(badSum, std::string(100, 'x') + EncodePackageTrailer(100, 30, true));
  const std::string plain = root_ + "plain";
  Write(plain, std::string(100, 'x'));
  // A sound package opened with another password.
  const std::string otherPassword = root_ + "desk/mypatch";
  ASSERT_TRUE(Make(list_, program_).MakeOfflinePackage(otherPassword, {}, false).ok);
  const std::string other = "6f74686572";
  // The ini password is changed after the package was made with the old one.
  config_->WriteIniValue("Frelvane", "PackagePassword", &other);
  const std::pair<std::string, std::string> cases[] = {
      {zipless, "The update package " + zipless + " is damaged: "},
      {badSum, ""},
      {otherPassword,
       "The update package " + otherPassword + " cannot be opened with the package password."},
  };
  for (const auto& [path, reason] : cases) {
    DownLoadList loaded;
    prompter_.asked.clear();
    EXPECT_FALSE(Make(loaded, path).LoadOfflinePackage());
    // CarriesPackage only looks for a trailer, so it is true for all three even though loading
    // fails.
    EXPECT_TRUE(Make(loaded, path).CarriesPackage());
    EXPECT_EQ(loaded.GetCount(), 0);
    ASSERT_EQ(prompter_.asked.size(), 1u) << path;
    const std::string& shown = prompter_.asked[0];
    EXPECT_EQ(shown.rfind("Find some wrong in this update package!", 0), 0u) << shown;
    EXPECT_NE(shown.find(reason), std::string::npos) << shown;
  }
  DownLoadList loaded;
  prompter_.asked.clear();
  // A file with no trailer is not a package, so no error is shown.
  EXPECT_FALSE(Make(loaded, plain).LoadOfflinePackage());
  EXPECT_FALSE(Make(loaded, plain).CarriesPackage());
  EXPECT_TRUE(prompter_.asked.empty());  // an ordinary program is no package
}

// ---- installing ----

class PackageInstallTest : public PackageTest {
protected:
  // Makes the package of the changed files and empties the temp area, as on the computer that
  // installs it; the package's list is loaded into loaded_.
  PackageArchive MadeAndLoaded() {
    const std::string out = root_ + "desk/mypatch";
    // The completed download of a.dll is written again because Emptied removes the whole temp area
    // after every package.
    Write(temp_ + "/a.dll" + kCompletedSuffix, "fetched a");
    EXPECT_TRUE(Make(list_, program_).MakeOfflinePackage(out, {}, false).ok);
    return Emptied(out);
  }
  PackageArchive Emptied(const std::string& package) {
    // The temp area and the temp list are removed before loading, so an install can only use what
    // the package holds.
    fs::remove_all(temp_);
    fs::remove(config_->GetListTempXmlPath());
    const auto archive = Make(loaded_, package).LoadOfflinePackage();
    EXPECT_TRUE(archive);
    return archive.value_or(PackageArchive{});
  }
  // A package of all files holding exactly items (name, bytes), with the given password.
  PackageArchive Crafted(const std::vector<std::pair<std::string, std::string>>& items,
                         const std::string& password = "secret") {
    // The zip is built by hand with the given items and password. It is wrapped in 100 program
    // bytes and an all-files trailer, and the temp area is removed, as on an installing computer.
    const std::string zipPath = root_ + "crafted.zip";
    ZipWriter zip;
    EXPECT_TRUE(zip.Create(zipPath, password).ok);
    for (const auto& [name, bytes] : items) EXPECT_TRUE(zip.AddBytes(name, bytes).ok);
    EXPECT_TRUE(zip.Close().ok);
    const std::string archive = Read(zipPath);
    const std::string package = root_ + "desk/crafted";
    Write(package, std::string(100, 'x') + archive +
                       EncodePackageTrailer(100, static_cast<uint32_t>(archive.size()), true));
    fs::remove_all(temp_);
    return PackageArchive{package, 100, static_cast<int64_t>(archive.size()), true,
                          std::nullopt};
  }
  // A serialized list of the given names, each at version 2, to serve as the "dwonlist" item.
  static std::string ListOf(const std::vector<std::string>& names) {
    DownLoadList list;
    for (const auto& name : names) {
      updatefileinfo e;
      e.name = name;
      e.version = "2";
      list.Append(e);
    }
    return list.Serialize();
  }
  // Prepare extracts into the temp area and writes the new list, using loaded_ as filled by
  // loading the package.
  Status Install(const PackageArchive& archive) {
    return PackageInstall(Services(loaded_, archive.path), archive).Prepare();
  }

  DownLoadList loaded_;
};

TEST_F(PackageInstallTest, ExtractsEachFileUnderItsCompletedDownloadName) {
  const PackageArchive archive = MadeAndLoaded();
  // A leftover completed download from an earlier run must be cleared by the install.
  Write(temp_ + "/stale.dll" + kCompletedSuffix, "left by an earlier download");
  ASSERT_TRUE(Install(archive).ok) << (prompter_.asked.empty() ? "" : prompter_.asked.back());
  EXPECT_EQ(Read(temp_ + "/a.dll" + kCompletedSuffix), "fetched a");
  // c.dll is unpacked from the installed copy that was packed, while a.dll comes from the earlier
  // download.
  EXPECT_EQ(Read(temp_ + "/c.dll" + kCompletedSuffix), "installed c");
  EXPECT_FALSE(fs::exists(temp_ + "/b.dll" + kCompletedSuffix));  // delete-only: not packaged
  EXPECT_FALSE(fs::exists(temp_ + "/stale.dll" + kCompletedSuffix));
  // The install also writes the package's list as the temp list, so a later step finds c.dll
  // there.
  EXPECT_NE(Read(config_->GetListTempXmlPath()).find("c.dll"), std::string::npos);
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(PackageInstallTest, PackagedLanguageTable) {
  // The language table parsed before making the package is packed with it and read back from the
  // package into a fresh table.
  language_.Parse("[MAIN]\nNext=Weiter\n");
  const PackageArchive archive = MadeAndLoaded();
  CLanguage table;
  ASSERT_TRUE(PackageInstall(Services(loaded_, archive.path), archive).LoadLanguage(table));
  EXPECT_EQ(table.Translate("MAIN", "Next"), "Weiter");
}

// Every refusal names the package and the fault, leaves the temp area and the new list away, and
// changes no installed file.
TEST_F(PackageInstallTest, RefusedPackagesInstallNothing) {
  const std::string remote = Read(config_->GetListTempXmlPath());
  struct Case {
    const char* name;
    std::function<PackageArchive()> make;
    const char* fault;
  };
  const Case cases[] = {
      {"hash mismatch",
       [&] {
         // The list is replaced by one that gives a.dll a sha256 attribute that the packed bytes
         // do not have.
         Write(config_->GetListTempXmlPath(), "<update><file path='a.dll' ver='2' sha256='" +
                                                  std::string(64, '0') +
                                                  "'/><file path='c.dll' ver='2'/></update>");
         return MadeAndLoaded();
       },
       "does not match its hash"},
      {"another version",
       [&] {
         const PackageArchive a = MadeAndLoaded();
         // The installed version is changed after the package was made, so the package's "made
         // from version 1" no longer holds.
         Write(app_ + "upd.xml", "<update><file path='a.dll' ver='0'/></update>");
         return a;
       },
       "a.dll is version 0 here, the package was made from version 1"},
      {"wrong password",
       [&] {
         PackageArchive a = MadeAndLoaded();
         a.password = "other";  // the install opens the package with the one it carries
         return a;
       },
       "cannot be opened with the package password"},
      {"damaged archive",
       [&] {
         const PackageArchive a = MadeAndLoaded();
         std::string bytes = Read(a.path);
         // Zeroing the second half of the archive bytes leaves the trailer intact but the zip
         // unreadable.
         for (int64_t i = a.offset + a.length / 2; i < a.offset + a.length; ++i) bytes[i] = 0;
         Write(a.path, bytes);
         return a;
       },
       "is damaged"},
      {"missing item",
       [&] {
         // Two entries are listed, but only item "0" is present, so item 1 is missing.
         return Crafted({{"newxml", remote}, {"dwonlist", ListOf({"a.dll", "c.dll"})}, {"0", "a"}});
       },
       "lacks the item 1"},
      {"name leaving the temp area",
       [&] {
         // The list entry's name climbs out of the temp area with "../..".
         return Crafted(
             {{"newxml", remote}, {"dwonlist", ListOf({"../../outside.dll"})}, {"0", "x"}});
       },
       "names a file outside the temporary folder: ../../outside.dll"},
      {"made before the new list was packaged",
       [&] {
         // There is no "newxml" item, which the install takes as a package from an older version.
         return Crafted({{"dwonlist", ListOf({"a.dll"})}, {"0", "a"}});
       },
       "was made by an older version of Frelvane"},
  };
  // This is the password value SetUp wrote, restored for each case because other tests change it.
  const std::string secret = "736563726574";
  for (const auto& c : cases) {
    // Every case starts from the same temp list, installed list and password.
    Write(config_->GetListTempXmlPath(), remote);
    Write(app_ + "upd.xml", "<update><file path='a.dll' ver='1'/></update>");
    config_->WriteIniValue("Frelvane", "PackagePassword", &secret);
    prompter_.asked.clear();
    const PackageArchive archive = c.make();
    // The stale file is added after the package is made, so a refusal has to remove the temp area
    // along with it.
    Write(temp_ + "/stale" + kCompletedSuffix, "stale");
    EXPECT_FALSE(Install(archive).ok) << c.name;
    ASSERT_EQ(prompter_.asked.size(), 1u) << c.name;
    const std::string& shown = prompter_.asked[0];
    EXPECT_NE(shown.find(archive.path), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find(c.fault), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("Nothing was installed."), std::string::npos) << c.name;
    EXPECT_FALSE(fs::exists(temp_)) << c.name;
    EXPECT_FALSE(fs::exists(config_->GetListTempXmlPath())) << c.name;
    EXPECT_EQ(Read(app_ + "c.dll"), "installed c") << c.name;
    EXPECT_FALSE(fs::exists(root_ + "outside.dll")) << c.name;
  }
}

TEST(PackageTarget, TheInstallationThePackageNames) {
  // A fresh folder holding upd.ini is the only installation the cases can find, under the base
  // name upd.
  const std::string app = test::FreshFolder("target");
  std::ofstream(app + "upd.ini") << "[Frelvane]\n";
  struct Case {
    std::string path, name;
    bool found;
  };
  // Each case is a folder, a file name, and whether PackageTargetOf finds an installation. Names
  // that climb with "..", relative folders and an empty folder are refused.
  const Case cases[] = {
      {app, "upd", true},
      {app.substr(0, app.size() - 1), "upd", true},  // without the closing slash
      {app, "other", false},                         // no such installation there
      {app, "../upd", false},
      {app, "..", false},
      {"relative/", "upd", false},
      {"", "upd", false},
  };
  for (const auto& c : cases) {
    DownLoadList list;
    list.SetValue("defaultpackagepath", c.path);
    list.SetValue("myfilename", c.name);
    const auto target = PackageTargetOf(list);
    EXPECT_EQ(target.has_value(), c.found) << c.path << " " << c.name;
    if (target) {
      // appDir always comes back with its closing slash, even when the folder was given without
      // one.
      EXPECT_EQ(target->appDir, app);
      EXPECT_EQ(target->baseName, "upd");
    }
  }
}

}  // namespace
}  // namespace frelvane
