// Offline packages end to end. Made with the real program on an X screen (Xvfb), as a user makes
// them: the wizard checks against nginx on loopback and downloads, the settings button opens "Make
// offline update package", a kind is chosen and Ok writes the package to the default output path;
// the package is then read as its reader does (the trailer at its end, the archive before it, with
// the package password of the ini). Made with the core maker, and started on a second installation
// of the old version whose list address is a closed port, without a display.
#include "process_fixture.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/package.hpp"
#include "updater/core/privatefolders.hpp"
#include "updater/core/state.hpp"
#include "updater/core/ziparchive.hpp"
#include "xvfb_display.hpp"

#include <map>
#include <set>
#include <sstream>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;
using test::Sha256Of;

constexpr const char* kClosedPort = "http://127.0.0.1:1/upd.xml";

// The package password: printable characters and control bytes, in hex for the ini.
const std::string kPassword = std::string("pkg\x01\x1f secret\x7f of this test\x02", 28);

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A package as its reader sees it: the trailer, the program before the archive, and the archive's
// items in their order.
struct ReadPackage {
  PackageTrailer trailer;
  std::string program;
  std::vector<std::pair<std::string, std::string>> items;  // name, bytes

  std::map<std::string, std::string> ItemMap() const { return {items.begin(), items.end()}; }
};

ReadPackage Open(const std::string& path) {
  ReadPackage p;
  const std::string bytes = ReadWholeFile(path, 1u << 30).value_or("");
  p.trailer = DecodePackageTrailer(bytes, bytes.size());
  if (p.trailer.kind != PackageTrailer::Kind::Valid) return p;
  p.program = bytes.substr(0, p.trailer.programBytes);
  ZipReader zip;
  if (!zip.Open(path, kPassword, p.trailer.programBytes, p.trailer.archiveBytes)) return p;
  const std::string out = test::FreshFolder("item") + "item";
  for (int64_t i = 0; i < zip.Count(); ++i) {
    const bool extracted = zip.ExtractTo(i, out).ok;
    p.items.emplace_back(zip.NameAt(i), extracted ? ReadWholeFile(out).value_or("") : "<bad>");
  }
  return p;
}

// A copy of a package with one byte changed inside the data of its first file item (past the
// item's encryption header).
std::string Tampered(const std::string& bytes, const PackageTrailer& trailer) {
  const std::string_view zip(bytes.data() + trailer.programBytes, trailer.archiveBytes);
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(zip[at]) |
                                    static_cast<unsigned char>(zip[at + 1]) << 8);
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // The central directory names each item with its local header's place.
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string_view::npos;
       at = zip.find("PK\x01\x02", at + 4)) {
    if (zip.substr(at + 46, u16(at + 28)) != "0") continue;
    const std::size_t local = u32(at + 42);
    const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
    if (u32(at + 20) <= 12) break;
    std::string tampered = bytes;
    tampered[trailer.programBytes + data + 12] ^= 0x5a;
    return tampered;
  }
  ADD_FAILURE() << "no item \"0\" in the package";
  return bytes;
}

class PackageScreenTest : public ProcessTest {
protected:
  struct Installation {
    std::string root, app;
  };

  void SetUp() override {
    ProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
    CopyWindowLibrary();
    maker_ = {root_, app_};
    target_.root = test::FreshFolder("target");
    target_.app = target_.root + "app/";
  }
  void Use(const Installation& i) {
    root_ = i.root;
    app_ = i.app;
  }

  // The installation of the old version: a.dll at version 1, lib/b.so already at version 2.
  void OldVersion() {
    Write(app_ + "frelvane.xml",
          "<update><file path='a.dll' ver='1'/><file path='lib/b.so' ver='2'/></update>");
    Write(app_ + "a.dll", "old a");
    Write(app_ + "lib/b.so", "new b");
  }
  // The second installation, made afresh as the old version with the deployment's package
  // password, its list address a closed port; the runs that follow use it. The file the
  // application leaves when it starts.
  std::string OldTarget() {
    NewInstallation(target_.root);
    CopyWindowLibrary();
    OldVersion();
    const std::string started = Application();
    Ini(kClosedPort, "Log=upd.log\nPackagePassword=" + Hex(kPassword) +
                         "\n[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
    return started;
  }
  // The package bytes carried to a folder of their own as name, with the ini beside them that
  // gives the deployment's package password; the package's path.
  static std::string Carry(const std::string& bytes, const std::string& name) {
    const std::string folder = test::FreshFolder("usb");
    Write(folder + name, bytes);
    ::chmod((folder + name).c_str(), 0755);
    Write(folder + name + ".ini", "[Frelvane]\nPackagePassword=" + Hex(kPassword) + "\n");
    return folder + name;
  }

  // Starts the wizard, lets it check and download, and makes a package of the chosen kind for the
  // second installation (typed as the default path) with the dialog's default output path, which
  // the package is waited for at. The program is left running with the dialog closed.
  pid_t MakePackage(bool allFiles, const std::string& expectedPath) {
    const pid_t program = Start({}, screen_.name());
    const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
    EXPECT_FALSE(wizard.empty()) << "no wizard";
    if (wizard.empty()) return program;
    const auto frame = screen_.WindowGeometry(wizard);
    // Next is enabled once the check has ended; clicks before are lost, clicks during the
    // download meet a disabled Next.
    const std::string log = app_ + "upd.log";
    EXPECT_TRUE(test::WaitFor([&] {
      if (Read(log).find("Downloading to temporary directory") != std::string::npos) return true;
      screen_.Click(wizard, frame.width - 138, frame.height - 23);  // Next
      return false;
    })) << Read(log);
    EXPECT_TRUE(test::WaitFor([&] {
      return Read(log).find("Download completed 3/3.") != std::string::npos;
    })) << Read(log);
    // The settings button's menu (one more window of the program): its last item makes the
    // package.
    std::string dialog;
    EXPECT_TRUE(test::ChooseWizardSetting(screen_, wizard, "Up", [&] {
      dialog = screen_.WaitForWindow("^Make offline update package$");
      return !dialog.empty();
    })) << "no package dialog";
    if (dialog.empty()) return program;
    const auto box = screen_.WindowGeometry(dialog);
    screen_.Click(dialog, 60, allFiles ? 46 : 20);  // the kind's radio button
    screen_.Click(dialog, 157, 101);                // the default path
    screen_.Keys(dialog, {"ctrl+a"});
    screen_.Run({"xdotool", "type", "--delay", "5", target_.app});
    EXPECT_TRUE(screen_.ScreenshotOfDrawn(std::string(TRX_TEST_OUTPUT_DIR) +
                                              "/make_package_dialog_screen" +
                                              (allFiles ? "_all" : "_changed") + ".png",
                                          dialog));
    screen_.Click(dialog, box.width - 140, box.height - 22);  // Ok
    EXPECT_TRUE(test::WaitFor([&] { return fs::exists(expectedPath); })) << expectedPath;
    screen_.Keys(dialog, {"Escape"});
    EXPECT_TRUE(
        test::WaitFor([&] { return screen_.Windows("^Make offline update package$").empty(); }));
    screen_.Keys(wizard, {"Escape"});
    return program;
  }

  // The package started on the second installation with a display: its wizard's package page
  // (saved as a screenshot), Next to the local-file check, Next to the copy, and Finish, which
  // starts the application and ends the program.
  void InstallThroughTheWizard() {
    const pid_t program = Start({}, screen_.name());
    const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    EXPECT_TRUE(screen_.ScreenshotOfDrawn(
        std::string(TRX_TEST_OUTPUT_DIR) + "/package_wizard_screen.png", wizard));
    const auto frame = screen_.WindowGeometry(wizard);
    const std::string log = app_ + "upd.log";
    // Next (Finish on the last page) until the log shows the step it starts; a click while a
    // step runs meets a disabled button.
    const auto nextUntil = [&](const std::string& line) {
      return test::WaitFor([&] {
        if (Read(log).find(line) != std::string::npos) return true;
        screen_.Click(wizard, frame.width - 138, frame.height - 23);
        return false;
      });
    };
    EXPECT_TRUE(nextUntil("Check locked file...")) << Read(log);
    EXPECT_TRUE(nextUntil("Copy from temporary directory")) << Read(log);
    EXPECT_TRUE(test::WaitFor([&] {
      return Read(log).find("Update completed,done 4 files") != std::string::npos;
    })) << Read(log);
    int code = -1;
    EXPECT_TRUE(test::WaitFor([&] {
      if (!Running(program, code)) return true;
      screen_.Click(wizard, frame.width - 138, frame.height - 23);  // Finish
      return false;
    }));
    EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
  }

  // The second installation holds the update: the new files, the new local list, the command
  // file's effect, and the application started.
  void ExpectInstalled(const std::string& list, const std::string& started) {
    EXPECT_EQ(Read(app_ + "a.dll"), "new a");
    EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
    EXPECT_EQ(Read(app_ + "s.dat"), "new s");
    EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
    EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
    EXPECT_TRUE(WaitForFile(started));
  }
  // The second installation as it was, the refusal naming the package in the log.
  void ExpectUnchanged(const std::string& localList, const std::string& package,
                       const std::string& fault) {
    EXPECT_EQ(Read(app_ + "a.dll"), "old a");
    EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
    EXPECT_FALSE(fs::exists(app_ + "s.dat"));
    EXPECT_FALSE(fs::exists(app_ + "post.xml"));
    EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
    EXPECT_EQ(Read(app_ + "frelvane.xml"), localList);
    const std::string log = Read(app_ + "upd.log");
    EXPECT_NE(log.find(package), std::string::npos) << log;
    EXPECT_NE(log.find(fault), std::string::npos) << log;
    EXPECT_NE(log.find("Nothing was installed."), std::string::npos) << log;
    // No extracted file is left in the temp area.
    for (const auto& f : fs::recursive_directory_iterator(root_ + "cache")) {
      EXPECT_NE(f.path().string().back(), '_') << f.path();
    }
  }

  test::XvfbDisplay screen_;
  Installation maker_, target_;
};

struct PackageCase {
  bool allFiles;
  std::string desktop;                       // the XDG desktop folder below home; "": none
  std::map<std::string, std::string> files;  // entry name -> packaged bytes
};

// Checks a package read back against what the case makes.
void ExpectPackageHolds(const ReadPackage& p, const PackageCase& c, const std::string& program,
                        const std::string& oldList, const std::string& list,
                        const std::string& listUrl, const std::string& target) {
  ASSERT_EQ(p.trailer.kind, PackageTrailer::Kind::Valid);
  EXPECT_EQ(p.trailer.allFiles, c.allFiles);
  EXPECT_TRUE(p.program == program) << "the package does not start with the program";
  const auto items = p.ItemMap();
  DownLoadList packaged;
  ASSERT_TRUE(items.count("dwonlist") && packaged.LoadBytes(items.at("dwonlist")));
  std::vector<std::string> expectedOrder{"oldxml", "frelvane.ini", "newxml", "__sub.xml",
                                         "dwonlist"};
  std::set<std::string> packagedNames;
  const auto entries = packaged.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (PackageSkipsEntry(entries[i])) continue;
    packagedNames.insert(entries[i].name);
    expectedOrder.push_back(std::to_string(i));
    ASSERT_TRUE(c.files.count(entries[i].name)) << entries[i].name;
    EXPECT_EQ(items.at(std::to_string(i)), c.files.at(entries[i].name)) << entries[i].name;
  }
  expectedOrder.push_back("frelvane.lan");
  std::vector<std::string> order;
  for (const auto& [name, bytes] : p.items) order.push_back(name);
  EXPECT_EQ(order, expectedOrder);
  std::set<std::string> expectedNames;
  for (const auto& [name, bytes] : c.files) expectedNames.insert(name);
  EXPECT_EQ(packagedNames, expectedNames);

  EXPECT_EQ(items.at("oldxml"), oldList);
  EXPECT_EQ(items.at("newxml"), list);
  const std::string ini = items.at("frelvane.ini");
  EXPECT_NE(ini.find("ListURL=" + listUrl), std::string::npos) << ini;
  EXPECT_EQ(ini.find("ProxyUser"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("proxy-secret"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("PackagePassword"), std::string::npos) << ini;
  EXPECT_FALSE(items.at("frelvane.lan").empty());
  const auto values = packaged.values();
  EXPECT_EQ(values.at("defaultpackagepath"), target);
  EXPECT_EQ(values.at("myfilename"), "frelvane");
  EXPECT_EQ(values.at("myappname"), "Field Program");
  EXPECT_EQ(values.at("myappfile"), "echo-app");
}

// Both kinds of package from the wizard, each to the default output path of a home without a
// "Desktop" folder: the XDG desktop folder of user-dirs.dirs when it exists, else the home folder.
// "all files" holds one item per file entry of the list and its sub-list (the installed lib/b.so
// among them), "changed files" only the entries the check queued; both carry the local and the new
// list, the list archive with the dialog's values, the ini without proxy credentials and password,
// and the language table, in that order, after a byte-exact copy of the program.
// Each package, carried to a second installation of the old version without network, installs
// the update there (without a display, and the package of all files also through its wizard on
// the screen); with one byte of an item changed, or over another version, it installs nothing.
TEST_F(PackageScreenTest, WizardMakesPackagesThatInstallWithoutNetwork) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  const std::string post = Read(nginx.www() + "files/post.xml");
  OldVersion();
  const std::string oldList = Read(app_ + "frelvane.xml");
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\nPackagePassword=" + Hex(kPassword) +
                                 "\nProxyUser=agent,proxy-secret\n"
                                 "[APPLICATION]\nName=Field Program\nApplication=echo-app\n"
                                 "[Frelvane]\n");
  const std::string program = Read(app_ + "frelvane");

  const PackageCase cases[] = {
      {false, "", {{"a.dll", "new a"}, {"post.xml", post}, {"s.dat", "new s"}}},
      {true,
       "Schreibtisch",
       {{"a.dll", "new a"}, {"lib/b.so", "new b"}, {"post.xml", post}, {"s.dat", "new s"}}},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.allFiles ? "all files" : "changed files");
    Use(maker_);
    program_.clear();
    const std::string home = test::FreshFolder("home");
    env_ = {{"HOME", home}, {"XDG_CONFIG_HOME", home + ".config"}, {"XDG_DESKTOP_DIR", ""}};
    std::string out = home + "mypatch";
    if (!c.desktop.empty()) {
      fs::create_directories(home + c.desktop);
      Write(home + ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/" + c.desktop + "\"\n");
      out = home + c.desktop + "/mypatch";
    }
    fs::remove(app_ + "upd.log");
    const int code = Wait(MakePackage(c.allFiles, out));
    EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
    EXPECT_EQ(Read(app_ + "a.dll"), "old a");  // making a package installs nothing
    const ReadPackage p = Open(out);
    ExpectPackageHolds(p, c, program, oldList, list, nginx.Url("/upd.xml"), target_.app);
    if (p.trailer.kind != PackageTrailer::Kind::Valid) continue;

    const std::string bytes = Read(out);
    const std::string package = Carry(bytes, "mypatch");
    program_ = package;
    std::string started = OldTarget();
    EXPECT_EQ(Run({}), static_cast<int>(c.files.size()));  // the entries, as the silent road
    ExpectInstalled(list, started);
    if (c.allFiles) {
      started = OldTarget();
      InstallThroughTheWizard();
      ExpectInstalled(list, started);
    }

    program_ = Carry(Tampered(bytes, p.trailer), "tampered");
    started = OldTarget();
    Run({});
    ExpectUnchanged(oldList, program_, "is damaged");
    EXPECT_TRUE(WaitForFile(started));  // unchanged, as the silent road ends
    if (!c.allFiles) {
      program_ = package;
      OldTarget();
      const std::string other =
          "<update><file path='a.dll' ver='0'/><file path='lib/b.so' ver='2'/></update>";
      Write(app_ + "frelvane.xml", other);
      Run({});
      ExpectUnchanged(other, package, "made for another version");
    }
  }
}

// The served sub-list, as the check leaves its copy.
std::string SubList(test::NginxServer& nginx) {
  return ReadWholeFile(nginx.www() + "files/sub.xml").value_or("");
}

// The fetched files of the served update.
std::map<std::string, std::string> Fetched() {
  return {{"a.dll", "new a"},
          {"lib/b.so", "new b"},
          {"post.xml", "<c><path name='{app}made-by-command'/></c>"}};
}

std::string PasswordIni(const std::string& password) {
  return "[Frelvane]\nPackagePassword=" + Hex(password) + "\n";
}

class PackageProcessTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    maker_ = root_ + "maker/";
    fs::create_directories(maker_);
    fs::create_directories(root_ + "maker-tmp");
    ::chmod((root_ + "maker-tmp").c_str(), 0700);
    program_ = root_ + "usb/mypatch";
  }

  // The package the make-package dialog of the installation maker_ writes after a check and a
  // download of list (the fetched list and files in its temp area, queued the update's entries),
  // for the installation app_. subList: the check's copy of the sub-list sub.xml ("": none).
  void MakePackage(const std::string& listUrl, const std::string& list,
                   const std::map<std::string, std::string>& fetched, bool allFiles,
                   const std::string& subList = "") {
    std::ofstream(maker_ + "frelvane.ini") << "[UPDATEINFO]\nListURL=" << listUrl << "\n"
                                           << makerIni_;
    ConfigParams params;
    params.appDir = maker_;
    params.baseName = "frelvane";
    params.folders.tempBase = root_ + "maker-tmp/";
    params.folders.runtime = root_ + "run/";
    Config config(params);
    const std::string temp = config.GetListTempDirectory();
    Write(config.GetListTempXmlPath(), list);
    if (!subList.empty()) Write(temp + "/__sub.xml", subList);
    DownLoadList queued;
    for (const auto& [name, bytes] : fetched) {
      Write(temp + "/" + name + kCompletedSuffix, bytes);
      updatefileinfo e;
      e.name = name;
      e.version = "2";
      e.flags = name == "post.xml" ? kActionRun : 0;
      queued.Append(e);
    }
    queued.SetStateDirect(UpdateDownloadOk);
    CLanguage language;
    WindowlessPrompter prompter([](const std::string&) {});
    PackageServices s;
    s.config = &config;
    s.list = &queued;
    s.folders.appDir = maker_;
    s.language = &language;
    s.prompter = &prompter;
    s.programPath = FRELVANE_PROGRAM;
    const std::map<std::string, std::string> values = {
        {"defaultpackagepath", app_}, {"myfilename", "frelvane"}, {"myappfile", "echo-app"}};
    fs::create_directories(fs::path(program_).parent_path());
    ASSERT_TRUE(OfflinePackage(s).MakeOfflinePackage(program_, values, allFiles).ok);
  }
  // The installation of the old version, its list address a closed port; the file the
  // application leaves when it starts.
  std::string OldVersionWithoutNetwork() {
    OldInstallation();
    const std::string started = Application();
    Ini(kClosedPort, "Log=upd.log\n[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
    return started;
  }
  // The new files, the new local list, the command file's effect and the application started.
  void ExpectInstalled(const std::string& list, const std::string& started) {
    EXPECT_EQ(Read(app_ + "a.dll"), "new a");
    EXPECT_EQ(Read(app_ + "lib/b.so"), "new b");
    EXPECT_TRUE(fs::exists(app_ + "made-by-command"));
    EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
    EXPECT_TRUE(WaitForFile(started));
  }
  void ExpectNothingInstalled(const std::string& fault) {
    EXPECT_EQ(Read(app_ + "a.dll"), "old a");
    EXPECT_FALSE(fs::exists(app_ + "lib/b.so"));
    EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
    EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
    const std::string log = Read(app_ + "upd.log");
    EXPECT_NE(log.find(program_), std::string::npos) << log;
    EXPECT_NE(log.find(fault), std::string::npos) << log;
  }

  // The changed files of the served update packaged by an installation of version 1 whose ini
  // alone gives the package password kPassword; the served list.
  std::string MakePasswordPackage(test::NginxServer& nginx) {
    const std::string list = Serve(nginx, "");
    std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
    makerIni_ = PasswordIni(kPassword);
    MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false, SubList(nginx));
    return list;
  }

  std::string maker_;
  std::string makerIni_;  // more lines of the maker's ini
};

TEST_F(PackageProcessTest, PackageOfTheChangedFilesInstallsWithoutNetwork) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false, SubList(nginx));
  const std::string started = OldVersionWithoutNetwork();
  EXPECT_EQ(Run({}), 3);  // the entries of the update, as on the silent road
  ExpectInstalled(list, started);
  EXPECT_EQ(Read(app_ + "upd.log").find("error when download"), std::string::npos);
}

// All files: made from an installation that installed the update from loopback.
TEST_F(PackageProcessTest, PackageOfAllFilesInstallsWithoutNetwork) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  // The first installation updates itself; the package takes its installed files.
  const std::string second = app_;
  const std::string package = program_;
  app_ = maker_;
  program_.clear();
  fs::copy_file(FRELVANE_PROGRAM, app_ + "frelvane");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"));
  ASSERT_EQ(Run({"silence"}), 4);
  ASSERT_EQ(Read(app_ + "a.dll"), "new a");
  app_ = second;
  program_ = package;
  MakePackage(nginx.Url("/upd.xml"), list, {}, true, Read(nginx.www() + "files/sub.xml"));
  const std::string started = OldVersionWithoutNetwork();
  EXPECT_EQ(Run({"silence"}), 4);  // the sub-list's s.dat among them
  ExpectInstalled(list, started);
  EXPECT_EQ(Read(app_ + "s.dat"), "new s");
}

TEST_F(PackageProcessTest, TamperedPackageInstallsNothing) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
  auto fetched = Fetched();
  fetched["lib/b.so"] = "tampered b";
  MakePackage(nginx.Url("/upd.xml"), list, fetched, false, SubList(nginx));
  const std::string started = OldVersionWithoutNetwork();
  Run({});
  ExpectNothingInstalled("lib/b.so");
  EXPECT_FALSE(fs::exists(app_ + "a.dll_"));
  EXPECT_TRUE(WaitForFile(started));  // unchanged, as the silent road ends
}

TEST_F(PackageProcessTest, PackageForAnotherVersionInstallsNothing) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='0'/></update>";
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false, SubList(nginx));
  OldVersionWithoutNetwork();
  Run({"silence"});
  ExpectNothingInstalled("made for another version");
}

// A package whose archive cannot be read ends after saying so: no check from the folder it lies
// in (no sample ini there), nothing installed.
TEST_F(PackageProcessTest, DamagedPackageEndsWithoutACheck) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false, SubList(nginx));
  std::string bytes = Read(program_);
  const std::size_t end = bytes.size() - kPackageTrailerBytes;
  for (std::size_t i = end - 200; i < end; ++i) bytes[i] = 0;  // the archive's directory
  Write(program_, bytes);
  OldVersionWithoutNetwork();
  EXPECT_EQ(Run({"silence"}), 0);
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(fs::path(program_).parent_path())) {
    beside.push_back(e.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"mypatch"});
}

// Whether the list archive of the package at path opens with password.
bool ListOpensWith(const std::string& path, const std::string& password) {
  const std::string bytes = ReadWholeFile(path, 1u << 30).value_or("");
  const PackageTrailer trailer = DecodePackageTrailer(bytes, bytes.size());
  ZipReader zip;
  return trailer.kind == PackageTrailer::Kind::Valid &&
         zip.Open(path, password, trailer.programBytes, trailer.archiveBytes) &&
         ExtractPackageItem(zip, "dwonlist", test::FreshFolder("list") + "list", {});
}

// The files below folder.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& f : fs::recursive_directory_iterator(folder)) {
    if (!f.is_directory()) files.push_back(f.path().string());
  }
  return files;
}

// The deployment's password is given only in the ini beside the package; the installation's own
// ini holds none. The password that opened the package opens it again for the installation, which
// is updated without network; the password reaches neither the installation's ini nor its log.
TEST_F(PackageProcessTest, PasswordBesideThePackageOpensItForTheInstallation) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = MakePasswordPackage(nginx);
  ASSERT_TRUE(ListOpensWith(program_, kPassword));
  ASSERT_FALSE(ListOpensWith(program_, ""));
  Write(program_ + ".ini", PasswordIni(kPassword));
  const std::string started = OldVersionWithoutNetwork();
  EXPECT_EQ(Run({"silence"}), 3);  // the entries of the update, as on the silent road
  ExpectInstalled(list, started);
  for (const std::string& file : {app_ + "frelvane.ini", app_ + "upd.log"}) {
    const std::string text = Read(file);
    EXPECT_EQ(text.find(Hex(kPassword)), std::string::npos) << file;
    EXPECT_EQ(text.find(kPassword), std::string::npos) << file;
  }
}

// A package started while an online update of the same installation downloads installs nothing
// and leaves that update's temp area alone: the update goes on and installs as one run does.
TEST_F(PackageProcessTest, PackageDuringAnOnlineUpdateInstallsNothing) {
  const std::string served = test::FreshFolder("nginx");
  const auto nginx = SlowServer(served);
  if (!nginx->available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = ServeSlowUpdate(*nginx);
  const std::string runs = SlowUpdateOldVersion();
  Ini(nginx->Url("/upd.xml"), "QuickCheck=0\nLog=upd.log\n");
  MakePackage(nginx->Url("/upd.xml"), list, SlowUpdateFiles(), true);
  const std::string package = program_;
  program_.clear();  // the installation's own updater
  const pid_t first = StartDownloading({"silence"}, nginx->Url("/upd.xml"), root_ + "cache/");
  ASSERT_GT(first, 0);
  program_ = package;
  ExpectKeptOut(first, {"silence"});
  ExpectSlowUpdateInstalledOnce(first, list, runs, served + "access.log");
}

// A package that cannot be read, alone in a folder, run without a display and with one (where no
// window library lies beside it): it says on stderr which package is wrong and why, leaves no file
// in the temp folder or beside itself, installs and starts nothing, and ends with the entries left
// in the list (none). Cut by its last bytes it no longer ends in a package trailer: it says that
// it found no configuration beside itself and did nothing.
TEST_F(PackageProcessTest, UnreadablePackageSaysWhyOnStderr) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  MakePasswordPackage(nginx);
  const std::string sound = Read(program_);
  const PackageTrailer t = DecodePackageTrailer(sound, sound.size());
  ASSERT_EQ(t.kind, PackageTrailer::Kind::Valid);
  const std::size_t half = t.programBytes + t.archiveBytes / 2;
  const std::string ini = PasswordIni(kPassword);
  const std::string wrong = PasswordIni("another password");
  const std::string unopened = "cannot be opened with the package password";
  struct Case {
    const char* name;
    std::string bytes, ini;
    std::vector<std::string> said;  // on stderr
  };
  const Case cases[] = {
      {"last 100 bytes cut",
       sound.substr(0, sound.size() - 100),
       "",
       {"Found no configuration " + program_ + ".ini", "nothing was done"}},
      {"archive cut inside, trailer kept",
       sound.substr(0, half) + sound.substr(sound.size() - kPackageTrailerBytes),
       ini,
       {program_, "incomplete or damaged"}},
      {"archive cut inside, trailer fitted to it",
       sound.substr(0, half) + EncodePackageTrailer(t.programBytes, half - t.programBytes, false),
       ini,
       {program_, "is damaged"}},
      {"no ini beside", sound, "", {program_, unopened}},
      {"wrong password beside", sound, wrong, {program_, unopened}},
  };
  const std::string started = OldVersionWithoutNetwork();
  const std::string err = root_ + "stderr";
  const std::string folder = fs::path(program_).parent_path().string();
  for (const Case& c : cases) {
    for (const bool display : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (display ? ", with a display" : ", silence"));
      fs::remove_all(folder);
      Write(program_, c.bytes);
      ::chmod(program_.c_str(), 0755);
      if (!c.ini.empty()) Write(program_ + ".ini", c.ini);
      const std::vector<std::string> args =
          display ? std::vector<std::string>{} : std::vector<std::string>{"silence"};
      EXPECT_EQ(Run(args, display, err), 0);
      const std::string said = Read(err);
      for (const std::string& text : c.said) EXPECT_NE(said.find(text), std::string::npos) << said;
      EXPECT_EQ(said.find("window library"), std::string::npos) << said;
      EXPECT_EQ(FilesBelow(root_ + "cache"), std::vector<std::string>{});
      EXPECT_EQ(FilesBelow(folder).size(), c.ini.empty() ? 1u : 2u);
      EXPECT_EQ(Read(app_ + "a.dll"), "old a");
      EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
      EXPECT_FALSE(fs::exists(started));
    }
  }
}

// The same package with the window library beside it, on a screen: what is wrong is shown in a
// box as well; the program ends with no entry left once the box is answered, leaving no file in
// the temp folder.
class PackageBoxTest : public PackageProcessTest {
protected:
  void SetUp() override {
    PackageProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
  }
  test::XvfbDisplay screen_;
};

TEST_F(PackageBoxTest, UnreadablePackageShowsWhyInABox) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  MakePasswordPackage(nginx);
  Write(program_ + ".ini", PasswordIni("another password"));
  fs::copy_file(fs::path(FRELVANE_PROGRAM).parent_path() / "libfrelvane_ui.so",
                fs::path(program_).parent_path() / "libfrelvane_ui.so");
  OldVersionWithoutNetwork();
  const std::string err = root_ + "stderr";
  const pid_t program = Start({}, screen_.name(), err);
  const std::string box = screen_.WaitForWindow("Frelvane");
  if (box.empty()) {
    ::kill(program, SIGKILL);
    Wait(program);
    FAIL() << "no box appeared; stderr: " << Read(err);
  }
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/unreadable_package_box_screen.png", box));
  int code = -1;
  EXPECT_TRUE(test::WaitFor([&] {
    if (!Running(program, code)) return true;
    screen_.Keys(box, {"Return"});
    return false;
  }));
  EXPECT_EQ(code, 0);
  const std::string said = Read(err);
  EXPECT_NE(said.find(program_), std::string::npos) << said;
  EXPECT_NE(said.find("cannot be opened with the package password"), std::string::npos) << said;
  EXPECT_EQ(FilesBelow(root_ + "cache"), std::vector<std::string>{});
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
}

// A served list with a run entry beside its files, command file and sub-list. A package of either
// kind, made in the wizard and started on a second installation without network, runs the
// entry's program once and installs the sub-list beside the list, so that the next check of that
// installation against the server finds nothing to update and fetches no file.
TEST_F(PackageScreenTest, PackagesRunEachRunEntryOnceAndLeaveNothingToUpdate) {
  const std::string served = test::FreshFolder("nginx");
  test::NginxServer nginx(served, {}, {}, " access_log " + served + "access.log;");
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  std::string list = Serve(nginx, "");
  list.insert(list.rfind("</update>"), R"(<run path="{app}hook.sh" param="run-entry" wait="1"/>)");
  Write(nginx.www() + "upd.xml", list);
  OldVersion();
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\nPackagePassword=" + Hex(kPassword) +
                                 "\n[APPLICATION]\nName=Field Program\nApplication=echo-app\n"
                                 "[Frelvane]\n");
  for (const bool allFiles : {false, true}) {
    SCOPED_TRACE(allFiles ? "all files" : "changed files");
    // A second installation of its own for each kind: nothing a run left behind reaches the next.
    target_.root = test::FreshFolder("target");
    target_.app = target_.root + "app/";
    Use(maker_);
    program_.clear();
    const std::string home = test::FreshFolder("home");
    env_ = {{"HOME", home}, {"XDG_CONFIG_HOME", home + ".config"}, {"XDG_DESKTOP_DIR", ""}};
    fs::remove(app_ + "upd.log");
    const int made = Wait(MakePackage(allFiles, home + "mypatch"));
    EXPECT_TRUE(made >= 0 && made < 128) << "ended with " << made;
    ASSERT_TRUE(fs::exists(home + "mypatch"));

    program_ = Carry(Read(home + "mypatch"), "mypatch");
    OldTarget();
    Write(app_ + "hook.sh", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/hook.out\"\n");
    ::chmod((app_ + "hook.sh").c_str(), 0755);
    EXPECT_EQ(Run({"silence"}), allFiles ? 4 : 3);
    EXPECT_EQ(Read(app_ + "hook.out"), "run-entry\n");
    std::string log = Read(app_ + "upd.log");
    std::size_t runs = 0;
    for (auto at = log.find("Run["); at != std::string::npos; at = log.find("Run[", at + 1)) ++runs;
    EXPECT_EQ(runs, 1u) << log;
    EXPECT_NE(log.find("hook.sh][run-entry][wait]"), std::string::npos) << log;
    EXPECT_EQ(Read(app_ + "frelvane.xml"), list);
    EXPECT_EQ(Read(app_ + "sub.xml"), SubList(nginx)) << log;

    // The installation's own program checks against the server: nothing left to update.
    program_.clear();
    Ini(nginx.Url("/upd.xml"), "Log=upd.log\n[APPLICATION]\nApplication=echo-app\n[Frelvane]\n");
    std::ofstream(served + "access.log", std::ios::trunc).close();
    EXPECT_EQ(Run({"silence"}), 0) << Read(app_ + "upd.log");
    log = Read(app_ + "upd.log");
    EXPECT_NE(log.find("Find nothing to update."), std::string::npos) << log;
    const std::string requests = Read(served + "access.log");
    EXPECT_NE(requests.find("GET /upd.xml "), std::string::npos) << requests;
    std::istringstream lines(requests);
    for (std::string line; std::getline(lines, line);) {
      const bool aList = line.find(" /upd.xml ") != std::string::npos ||
                         line.find(" /files/sub.xml ") != std::string::npos;
      EXPECT_TRUE(aList) << "a file was fetched again: " << line;
    }
    EXPECT_EQ(Read(app_ + "hook.out"), "run-entry\n");
  }
}

}  // namespace
}  // namespace frelvane
