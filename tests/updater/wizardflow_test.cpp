// The wizard's page rules without windows: buttons per state, where Next leads, the finish
// routine, list tool tips, the settings menu on a test program folder, and the two helpers of the
// local-file page (Retry/Cancel on a locked file, closing the main program).
#include "apply_fixture.hpp"

#include "updater/core/localcheck.hpp"
#include "updater/core/settingsmenu.hpp"
#include "updater/core/state.hpp"
#include "updater/core/wizardflow.hpp"

#include <cerrno>
#include <filesystem>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Welcome buttons follow the state, the entry count and offline mode. Offline with no entries
// offers Back and Next, a remote OK with entries offers Next, a running check offers none, and an
// error or an OK with zero entries offers only Finish.
TEST(WizardFlow, WelcomeButtonsFollowStateEntriesAndOfflineMode) {
  struct Case {
    int state, count;
    bool offline;
    int buttons;
  };
  for (const Case& c : {Case{UpdateNone, 0, true, kButtonBack | kButtonNext},
                        Case{UpdateCheckRemoteOk, 3, false, kButtonNext},
                        Case{UpdateCheckRemote, 0, false, kButtonsNone},
                        Case{UpdateCheckRemoteError, 0, false, kButtonFinish},
                        Case{UpdateCheckRemoteOk, 0, false, kButtonFinish}}) {
    EXPECT_EQ(WelcomeButtons(c.state, c.count, c.offline), c.buttons) << c.state << " " << c.count;
  }
  EXPECT_FALSE(WelcomeCanGoNext(UpdateCheckRemoteError));
  EXPECT_TRUE(WelcomeCanGoNext(UpdateCheckRemoteOk));
  // With false, the text key depends on the state; with true and an OK state, the key is the
  // continue-as-administrator text.
  EXPECT_EQ(WelcomeEmptyListKey(false, UpdateCheckRemoteOk), "Find no file need to upgraded.");
  EXPECT_EQ(WelcomeEmptyListKey(false, UpdateCheckRemoteError),
            "error when download the list file.");
  EXPECT_EQ(WelcomeEmptyListKey(true, UpdateCheckRemoteOk), "continue update as administrator");
}

// With an entry error on the local-file page, Next either restarts elevated or asks to check
// again, depending on the second argument; only UpdateCheckLocalOk goes straight on.
TEST(WizardFlow, LocalFileAndFinishRules) {
  EXPECT_EQ(LocalFileButtons(UpdateDownloadOk, true), kButtonBack | kButtonNext);
  EXPECT_EQ(LocalFileButtons(UpdateDownloadOk, false), kButtonsNone);
  EXPECT_EQ(LocalFileButtons(UpdateCheckLocalError, false), kButtonBack | kButtonNext);
  EXPECT_EQ(LocalFileNext(UpdateCheckLocalError, true), LocalFileNextAction::RestartElevated);
  EXPECT_EQ(LocalFileNext(UpdateCheckLocalOk, false), LocalFileNextAction::Go);
  EXPECT_EQ(LocalFileNext(UpdateCheckLocalError, false), LocalFileNextAction::AskCheckAgain);
  EXPECT_EQ(FinishButtons(UpdateCopy), kButtonDisabledFinish);
  EXPECT_EQ(FinishButtons(UpdateCopyError), kButtonFinish);
  EXPECT_EQ(FinishButtons(UpdateCopyOk), kButtonBack | kButtonFinish);
  // A failed upgrade neither offers the program nor finishes by itself.
  EXPECT_FALSE(FinishTakesUpgradeEnd(UpdateCopyError));
  EXPECT_FALSE(FinishTakesUpgradeEnd(UpdateCopy));
  EXPECT_TRUE(FinishTakesUpgradeEnd(UpdateCopyOk));
}

// When a reboot is needed, the routine asks exactly once: Yes restarts, No declines, and the
// program runs in neither case. Without a reboot nothing is asked, and the run box alone decides
// whether the main program starts.
TEST(WizardFlow, FinishRoutineAsksBeforeARebootAndOtherwiseRunsTheProgram) {
  struct Case {
    bool reboot;
    Answer answer;
    bool runBox;
    FinishOutcome outcome;
    int reboots, runs;
  };
  for (const Case& c : {Case{true, Answer::No, true, FinishOutcome::RebootDeclined, 0, 0},
                        Case{true, Answer::Yes, true, FinishOutcome::RebootRequested, 1, 0},
                        Case{false, Answer::No, true, FinishOutcome::ApplicationStarted, 0, 1},
                        Case{false, Answer::No, false, FinishOutcome::Nothing, 0, 0}}) {
    test::FakePrompter prompter;
    prompter.answer = c.answer;
    int reboots = 0, runs = 0;
    FinishActions a;
    a.prompter = &prompter;
    a.rebootNeeded = c.reboot;
    // Both stubs count their calls and return true.
    a.restartComputer = [&] { return ++reboots > 0; };
    a.runMainApplication = [&] { return ++runs > 0; };
    EXPECT_EQ(RunFinishRoutine(a, c.runBox), c.outcome);
    EXPECT_EQ(reboots, c.reboots);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(prompter.asked.size(), c.reboot ? 1u : 0u);
  }
}

// Empty text gives no tip, up to 79 characters pass unchanged, and 80 or more are cut to 75 plus
// "... " with its trailing space, so 100 characters become a 79-character tip.
TEST(WizardFlow, ToolTipsCutLongCellTexts) {
  EXPECT_FALSE(ListToolTip("").has_value());
  EXPECT_EQ(*ListToolTip(std::string(79, 'a')), std::string(79, 'a'));
  EXPECT_EQ(*ListToolTip(std::string(80, 'b')), std::string(75, 'b') + "... ");
  EXPECT_EQ(*ListToolTip(std::string(100, 'c')), std::string(75, 'c') + "... ");
}

TEST(WizardFlow, PicturesAreTriedInFormatOrder) {
  EXPECT_EQ(WizardImageCandidates("/p/app", "FrelvaneLog"),
            (std::vector<std::string>{"/p/app/FrelvaneLog.bmp", "/p/app/FrelvaneLog.jpg",
                                      "/p/app/FrelvaneLog.gif", "/p/app/FrelvaneLog.png"}));
}

// Skin makes a folder under app_, which has a skin.ini unless withIni is false; Find searches the
// items and their children depth first for an id.
class SettingsMenuTest : public test::ApplyFixture {
protected:
  void Skin(const std::string& name, bool withIni = true) {
    fs::create_directories(app_ + name);
    if (withIni) Write(app_ + name + "/skin.ini", "[Skin]\n");
  }
  void Ini(const std::string& text) { Write(app_ + "upd.ini", text); }
  static const SettingsMenuItem* Find(const std::vector<SettingsMenuItem>& items, int id) {
    for (const auto& i : items) {
      if (i.id == id) return &i;
      if (const auto* c = Find(i.children, id)) return c;
    }
    return nullptr;
  }
};

// Red has no skin.ini and is left out. "apple" sorts before "Blue", so the order ignores case.
// Skin= empty ticks the wizard style. Choosing the second skin writes Skin=Blue with no message,
// and the wizard style then clears Skin and returns the next-run message.
TEST_F(SettingsMenuTest, SkinFoldersNeedASkinIniAndTheWizardIsTickedWithoutASkin) {
  Skin("Blue");
  Skin("Red", false);
  Skin("apple");
  Ini("[Frelvane]\nSkin=\n");
  SettingsMenu menu(MakeConfig(), EnglishLanguage());
  const auto items = menu.Build();
  EXPECT_EQ(menu.skins(), (std::vector<std::string>{"apple", "Blue"}));
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items.back().text, "Skin");
  EXPECT_TRUE(Find(items, kSettingsWizardStyle)->checked);
  EXPECT_EQ(Find(items, kSettingsFirstSkin + 1)->text, "Blue");

  const SettingsOutcome out = menu.HandleCommand(kSettingsFirstSkin + 1);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "Blue");
  auto again = menu.Build();
  EXPECT_FALSE(Find(again, kSettingsWizardStyle)->checked);
  EXPECT_TRUE(Find(again, kSettingsFirstSkin + 1)->checked);
  EXPECT_TRUE(out.message.empty());

  EXPECT_EQ(menu.HandleCommand(kSettingsWizardStyle).message, "Ok,Your changes will run in next.");
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "");
}

// Skin=2 ticks neither the wizard style nor the first skin. With no skin folders the menu has only
// four items, the Skin submenu is missing, and the version and make-package commands still answer.
TEST_F(SettingsMenuTest, SkinTwoTicksNothingAndNoFoldersGiveNoPopup) {
  Ini("[Frelvane]\nSkin=2\n");
  Skin("Blue");
  SettingsMenu menu(MakeConfig(), EnglishLanguage());
  const auto items = menu.Build();
  EXPECT_FALSE(Find(items, kSettingsWizardStyle)->checked);
  EXPECT_FALSE(Find(items, kSettingsFirstSkin)->checked);

  fs::remove_all(app_ + "Blue");
  SettingsMenu bare(*config_, EnglishLanguage());
  const auto plain = bare.Build();
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain[0].id, kSettingsVersion);
  EXPECT_TRUE(plain[1].separator);
  EXPECT_EQ(plain[2].id, kSettingsAutoNext);
  EXPECT_EQ(plain[3].id, kSettingsAutoFinish);
  EXPECT_EQ(bare.HandleCommand(kSettingsVersion).message, "Current version is:1.00");
  EXPECT_TRUE(bare.HandleCommand(kSettingsMakePackage).makePackage);
}

// All sixty skins s100..s159 are listed, but only ids up to kSettingsLastSkin act. The last acting
// id selects s149, the fiftieth in sorted order, while kSettingsFirstSkin + 60 leaves Skin empty.
TEST_F(SettingsMenuTest, SixtySkinsAreListedAndOnlyFiftyAct) {
  for (int i = 0; i < 60; ++i) Skin("s" + std::to_string(100 + i));
  Ini("[Frelvane]\n");
  SettingsMenu menu(MakeConfig(), EnglishLanguage());
  const auto items = menu.Build();
  EXPECT_EQ(items.back().children.size(), 62u);  // wizard, separator, sixty skins
  menu.HandleCommand(kSettingsFirstSkin + 60);   // 40165
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "");
  menu.HandleCommand(kSettingsLastSkin);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "Skin"), "s149");
}

// "yes" counts as ticked and a toggle writes "false"; an AutoFinish that is not set toggles to
// "true".
TEST_F(SettingsMenuTest, AutoNextYesIsTickedAndTheMenuWritesFalse) {
  Ini("[Frelvane]\nAutoNext=yes\n");
  SettingsMenu menu(MakeConfig(), EnglishLanguage());
  EXPECT_TRUE(Find(menu.Build(), kSettingsAutoNext)->checked);
  menu.HandleCommand(kSettingsAutoNext);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "AutoNext"), "false");
  EXPECT_FALSE(Find(menu.Build(), kSettingsAutoNext)->checked);
  menu.HandleCommand(kSettingsAutoFinish);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "AutoFinish"), "true");
}

// Lists the stored processes; Terminate only counts its calls and always reports success.
class FakeTable final : public IProcessTable {
public:
  std::vector<ProcessInfo> processes;
  int terminated = 0;
  std::vector<ProcessInfo> List() override { return processes; }
  bool Terminate(int, std::chrono::milliseconds) override { return ++terminated > 0; }
};

// folderAccess answers EROFS for the first readOnlyTests_ checks and 0 afterwards, so a file looks
// locked for a chosen number of checks.
class LocalHelpersTest : public test::ApplyFixture {
protected:
  LocalCheck& Make() {
    MakeConfig();
    LocalCheckServices s;
    s.config = config_.get();
    s.folders = folders_;
    s.prompter = &prompter_;
    s.processes = &table_;
    s.folderAccess = [this](const std::string&) {
      ++tests_;
      return tests_ <= readOnlyTests_ ? EROFS : 0;
    };
    check_ = std::make_unique<LocalCheck>(s);
    return *check_;
  }
  FakeTable table_;
  int tests_ = 0, readOnlyTests_ = 0;
  std::unique_ptr<LocalCheck> check_;
};

// Two failed checks answered with Retry need three checks and two Retry/Cancel prompts naming the
// file. Cancel gives up after one prompt. With the second argument false, the first failing check
// already gives false.
TEST_F(LocalHelpersTest, RetryTestsAgainUntilTheFileIsFreeAndCancelGivesUp) {
  Write(app_ + "a.dll", "x");
  readOnlyTests_ = 2;
  prompter_.answer = Answer::Retry;
  EXPECT_TRUE(Make().CheckFileWritableWithRetry(app_ + "a.dll", true));
  EXPECT_EQ(tests_, 3);
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[0], "Can't overwrite the file,Please close it.\n" + app_ + "a.dll");
  EXPECT_EQ(prompter_.buttons[0], Buttons::RetryCancel);

  tests_ = 0;
  prompter_.asked.clear();
  prompter_.answer = Answer::Cancel;
  EXPECT_FALSE(check_->CheckFileWritableWithRetry(app_ + "a.dll", true));
  EXPECT_EQ(prompter_.asked.size(), 1u);
  tests_ = 0;
  EXPECT_FALSE(check_->CheckFileWritableWithRetry(app_ + "a.dll", false));
}

// An empty Application name ends nothing, even though one process runs at the application folder
// path. "demo" does not match "/x/mydemo", and only a process at exactly the canonical app_ +
// "demo" is terminated. Each call returns true.
TEST_F(LocalHelpersTest, ClosingTheMainProgramEndsOnlyItsExactPath) {
  table_.processes.push_back({4242, geteuid(), "/x/mydemo"});
  table_.processes.push_back({4243, geteuid(), fs::weakly_canonical(app_).string()});
  Write(app_ + "upd.ini", "[APPLICATION]\nApplication=\n");
  EXPECT_TRUE(Make().CloseMainProgram(nullptr));
  EXPECT_EQ(table_.terminated, 0);

  Write(app_ + "upd.ini", "[APPLICATION]\nApplication=demo\n");
  EXPECT_TRUE(Make().CloseMainProgram(nullptr));
  EXPECT_EQ(table_.terminated, 0);

  table_.processes.push_back({4244, geteuid(), fs::weakly_canonical(app_ + "demo").string()});
  EXPECT_TRUE(check_->CloseMainProgram(nullptr));
  EXPECT_EQ(table_.terminated, 1);
}

}  // namespace
}  // namespace frelvane
