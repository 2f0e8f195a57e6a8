// The open command in the main program: several files read in the order chosen, a damaged one
// reported by name while the others are still read, and their folder kept as "LastPath".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/ui/mainprog.hpp"
#include "frame/ui/kp_setting.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "survey/datafile.hpp"
#include "survey/textfile.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty temp folder and a scripted prompter, so file dialogs and message
// boxes take their answers from the test instead of waiting for a user.
class OpenCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("trx-open-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The prompter is installed before the program starts, so any prompt during start-up is
    // scripted too.
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    // Messages queued by start-up are handled here, before the test dispatches its command.
    test::drain();
  }
  void TearDown() override {
    // The program is shut down and released while the prompter is still installed; the prompter is
    // removed only afterwards.
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
    fs::remove_all(dir);
  }
  // A text data file of one survey line with `n` readings.
  fs::path survey_file(const char* name, std::int32_t line, std::int32_t n) const {
    T_TRXDATA data;
    test::LINE_SHAPE shape;
    shape.line_number = line;
    EXPECT_TRUE(data.add_records(test::make_records(n, LINE_KIND_SURVEY, shape)));
    const fs::path path = dir / name;
    EXPECT_TRUE(write_text_file(path.string(), data, SaveSelection::all(data), {}).ok());
    return path;
  }
  fs::path dir;
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
};

TEST_F(OpenCommandTest, ADamagedFileAmongSeveralIsNamedAndTheOthersAreRead) {
  // b.trx is written before a.trx but chosen after it, so the order read must follow the answer's
  // paths, not the order the files were written.
  const fs::path second = survey_file("b.trx", 22, 4);
  const fs::path first = survey_file("a.trx", 11, 3);
  const fs::path damaged = dir / "c.trxb";
  std::ofstream(damaged, std::ios::binary) << "not a binary data file";
  kit::FileDialogAnswer answer;
  answer.ok = true;
  answer.paths = {second.string(), damaged.string(), first.string()};
  prompter.file_answers.push_back(answer);
  // Scripted answer for the one error box the damaged file raises.
  prompter.box_answers = {1};

  program->dispatch_menu_command(cmd::open_data);
  // Only the two good files add survey lines; the damaged one adds none.
  ASSERT_EQ(program->data.survey_count(), 2);
  EXPECT_EQ(program->data.survey_lines()[0]->line_number, 22);  // in the order chosen
  EXPECT_EQ(program->data.survey_lines()[0]->record_count(), 4);
  EXPECT_EQ(program->data.survey_lines()[1]->line_number, 11);
  EXPECT_EQ(program->data.base_count(), 0);
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_NE(prompter.boxes[0].text.find("c.trxb"), std::string::npos) << prompter.boxes[0].text;
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_error);
  std::string last;
  (void)kp_setting().get_string_value(ST_KPSETTING::last_path, last);
  EXPECT_EQ(last, dir.string() + "/");
}

}  // namespace
}  // namespace trx
