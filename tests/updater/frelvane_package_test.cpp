// Offline packages end to end: packages made with the core maker from an installation that
// fetched an update from nginx on loopback, started on a second installation of the old version
// whose list address is a closed port, without a display.
#include "process_fixture.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/package.hpp"
#include "updater/core/privatefolders.hpp"
#include "updater/core/state.hpp"

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;

constexpr const char* kClosedPort = "http://127.0.0.1:1/upd.xml";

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
  // for the installation app_.
  void MakePackage(const std::string& listUrl, const std::string& list,
                   const std::map<std::string, std::string>& fetched, bool allFiles) {
    std::ofstream(maker_ + "frelvane.ini") << "[UPDATEINFO]\nListURL=" << listUrl << "\n";
    ConfigParams params;
    params.appDir = maker_;
    params.baseName = "frelvane";
    params.folders.tempBase = root_ + "maker-tmp/";
    params.folders.runtime = root_ + "run/";
    Config config(params);
    const std::string temp = config.GetListTempDirectory();
    Write(config.GetListTempXmlPath(), list);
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

  std::string maker_;
};

// The fetched files of the served update.
std::map<std::string, std::string> Fetched() {
  return {{"a.dll", "new a"},
          {"lib/b.so", "new b"},
          {"post.xml", "<c><path name='{app}made-by-command'/></c>"}};
}

TEST_F(PackageProcessTest, PackageOfTheChangedFilesInstallsWithoutNetwork) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false);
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
  MakePackage(nginx.Url("/upd.xml"), list, {}, true);
  const std::string started = OldVersionWithoutNetwork();
  EXPECT_EQ(Run({"silence"}), 3);
  ExpectInstalled(list, started);
}

TEST_F(PackageProcessTest, TamperedPackageInstallsNothing) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string list = Serve(nginx, "");
  std::ofstream(maker_ + "frelvane.xml") << "<update><file path='a.dll' ver='1'/></update>";
  auto fetched = Fetched();
  fetched["lib/b.so"] = "tampered b";
  MakePackage(nginx.Url("/upd.xml"), list, fetched, false);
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
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false);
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
  MakePackage(nginx.Url("/upd.xml"), list, Fetched(), false);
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

}  // namespace
}  // namespace frelvane
