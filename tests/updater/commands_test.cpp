// Update commands: command files read as steps, their confinement, programs started with an
// argument vector, the wait rule, and event commands that name command files.
#include "apply_fixture.hpp"

#include "updater/core/commands.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/state.hpp"

#include <algorithm>
#include <filesystem>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using Kind = CommandStep::Kind;

// Runs command files through a CommandRunner built on the fixture's Config, a real process
// launcher and process table, and records what the runner reports to a RecordingTarget.
class Commands : public test::ApplyFixture {
protected:
  // Makes the Config on first use; each call replaces runner_ with a new runner over the same
  // Config and window.
  CommandRunner& Runner() {
    if (!config_) MakeConfig();
    CommandServices s;
    s.config = config_.get();
    s.folders = folders_;
    s.launcher = &launcher_;
    s.processes = &RealProcessTable();
    s.killGrace = std::chrono::milliseconds(200);
    runner_ = std::make_unique<CommandRunner>(s);
    return *runner_;
  }
  // Keeps only events starting with status: and strips those seven characters, e.g. status:Kill
  // process[x],1 gives Kill process[x],1.
  std::vector<std::string> Statuses() const {
    std::vector<std::string> out;
    for (const auto& e : window_.Events()) {
      if (e.rfind("status:", 0) == 0) out.push_back(e.substr(7));
    }
    return out;
  }
  // Every call overwrites the same steps.xml in the application folder, so a case never runs steps
  // left by an earlier one.
  bool RunXml(const std::string& xml) {
    Write(app_ + "steps.xml", xml);
    return Runner().RunCommandFile(app_ + "steps.xml", &window_);
  }

  PosixProcessLauncher launcher_;
  std::unique_ptr<CommandRunner> runner_;
  test::RecordingTarget window_;
};

TEST(CommandFile, StepsInDocumentOrder) {
  const auto steps = ParseCommandFile(
      "<do><Run file='x'/><path name='a'><del file='b'/></path>"
      "<ren source='' target='t'><kill file='never'/></ren>"
      "<rename source='s' target='t'><ini file='i' app='A' key='K'/></rename>"
      "<any><shortcut file='f' shortcut='l' iconindex='3'/></any><path>  text </path></do>");
  ASSERT_TRUE(steps);
  std::vector<Kind> kinds;
  for (const auto& s : *steps) kinds.push_back(s.kind);
  // Steps are found at any depth in document order: Run in capitals, the ren with an empty source
  // and the kill inside it yield no step, while rename and steps nested in it or in an unknown
  // element do. A path element's trimmed text names the folder when it has no name attribute.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Path, Kind::Del, Kind::Rename, Kind::Ini,
                                      Kind::Shortcut, Kind::Path}));
  EXPECT_EQ((*steps)[0].path, "a");
  EXPECT_EQ((*steps)[4].iconindex, "3");
  EXPECT_EQ((*steps)[5].path, "text");
}

TEST(CommandFile, MalformedRunsNothing) {
  // A missing closing tag or an empty text gives no steps at all, so nothing of a damaged file
  // runs.
  EXPECT_FALSE(ParseCommandFile("<do><path name='a'></do>"));
  EXPECT_FALSE(ParseCommandFile(""));
  // A path text past the cap names no folder.
  EXPECT_EQ(ParseCommandFile("<path>" + std::string(5000, 'a') + "</path>")->at(0).path, "");
}

TEST(CommandFile, WaitRule) {
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"yes", true}, {"true", true}, {"TRUE", true},   {"nowait", false},
      {"no", false}, {"0", false},  {"", false},    {"false", false}, {"n", false},
  };
  // 1, yes and true (TRUE too) mean wait; the other texts shown, the empty one included, do not.
  for (const auto& [text, wait] : cases) EXPECT_EQ(CommandWaitText(text), wait) << text;
}

TEST_F(Commands, FolderAndEmptyIniValue) {
  const std::string before = "[Main]\r\nMode=fast\r\nName=x\r\n[Other]\r\nMode=1\r\n";
  Write(app_ + "app.ini", before);
  ASSERT_TRUE(
      RunXml("<cmds><path name='{app}data\\cache'/>"
             "<ini file='{app}app.ini' app='Main' key='Mode' value=''/></cmds>"));
  EXPECT_TRUE(fs::is_directory(app_ + "data/cache"));
  EXPECT_FALSE(fs::exists(app_ + "data/cache/1.txt"));
  // An ini step with an empty value removes the key from its own section only: Mode under Other
  // stays.
  EXPECT_EQ(Read(app_ + "app.ini"), "[Main]\r\nName=x\r\n[Other]\r\nMode=1\r\n");
  const auto texts = Statuses();
  ASSERT_EQ(texts.size(), 2u);
  // Each step reports one status with its result after the comma; the backslash in the folder path
  // became a slash, and the ini file appears by its name only.
  EXPECT_EQ(texts[0], "Create directory[" + app_ + "data/cache],1");
  EXPECT_EQ(texts[1], "Empty ini[app.ini][Mode],1");
}

TEST_F(Commands, PathsOutsideTheAllowedFoldersAreRefused) {
  fs::create_directories(root_ + "x/keep");
  Write(app_ + "src.txt", "s");
  Write(app_ + "file.txt", "f");
  struct Case {
    std::string xml;
    std::string mustStay;
  };
  const Case cases[] = {
      {"<del path='{app}../x'/>", root_ + "x/keep"},
      {"<del path='{app}'/>", app_ + "file.txt"},
      {"<ren source='{app}src.txt' target='/etc/x-frelvane-test'/>", app_ + "src.txt"},
      {"<ren source='/etc/hostname' target='{app}h'/>", "/etc/hostname"},
      {"<del file='" + root_ + "x/keep/../../app/file.txt/../../x'/>", root_ + "x/keep"},
      {"<ini file='/tmp/frelvane-test.ini' app='A' key='K' value='V'/>", ""},
  };
  for (const auto& c : cases) {
    logged_.clear();
    // Each case leaves the application folder through .., names a full path elsewhere, or deletes
    // the application folder itself; the step must not run and refused[ must be logged.
    RunXml("<c>" + c.xml + "</c>");
    if (!c.mustStay.empty()) {
      EXPECT_TRUE(fs::exists(c.mustStay)) << c.xml;
    }
    EXPECT_TRUE(LoggedContains("refused[")) << c.xml;
  }
  EXPECT_FALSE(fs::exists("/etc/x-frelvane-test"));
  EXPECT_FALSE(fs::exists("/tmp/frelvane-test.ini"));
  EXPECT_FALSE(fs::exists(app_ + "h"));

  // Inside the application folder: allowed (an ini is written into an existing folder).
  fs::create_directories(app_ + "sub");
  // The same step kinds run when every path stays inside the application folder.
  RunXml(
      "<c><ini file='{app}sub/a.ini' app='A' key='K' value='V'/>"
      "<del path='{app}data'/><ren source='{app}src.txt' target='{app}moved.txt'/></c>");
  EXPECT_EQ(Read(app_ + "sub/a.ini"), "[A]\r\nK=V\r\n");
  EXPECT_TRUE(fs::exists(app_ + "moved.txt"));
  EXPECT_FALSE(fs::exists(app_ + "src.txt"));
}

TEST_F(Commands, ArgumentsArriveLiterally) {
  const std::string echo = CopyProgram(app_ + "bin/echo-args");
  // Quotes group words but no shell is involved: the program gets each word with ;, $HOME and &&
  // unchanged.
  ASSERT_TRUE(
      RunXml("<c><run file='{app}bin/echo-args' waitclose='1' "
             "param='\"a b\" c\\d \"; rm -rf x\" $HOME &amp;&amp;'/></c>"));
  ASSERT_TRUE(WaitForFile(echo + ".out"));
  // Each argument followed by a NUL: 3+3+10+5+2 characters and 5 NULs make 28 bytes.
  const std::string expected = std::string("a b\0c\\d\0; rm -rf x\0$HOME\0&&\0", 28);
  EXPECT_EQ(Read(echo + ".out"), expected);
  EXPECT_EQ(Statuses().at(0), "Run file[echo-args][\"a b\" c\\d \"; rm -rf x\" $HOME &&],1");
}

TEST_F(Commands, WaitCloseTable) {
  const std::string sleeper = CopyProgram(app_ + "sleeper");
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"yes", true}, {"true", true}, {"nowait", false},
      {"no", false}, {"0", false},  {"", false},
  };
  for (const auto& [text, wait] : cases) {
    fs::remove(sleeper + ".done");
    fs::remove(sleeper + ".ready");
    // The program is named without {app} and still found. With waiting its .done file exists when
    // the step returns; without, the step returns before the program has written it.
    RunXml(std::string("<c><run file='sleeper' param='300' waitclose='") + text + "'/></c>");
    EXPECT_EQ(fs::exists(sleeper + ".done"), wait) << text;
    ASSERT_TRUE(WaitForFile(sleeper + ".done")) << text;  // the next case starts clean
  }
}

TEST_F(Commands, MissingProgramIsSkippedSilently) {
  RunXml("<c><run file='{app}missing'/></c>");
  // A run step whose program does not exist reports no status.
  EXPECT_TRUE(Statuses().empty());
}

TEST_F(Commands, KillEndsTheProgramByExactPath) {
  const std::string stubborn = CopyProgram(app_ + "stubborn");
  LaunchRequest r;
  r.argv = {stubborn};
  ASSERT_TRUE(launcher_.Launch(r).started);
  ASSERT_TRUE(WaitForFile(stubborn + ".ready"));
  // The program started directly is found by its exact path as one process.
  ASSERT_EQ(FindProcessesByPath(RealProcessTable(), stubborn).size(), 1u);
  RunXml("<c><kill file='{app}stub'/></c>");  // a prefix names another program
  EXPECT_EQ(FindProcessesByPath(RealProcessTable(), stubborn).size(), 1u);
  RunXml("<c><kill file='{app}stubborn'/></c>");
  EXPECT_TRUE(FindProcessesByPath(RealProcessTable(), stubborn).empty());
  EXPECT_EQ(Statuses().back(), "Kill process[" + stubborn + "],1");
}

TEST_F(Commands, ShortcutStepWritesADesktopFile) {
  CopyProgram(app_ + "tool");
  Write(app_ + "tool.png", "png");
  RunXml(
      "<c><shortcut file='{app}tool' shortcut='{desktop}/Tool.lnk' "
      "shortcuticon='{app}tool.png' iconindex='3'/></c>");
  // The .lnk name becomes a .desktop file: Exec quotes the program, Path is the application folder
  // without its trailing slash, and the icon index goes into an X-Frelvane key.
  EXPECT_EQ(Read(root_ + "desk/Tool.desktop"),
            "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + app_ +
                "tool\"\nPath=" + app_.substr(0, app_.size() - 1) + "\nIcon=" + app_ +
                "tool.png\nX-Frelvane-IconIndex=3\nTerminal=false\n");
}

// A command file that runs itself, a cycle of two and a chain deeper than the limit: each file's
// other steps run once, the refusal is logged and the caller goes on.
TEST_F(Commands, CommandFilesThatRunThemselvesStopOnce) {
  // Counts the folder statuses for one name, which tells how often a file's first step ran.
  auto count = [this](const std::string& folder) {
    const auto all = Statuses();
    return std::count(all.begin(), all.end(), "Create directory[" + app_ + folder + "],1");
  };
  // ./self.xml names the same file as self.xml in another spelling, so the running-file check must
  // compare resolved paths.
  Write(app_ + "self.xml",
        "<c><path name='{app}self-marker'/><run file='{app}./self.xml'/>"
        "<path name='{app}self-after'/></c>");
  Write(app_ + "a.xml", "<c><path name='{app}a-marker'/><run file='{app}b.xml'/></c>");
  Write(app_ + "b.xml", "<c><path name='{app}b-marker'/><run file='{app}a.xml'/></c>");
  // The call still succeeds: the refused nested run only skips that step, and self-after runs.
  EXPECT_TRUE(Runner().RunCommand("{app}self.xml", "", "", &window_, false, true));
  EXPECT_EQ(count("self-marker"), 1);
  EXPECT_EQ(count("self-after"), 1);
  EXPECT_TRUE(LoggedContains("Command file not run[" + app_ + "self.xml]: it is already running"));
  // In the cycle a runs b, and b's run of a is refused, so each marker is made once.
  Runner().RunCommand("{app}a.xml", "", "", &window_, false, true);
  EXPECT_EQ(count("a-marker"), 1);
  EXPECT_EQ(count("b-marker"), 1);

  // A chain of distinct files stops at the depth limit.
  const int files = static_cast<int>(kMaxCommandFileDepth) + 3;
  for (int i = 0; i < files; ++i) {
    const std::string n = std::to_string(i);
    Write(app_ + "chain" + n + ".xml", "<c><path name='{app}chain" + n +
                                           "'/><run file='{app}chain" + std::to_string(i + 1) +
                                           ".xml'/></c>");
  }
  Runner().RunCommand("{app}chain0.xml", "", "", &window_, false, true);
  for (int i = 0; i < files; ++i) {
    EXPECT_EQ(count("chain" + std::to_string(i)),
              i < static_cast<int>(kMaxCommandFileDepth) ? 1 : 0)
        << i;
  }
  EXPECT_TRUE(LoggedContains("nested more than"));
}

TEST_F(Commands, ProgramsStartAsTheGivenUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can start a program as another user";
  const std::string out = root_ + "open/";
  fs::create_directories(out);
  // The output folder is opened to all, so user 65534 can write there.
  fs::permissions(out, fs::perms::all);
  // Writing to t and then renaming it means WaitForFile sees who only once it is complete.
  Write(app_ + "who.sh", "#!/bin/sh\n{ id -u; id -g; id -G; echo \"$HOME\"; } > " + out +
                             "t && mv " + out + "t " + out + "who\n");
  ::chmod((app_ + "who.sh").c_str(), 0755);
  UserIdentity nobody;
  nobody.uid = 65534;
  nobody.gid = 65534;
  nobody.groups = {65534};
  nobody.environment = {"HOME=/nonexistent", "PATH=/usr/bin:/bin"};
  ASSERT_TRUE(Runner().RunCommandAs("{app}who.sh", "", nobody));
  ASSERT_TRUE(WaitForFile(out + "who"));
  // uid, gid and the group list are all 65534, and HOME comes from the given environment, not from
  // the caller's.
  EXPECT_EQ(Read(out + "who"), "65534\n65534\n65534\n/nonexistent\n");
}

TEST_F(Commands, EventCommandNamingACommandFileRunsItsSteps) {
  Write(app_ + "upd.ini", "[UpdateEvent]\nUpdateCheckRemoteOk={app}onok.xml\n");
  Write(app_ + "onok.xml", "<c><path name='{app}made'/></c>");
  MakeConfig();
  Notifier notifier(app_);
  DownLoadList list;
  notifier.AttachTo(list, config_.get(), Runner().EventRunner());
  // Setting the state makes the notifier find UpdateCheckRemoteOk under UpdateEvent, and since it
  // names an xml file, the runner runs its steps and creates the folder.
  list.SetState(UpdateCheckRemoteOk);
  EXPECT_TRUE(fs::is_directory(app_ + "made"));
}

}  // namespace
}  // namespace frelvane
