// The update check: the compare of remote and local lists, signatures and the quick-check files.
#include "updater/core/updatecheck.hpp"

#include "fakes.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Write creates any missing parent folders first, so a test can place a file anywhere under its
// root in one call; binary mode keeps the bytes unchanged.
void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
// Fixture reads a named file from the updater folder of the test data directory and dereferences
// ReadWholeFile's result with no check, so the fixture file is expected to exist.
std::string Fixture(const std::string& name) {
  return *ReadWholeFile(std::string(TRX_TEST_DATA_DIR) + "/updater/" + name);
}

// An Ed25519 key pair made for the test.
struct KeyPair {
  // Generates a fresh Ed25519 key, then exports the 32-byte raw public key and base64-encodes it:
  // 32 bytes make 11 groups of 4 characters, so 44 characters plus a terminator fit the 64-byte
  // buffer, and n is that length without the terminator.
  KeyPair() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    unsigned char raw[32];
    std::size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &size);
    unsigned char b64[64];
    const int n = EVP_EncodeBlock(b64, raw, 32);
    publicBase64.assign(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n));
  }
  // The pair owns the key made in the constructor and frees it when it goes out of scope.
  ~KeyPair() { EVP_PKEY_free(key); }
  // Ed25519 signs the whole message in one call with no separate digest, which is why the digest
  // type given to init is null. The signature is always 64 bytes, so the string is sized up front
  // and returned raw, not encoded, just as the fake server hands it out.
  std::string Sign(const std::string& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    std::string sig(64, '\0');
    std::size_t size = sig.size();
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }
  EVP_PKEY* key = nullptr;
  // The form the ini's ListPublicKey value takes.
  std::string publicBase64;
};

// The ListURL written into every generated ini; the fake fetch serves it from served_, and TempXml
// derives the temporary list path from it.
constexpr const char* kListUrl = "http://lists.test/u/list.xml";

// Each test gets its own tree: app/ holds the ini and the local list, cache/ the temporary list
// copies, and run/ the runtime and lock folder.
class CheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("check");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    // Lock files go inside this test's own tree.
    SetNamedLockFolder(root_ + "run/");
  }

  // Make must run before check_ is used and may run again within one test: each call rewrites
  // upd.ini and replaces config_ and check_, while list_, served_ and the recorded vectors carry
  // over. extraIni follows the ListURL line, so text without a section header stays in
  // [UPDATEINFO], as ListPublicKey does, and "[Frelvane]" starts a new section.
  void Make(const std::string& extraIni = "", const std::string& mode = "") {
    Write(app_ + "upd.ini", std::string("[UPDATEINFO]\nListURL=") + kListUrl + "\n" + extraIni);
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "cache/frelvane/";
    p.folders.runtime = root_ + "run/";
    p.clock = &clock_;
    p.prompter = &prompter_;
    p.fileSystem = fileSystem_;
    config_ = std::make_unique<Config>(p);
    // Every logged text collects in logged_, which the tests search for refusal messages.
    config_->SetHooks({[this](const std::string& t) { logged_.push_back(t); }, nullptr});
    CheckServices s;
    s.config = config_.get();
    s.list = &list_;
    s.folders.appDir = app_;
    s.prompter = &prompter_;
    s.launcher = &launcher_;
    s.runMode = mode;
    s.programPath = app_ + "frelvane";
    // The fake fetch records every requested URL, even one it cannot serve, and returns false for
    // any URL not in served_; that is how a missing list or a missing .sig looks to the check.
    s.fetch = [this](const std::string& url, const std::string& target, ListFetchKind) {
      fetched_.push_back(url);
      const auto it = served_.find(url);
      if (it == served_.end()) return false;
      Write(target, it->second);
      return true;
    };
    // Each description handed out by the check is kept to compare with the list's own.
    s.deliverDescription = [this](const std::string& d) { descriptions_.push_back(d); };
    check_ = std::make_unique<UpdateCheck>(s);
  }

  // Names come back in the list's queue order.
  std::vector<std::string> QueuedNames() const {
    std::vector<std::string> names;
    for (const auto& e : list_.Entries()) names.push_back(e.name);
    return names;
  }
  // The downloaded list's place in the temporary folder; the quick-check copy is this path plus
  // another ".xml", and its signature adds ".xml.sig".
  std::string TempXml() { return root_ + "cache/frelvane/" + ListNameFromUrl(kListUrl) + ".xml"; }

  // Checks a remote document against a local one; returns the queued names.
  std::vector<std::string> Compare(const std::string& remote, const std::string& local,
                                   const std::string& ini = "") {
    // The check is rebuilt on each call but list_ is reused, so its state is set back to 0 before
    // the check runs; served_ keeps whatever earlier calls put in it.
    Make(ini);
    served_[kListUrl] = remote;
    Write(app_ + "upd.xml", local);
    list_.SetStateDirect(0);
    // The ini check has to pass before CheckForUpdates fetches and compares.
    EXPECT_TRUE(check_->CheckIniOrMakeSample(nullptr, false));
    EXPECT_TRUE(check_->CheckForUpdates(nullptr));
    return QueuedNames();
  }

  std::string root_, app_;
  // A fixed starting time keeps HoursNow and the stored check times repeatable.
  test::FakeClock clock_{1'700'000'000};
  test::FakePrompter prompter_;
  test::FakeLauncher launcher_;
  DownLoadList list_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<UpdateCheck> check_;
  std::map<std::string, std::string> served_;
  std::vector<std::string> fetched_, logged_, descriptions_;
  // When set before Make, the Config is built on this file system instead.
  FileSystem* fileSystem_ = nullptr;  // null: the real one
};

// Another copy of the updater replaces the list files while a check reads them: writing the
// quick-check copy (between the signature check and the parse) also puts an unsigned list in
// place of the one just verified.
class SwappingFileSystem final : public FileSystem {
public:
  std::string swapPath, swapBytes;
  // Every ReplaceFile first overwrites swapPath with swapBytes and then does the requested write,
  // so writing the quick-check copy also replaces the list that was just verified on disk.
  int ReplaceFile(const std::string& path, std::string_view contents) override {
    if (!swapPath.empty()) FileSystem::ReplaceFile(swapPath, swapBytes);
    return FileSystem::ReplaceFile(path, contents);
  }
};

// A full threaded run over a main list, one fetched sub-list and a local list ends in state 3 with
// six names queued, the main list's entries first and the sub-list's last.
TEST_F(CheckTest, RemoteSubAndLocalListsQueueWhatChanged) {
  Make();
  served_[kListUrl] = Fixture("check_remote.xml");
  served_["http://lists.test/u/files/sub.xml"] = Fixture("check_sub.xml");
  Write(app_ + "upd.xml", Fixture("check_local.xml"));
  // The local counterpart of the sub-list lives at <appdir>/<include text>.
  Write(app_ + "sub.xml", "<update><file path=\"sub.dll\" ver=\"1\"/></update>");
  // The recording window collects the status texts posted during the thread procedure.
  test::RecordingTarget window;
  check_->CheckThreadProc(&window);

  EXPECT_EQ(list_.GetState(), 3);
  EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"bin\\a.dll", "same.dll", "tool.exe", "A.dll",
                                                     "deep\\nested.dll", "subnew.dll"}));
  const auto entries = list_.Entries();
  EXPECT_EQ(entries[0].flags, 9);
  EXPECT_EQ(entries[0].version, "1.2");
  EXPECT_EQ(entries[0].hash, "md5:0123456789abcdef0123456789abcdef");
  EXPECT_EQ(entries[1].version, "2");
  EXPECT_EQ(entries[2].url, "HTTP://mirror.test/x/tool.exe");
  EXPECT_EQ(entries[4].hash,
            "sha256:00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  // The sub-list has no fileurl of its own: the main list's pattern stays.
  EXPECT_EQ(BuildFileUrl(list_, entries[1]), "http://lists.test/u/files/same.dll");
  EXPECT_EQ(list_.description(), "New in this release\r\nfaster checks\r\n");
  EXPECT_EQ(descriptions_, std::vector<std::string>{list_.description()});
  EXPECT_EQ(list_.runCommands(), std::vector<std::string>{"a.exe\t-x\tyes\t"});
  // The nested include is recorded but not fetched; the local list's include is ignored.
  EXPECT_EQ(list_.includeUrls(), (std::vector<std::string>{"sub.xml", "nested.xml"}));
  EXPECT_EQ(fetched_, (std::vector<std::string>{kListUrl, "http://lists.test/u/files/sub.xml"}));
  // The dictionary maps the temporary list path, under a "__down|" key, back to the URL it came
  // from.
  EXPECT_EQ(config_->dictionary().Get("__down|" + TempXml()), kListUrl);
  // The normal check keeps a copy for the next quick check.
  EXPECT_EQ(ReadWholeFile(TempXml() + ".xml"), Fixture("check_remote.xml"));
  const auto events = window.Events();
  // A status event reads as "status:" plus the text, a comma and a number.
  EXPECT_NE(std::find(events.begin(), events.end(), "status:Found 6 files need to update...,-1"),
            events.end());
}

// Each Compare call starts from a new config and ini, so one row's ini does not leak into the
// next: the last row repeats the lost-file case without CheckLostFile and queues nothing.
TEST_F(CheckTest, CompareTable) {
  const std::string local11 = "<update><file path=\"bin\\a.dll\" ver=\"1.1\"/></update>";
  const std::string local12 = "<update><file path=\"bin\\a.dll\" ver=\"1.2\"/></update>";
  const std::string remote12 = "<update><file path=\"bin\\a.dll\" ver=\"1.2\"/></update>";
  const std::vector<std::string> queued{"bin\\a.dll"}, none{};
  EXPECT_EQ(Compare(remote12, local11), queued);
  EXPECT_EQ(Compare(remote12, local12), none);
  // An empty local list and unparsable local text both leave the remote file counted as new.
  EXPECT_EQ(Compare(remote12, "<update/>"), queued);
  EXPECT_EQ(Compare(remote12, "not xml at all"), queued);
  // Names compare exactly against the local list.
  EXPECT_EQ(Compare(remote12, "<update><file path=\"BIN\\a.dll\" ver=\"1.2\"/></update>"), queued);
  // Lost targets with CheckLostFile: the unchanged file whose target is missing is queued, one
  // marked for deletion is not, one without a version never is.
  const std::string lost =
      "<update><file path=\"gone.dll\" ver=\"1\"/><file path=\"old.dll\" ver=\"1\" oper=\"del\"/>"
      "<file path=\"nover.dll\"/><file path=\"here.dll\" ver=\"1\"/></update>";
  const std::string lostLocal =
      "<update><file path=\"gone.dll\" ver=\"1\"/><file path=\"old.dll\" ver=\"1\"/><file "
      "path=\"here.dll\" ver=\"1\"/></update>";
  // Only here.dll exists in the app folder, so gone.dll is the one unchanged, versioned entry
  // whose target is missing.
  Write(app_ + "here.dll", "x");
  EXPECT_EQ(Compare(lost, lostLocal, "[Frelvane]\nCheckLostFile=1\n"),
            std::vector<std::string>{"gone.dll"});
  EXPECT_EQ(Compare(lost, lostLocal), none);
}

// A run element becomes one string of path, param and wait, each followed by a tab; the second
// run's param holds a tab through the &#9; entity, and that whole command is dropped.
TEST_F(CheckTest, RunElementsJoinWithTabsAndDropTabValues) {
  Compare(
      "<update><run path=\"App2019/x\" param=\"-port 9000\" wait=\"yes\"/>"
      "<run path=\"a.exe\" param=\"-x&#9;y\"/></update>",
      "<update/>");
  EXPECT_EQ(list_.runCommands(), std::vector<std::string>{"App2019/x\t-port 9000\tyes\t"});
}

// File entries whose targets reach outside the application folder through a symlink are not
// queued; the plain delete entry beside them still is.
TEST_F(CheckTest, HostileListQueuesAndFetchesNothing) {
  // Links that leave the application folder, as a folder and as a file beside a plain one.
  fs::create_directory_symlink("/etc", app_ + "etc");
  fs::create_symlink("/etc/passwd", app_ + "leak.dll");
  const auto queued = Compare(
      "<update><file path=\"plain.dll\" ver=\"1\" oper=\"del\"/><file path=\"etc/x\" ver=\"1\"/>"
      "<file path=\"leak.dll\" ver=\"1\"/><file path=\"etc/y\" ver=\"1\"/></update>",
      "<update/>");
  EXPECT_EQ(queued, std::vector<std::string>{"plain.dll"});
  // Cleared so the next check shows only the URLs it requests itself.
  fetched_.clear();
  // Parent steps, absolute and drive paths, a braced name, a URL, blank and space-led paths, a
  // destination name with parent steps and dotted zip-like names are each refused; includes that
  // climb out or are absolute are neither recorded nor fetched.
  EXPECT_TRUE(
      Compare(
          "<update><file path=\"../x\" ver=\"1\"/><file path=\"/etc/x\" ver=\"1\"/><file "
          "path=\"{sys}/x\" ver=\"1\"/>"
          "<file path=\"C:\\x\" ver=\"1\"/><file path=\"ok.dll\" DesName=\"../../evil\" ver=\"1\"/>"
          "<file path=\"http://h/../../\" ver=\"1\"/><file path=\"      \" ver=\"1\"/>"
          "<file path=\"  /etc/z\" ver=\"1\"/>"
          "<file path=\".._.zip./w\" ver=\"1\"/><file path=\"._._.zip.zip/../v\" "
          "ver=\"1\"/><include>../../t</include><include>/etc/t</include></update>",
          "<update/>")
          .empty());
  // Only the main list was requested.
  EXPECT_EQ(fetched_, std::vector<std::string>{kListUrl});
  EXPECT_TRUE(list_.includeUrls().empty());
  // A sub-list name ending in "/.." would leave its place in the temporary folder.
  fetched_.clear();
  Compare("<update><include>sub/x/..</include></update>", "<update/>");
  EXPECT_EQ(fetched_, std::vector<std::string>{kListUrl});
}

// A root that differs from <update> only in case is not recognised, so nothing is queued, yet the
// run still ends in state 3.
TEST_F(CheckTest, UnknownRootFindsNothing) {
  Make();
  served_[kListUrl] = "<Update><file path=\"x.dll\" ver=\"1\"/></Update>";
  test::RecordingTarget window;
  check_->CheckThreadProc(&window, true);
  EXPECT_EQ(list_.GetState(), 3);
  EXPECT_EQ(list_.GetCount(), 0);
  const auto events = window.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "status:Find nothing to update.,-1"),
            events.end());
}

// Nothing is served, so the main fetch fails; the run ends in state 2 with a status naming the
// URL.
TEST_F(CheckTest, FetchFailureEndsInStateTwo) {
  Make();
  test::RecordingTarget window;
  check_->CheckThreadProc(&window);
  EXPECT_EQ(list_.GetState(), 2);
  const auto events = window.Events();
  EXPECT_NE(
      std::find(events.begin(), events.end(),
                std::string("status:error when download the list file.\n") + kListUrl + ",-1"),
      events.end());
}

// With no section header the key lands in [UPDATEINFO]; each list's signature is fetched at its
// URL plus ".sig", the sub-list's included.
TEST_F(CheckTest, SignaturesAreCheckedWhenAKeyIsSet) {
  KeyPair keys;
  const std::string remote =
      "<update><file path=\"a.dll\" ver=\"2\"/><include>s.xml</include></update>";
  const std::string sub = "<update><file path=\"b.dll\" ver=\"2\"/></update>";
  const std::string ini = "ListPublicKey=" + keys.publicBase64 + "\n";
  served_[std::string(kListUrl) + ".sig"] = keys.Sign(remote);
  served_["http://lists.test/u/s.xml.sig"] = keys.Sign(sub);
  served_["http://lists.test/u/s.xml"] = sub;
  EXPECT_EQ(Compare(remote, "<update/>", ini), (std::vector<std::string>{"a.dll", "b.dll"}));
  // The signature travels with the quick-check copy.
  EXPECT_EQ(ReadWholeFile(TempXml() + ".xml.sig"), served_[std::string(kListUrl) + ".sig"]);

  // Each signature in turn gets one bit of its byte 10 flipped; either bad signature makes the
  // check fail with nothing queued, and the good bytes go back before the next round.
  for (const std::string& url :
       {std::string(kListUrl) + ".sig", std::string("http://lists.test/u/s.xml.sig")}) {
    const std::string good = served_[url];
    served_[url][10] ^= 1;
    Make(ini);
    served_[kListUrl] = remote;
    check_->CheckIniOrMakeSample(nullptr, false);
    EXPECT_FALSE(check_->CheckForUpdates(nullptr)) << url;
    EXPECT_EQ(list_.GetCount(), 0) << url;
    served_[url] = good;
  }
}

// With a key set, a list without its signature is refused, and the log says so: on the road that
// fetches the list and on the quick check's road, which reads the prefetched copy.
TEST_F(CheckTest, ListWithoutItsSignatureIsRefusedSayingSo) {
  KeyPair keys;
  const std::string remote = "<update><file path=\"a.dll\" ver=\"2\"/></update>";
  const std::string ini = "ListPublicKey=" + keys.publicBase64 + "\n[Frelvane]\nQuickCheck=1\n";
  const auto logged = [this](const std::string& text) {
    return std::any_of(logged_.begin(), logged_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  // Each road pairs a run mode with the log text that mode must produce: the empty mode fetches
  // the list, while "checkforupdates" reads the prefetched copy.
  struct Road {
    const char* mode;
    std::string said;
  } roads[] = {
      {"", std::string("The list ") + kListUrl + " has no signature at " + kListUrl +
               ".sig: refused, as [UPDATEINFO] ListPublicKey is set."},
      {"checkforupdates", "The list file " + TempXml() + ".xml has no signature beside it (" +
                              TempXml() +
                              ".xml.sig): refused, as [UPDATEINFO] ListPublicKey "
                              "is set."},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.mode);
    logged_.clear();
    Make(ini, road.mode);
    served_[kListUrl] = remote;
    fs::create_directories(root_ + "cache/frelvane");
    // The temporary list is written with no .sig beside it.
    Write(TempXml(), remote);  // the prefetched copy, without its signature
    list_.SetStateDirect(0);
    check_->CheckIniOrMakeSample(nullptr, false);
    EXPECT_FALSE(check_->CheckForUpdates(nullptr));
    EXPECT_EQ(list_.GetCount(), 0);
    // On failure the whole log is printed.
    EXPECT_TRUE(logged(road.said)) << testing::PrintToString(logged_);
  }
}

// The signature check and the parse read one buffer: a list swapped in after the check is never
// parsed.
TEST_F(CheckTest, ListSwappedAfterItsSignatureCheckIsNotParsed) {
  KeyPair keys;
  const std::string remote = "<update><file path=\"signed.dll\" ver=\"2\"/></update>";
  SwappingFileSystem swapping;
  // The swap targets the downloaded list path, so writing the quick copy puts unsigned text there;
  // the check still queues only signed.dll.
  swapping.swapPath = TempXml();
  swapping.swapBytes = "<update><file path=\"unsigned.dll\" ver=\"2\"/></update>";
  fileSystem_ = &swapping;
  served_[std::string(kListUrl) + ".sig"] = keys.Sign(remote);
  EXPECT_EQ(Compare(remote, "<update/>", "ListPublicKey=" + keys.publicBase64 + "\n"),
            std::vector<std::string>{"signed.dll"});
  EXPECT_EQ(ReadWholeFile(TempXml() + ".xml"), remote);  // the quick copy holds the checked bytes
}

// A list file larger than [Frelvane] MaxListMiB is refused before it is parsed.
TEST_F(CheckTest, ListLargerThanTheCapIsRefused) {
  // The cap is 1 MiB, and the served list is 1 MiB of spaces plus its tags, so it is just over.
  Make("[Frelvane]\nMaxListMiB=1\n");
  served_[kListUrl] =
      "<update><file path=\"a.dll\" ver=\"2\"/>" + std::string(1u << 20, ' ') + "</update>";
  check_->CheckIniOrMakeSample(nullptr, false);
  EXPECT_FALSE(check_->CheckForUpdates(nullptr));
  EXPECT_EQ(list_.GetCount(), 0);
  EXPECT_NE(std::find_if(logged_.begin(), logged_.end(),
                         [](const std::string& l) {
                           return l.find("is larger than 1 MiB") != std::string::npos;
                         }),
            logged_.end());
}

TEST_F(CheckTest, QuickCheckKeepsThePrefetchedListAndStartsAPrefetch) {
  // In appenter mode with QuickCheck on, the existing .xml.xml copy is read, nothing is fetched,
  // and one background prefetch is launched.
  Make("[Frelvane]\nQuickCheck=1\n", "appenter");
  Write(TempXml(), "<update><file path=\"new.dll\" ver=\"1\"/></update>");
  Write(TempXml() + ".xml", "<update><file path=\"prefetched.dll\" ver=\"1\"/></update>");
  check_->CheckIniOrMakeSample(nullptr, false);
  ASSERT_TRUE(check_->CheckForUpdates(nullptr));
  EXPECT_EQ(QueuedNames(), std::vector<std::string>{"prefetched.dll"});
  EXPECT_TRUE(fs::exists(TempXml()));  // not moved over the existing .xml.xml
  EXPECT_TRUE(fetched_.empty());
  EXPECT_EQ(config_->GetListTempXmlPath(), TempXml() + ".xml");
  ASSERT_EQ(launcher_.calls.size(), 1u);
  EXPECT_EQ(launcher_.calls[0].argv.front(), app_ + "frelvane");
  // The launch runs the program path without waiting, in the app folder, with "downparam0" as its
  // last argument.
  EXPECT_EQ(launcher_.calls[0].argv.back(), "downparam0");
  EXPECT_FALSE(launcher_.calls[0].wait);
  EXPECT_EQ(launcher_.calls[0].workDir, app_);
}

TEST_F(CheckTest, PrefetchAfterFortyEightHours) {
  // OwerCheckTm holds the hour of the last check: 47 hours ago starts no prefetch, 49 starts one,
  // and text that is not a number counts as due.
  const std::pair<const char*, std::size_t> cases[] = {{"47", 0}, {"49", 1}, {"garbage", 1}};
  for (const auto& [age, prefetches] : cases) {
    Make();
    served_[kListUrl] = "<update/>";
    launcher_.calls.clear();
    const int64_t now = config_->HoursNow();
    std::string last =
        std::string(age) == "garbage" ? "12abc" : std::to_string(now - std::stoi(age));
    config_->WriteIniValue("Frelvane", "OwerCheckTm", &last);
    list_.SetStateDirect(0);
    check_->CheckThreadProc(nullptr);
    EXPECT_EQ(launcher_.calls.size(), prefetches) << age;
    if (prefetches) {
      // After a prefetch the stored hour is reset to the current one.
      EXPECT_EQ(config_->GetIniValue("Frelvane", "OwerCheckTm"), std::to_string(now)) << age;
    }
  }
}

// With no ListURL in the ini and a Yes answer, the check asks once, posts the status, writes a
// sample ini and still returns false.
TEST_F(CheckTest, EmptyListUrlOffersASample) {
  Make();
  Write(app_ + "upd.ini", "");
  prompter_.answer = Answer::Yes;
  test::RecordingTarget window;
  EXPECT_FALSE(check_->CheckIniOrMakeSample(&window, true));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0], "can't to get [UNDATEINFO]-ListURL from upd.ini\nMake a sample?");
  EXPECT_EQ(window.Events().back(), "status:can't to get [UNDATEINFO]-ListURL from upd.ini,-1");
  const std::string ini = *ReadWholeFile(app_ + "upd.ini");
  EXPECT_NE(ini.find("ListURL=https://updates.example.com/update/frelvaneen.xml"),
            std::string::npos);
  EXPECT_NE(ini.find("Application=demo.exe"), std::string::npos);
  EXPECT_NE(ini.find("Name=Demo Application"), std::string::npos);
  EXPECT_NE(ini.find("QuickCheck=0"), std::string::npos);
}

}  // namespace
}  // namespace frelvane
