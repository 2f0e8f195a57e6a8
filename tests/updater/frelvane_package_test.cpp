// The offline package made with the real program on an X screen (Xvfb), as a user makes it: the
// wizard checks against nginx on loopback and downloads, the settings button opens "Make offline
// update package", a kind is chosen and Ok writes the package to the default output path. The
// package is then read as its reader does: the trailer at its end and the archive before it, with
// the package password of the ini.
#include "process_fixture.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/package.hpp"
#include "updater/core/ziparchive.hpp"
#include "xvfb_display.hpp"

#include <map>
#include <set>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;
using test::Sha256Of;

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

class PackageScreenTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
    CopyWindowLibrary();
  }

  // The installation of the old version: a.dll at version 1, lib/b.so already at version 2.
  void OldVersion() {
    Write(app_ + "frelvane.xml",
          "<update><file path='a.dll' ver='1'/><file path='lib/b.so' ver='2'/></update>");
    Write(app_ + "a.dll", "old a");
    Write(app_ + "lib/b.so", "new b");
  }

  // Starts the wizard, lets it check and download, and makes a package of the chosen kind with
  // the dialog's default output path, which the package is waited for at. The program is left
  // running with the dialog closed.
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
    EXPECT_TRUE(test::WaitFor([&] {
      const std::size_t before = screen_.WindowsOfClass("frelvane").size();
      screen_.Click(wizard, 135, frame.height - 23);  // Settings
      if (!test::WaitFor([&] { return screen_.WindowsOfClass("frelvane").size() > before; },
                         std::chrono::seconds(15)))
        return false;
      screen_.Run({"xdotool", "key", "Up", "Return"});
      dialog = screen_.WaitForWindow("^Make offline update package$");
      return !dialog.empty();
    })) << "no package dialog";
    if (dialog.empty()) return program;
    const auto box = screen_.WindowGeometry(dialog);
    screen_.Click(dialog, 60, allFiles ? 46 : 20);  // the kind's radio button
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

  test::XvfbDisplay screen_;
};

// Both kinds of package from the wizard, each to the default output path of a home without a
// "Desktop" folder: the XDG desktop folder of user-dirs.dirs when it exists, else the home folder.
// "all files" holds one item per file entry of the list (the installed lib/b.so among them),
// "changed files" only the entries the check queued; both carry the local and the new list, the
// list archive with the dialog's values, the ini without proxy credentials and password, and the
// language table, in that order, after a byte-exact copy of the program.
TEST_F(PackageScreenTest, WizardMakesPackagesOfChangedAndOfAllFiles) {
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

  struct Case {
    bool allFiles;
    std::string desktop;  // the XDG desktop folder below the home folder; "": none
    std::map<std::string, std::string> files;  // entry name -> packaged bytes
  };
  const Case cases[] = {
      {false, "", {{"a.dll", "new a"}, {"post.xml", post}, {"s.dat", "new s"}}},
      {true,
       "Schreibtisch",
       {{"a.dll", "new a"}, {"lib/b.so", "new b"}, {"post.xml", post}, {"s.dat", "new s"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allFiles ? "all files" : "changed files");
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
    ASSERT_EQ(p.trailer.kind, PackageTrailer::Kind::Valid);
    EXPECT_EQ(p.trailer.allFiles, c.allFiles);
    EXPECT_TRUE(p.program == program) << "the package does not start with the program";
    const auto items = p.ItemMap();
    DownLoadList packaged;
    ASSERT_TRUE(items.count("dwonlist") && packaged.LoadBytes(items.at("dwonlist")));
    std::vector<std::string> expectedOrder{"oldxml", "frelvane.ini", "newxml", "dwonlist"};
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
    EXPECT_NE(ini.find("ListURL=" + nginx.Url("/upd.xml")), std::string::npos) << ini;
    EXPECT_EQ(ini.find("ProxyUser"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("proxy-secret"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("PackagePassword"), std::string::npos) << ini;
    EXPECT_FALSE(items.at("frelvane.lan").empty());
    const auto values = packaged.values();
    EXPECT_EQ(values.at("defaultpackagepath"), app_);
    EXPECT_EQ(values.at("myfilename"), "frelvane");
    EXPECT_EQ(values.at("myappname"), "Field Program");
    EXPECT_EQ(values.at("myappfile"), "echo-app");
  }
}

}  // namespace
}  // namespace frelvane
