// The .NET requirement: required version, installed versions under the configured root, the
// installer address and file, and the checked start of the installer and of the application.
#include "updater/core/dotnet.hpp"

#include "apply_fixture.hpp"
#include "updater/core/commands.hpp"
#include "updater/core/filehash.hpp"

namespace frelvane {
namespace {

namespace fs = std::filesystem;

class DotNetTest : public test::ApplyFixture {
protected:
  // Rewrites upd.ini and rebuilds the fixture's config, so each call starts from that text alone.
  Config& Ini(const std::string& text) {
    Write(app_ + "upd.ini", text);
    return MakeConfig();
  }
  DotNetRequirement Make(bool withDialog = true) {
    CommandServices c;
    c.config = config_.get();
    c.folders = folders_;
    c.launcher = &launcher_;
    // The requirement gets a raw pointer to the runner, which is kept in commands_ so it outlives
    // the returned DotNetRequirement.
    commands_ = std::make_unique<CommandRunner>(c);
    DotNetServices s;
    s.config = config_.get();
    s.prompter = &prompter_;
    s.commands = commands_.get();
    // With withDialog false, showInstaller is left empty.
    if (withDialog) {
      s.showInstaller = [this](const std::string& address, const std::string& version) {
        // Records address and version as one string so tests can compare whole calls.
        dialogs_.push_back(address + " " + version);
      };
    }
    return DotNetRequirement(s);
  }
  test::FakeLauncher launcher_;
  std::unique_ptr<CommandRunner> commands_;
  std::vector<std::string> dialogs_;
};

// With dotnetfx20=1 present, the required version is "2.0" even though DotNetFix=4.0 is also set;
// values such as 2.5 or v4.0 come back as written but have no index; no key gives "".
TEST_F(DotNetTest, RequiredVersionTable) {
  struct Case {
    const char* ini;
    const char* required;
    bool known;
  } cases[] = {
      {"DotNetFix=4.0\ndotnetfx20=1\n", "2.0", true},
      {"dotnetfx=3.5\n", "3.5", true},
      {"DotNetFx=4\n", "4", true},
      {"DotNetFix=2.5\n", "2.5", false},
      {"", "", false},
      {"DotNetFix=v4.0\n", "v4.0", false},
  };
  for (const auto& c : cases) {
    Ini(std::string("[Frelvane]\n") + c.ini);
    EXPECT_EQ(RequiredDotNetVersion(*config_), c.required) << c.ini;
    EXPECT_EQ(DotNetVersionIndex(c.required).has_value(), c.known) << c.ini;
  }
  EXPECT_EQ(DotNetVersionIndex("4"), DotNetVersionIndex("4.0"));
  for (const auto& [version, nn] : std::vector<std::pair<std::string, std::string>>{
           {"4.0", "40"}, {"2", "20"}, {"4.5", "45"}, {"1.1", "11"}}) {
    EXPECT_EQ(DotNetTwoDigits(version), nn) << version;
  }
  EXPECT_EQ(DotNetVersionText("35"), "3.5");
}

TEST_F(DotNetTest, InstalledVersionsFromTheRoot) {
  const std::string root = root_ + "framework/";
  // A folder named v4.0.30319 counts as 4.0, while a plain file named v2.0 does not; a root that
  // does not exist gives every entry false.
  fs::create_directories(root + "v4.0.30319");
  Write(root + "v2.0", "a file, not a framework folder");
  const DotNetInstalled installed = GetInstalledDotNetVersions(root);
  EXPECT_TRUE(installed[5]);   // 4.0
  EXPECT_FALSE(installed[6]);  // 4.5
  EXPECT_FALSE(installed[2]);  // 2.0: only a file
  EXPECT_EQ(GetInstalledDotNetVersions(root_ + "none"), DotNetInstalled{});

  Ini("[Frelvane]\nDotNetFix=4.0\nDotNetRoot=" + root + "\n");
  EXPECT_TRUE(Make().CheckDotNetRequirement());
  Ini("[Frelvane]\nDotNetFix=4.5\nDotNetRoot=" + root + "\n");
  // 4.5 is required but only 4.0 is under the root, so the requirement is not met.
  EXPECT_FALSE(Make().RequirementMet());
  // No root configured: the requirement counts as met and nothing is asked.
  Ini("[Frelvane]\nDotNetFix=4.0\n");
  EXPECT_TRUE(Make().CheckDotNetRequirement());
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_TRUE(dialogs_.empty());
}

TEST_F(DotNetTest, InstallerAddressAndFileName) {
  Ini("[APPLICATION]\ndotnetfx35=https://mirror.test/fx/setup35.exe\n"
      "[Frelvane]\nDotNetDownloadBase=https://dl.test/base/\n");
  // A per-version key under [APPLICATION] wins; without one the address is the base plus
  // dotnetfx/dotnetfx<nn>.exe, and "25" gives "".
  EXPECT_EQ(DotNetInstallerAddress(*config_, "35"), "https://mirror.test/fx/setup35.exe");
  EXPECT_EQ(DotNetInstallerAddress(*config_, "40"), "https://dl.test/base/dotnetfx/dotnetfx40.exe");
  EXPECT_EQ(DotNetInstallerAddress(*config_, "25"), "");
  struct Case {
    const char* address;
    const char* file;
  } cases[] = {
      {"https://dl.test/fx/setup.exe", "setup.exe"}, {"https://dl.test/fx/", "dotnetfx35.exe"},
      {"https://dl.test/fx/..", "dotnetfx35.exe"},   {"https://dl.test/fx/.", "dotnetfx35.exe"},
      {"https://dl.test/fx/a.exe?a=1", "a.exe"},     {"https://dl.test/fx/?a=1", "dotnetfx35.exe"},
      {"https://dl.test/fx/b.exe#top", "b.exe"},     {"c:\\fx\\d.exe", "d.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(DotNetInstallerFileName(c.address, "35"), c.file);
  EXPECT_EQ(WithDotNetVersion("Install NET Framework 2.0", "3.5"), "Install NET Framework 3.5");
}

TEST_F(DotNetTest, PromptShowsTheDialogOrTheWarningNamingTheVersion) {
  Ini("[APPLICATION]\nName=Demo\n[Frelvane]\nDotNetDownloadBase=\n");
  Make().PromptDotNetInstall("2.0");
  // With an empty base and no per-version key there is no address, so the prompter's warning is
  // used instead of the dialog.
  ASSERT_EQ(prompter_.asked.size(), 1u);  // no address for 2.0 (no base configured at build)
  EXPECT_EQ(prompter_.asked[0], "You must install .Net Framework 2.0 to run main application.");

  prompter_.asked.clear();
  Ini("[APPLICATION]\ndotnetfx35=https://dl.test/fx/\n");
  Make().PromptDotNetInstall("3.5");
  // With an address, the dialog is shown with the version text and no warning is given.
  EXPECT_EQ(dialogs_, std::vector<std::string>{"https://dl.test/fx/ 3.5"});
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(DotNetTest, InstallerStartsOnlyWithItsHash) {
  const std::string installer = root_ + "tmp/area/dotnetfx35.exe";
  Write(installer, "installer bytes");
  const std::string digest = FileDigestHex(installer, "sha256");
  struct Case {
    std::string hashLine;
    bool started;
  } cases[] = {
      {"dotnetfx35sha256=" + digest + "\n", true},
      {"dotnetfx35sha256=" + std::string(64, '0') + "\n", false},
      {"", false},
  };
  // Only a matching dotnetfx35sha256 starts the installer; a wrong digest or no key starts nothing
  // and marks the file as not verified.
  for (const auto& c : cases) {
    elevation_.programs.clear();
    Ini("[APPLICATION]\n" + c.hashLine);
    const Status s = StartDotNetInstaller(*config_, elevation_, installer, "35");
    EXPECT_EQ(s.ok, c.started) << c.hashLine;
    if (c.started) {
      EXPECT_EQ(elevation_.programs, (std::vector<std::vector<std::string>>{{installer}}));
      // A started installer is left with owner read, write and execute only.
      EXPECT_EQ(fs::status(installer).permissions() & fs::perms::all, fs::perms::owner_all);
    } else {
      EXPECT_TRUE(elevation_.programs.empty());
      EXPECT_FALSE(InstallerVerified(s)) << c.hashLine;  // downloaded again, not started again
    }
  }
}

// A verified installer on a computer without pkexec: the start fails with that reason, and the
// file counts as verified (it is started again, not downloaded again).
TEST_F(DotNetTest, InstallerWithoutAnElevationProgramSaysWhy) {
  const std::string installer = root_ + "tmp/area/dotnetfx35.exe";
  Write(installer, "installer bytes");
  Ini("[APPLICATION]\ndotnetfx35sha256=" + FileDigestHex(installer, "sha256") + "\n");
  fs::create_directories(root_ + "emptybin");
  // PATH is saved and restored around the call so later tests still find programs; pointing it at
  // an empty folder leaves pkexec unfindable.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (root_ + "emptybin").c_str(), 1);
  PosixProcessLauncher launcher;
  PkexecElevation elevation(launcher);
  const Status s = StartDotNetInstaller(*config_, elevation, installer, "35");
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(s.code, StatusCode::NotFound);
  EXPECT_EQ(s.message, "cannot start " + installer +
                           ": no program on this computer grants administrator rights (pkexec)");
  // The hash matched, so the status still counts as verified although the start failed.
  EXPECT_TRUE(InstallerVerified(s));
}

TEST_F(DotNetTest, RunMainApplication) {
  Ini("[APPLICATION]\nApplication=demo\nName=Demo\n");
  // Without the program and with false, nothing is shown or started; with true one message names
  // the missing path.
  EXPECT_FALSE(Make().RunMainApplication(false));  // missing: nothing shown, nothing started
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_TRUE(launcher_.calls.empty());
  EXPECT_FALSE(Make().RunMainApplication(true));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_NE(prompter_.asked[0].find(app_ + "demo"), std::string::npos);

  CopyProgram(app_ + "demo");
  EXPECT_TRUE(Make().RunMainApplication(false));
  ASSERT_EQ(launcher_.calls.size(), 1u);
  EXPECT_EQ(launcher_.calls[0].argv, std::vector<std::string>{app_ + "demo"});
  // The application is started once, with no arguments, and not waited for.
  EXPECT_FALSE(launcher_.calls[0].wait);

  // A missing framework keeps the application from starting.
  fs::create_directories(root_ + "fw/v2.0.50727");
  Ini("[APPLICATION]\nApplication=demo\n[Frelvane]\nDotNetFix=4.0\nDotNetRoot=" + root_ + "fw\n");
  launcher_.calls.clear();
  EXPECT_FALSE(Make().RunMainApplication(false));
  EXPECT_TRUE(launcher_.calls.empty());
  EXPECT_EQ(dialogs_.size(), 0u);  // no address for 4.0 without a base: the warning instead
  EXPECT_EQ(prompter_.asked.back(), "You must install .Net Framework 4.0 to run main application.");
}

}  // namespace
}  // namespace frelvane
