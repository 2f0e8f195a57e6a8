// The frelvane program on a real X screen (Xvfb), driven as a user drives it: its message boxes
// answered with keys, and the program's exit status checked as a caller waiting for it sees it.
#include "process_fixture.hpp"
#include "xvfb_display.hpp"

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;

class ScreenTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
    CopyWindowLibrary();
  }

  test::XvfbDisplay screen_;
};

// A box shown and answered, then the program ends with its exit code: the application object ends
// before the program's own exit, not among the exit handlers after Qt's globals are gone.
TEST_F(ScreenTest, ProgramEndsNormallyAfterAnAnsweredBox) {
  // The appenter road without an Application says so in a box and ends with 0.
  Ini("http://127.0.0.1:9/upd.xml");
  std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Boxed Program\n";
  const pid_t program = Start({"appenter"}, screen_.name());
  const std::string box = screen_.WaitForWindow("Boxed Program");
  ASSERT_FALSE(box.empty()) << "no box appeared";
  screen_.Keys(box, {"Return"});
  EXPECT_EQ(Wait(program), 0);
}

// The tray notifier with a notification area: it stays hidden until its check finds entries, then
// shows at the bottom-right corner; "close" and Enter hide it while the program lives on; a click
// on the icon shows it again; the icon's menu ends the program with the entry count.
TEST_F(ScreenTest, TrayNotifierLivesOnInTheNotificationAreaUntilExit) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  ASSERT_TRUE(screen_.StartTrayHost()) << "trayer did not start";
  Write(nginx.www() + "two.xml",
        "<update><file path='f0' ver='1'/><file path='f1' ver='1'/></update>");
  Ini(nginx.Url("/two.xml"), "QuickCheck=0\nCheckTmSpan=60\n");
  std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Tray Program\n";
  const pid_t program = Start({"-icon"}, screen_.name());
  const std::string window = screen_.WaitForWindow("^Tray Program$");
  ASSERT_FALSE(window.empty()) << "the check's entries did not show the window";
  const auto at = screen_.WindowGeometry(window);
  EXPECT_GT(at.x, 1280 / 2);
  EXPECT_GT(at.y, 960 / 2);
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/tray_notifier_screen.png", window));
  // The icon: the program's small window in the notification area.
  std::string icon;
  for (const auto& id : screen_.WindowsOfClass("frelvane")) {
    if (screen_.WindowGeometry(id).width <= 48) icon = id;
  }
  ASSERT_FALSE(icon.empty()) << "no tray icon";

  int code = -1;
  const auto hidden = [&] { return screen_.Windows("^Tray Program$").empty(); };
  screen_.Click(window, 203, 15);  // the "close" area
  EXPECT_TRUE(test::WaitFor(hidden));
  EXPECT_TRUE(Running(program, code)) << "ended with " << code;
  screen_.Click(icon, 5, 5);
  ASSERT_FALSE(screen_.WaitForWindow("^Tray Program$").empty()) << "the icon's click";
  screen_.Keys(window, {"Return"});
  EXPECT_TRUE(test::WaitFor(hidden));
  EXPECT_TRUE(Running(program, code)) << "ended with " << code;
  // The icon's menu: "Show check window", a separator, "Exit" (the last item). Qt waits 100 ms
  // after the hidden window lost the focus before it makes the program inactive, which closes
  // a menu opened meanwhile; a click that soon after Enter (a busy program takes the two events
  // at once) is clicked again, as a user whose menu flashed away does.
  const auto menuOpen = [&] { return screen_.WindowsOfClass("frelvane").size() >= 2; };
  ASSERT_TRUE(test::WaitFor([&] {
    screen_.Click(icon, 5, 5, 3);
    return test::WaitFor(menuOpen, std::chrono::seconds(10));
  }));
  screen_.Run({"xdotool", "key", "Up", "Return"});
  EXPECT_EQ(Wait(program), 2);
}

// The wizard as a user sees it, in English and with the Chinese table, saved as screenshots of
// the screen; Escape closes it and the program ends normally.
TEST_F(ScreenTest, WizardScreenshotsInEnglishAndChinese) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Serve(nginx, "");
  OldInstallation();
  for (const std::string language : {"", "frelvanecn.lan"}) {
    SCOPED_TRACE(language);
    Ini(nginx.Url("/upd.xml"), "Language=" + language + "\n");
    const pid_t program = Start({}, screen_.name());
    const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    const auto at = screen_.WindowGeometry(wizard);
    EXPECT_GT(at.x, 0);  // centred on the screen
    EXPECT_GT(at.y, 0);
    EXPECT_TRUE(screen_.ScreenshotOfDrawn(std::string(TRX_TEST_OUTPUT_DIR) + "/wizard_screen" +
                                              (language.empty() ? "" : "_chinese") + ".png",
                                          wizard));
    screen_.Keys(wizard, {"Escape"});
    const int code = Wait(program);
    EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
  }
}

// The skinned window of a check that cannot reach its server: the failure's log lines reach the
// window's log area (saved as a screenshot); Escape closes it and the program ends normally.
TEST_F(ScreenTest, SkinnedWindowShowsTheFailedCheckInItsLog) {
  const fs::path programDir = fs::path(FRELVANE_PROGRAM).parent_path();
  fs::copy(programDir / "Harbour", app_ + "Harbour");
  Ini("http://127.0.0.1:9/upd.xml", "Skin=Harbour\n");
  const pid_t program = Start({}, screen_.name());
  const std::string window = screen_.WaitForWindow("^Frelvane$");
  ASSERT_FALSE(window.empty()) << "no skinned window";
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/skin_window_failed_screen.png", window));
  screen_.Keys(window, {"Escape"});
  const int code = Wait(program);
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
}

// A failed upgrade (the folder of lib/b.so is a file) through the wizard as a user starts it, its
// pages passed by the ticked Auto Next: the log says the update is not completed, the installation
// is unchanged, the last page is saved as a screenshot while the program waits on it, and Return
// then ends the program normally (not by a signal).
TEST_F(ScreenTest, FailedUpgradeInTheRealWizardSaysSoAndOffersOnlyFinish) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Serve(nginx, "");
  OldInstallation();
  Write(app_ + "lib", "a file where the folder of lib/b.so goes");
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\nAutoNext=1\n");
  const pid_t program = Start({}, screen_.name());
  const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
  ASSERT_FALSE(wizard.empty()) << "no wizard";
  const std::string log = app_ + "upd.log";
  ASSERT_TRUE(test::WaitFor([&] {
    return Read(log).find("Update not completed: ") != std::string::npos;
  })) << Read(log);
  int code = -1;
  EXPECT_TRUE(Running(program, code)) << "ended with " << code;
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/wizard_failed_update_screen.png", wizard));
  // The long reason (two paths that cannot wrap) must not widen the wizard past the screen's
  // edge, where its Finish button could not be reached.
  const auto frame = screen_.WindowGeometry(wizard);
  EXPECT_GE(frame.x, 0);
  EXPECT_LE(frame.x + frame.width, 1280) << "the wizard is " << frame.width << " wide";
  EXPECT_EQ(Read(app_ + "a.dll"), "old a");
  EXPECT_EQ(Read(app_ + "lib"), "a file where the folder of lib/b.so goes");
  EXPECT_FALSE(fs::exists(app_ + "made-by-command"));
  EXPECT_EQ(Read(app_ + "frelvane.xml"), "<update><file path='a.dll' ver='1'/></update>");
  screen_.Keys(wizard, {"Return"});
  code = Wait(program);
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
}

}  // namespace
}  // namespace frelvane
