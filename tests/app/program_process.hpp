// TRX-Flux itself, started as a process on an X screen of 1024 x 768 of the test's own (a virtual
// X server, no window manager), with settings and run-time folders of its own and the font
// setting of a desktop (QT_FONT_DPI), for the tests that drive it by keys and clicks as a user
// does. Probes loaded into the program (kit/label_probe.cpp, kit/dialog_probe.cpp: Qt plugins no
// program links) report what it shows; the X server says where its windows are. Header only.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/updater/xvfb_display.hpp"

namespace trx::test {

namespace fs = std::filesystem;
using frelvane::test::WaitFor;
using frelvane::test::XvfbDisplay;

inline constexpr int screen_width = 1024;
inline constexpr int screen_height = 768;

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `Base` is the test's own fixture (::testing::Test, TestWithParam, a locale fixture); its SetUp
// runs first, and a skip there skips the program.
template <class Base>
class ProgramProcess : public Base {
protected:
  void SetUp() override {
    Base::SetUp();
    if (this->IsSkipped()) return;
    screen_.emplace(std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24");
    if (!screen_->available()) GTEST_SKIP() << "Xvfb is not available";
    char name[] = "/tmp/trx-program-screen-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    folder_ = name;
    fs::create_directory(folder_ / "config");
    fs::create_directory(folder_ / "run");
    fs::permissions(folder_ / "run", fs::perms::owner_all);
  }
  void TearDown() override {
    screen_.reset();  // the program ends with its screen, before its folders go
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    Base::TearDown();
  }

  // Starts the program with the font setting, the probe plugins named and the environment
  // `env` ("NAME=value"); its main window, "" when none came.
  std::string start_program(int dpi, const std::vector<std::string>& env) {
    std::vector<std::string> args{"env", "QT_FONT_DPI=" + std::to_string(dpi),
                                  "QT_PLUGIN_PATH=" TRX_TEST_QT_PLUGIN_DIR,
                                  "TRXFLUX_CONFIG_DIR=" + (folder_ / "config").string(),
                                  "XDG_RUNTIME_DIR=" + (folder_ / "run").string()};
    args.insert(args.end(), env.begin(), env.end());
    args.push_back(TRX_FLUX_BINARY);
    screen_->StartHelper(args);
    return screen_->WaitForWindow("^TRX-Flux Main Window$");
  }
  // Types a file's full name into the file dialog titled `title` (a regular expression) and
  // presses Enter until the dialog has gone.
  void type_into_file_dialog(const std::string& title, const fs::path& file) {
    const std::string dialog = screen_->WaitForWindow(title);
    ASSERT_FALSE(dialog.empty()) << "no file dialog \"" << title << "\" came; the program shows"
                                 << seen_windows();
    screen_->Run({"xdotool", "windowfocus", "--sync", dialog});
    screen_->Run({"xdotool", "type", "--delay", "5", file.string()});
    // A key that reaches the dialog before it takes input is lost; the completer's list may take
    // the first Enter.
    EXPECT_TRUE(WaitFor([&] {
      if (screen_->Windows(title).empty()) return true;
      screen_->Keys(dialog, {"Return"});
      return WaitFor([&] { return screen_->Windows(title).empty(); }, std::chrono::seconds(3));
    })) << "the file dialog stayed; the program shows"
        << seen_windows();
  }
  void save_screen(const std::string& name) const {
    const char* dir = std::getenv("TRX_TEST_OUTPUT_DIR");
    screen_->Screenshot((fs::path(dir != nullptr ? dir : TRX_TEST_OUTPUT_DIR) / name).string());
  }
  // The titles of the program's windows on show, for a failure message.
  std::string seen_windows() const {
    std::string seen;
    for (const std::string& id : screen_->WindowsOfClass("trx-flux"))
      seen += " \"" + screen_->WindowName(id) + "\"";
    return seen.empty() ? " no window" : seen;
  }

  std::optional<XvfbDisplay> screen_;
  fs::path folder_;
};

}  // namespace trx::test
