// The frelvane program on a real X screen (Xvfb), driven as a user drives it: its message boxes
// answered with keys, and the program's exit status checked as a caller waiting for it sees it.
#include "process_fixture.hpp"
#include "updater/core/updateapp.hpp"
#include "xvfb_display.hpp"

#include <linux/fs.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sys/ioctl.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessTest;

// Sets or clears a file's immutable flag (a file nobody may replace, root included); false when
// the file system or the user's rights refuse.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// The icon a message box shows, read from its pixels: the colour of the picture at its top left
// (Qt's icons: information blue, warning yellow, error red; a plain box shows none).
enum class BoxIcon { None, Information, Warning, Error };

std::ostream& operator<<(std::ostream& out, BoxIcon icon) {
  static const char* const names[] = {"no icon", "information", "warning", "error"};
  return out << names[static_cast<int>(icon)];
}

BoxIcon IconOf(const test::XvfbDisplay::Picture& box) {
  int counts[4] = {};
  for (int y = 0; y < std::min(box.height, 80); ++y) {
    for (int x = 0; x < std::min(box.width, 80); ++x) {
      const long c = box.At(x, y);
      const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
      const int high = std::max({r, g, b}), low = std::min({r, g, b});
      if (high < 100 || high - low < high / 2) continue;  // dark or grey
      double hue = high == r   ? 60.0 * (g - b) / (high - low)
                   : high == g ? 120 + 60.0 * (b - r) / (high - low)
                               : 240 + 60.0 * (r - g) / (high - low);
      if (hue < 0) hue += 360;
      if (hue < 20 || hue > 340) ++counts[static_cast<int>(BoxIcon::Error)];
      if (hue >= 25 && hue <= 70) ++counts[static_cast<int>(BoxIcon::Warning)];
      if (hue >= 190 && hue <= 250) ++counts[static_cast<int>(BoxIcon::Information)];
    }
  }
  const int* most = std::max_element(counts, counts + 4);
  return *most < 40 ? BoxIcon::None : static_cast<BoxIcon>(most - counts);
}

// The share of pure white pixels in the rectangle from (left, top) to (right, bottom) inclusive.
double WhiteShare(const test::XvfbDisplay::Picture& picture, int left, int top, int right,
                  int bottom) {
  int white = 0, all = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x, ++all) white += picture.At(x, y) == 0xFFFFFF;
  }
  return all == 0 ? 0.0 : static_cast<double>(white) / all;
}

struct QRectLike {
  int left, top, right, bottom;
};

// The rows of a window that hold a white field (a line edit), as bands of rows: each band's rows
// and the field's inside from left to right.
std::vector<QRectLike> FieldBands(const test::XvfbDisplay::Picture& picture) {
  std::vector<QRectLike> bands;
  bool open = false;
  for (int y = 0; y < picture.height; ++y) {
    int count = 0, left = picture.width, right = -1;
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) != 0xFFFFFF) continue;
      ++count;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    const bool field = count >= 60;
    if (field && !open) bands.push_back({left, y, right, y});
    if (field) {
      QRectLike& b = bands.back();
      b = {std::min(b.left, left), b.top, std::max(b.right, right), y};
    }
    open = field;
  }
  return bands;
}

// The lines of text (dark pixels) in a rectangle, top to bottom, each as the extent of its ink.
std::vector<QRectLike> TextLines(const test::XvfbDisplay::Picture& picture, const QRectLike& in) {
  std::vector<QRectLike> lines;
  bool open = false;
  for (int y = in.top; y <= in.bottom; ++y) {
    int left = in.right + 1, right = -1;
    for (int x = in.left; x <= in.right; ++x) {
      const long c = picture.At(x, y);
      if (c < 0 || (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) >= 3 * 80) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    const bool ink = right >= 0;
    if (ink && !open) lines.push_back({left, y, right, y});
    if (ink) {
      QRectLike& l = lines.back();
      l = {std::min(l.left, left), l.top, std::max(l.right, right), y};
    }
    open = ink;
  }
  return lines;
}

class ScreenTest : public ProcessTest {
protected:
  void SetUp() override {
    ProcessTest::SetUp();
    if (!screen_.available()) GTEST_SKIP() << "Xvfb is not available";
    CopyWindowLibrary();
  }

  // The question box with the title: a visible window of that title other than the minimal
  // window (fixed at 300 x 65), which the appenter road shows with the same title while it checks.
  std::string WaitForBox(const std::string& title,
                         std::chrono::seconds deadline = test::kScreenDeadline) const {
    std::string box;
    test::WaitFor(
        [&] {
          for (const auto& id : screen_.Windows(title)) {
            const auto g = screen_.WindowGeometry(id);
            if (g.width > 0 && !(g.width == 300 && g.height == 65)) box = id;
          }
          return !box.empty();
        },
        deadline);
    return box;
  }
  // The program's visible windows and their titles, for a failure message.
  std::string SeenWindows() const {
    std::string seen;
    for (const auto& id : screen_.WindowsOfClass("frelvane")) {
      seen += " \"" + screen_.WindowName(id) + "\"";
    }
    return seen.empty() ? " none" : seen;
  }
  // Answers the box until it is gone: a key or click that reaches a box before it takes input is
  // lost. The box is looked for by its id, since the window after it may carry its title.
  bool AnswerUntilGone(const std::string& box, const std::string& title,
                       const std::function<void()>& answer) const {
    const auto gone = [&] {
      const auto ids = screen_.Windows(title);
      return std::find(ids.begin(), ids.end(), box) == ids.end();
    };
    return test::WaitFor([&] {
      if (gone()) return true;
      answer();
      return test::WaitFor(gone, std::chrono::seconds(5));
    });
  }
  // Clicks the button of a message box counted from the right (0: the rightmost); the buttons of
  // Qt's boxes are 80 x 24 at 6 pixels apart, 11 pixels from the right and bottom edges.
  void ClickBoxButton(const std::string& box, int fromRight) const {
    const auto g = screen_.WindowGeometry(box);
    screen_.Click(box, g.width - 51 - fromRight * 86, g.height - 24);
  }

  // Starts the tray notifier of "Tray Program", whose check finds two entries and so shows its
  // window; errFile as Start takes it.
  pid_t StartTrayNotifier(test::NginxServer& nginx, const std::string& errFile = "") {
    Write(nginx.www() + "two.xml",
          "<update><file path='f0' ver='1'/><file path='f1' ver='1'/></update>");
    Ini(nginx.Url("/two.xml"), "QuickCheck=0\nCheckTmSpan=60\n");
    std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Tray Program\n";
    return Start({"-icon"}, screen_.name(), errFile);
  }

  // Starts a notification area and the tray notifier (as StartTrayNotifier) and waits for the
  // window its check's entries show; "" (the test failed, saying why) when either did not come.
  std::string ShowTrayNotifier(test::NginxServer& nginx, pid_t& program) {
    if (!screen_.StartTrayHost()) {
      ADD_FAILURE() << "trayer did not start";
      return {};
    }
    program = StartTrayNotifier(nginx);
    const std::string window = screen_.WaitForWindow("^Tray Program$");
    if (window.empty()) ADD_FAILURE() << "the check's entries did not show the window";
    return window;
  }

  // Waits until the program's window with the title is drawn, ends the X server under it, and
  // expects the program to end on its own, by no signal and with no sanitizer report in errFile.
  void ExpectEndsWhenTheDisplayGoes(pid_t program, const std::string& title,
                                    const std::string& errFile) {
    const std::string window = screen_.WaitForWindow(title);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    ASSERT_TRUE(screen_.ScreenshotOfDrawn(root_ + "drawn.png", window));
    screen_.Stop();
    const int code = Wait(program);
    const std::string output = Read(errFile);
    EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code << "\n" << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
  }

  // Opens the offline-package dialog from the wizard's Settings menu (its last item) and expects
  // its texts in simplified Chinese, as the program's accessibility tree shows them.
  void ExpectChinesePackageDialog(const std::string& wizard) {
    const std::string title =
        "^\xE5\x88\xB6\xE4\xBD\x9C\xE7\xA6\xBB\xE7\xBA\xBF\xE6\x9B\xB4\xE6\x96\xB0\xE5\x8C\x85$";
    std::string dialog;
    EXPECT_TRUE(test::ChooseWizardSetting(screen_, wizard, "Up", [&] {
      dialog = screen_.WaitForWindow(title);
      return !dialog.empty();
    })) << "no package dialog with a Chinese title";
    if (dialog.empty()) return;
    const std::vector<std::string> expected = {
        "\xE5\x88\xB6\xE4\xBD\x9C\xE5\xB7\xAE\xE5\xBC\x82\xE6\x9B\xB4\xE6\x96\xB0\xE5\x8C"
        "\x85",  // with difference
        "\xE5\x88\xB6\xE4\xBD\x9C\xE5\x8C\x85\xE5\x90\xAB\xE5\x85\xA8\xE9\x83\xA8\xE6\x96"
        "\x87\xE4\xBB\xB6\xE7\x9A\x84\xE6\x9B\xB4\xE6\x96\xB0\xE5\x8C\x85",  // with all file
        "\xE8\xBE\x93\xE5\x87\xBA\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x9A",      // out file:
        "\xE9\xBB\x98\xE8\xAE\xA4\xE8\xB7\xAF\xE5\xBE\x84\xEF\xBC\x9A",      // default path:
        "1 "
        "\xE4\xB8\xAA\xE6\x96\x87\xE4\xBB\xB6\xE9\x9C\x80\xE8\xA6\x81\xE6\x9B\xB4\xE6\x96"
        "\xB0\xE3\x80\x82",  // 1 files update.
    };
    std::vector<test::XvfbDisplay::Accessible> all;
    std::vector<std::string> missing;
    EXPECT_TRUE(test::WaitFor([&] {
      all = screen_.AccessibleObjects();
      missing.clear();
      for (const auto& text : expected) {
        if (std::none_of(all.begin(), all.end(), [&](const auto& a) { return a.name == text; }))
          missing.push_back(text);
      }
      return missing.empty();
    })) << "not shown: "
        << (missing.empty() ? "" : missing.front());
    EXPECT_TRUE(screen_.ScreenshotOfDrawn(
        std::string(TRX_TEST_OUTPUT_DIR) + "/make_package_dialog_chinese_screen.png", dialog));
    screen_.Keys(dialog, {"Escape"});
    EXPECT_TRUE(test::WaitFor([&] { return screen_.Windows(title).empty(); }));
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

// Under each built-in Chinese table a box's own button speaks the table's language, read from the
// program's accessibility tree: the appenter road without an Application says so in a box with OK.
TEST_F(ScreenTest, BoxButtonReadsInTheChineseTablesLanguage) {
  if (!screen_.StartSessionBus(root_ + "run")) GTEST_SKIP() << "no session bus";
  env_.push_back({"DBUS_SESSION_BUS_ADDRESS", screen_.sessionBus()});
  env_.push_back({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"});
  struct Case {
    const char* language;
    const char* ok;
  } cases[] = {{"frelvanecn.lan", "\xE7\xA1\xAE\xE5\xAE\x9A"},    // simplified
               {"frelvanebig.lan", "\xE7\xA2\xBA\xE5\xAE\x9A"}};  // traditional
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Ini("http://127.0.0.1:9/upd.xml", std::string("Language=") + c.language + "\n");
    std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Boxed Program\n";
    const pid_t program = Start({"appenter"}, screen_.name());
    const std::string box = screen_.WaitForWindow("Boxed Program");
    ASSERT_FALSE(box.empty()) << "no box appeared";
    std::vector<std::string> buttons;
    EXPECT_TRUE(test::WaitFor([&] {
      buttons.clear();
      for (const auto& a : screen_.AccessibleObjects()) {
        if (a.role == "push button") buttons.push_back(a.name);
      }
      return buttons.size() == 1 && buttons.front() == c.ok;
    })) << "the box's buttons: "
        << ::testing::PrintToString(buttons);
    EXPECT_TRUE(AnswerUntilGone(box, "Boxed Program", [&] { screen_.Keys(box, {"Return"}); }));
    EXPECT_EQ(Wait(program), 0);
  }
}

// A box asked for without a title carries the program's title, and a warning its icon: the
// appenter road, with nothing to check against, cannot start the application it names, and says
// so under [APPLICATION] Name, which is empty.
TEST_F(ScreenTest, UntitledWarningShowsItsIconUnderTheProgramTitle) {
  Ini("http://127.0.0.1:9/upd.xml");
  std::ofstream(app_ + "frelvane.ini", std::ios::app)
      << "[APPLICATION]\nName=\nApplication=missing-app\n";
  const pid_t program = Start({"appenter"}, screen_.name());
  const std::string box = WaitForBox("^Frelvane$");
  ASSERT_FALSE(box.empty()) << "no box titled Frelvane; the program's windows:" << SeenWindows();
  EXPECT_EQ(screen_.WindowName(box), "Frelvane");
  EXPECT_EQ(IconOf(screen_.WindowPicture(box, root_ + "box.png")), BoxIcon::Warning);
  EXPECT_TRUE(AnswerUntilGone(box, "^Frelvane$", [&] { screen_.Keys(box, {"Return"}); }));
  EXPECT_EQ(Wait(program), 0);
}

// The wizard keeps the size and place it was first shown at on every page, centred on the screen
// (on a screen without a window manager Qt leaves room above and left of the window for a frame:
// at most 10 pixels across and 40 down): an update from the first page, once its check has found
// the files, to the last, where Back and Finish take the place of Back and Next; the pages after the
// first are passed by Auto Next, ticked on the first.
TEST_F(ScreenTest, WizardKeepsOneCentredSizeOnEveryPage) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  Serve(nginx, "");
  OldInstallation();
  Ini(nginx.Url("/upd.xml"), "Log=upd.log\n");
  const pid_t program = Start({}, screen_.name());
  const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
  ASSERT_FALSE(wizard.empty()) << "no wizard";
  const std::string log = app_ + "upd.log";
  ASSERT_TRUE(test::WaitFor([&] { return Read(log).find("Found 4 files") != std::string::npos; }))
      << Read(log);
  ASSERT_TRUE(screen_.ScreenshotOfDrawn(root_ + "first.png", wizard));
  const auto first = screen_.WindowGeometry(wizard);
  EXPECT_LE(std::abs(2 * first.x + first.width - 1280), 2 * 10 + 1)
      << first.x << " " << first.width;
  EXPECT_LE(std::abs(2 * first.y + first.height - 960), 2 * 40 + 1)
      << first.y << " " << first.height;
  screen_.Click(wizard, 20, first.height - 23);  // Auto Next
  ASSERT_TRUE(test::WaitFor([&] {
    if (Read(log).find("Downloading to temporary directory") != std::string::npos) return true;
    screen_.Click(wizard, first.width - 138, first.height - 23);  // Next
    return false;
  })) << Read(log);
  ASSERT_TRUE(test::WaitFor([&] {
    return Read(log).find("Update completed") != std::string::npos;
  })) << Read(log);
  ASSERT_TRUE(screen_.ScreenshotOfDrawn(root_ + "last.png", wizard));
  const auto last = screen_.WindowGeometry(wizard);
  EXPECT_EQ(std::tie(last.x, last.y, last.width, last.height),
            std::tie(first.x, first.y, first.width, first.height))
      << "from " << first.width << "x" << first.height << "+" << first.x << "+" << first.y << " to "
      << last.width << "x" << last.height << "+" << last.x << "+" << last.y;
  screen_.Keys(wizard, {"Escape"});
  const int code = Wait(program);
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
}

// The tray notifier with a notification area: it stays hidden until its check finds entries, then
// shows at the bottom-right corner; "close" and Enter hide it while the program lives on; a click
// on the icon shows it again; the icon's menu ends the program with the entry count.
TEST_F(ScreenTest, TrayNotifierLivesOnInTheNotificationAreaUntilExit) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  pid_t program = -1;
  const std::string window = ShowTrayNotifier(nginx, program);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/tray_notifier_screen.png", window));
  // The icon: the program's small window in the notification area.
  std::string icon;
  for (const auto& id : screen_.WindowsOfClass("frelvane")) {
    if (screen_.WindowGeometry(id).width <= 48) icon = id;
  }
  ASSERT_FALSE(icon.empty()) << "no tray icon";
  // The window's corner is 5 pixels left of the screen's right edge and 45 above its bottom, clear
  // of the notification area at the bottom, which reserves no room (there is no window manager).
  const auto at = screen_.WindowGeometry(window);
  EXPECT_EQ(at.x + at.width, 1280 - 5);
  EXPECT_EQ(at.y + at.height, 960 - 45);
  EXPECT_LE(at.y + at.height, screen_.WindowGeometry(icon).y) << "the window covers the icon";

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

// The tray notifier's close mark is in sight before the mouse comes near it (a new user sees where
// the window closes): dark ink in the "close" area with the mouse away; hovering highlights it red.
TEST_F(ScreenTest, TrayNotifierShowsItsCloseMarkWithoutHovering) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  pid_t program = -1;
  const std::string window = ShowTrayNotifier(nginx, program);
  ASSERT_FALSE(window.empty());
  const QRectLike close{196, 8, 210, 22};
  // The shares of the close area's pixels that are dark (the cross) and red (the highlight).
  const auto shares = [&](const test::XvfbDisplay::Picture& picture) {
    int dark = 0, red = 0, all = 0;
    for (int y = close.top; y <= close.bottom; ++y) {
      for (int x = close.left; x <= close.right; ++x, ++all) {
        const long c = picture.At(x, y);
        const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        dark += c >= 0 && r + g + b < 3 * 128;
        red += c >= 0 && r > 150 && g < 100 && b < 100;
      }
    }
    return std::pair(static_cast<double>(dark) / all, static_cast<double>(red) / all);
  };
  screen_.Run({"xdotool", "mousemove", "0", "0"});
  const std::string shot = std::string(TRX_TEST_OUTPUT_DIR) + "/tray_notifier_close_mark.png";
  const auto [darkAtRest, redAtRest] = shares(screen_.WindowPicture(window, shot));
  EXPECT_GT(darkAtRest, 0.1) << "no close mark without hovering (" << shot << ")";
  EXPECT_LT(redAtRest, 0.05) << shot;
  screen_.Run({"xdotool", "mousemove", "--window", window, "203", "15"});
  EXPECT_TRUE(test::WaitFor([&] {
    return shares(screen_.WindowPicture(window, root_ + "hovered.png")).second > 0.5;
  })) << "hovering does not highlight the close mark ("
      << root_ << "hovered.png)";
  screen_.Click(window, 203, 15);
  EXPECT_TRUE(test::WaitFor([&] { return screen_.Windows("^Tray Program$").empty(); }));
  ::kill(program, SIGTERM);
  Wait(program);
}

// The display goes away (the user logs out) while a window shows: Qt ends the program with its own
// status from inside the event loop, and the program ends there without a crash in its exit
// handlers (no signal, no sanitizer report).
TEST_F(ScreenTest, ProgramEndsWithoutCrashWhenTheDisplayGoes) {
  const std::string errors = root_ + "stderr.txt";
  // The appenter road without an Application asks in a box.
  Ini("http://127.0.0.1:9/upd.xml");
  std::ofstream(app_ + "frelvane.ini", std::ios::app) << "[APPLICATION]\nName=Boxed Program\n";
  ExpectEndsWhenTheDisplayGoes(Start({"appenter"}, screen_.name(), errors), "Boxed Program",
                               errors);
}

// The same under the tray notifier's window, as when the user logs out while it is up.
TEST_F(ScreenTest, TrayNotifierEndsWithoutCrashWhenTheDisplayGoes) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  ASSERT_TRUE(screen_.StartTrayHost()) << "trayer did not start";
  const std::string errors = root_ + "stderr.txt";
  ExpectEndsWhenTheDisplayGoes(StartTrayNotifier(nginx, errors), "^Tray Program$", errors);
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

// The .NET installer dialog on a computer without pkexec, as a user answers it with Return: the
// installer downloads and is verified, its start fails and the log says why, and the next Return
// starts the same file again (the log says so twice) instead of downloading it again.
TEST_F(ScreenTest, DotNetInstallerThatCannotStartSaysWhyAndIsNotDownloadedAgain) {
  const std::string served = test::FreshFolder("nginx");
  test::NginxServer nginx(served, {}, {}, " access_log " + served + "access.log;");
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string installer = "installer bytes";
  Write(nginx.www() + "fx/dotnetfx35.exe", installer);
  Ini("http://127.0.0.1:9/upd.xml", "Log=upd.log\n");
  std::ofstream(app_ + "frelvane.ini", std::ios::app)
      << "[APPLICATION]\nName=Installer Program\ndotnetfx35=" << nginx.Url("/fx/dotnetfx35.exe")
      << "\ndotnetfx35sha256=" << test::Sha256Of(installer) << "\n";
  fs::create_directories(root_ + "emptybin");
  path_ = root_ + "emptybin";  // no pkexec on this computer
  const pid_t program = Start({"dotnet35"}, screen_.name());
  const std::string dialog = screen_.WaitForWindow("^Installer Program$");
  ASSERT_FALSE(dialog.empty()) << "no installer dialog";
  const std::string log = app_ + "upd.log";
  const auto notStarted = [&] {
    const std::string text = Read(log);
    int n = 0;
    for (auto at = text.find("could not be started"); at != std::string::npos;
         at = text.find("could not be started", at + 1)) {
      ++n;
    }
    return n;
  };
  // Return downloads, then starts; a key that comes while the download runs is ignored.
  for (const int wanted : {1, 2}) {
    ASSERT_TRUE(test::WaitFor([&] {
      screen_.Keys(dialog, {"Return"});
      return test::WaitFor([&] { return notStarted() >= wanted; }, std::chrono::seconds(3));
    })) << Read(log);
  }
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/dotnet_installer_not_started_screen.png", dialog));
  EXPECT_NE(Read(log).find("no program on this computer grants administrator rights (pkexec)"),
            std::string::npos)
      << Read(log);
  const std::string requests = Read(served + "access.log");
  const auto first = requests.find("GET /fx/dotnetfx35.exe ");
  EXPECT_NE(first, std::string::npos) << requests;
  EXPECT_EQ(requests.find("GET /fx/dotnetfx35.exe ", first + 1), std::string::npos) << requests;
  screen_.Keys(dialog, {"Escape"});
  const int code = Wait(program);
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
}

// The wizard's settings after a check that found nothing to update. "Make offline update package"
// shows its two path fields wide enough for a whole path; Ok with an output file that cannot be
// made shows the error in a box with the error icon and keeps the reason in the dialog's
// information line; Ok with a good one writes the package and the line then names it: its second
// line is the path, as wide as the same path in the output field. "Ver" shows its box under the
// program's title with the information icon.
TEST_F(ScreenTest, WizardSettingsShowVersionAndPackageResults) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  OldInstallation();
  Write(nginx.www() + "same.xml", Read(app_ + "frelvane.xml"));
  Ini(nginx.Url("/same.xml"), "Log=upd.log\n");
  const pid_t program = Start({}, screen_.name());
  const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
  ASSERT_FALSE(wizard.empty()) << "no wizard";
  // The settings button's menu, once the check has ended.
  const auto choose = [&](const std::string& key) {
    return test::ChooseWizardSetting(screen_, wizard, key);
  };
  ASSERT_TRUE(choose("Up")) << "no settings menu";  // "Make offline update package", the last
  const std::string dialog = screen_.WaitForWindow("^Make offline update package$");
  ASSERT_FALSE(dialog.empty()) << "no package dialog";
  const std::string shot = std::string(TRX_TEST_OUTPUT_DIR) + "/make_package_dialog_result.png";
  auto picture = screen_.WindowPicture(dialog, shot);
  const auto fields = FieldBands(picture);
  ASSERT_EQ(fields.size(), 2u) << shot;
  for (const QRectLike& f : fields) EXPECT_GE(f.right - f.left + 1, 300) << shot;
  // The information line, between the fields and the buttons (the dialog grows with it).
  const auto messageLines = [&] {
    return TextLines(picture, {0, fields[1].bottom + 4, picture.width - 1, picture.height - 40});
  };
  const auto typeOutFile = [&](const std::string& path) {
    screen_.Click(dialog, (fields[0].left + fields[0].right) / 2, fields[0].top + 2);
    screen_.Keys(dialog, {"ctrl+a"});
    screen_.Run({"xdotool", "type", "--delay", "5", path});
    screen_.Keys(dialog, {"Return"});  // Ok
  };

  typeOutFile(root_ + "gone/mypatch");
  std::string box = WaitForBox("^Frelvane$");
  ASSERT_FALSE(box.empty()) << "no error box";
  EXPECT_EQ(IconOf(screen_.WindowPicture(box, root_ + "error.png")), BoxIcon::Error);
  EXPECT_TRUE(AnswerUntilGone(box, "^Frelvane$", [&] { screen_.Keys(box, {"Return"}); }));
  // "... was not written:", the reason and the path.
  EXPECT_TRUE(test::WaitFor([&] {
    picture = screen_.WindowPicture(dialog, shot);
    return messageLines().size() >= 3;
  })) << shot;

  const std::string out = root_ + "mypatch";
  typeOutFile(out);
  EXPECT_TRUE(test::WaitFor([&] { return fs::exists(out); })) << out;
  screen_.Keys(dialog, {"Tab"});  // the field's caret goes, leaving the path's own ink
  std::vector<QRectLike> lines;
  EXPECT_TRUE(test::WaitFor([&] {
    picture = screen_.WindowPicture(dialog, shot);
    lines = messageLines();
    return lines.size() == 2;
  })) << shot;
  const auto typed = TextLines(picture, fields[0]);
  ASSERT_EQ(typed.size(), 1u) << shot;
  if (lines.size() == 2) {
    EXPECT_LE(std::abs((lines[1].right - lines[1].left) - (typed[0].right - typed[0].left)), 2)
        << "the line does not show the path " << out << " (" << shot << ")";
  }
  screen_.Keys(dialog, {"Escape"});
  EXPECT_TRUE(
      test::WaitFor([&] { return screen_.Windows("^Make offline update package$").empty(); }));

  ASSERT_TRUE(choose("Down")) << "no settings menu";  // "Ver", the first item
  box = WaitForBox("^Frelvane$");
  ASSERT_FALSE(box.empty()) << "no box titled Frelvane; the program's windows:" << SeenWindows();
  EXPECT_EQ(screen_.WindowName(box), "Frelvane");
  EXPECT_EQ(IconOf(screen_.WindowPicture(box, root_ + "ver.png")), BoxIcon::Information);
  EXPECT_TRUE(AnswerUntilGone(box, "^Frelvane$", [&] { screen_.Keys(box, {"Return"}); }));
  screen_.Keys(wizard, {"Escape"});
  const int code = Wait(program);
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
}

// A frelvane.ini the user may not write (the installation is root's, the user is nobody): Auto
// Next, chosen in the wizard's settings or ticked in its box, asks in a Yes/No box whether to go
// on as administrator. No leaves the ini as it was and the box unticked, as stored; Yes starts the
// elevated copy (a stand-in pkexec that notes its arguments) and the wizard closes for it.
TEST_F(ScreenTest, ReadOnlyIniAsksToContinueAsAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  OldInstallation();
  Write(nginx.www() + "same.xml", Read(app_ + "frelvane.xml"));
  // Nothing the check itself writes differs from the ini: only the user's choice writes.
  Ini(nginx.Url("/same.xml"),
      "Log=bin/upd.log\nQuickCheck=0\nListFileZip=0\nAutoNext=0\nOwerCheckTm=" +
          std::to_string(HoursSinceEpoch(std::time(nullptr))) + "\n");
  const std::string ini = Read(app_ + "frelvane.ini");
  const std::string fakeBin = AsNobody();
  Write(fakeBin + "pkexec", "#!/bin/sh\necho \"$@\" > " + fakeBin + "asked\n");
  ::chmod((fakeBin + "pkexec").c_str(), 0755);
  const std::string log = app_ + "bin/upd.log";
  const pid_t program = Start({}, screen_.name());
  const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
  ASSERT_FALSE(wizard.empty()) << "no wizard; the program's windows:" << SeenWindows() << "\n"
                               << Read(log);
  ASSERT_TRUE(test::WaitFor([&] { return Read(log).find("Find nothing") != std::string::npos; }))
      << Read(log);
  const std::string shot = std::string(TRX_TEST_OUTPUT_DIR) + "/read_only_ini_wizard_screen.png";
  // The Auto Next box, left in the button row: the dark pixels of its square (a tick has many).
  const auto ticked = [&] {
    const auto picture = screen_.WindowPicture(wizard, shot);
    int dark = 0;
    for (int y = picture.height - 30; y <= picture.height - 16; ++y) {
      for (int x = 10; x <= 24; ++x) {
        const long c = picture.At(x, y);
        dark += c >= 0 && (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 3 * 80;
      }
    }
    return dark >= 6;
  };
  const int boxY = screen_.WindowGeometry(wizard).height - test::kWizardButtonsAboveBottom;
  const auto clickBox = [&] { screen_.Click(wizard, 17, boxY); };
  // The question comes (asked again until it does: a click before the window takes input is
  // lost) and is answered with the key; false when it never came.
  const auto answered = [&](const std::function<void()>& ask, const std::string& key) {
    std::string box;
    const bool asked = test::WaitFor(
        [&] {
          ask();
          box = WaitForBox("^Frelvane$", std::chrono::seconds(5));
          return !box.empty();
        },
        std::chrono::seconds(30));
    if (!asked) return false;
    EXPECT_TRUE(AnswerUntilGone(box, "^Frelvane$", [&] { screen_.Keys(box, {key}); }));
    return true;
  };
  const auto chooseAutoNext = [&] { test::ChooseWizardSetting(screen_, wizard, "Down Down"); };

  EXPECT_FALSE(ticked()) << shot;
  ASSERT_TRUE(answered(chooseAutoNext, "n"))
      << "no question after Auto Next in the menu; the program's windows:" << SeenWindows() << "\n"
      << Read(log);
  EXPECT_EQ(Read(app_ + "frelvane.ini"), ini);
  EXPECT_FALSE(ticked()) << "the box shows a value that was not stored: " << shot;
  ASSERT_TRUE(answered(clickBox, "n")) << "no question after a click on the box\n" << Read(log);
  EXPECT_EQ(Read(app_ + "frelvane.ini"), ini);
  EXPECT_FALSE(ticked()) << "the box shows a value that was not stored: " << shot;

  // Once the user may write the ini and its folder, a click stores the tick, and the box shows it.
  const auto owner = [&](unsigned id) {
    for (const std::string& path : {app_, app_ + "frelvane.ini"})
      EXPECT_EQ(::chown(path.c_str(), id, id), 0) << path;
  };
  owner(kNobody);
  clickBox();
  EXPECT_TRUE(test::WaitFor([&] {
    return Read(app_ + "frelvane.ini").find("AutoNext=1") != std::string::npos;
  })) << Read(app_ + "frelvane.ini");
  EXPECT_TRUE(test::WaitFor(ticked)) << shot;
  const std::string stored = Read(app_ + "frelvane.ini");

  // Read-only again: Yes starts the elevated copy, and the wizard closes for it.
  owner(0);
  ASSERT_TRUE(answered(chooseAutoNext, "y")) << Read(log);
  int code = -1;
  EXPECT_TRUE(test::WaitFor([&] { return !Running(program, code); }))
      << "the wizard stayed; the program's windows:" << SeenWindows();
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
  EXPECT_NE(Read(fakeBin + "asked").find(kRunAsAdminArgument), std::string::npos)
      << Read(fakeBin + "asked");
  EXPECT_EQ(Read(app_ + "frelvane.ini"), stored);
}

// The skinned window's file list under the Chinese table on a screen of 1024 x 768: the columns fit
// the list, so no horizontal scroll bar covers the bottom of the list, where the few rows leave
// only the list's white ground. The list is shown by a click on the tab beside the log area (the
// Harbour skin's log area: 184, 80 to 465, 275) once the check has found the update.
TEST_F(ScreenTest, SkinnedListFitsItsColumnsUnderTheChineseTable) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  test::XvfbDisplay screen("1024x768x24");
  ASSERT_TRUE(screen.available());
  Serve(nginx, "");
  OldInstallation();
  fs::copy(fs::path(FRELVANE_PROGRAM).parent_path() / "Harbour", app_ + "Harbour");
  Ini(nginx.Url("/upd.xml"), "Skin=Harbour\nLanguage=frelvanecn.lan\n");
  const pid_t program = Start({}, screen.name());
  const std::string window = screen.WaitForWindow("^Frelvane");
  ASSERT_FALSE(window.empty()) << "no skinned window";
  const QRectLike list{184, 80, 465, 275};
  const std::string shot = std::string(TRX_TEST_OUTPUT_DIR) + "/skin_window_list_chinese.png";
  test::XvfbDisplay::Picture picture;
  // The list has a heading (not white) where the log has its white ground.
  const auto listShown = [&] {
    picture = screen.WindowPicture(window, shot);
    return WhiteShare(picture, list.left + 3, list.top + 3, list.right - 3, list.top + 10) < 0.5;
  };
  ASSERT_TRUE(test::WaitFor([&] {
    if (listShown()) return true;
    screen.Click(window, list.right + 4, (list.top + list.bottom) / 2);  // the tab
    return test::WaitFor(listShown, std::chrono::seconds(5));
  })) << "the list did not show";
  EXPECT_GT(WhiteShare(picture, list.left + 3, list.bottom - 16, list.right - 3, list.bottom - 3),
            0.95)
      << "a horizontal scroll bar at the bottom of the list (" << shot << ")";
  screen.Keys(window, {"Escape"});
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

// A failed upgrade in the real wizard, in English and under the Chinese table, read from the
// program's accessibility tree (what its windows show): the entry's folder is a file in the
// installation and its path is long. The status line shows the target and the cause first, cut
// with an ellipsis, never the temporary folder, and its tip holds the whole text; the finish
// page's row reads the same. Under the Chinese table the line and the offline-package dialog
// (opened from Settings on the finish page) are Chinese.
TEST_F(ScreenTest, FailedUpgradeShowsTargetAndCauseFirstInTheWindowsLanguage) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  if (!screen_.StartSessionBus(root_ + "run")) GTEST_SKIP() << "no session bus";
  env_.push_back({"DBUS_SESSION_BUS_ADDRESS", screen_.sessionBus()});
  env_.push_back({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"});
  const std::string target = "lib/plug-ins-of-the-survey-program-for-the-field-instruments/b.so";
  Write(nginx.www() + "files/" + target, "new b");
  Write(nginx.www() + "upd.xml",
        "<update><fileurl>{listurl-base}/files/{filename}</fileurl>"
        "<file path='" +
            target + "' ver='2' sha256='" + test::Sha256Of("new b") + "'/></update>");
  using Shown = test::XvfbDisplay::Accessible;
  auto find = [](const std::vector<Shown>& all, const std::function<bool(const Shown&)>& is) {
    const auto it = std::find_if(all.begin(), all.end(), is);
    return it == all.end() ? std::optional<Shown>() : std::optional<Shown>(*it);
  };
  auto listed = [](const std::vector<Shown>& all) {
    std::string out;
    for (const auto& a : all) out += "\n  " + a.role + " [" + a.name + "] [" + a.description + "]";
    return out;
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* language;
    const char* notCompleted;
  } cases[] = {{"", "Update not completed"},
               {"frelvanecn.lan", "\xE6\x9B\xB4\xE6\x96\xB0\xE6\x9C\xAA\xE5\xAE\x8C\xE6\x88\x90"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    OldInstallation();
    Write(app_ + "lib", "a file where the folder of the plug-ins goes");
    Ini(nginx.Url("/upd.xml"),
        std::string("Log=upd.log\nAutoNext=1\nLanguage=") + c.language + "\n");
    fs::remove(app_ + "upd.log");
    const std::string reason =
        std::string(c.notCompleted) + ": " + target + ": " + std::strerror(ENOTDIR);
    const pid_t program = Start({}, screen_.name());
    const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    const std::string log = app_ + "upd.log";
    ASSERT_TRUE(test::WaitFor([&] {
      const std::string text = Read(log);
      return text.find(c.notCompleted) != std::string::npos ||
             text.find("Update not completed") != std::string::npos;
    })) << Read(log);
    // The log keeps the whole story, the temporary source included.
    EXPECT_NE(Read(log).find("copy file error[" + root_ + "cache/"), std::string::npos)
        << Read(log);
    std::vector<Shown> all;
    std::optional<Shown> line;
    EXPECT_TRUE(test::WaitFor([&] {
      all = screen_.AccessibleObjects();
      line =
          find(all, [&](const Shown& a) { return a.role == "label" && a.description == reason; });
      return line && find(all, [&](const Shown& a) { return a.name == reason; });
    })) << "the status line or the row is not shown as expected:"
        << listed(all);
    if (line) {
      ASSERT_GT(line->name.size(), ellipsis.size()) << line->name;
      EXPECT_TRUE(line->name.ends_with(ellipsis)) << line->name;
      EXPECT_EQ(reason.rfind(line->name.substr(0, line->name.size() - ellipsis.size()), 0), 0u)
          << line->name;
      EXPECT_GT(line->name.size(), std::string(c.notCompleted).size() + 8) << line->name;
    }
    for (const auto& a : all) {
      EXPECT_EQ((a.name + a.description).find(root_ + "cache"), std::string::npos)
          << "the temporary folder is shown: " << a.name << " / " << a.description;
    }
    EXPECT_TRUE(screen_.ScreenshotOfDrawn(std::string(TRX_TEST_OUTPUT_DIR) +
                                              "/wizard_failed_reason_screen" +
                                              (*c.language ? "_chinese" : "") + ".png",
                                          wizard));
    if (*c.language) ExpectChinesePackageDialog(wizard);
    screen_.Keys(wizard, {"Escape"});
    const int code = Wait(program);
    EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
  }
}

// The appenter question with an update available, on the road that checks without a window and on
// the one that checks in the minimal window, answered as a user answers it. Cancel (Escape or a
// click) ends the road (state 13: its event command runs) with the fetched sub-list cleaned away
// and the application not started; No starts the unchanged application; Yes (Return, the default)
// updates through the wizard. The program ends normally with the entry count.
TEST_F(ScreenTest, AppenterQuestionAnsweredEndsAsTheAnswerSays) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  enum class Answer { Escape, ClickCancel, No, Yes };
  struct Row {
    const char* name;
    bool minimalWindow;
    Answer answer;
  };
  for (const Row row :
       {Row{"Escape, minimal window", true, Answer::Escape},
        Row{"click on Cancel", false, Answer::ClickCancel}, Row{"Escape", false, Answer::Escape},
        Row{"click on Cancel, minimal window", true, Answer::ClickCancel},
        Row{"No", false, Answer::No}, Row{"Yes", true, Answer::Yes}}) {
    SCOPED_TRACE(row.name);
    Serve(nginx, "");
    OldInstallation();
    fs::remove(app_ + "lib/b.so");
    const std::string started = Application();
    const std::string ended = Application("echo-end");
    fs::remove(started);
    fs::remove(ended);
    Ini(nginx.Url("/upd.xml"), std::string("QuickCheck=0\nAutoNext=1\nAutoFinish=1\n") +
                                   (row.minimalWindow ? "ShowWhenCheck=1\n" : ""));
    std::ofstream(app_ + "frelvane.ini", std::ios::app)
        << "[APPLICATION]\nApplication=echo-app\nName=Asking Program\n"
        << "[UpdateEventWaitClose]\nUpdateEnd=" << app_ << "echo-end\n";
    const std::string subList =
        root_ + "cache/frelvane/" + ListNameFromUrl(nginx.Url("/upd.xml")) + "/__sub.xml";
    const pid_t program = Start({"appenter"}, screen_.name());
    const std::string box = WaitForBox("^Asking Program$");
    ASSERT_FALSE(box.empty()) << "no question appeared";
    EXPECT_TRUE(fs::exists(subList));
    EXPECT_TRUE(AnswerUntilGone(box, "^Asking Program$", [&] {
      switch (row.answer) {
        case Answer::Escape:
          return screen_.Keys(box, {"Escape"});
        case Answer::ClickCancel:
          return ClickBoxButton(box, 0);
        case Answer::No:
          return screen_.Keys(box, {"n"});
        case Answer::Yes:
          return screen_.Keys(box, {"Return"});
      }
    }));
    EXPECT_EQ(Wait(program), 4);
    EXPECT_TRUE(fs::exists(ended)) << "no state 13";
    EXPECT_FALSE(fs::exists(subList));
    EXPECT_EQ(Read(app_ + "a.dll"), row.answer == Answer::Yes ? "new a" : "old a");
    if (row.answer != Answer::Yes) {
      EXPECT_EQ(fs::exists(started), row.answer == Answer::No);
    }
  }
}

// A target nobody may replace, updated through the minimal window (which asks about locked files):
// the Retry/Cancel box on a real screen. Cancel (Escape or a click) gives the file up and the
// update installs nothing; a click on Retry once the file is free again updates. The program ends normally
// with the entry count.
TEST_F(ScreenTest, LockedFileBoxAnsweredCancelOrRetry) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string locked = app_ + "a.dll";
  Write(locked, "old a");
  if (!SetImmutable(locked, true)) GTEST_SKIP() << "cannot make a file immutable here";
  struct Unlock {
    std::string path;
    ~Unlock() { SetImmutable(path, false); }
  } unlock{locked};
  enum class Answer { Escape, ClickCancel, Retry };
  for (const Answer answer : {Answer::Escape, Answer::ClickCancel, Answer::Retry}) {
    SCOPED_TRACE(static_cast<int>(answer));
    Serve(nginx, "");
    fs::remove(app_ + "lib/b.so");
    ASSERT_TRUE(SetImmutable(locked, true));
    Ini(nginx.Url("/upd.xml"), "Skin=MostSimple\n");
    const pid_t program = Start({}, screen_.name());
    const std::string box = WaitForBox("^Frelvane$");
    ASSERT_FALSE(box.empty()) << "no question appeared";
    if (answer == Answer::Retry) {
      ASSERT_TRUE(SetImmutable(locked, false));
    }
    EXPECT_TRUE(AnswerUntilGone(box, "^Frelvane$", [&] {
      switch (answer) {
        case Answer::Escape:
          return screen_.Keys(box, {"Escape"});
        case Answer::ClickCancel:
          return ClickBoxButton(box, 0);
        case Answer::Retry:
          return ClickBoxButton(box, 1);
      }
    }));
    EXPECT_EQ(Wait(program), 4);
    EXPECT_EQ(Read(locked), answer == Answer::Retry ? "new a" : "old a");
    EXPECT_EQ(fs::exists(app_ + "lib/b.so"), answer == Answer::Retry);
  }
}

// ---- a download that the user stops ----

// An installation whose update is a small file and big1.dat (8 MiB), which nginx serves at 64 KiB/s
// a connection: its nine first parts run for about twelve seconds before the last two can start.
// Every request is logged with the time it began. The installed application runs meanwhile (a
// stand-in that sleeps), as it does when the user starts the update from it.
class StoppedDownloadTest : public ScreenTest {
protected:
  static constexpr const char* kLog = "upd.log";
  static constexpr auto kEndsWithin = std::chrono::seconds(10);

  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped()) return;
    served_ = test::FreshFolder("nginx");
    nginx_ = std::make_unique<test::NginxServer>(
        served_, "", "",
        test::NginxServer::AccessLog(served_ + "access.log") +
            " location /files/ { limit_rate 64k; } location /slow/ { limit_rate 1; }");
    if (!nginx_->available()) GTEST_SKIP() << "nginx is not available";
    const std::string tool = "tool v2", big(std::size_t{8} << 20, 'b');
    Write(nginx_->www() + "files/tool.txt", tool);
    Write(nginx_->www() + "files/big1.dat", big);
    Write(nginx_->www() + "upd.xml",
          "<update><fileurl>{listurl-base}/files/{filename}</fileurl>"
          "<file path='tool.txt' ver='2' sha256='" +
              test::Sha256Of(tool) +
              "'/>"
              "<file path='big1.dat' ver='2' sha256='" +
              test::Sha256Of(big) + "'/></update>");
    // The same list, sent at one byte a second.
    Write(nginx_->www() + "slow/upd.xml", Read(nginx_->www() + "upd.xml"));
    Write(app_ + "frelvane.xml",
          "<update><file path='tool.txt' ver='1'/><file path='big1.dat' ver='1'/></update>");
    Write(app_ + "tool.txt", "tool v1");
    Write(app_ + "big1.dat", "big v1");
    StartStandIn();
  }
  void TearDown() override {
    for (const pid_t pid : started_) {
      int code = 0;
      if (Running(pid, code)) {
        ::kill(pid, SIGKILL);
        Wait(pid);
      }
    }
    ScreenTest::TearDown();
  }

  // The ini with extra [Frelvane] lines and the list at listPath; the update is started by hand
  // (no Auto Next).
  void UpdateIni(const std::string& extra = "", const std::string& listPath = "/upd.xml") {
    Ini(nginx_->Url(listPath), std::string("Log=") + kLog +
                                   "\nQuickCheck=0\nAutoNext=0\nAutoFinish=0\nListFileZip=0\n" +
                                   extra);
    std::ofstream(app_ + "frelvane.ini", std::ios::app)
        << "[APPLICATION]\nApplication=sleep-field\nName=Field Program\n";
  }
  pid_t StartProgram() {
    const pid_t pid = Start({}, screen_.name());
    started_.push_back(pid);
    return pid;
  }
  std::string Log() const { return Read(app_ + kLog); }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  // Every file of the installation with its bytes, but the log.
  std::map<std::string, std::string> Installation() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(app_)) {
      const std::string path = entry.path().string();
      if (entry.is_regular_file() && path != app_ + kLog) files[path] = Read(path);
    }
    return files;
  }
  static double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  // The requests of the files (not the list) that nginx began after a time.
  std::vector<test::ServedRequest> FileRequestsAfter(double time) const {
    std::vector<test::ServedRequest> late;
    for (const auto& r : test::NginxServer::Served(served_ + "access.log")) {
      if (r.request.find(" /files/") != std::string::npos && r.began > time) late.push_back(r);
    }
    return late;
  }
  std::string Described(const std::vector<test::ServedRequest>& requests) const {
    std::string out;
    for (const auto& r : requests) out += "\n  " + r.request + " [" + r.range + "]";
    return out;
  }

  // After the user stopped the download at closedAt: the program ends within a few seconds and
  // shows nothing meanwhile, nginx begins no further range of a file, the installation is as it
  // was, and the application still runs.
  void ExpectStopped(pid_t program, double closedAt,
                     const std::map<std::string, std::string>& before) {
    int code = -1;
    std::string shown;
    const bool ended = test::WaitFor(
        [&] {
          for (const auto& id : screen_.WindowsOfClass("frelvane"))
            shown += " \"" + screen_.WindowName(id) + "\"";
          return !Running(program, code);
        },
        kEndsWithin);
    EXPECT_TRUE(ended) << "still running " << kEndsWithin.count() << " s after the close\n"
                       << Log();
    EXPECT_EQ(shown, "") << "windows shown after the close";
    if (!ended) {
      ::kill(program, SIGKILL);
      Wait(program);
    } else {
      EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
    }
    // A request is logged when it ends: the program has ended, so every one it made is there.
    // The program may take the click a moment after it was sent.
    const auto late = FileRequestsAfter(closedAt + 1.0);
    EXPECT_TRUE(late.empty()) << "requests after the close:" << Described(late);
    EXPECT_EQ(Installation(), before);
    EXPECT_FALSE(Logged("done[big1.dat]")) << Log();
    EXPECT_FALSE(Logged("Copy from temporary directory")) << Log();
    int standInCode = -1;
    EXPECT_TRUE(Running(standIn_, standInCode)) << "the application ended with " << standInCode;
  }

  // Clicks the window's button at (x, y) until the download has begun (a click that comes before
  // the window takes input is lost), then lets it run until every part of big1.dat that starts at
  // once has begun.
  void StartTheDownload(const std::string& window, int x, int y) {
    const auto downloading = [&] { return Logged("Downloading to temporary directory"); };
    ASSERT_TRUE(test::WaitFor([&] {
      if (downloading()) return true;
      screen_.Click(window, x, y);
      return test::WaitFor(downloading, std::chrono::seconds(3));
    })) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  // The wizard of a program started now (its id), downloading since its Next; "" when it did not
  // come (the failure is reported).
  std::string WizardDownloading(pid_t& program) {
    program = StartProgram();
    const std::string wizard = screen_.WaitForWindow("^AutoUpdate$");
    if (wizard.empty() || !test::WaitFor([&] { return Logged("Found 2 files"); }) ||
        !screen_.ScreenshotOfDrawn(root_ + "wizard.png", wizard)) {
      ADD_FAILURE() << "no wizard with the check's result\n" << Log();
      return "";
    }
    wizardSize_ = screen_.WindowGeometry(wizard);
    StartTheDownload(wizard, wizardSize_.width - 138, wizardSize_.height - 23);  // Next
    return HasFailure() ? "" : wizard;
  }
  void ClickCancel(const std::string& wizard) const {
    screen_.Click(wizard, wizardSize_.width - 52, wizardSize_.height - 23);
  }

  std::string served_;
  std::unique_ptr<test::NginxServer> nginx_;
  pid_t standIn_ = -1;
  std::vector<pid_t> started_;  // ended by TearDown when a test left them running
  test::XvfbDisplay::Geometry wizardSize_;

private:
  void StartStandIn() {
    const std::string path = app_ + "sleep-field";
    fs::copy_file(FRELVANE_TESTPROG, path);
    ::chmod(path.c_str(), 0755);
    standIn_ = ::fork();
    if (standIn_ == 0) {
      ::execl(path.c_str(), path.c_str(), "120000", static_cast<char*>(nullptr));
      _exit(127);
    }
    started_.push_back(standIn_);
    ASSERT_TRUE(WaitForFile(path + ".ready"));
  }
};

// The skinned window's close area while the download runs (main button Next, then the close
// area): the close is cancel, as its Escape is.
TEST_F(StoppedDownloadTest, SkinnedWindowCloseAreaStopsTheDownload) {
  fs::copy(fs::path(FRELVANE_PROGRAM).parent_path() / "Harbour", app_ + "Harbour");
  UpdateIni("Skin=Harbour\n");
  const auto before = Installation();
  const pid_t program = StartProgram();
  const std::string window = screen_.WaitForWindow("^Frelvane$");
  ASSERT_FALSE(window.empty()) << "no skinned window";
  ASSERT_TRUE(test::WaitFor([&] { return Logged("Found 2 files"); })) << Log();
  // The Harbour skin's main button is 386, 300 to 454, 324; its close area 457, 6 to 475, 22.
  StartTheDownload(window, 420, 312);
  if (HasFailure()) return;
  const double closedAt = Now();
  screen_.Click(window, 466, 14);
  ExpectStopped(program, closedAt, before);
}

// The wizard's Cancel while its download page downloads.
TEST_F(StoppedDownloadTest, WizardCancelStopsTheDownload) {
  UpdateIni();
  const auto before = Installation();
  pid_t program = -1;
  const std::string wizard = WizardDownloading(program);
  if (wizard.empty()) return;
  const double closedAt = Now();
  ClickCancel(wizard);
  ExpectStopped(program, closedAt, before);
}

// The wizard's Cancel and the skinned window's close area while the update check fetches a list
// the server sends at one byte a second: the program ends within a few seconds, showing nothing
// more and asking the server for nothing more (not the list's zipped form).
TEST_F(StoppedDownloadTest, ClosingDuringAStalledListFetchEndsTheProgram) {
  fs::copy(fs::path(FRELVANE_PROGRAM).parent_path() / "Harbour", app_ + "Harbour");
  for (const bool skinned : {false, true}) {
    SCOPED_TRACE(skinned ? "skinned window, close area" : "wizard, Cancel");
    UpdateIni(skinned ? "Skin=Harbour\n" : "", "/slow/upd.xml");
    fs::remove(app_ + kLog);
    const auto before = Installation();
    const pid_t program = StartProgram();
    const std::string window = screen_.WaitForWindow(skinned ? "^Frelvane$" : "^AutoUpdate$");
    ASSERT_FALSE(window.empty()) << "no window; the program's windows:" << SeenWindows();
    ASSERT_TRUE(test::WaitFor([&] { return Logged("try to download the list file"); })) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the list's bytes are trickling
    const auto size = screen_.WindowGeometry(window);
    const double closedAt = Now();
    // A click that comes before the window takes input is lost: clicked until the window goes.
    const auto gone = [&] { return screen_.WindowsOfClass("frelvane").empty(); };
    EXPECT_TRUE(test::WaitFor([&] {
      if (skinned) {
        screen_.Click(window, 466, 14);  // the Harbour skin's close area: 457, 6 to 475, 22
      } else {
        screen_.Click(window, size.width - 52, size.height - 23);  // Cancel
      }
      return test::WaitFor(gone, std::chrono::seconds(3));
    })) << "the window stayed; the program's windows:"
        << SeenWindows();
    ExpectStopped(program, closedAt, before);
    for (const auto& r : test::NginxServer::Served(served_ + "access.log")) {
      EXPECT_FALSE(r.began > closedAt + 1.0) << "asked after the close: " << r.request;
    }
    EXPECT_FALSE(Logged("error when download the list file")) << Log();
  }
}

// A second start on the same installation while the wizard downloads: it fetches nothing, says in
// a box that an update of this installation is already running and ends; the first download goes
// on undisturbed until its Cancel.
TEST_F(StoppedDownloadTest, SecondStartWhileDownloadingSaysAnUpdateRunsAndEnds) {
  UpdateIni();
  const auto before = Installation();
  pid_t first = -1;
  const std::string wizard = WizardDownloading(first);
  if (wizard.empty()) return;

  const double secondAt = Now();
  const pid_t second = StartProgram();
  const std::string box = WaitForBox("^Field Program$");
  ASSERT_FALSE(box.empty()) << "no box; the program's windows:" << SeenWindows();
  EXPECT_TRUE(Logged("An update of this installation is already running.")) << Log();
  EXPECT_TRUE(screen_.ScreenshotOfDrawn(
      std::string(TRX_TEST_OUTPUT_DIR) + "/update_already_running_box_screen.png", box));
  EXPECT_TRUE(AnswerUntilGone(box, "^Field Program$", [&] { screen_.Keys(box, {"Return"}); }));
  int code = -1;
  EXPECT_TRUE(test::WaitFor([&] { return !Running(second, code); }, kEndsWithin));
  EXPECT_TRUE(code >= 0 && code < 128) << "ended with " << code;
  for (const auto& r : test::NginxServer::Served(served_ + "access.log")) {
    EXPECT_FALSE(r.began > secondAt && r.request.find(" /upd.xml") != std::string::npos)
        << "the second start fetched the list: " << r.request;
  }
  EXPECT_TRUE(Running(first, code)) << "the first ended with " << code;
  EXPECT_FALSE(Logged("does not match its hash")) << Log();

  const double closedAt = Now();
  ClickCancel(wizard);
  ExpectStopped(first, closedAt, before);
}

}  // namespace
}  // namespace frelvane
