// The kit's own file dialog on a real X screen under a comma-decimal locale, run by the program
// through exec() as a user meets it: the type chosen in the dialog's type box decides the type of
// the picture "Save to Image" writes and the extension a name typed without one gets; on a fresh
// settings store the open command and the text import start in the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "frame/ui/trxlang.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "tests/app/file_dialog_driver.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tests/app/program_on_screen.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
using test::DialogStep;
using test::drive_file_dialog;
using test::files_in;

std::string file_head(const fs::path& p, std::size_t n) {
  std::ifstream f(p, std::ios::binary);
  std::string s(n, '\0');
  f.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(f.gcount()));
  return s;
}

class SaveDialogOnScreen : public test::ProgramOnScreen {
protected:
  void SetUp() override {
    test::ProgramOnScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dir = fs::temp_directory_path() / ("trx-save-dialog-" + std::to_string(::getpid()));
    fs::remove_all(dir);  // a crashed run with the same process id may have left it
    fs::create_directories(dir);
  }
  void TearDown() override {
    test::ProgramOnScreen::TearDown();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

TEST_F(SaveDialogOnScreen, SaveToImageWritesTheTypeChosenInTheDialog) {
  show_a_line(40);
  const std::string bmp = "BM", pcx("\x0A\x05", 2), png = "\x89PNG\r\n\x1A\n";
  struct Case {
    int type;  // in the order of the program's filter text
    std::string typed;
    bool name_first;
    std::string written;
    std::string signature;
  };
  const Case cases[] = {
      {1, "plot", false, "plot.bmp", bmp},
      {2, "plot", false, "plot.pcx", pcx},
      {3, "plot", false, "plot.png", png},
      // Another type chosen after a name with an extension: the dialog puts the type's own in.
      {2, "plot.png", true, "plot.pcx", pcx},
  };
  int row = 0;
  for (const Case& c : cases) {
    const fs::path folder = dir / std::to_string(++row);
    fs::create_directories(folder);
    const std::string failure = drive_file_dialog({folder.string(), c.type, c.typed, c.name_first},
                                                  [&] { run_command(cmd::plot_save_image); });
    ASSERT_EQ(failure, "") << "row " << row;
    EXPECT_EQ(files_in(folder), std::vector<std::string>{c.written}) << "row " << row;
    EXPECT_EQ(file_head(folder / c.written, c.signature.size()), c.signature) << "row " << row;
  }
}

// The program's other save dialogs offer one type each, through the same kit call: a name
// typed without an extension gets that type's.
TEST_F(SaveDialogOnScreen, TheOtherSaveDialogsAddTheirTypesExtension) {
  struct Case {
    std::string filter;
    std::string saved;
  };
  const Case cases[] = {
      {i18n().text_by_id(9007), "survey.TRX"},       // save as text
      {i18n().text_by_id(9042), "survey.TRXB"},      // save as binary
      {i18n().text_by_id(9027), "survey.csv"},       // susceptibility table
      {i18n().text_by_id(9037), "survey.trxfmt"},    // text import format
      {"tRock (*.tRock)|*.tRock|", "survey.tRock"},  // rock file
  };
  int row = 0;
  for (const Case& c : cases) {
    const fs::path folder = dir / ("other" + std::to_string(++row));
    fs::create_directories(folder);
    std::string path;
    bool saved = false;
    const std::string failure = drive_file_dialog({folder.string(), 1, "survey"}, [&] {
      saved = kit::choose_file(kit::file_save, c.filter, path);
    });
    ASSERT_EQ(failure, "") << c.filter;
    EXPECT_TRUE(saved) << c.filter;
    EXPECT_EQ(path, (folder / c.saved).string());
  }
}

// A settings store of its own with no "LastPath" yet, and the program started from another
// folder than its own.
class FreshSettingsOnScreen : public SaveDialogOnScreen {
protected:
  void SetUp() override {
    SaveDialogOnScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (const char* config = std::getenv("TRXFLUX_CONFIG_DIR")) old_config_ = config;
    fs::create_directories(dir / "config");
    fs::create_directories(dir / "started-here");
    ::setenv("TRXFLUX_CONFIG_DIR", (dir / "config").c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(dir / "started-here");
  }
  void TearDown() override {
    if (!old_cwd_.empty()) fs::current_path(old_cwd_);
    if (old_config_)
      ::setenv("TRXFLUX_CONFIG_DIR", old_config_->c_str(), 1);
    else
      ::unsetenv("TRXFLUX_CONFIG_DIR");
    SaveDialogOnScreen::TearDown();
  }
  std::optional<std::string> old_config_;
  fs::path old_cwd_;
};

TEST_F(FreshSettingsOnScreen, TheFileDialogsStartInTheProgramFolder) {
  const std::string program_folder = program_dir();
  ASSERT_FALSE(program_folder.empty());
  ASSERT_NE(fs::path(program_folder), fs::current_path() / "");
  struct Case {
    const char* what;
    int command;
  };
  const Case cases[] = {{"open (F3)", cmd::open_data}, {"text import (F4)", cmd::import_ascii}};
  for (const Case& c : cases) {
    std::string shown;
    const DialogStep look{"looking at the folder and cancelling", [&] {
                            shown = kit::user::shown_file_folder();
                            kit::user::cancel_file_dialog();
                            return true;
                          }};
    const std::string failure = drive_file_dialog(
        {look}, std::string("the file dialog of ") + c.what, [&] { run_command(c.command); });
    ASSERT_EQ(failure, "") << c.what;
    EXPECT_EQ(shown + "/", program_folder) << c.what;
  }
}

}  // namespace
}  // namespace trx
