// Condition deletion, decimation and conversion to single data from the main program's menu:
// the real dialogs on the working copy of the line on show, and the views refreshed after a
// removal.
#include <gtest/gtest.h>

#include <memory>

#include "app/ui/datasheet.hpp"
#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "resources/main/dialogs/dialog121.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

// Each test starts a full MainProgram with the scripted prompter installed, and drains pending
// events after start and again before shut_down.
class LineToolCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    test::drain();
  }
  void TearDown() override {
    test::drain();
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  std::int32_t sheet_rows() const {
    // The sheet pane and its dialog are selected first so that grid_info reads that sheet's grid.
    kit::select_window(program->sheet_pane);
    kit::dialog_select(sheet_dialog_id);
    return kit::grid_info(sheet_grid_id, kit::grid_row_count);
  }
  static void press(int dialog, int id) { kit::post_kit_message(kit::msg_push_button, dialog, id); }
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
};

// Test and then Remove in the condition dialog, with the decimation preset, take the 10 records
// shown down to 5 on the working copy.
TEST_F(LineToolCommandTest, DecimateFromTheMenuRemovesEveryEvenRecordAndRefreshesTheSheet) {
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_SURVEY)));
  program->show_line(*program->data.survey_lines().front());
  ASSERT_EQ(sheet_rows(), 10);
  // The steps wait for the condition dialog, which the menu command below opens; each step runs in
  // turn while that dialog is current.
  test::run_steps(condition_ids::dialog,
                  {[] { press(condition_ids::dialog, condition_ids::test); },
                   [] { press(condition_ids::dialog, condition_ids::remove); }});
  program->dispatch_menu_command(cmd::decimate);
  EXPECT_EQ(program->process.count(), 5);
  EXPECT_EQ(sheet_rows(), 5);
  // The model's line changes only with "&Save change".
  EXPECT_EQ(program->data.survey_lines().front()->record_count(), 10);
}

// Converting a base line to single data with line number 3 adds a survey line, while the working
// copy stays on the base line and keeps all 10 records.
TEST_F(LineToolCommandTest, ConvertFromTheMenuAddsASurveyLineAndLeavesTheLineOnShow) {
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_BASE)));
  ST_TRX_LINE& base = *program->data.base_lines().front();
  program->show_line(base);
  test::run_steps(single_ids::dialog, {[] {
                    kit::put_int(single_ids::line, 3);
                    press(single_ids::dialog, single_ids::ok);
                  }});
  program->dispatch_menu_command(cmd::convert_single);
  ASSERT_EQ(program->data.survey_count(), 1);
  EXPECT_EQ(program->data.survey_lines().front()->line_number, 3);
  EXPECT_EQ(program->data.survey_lines().front()->record_count(), 10);
  // The working copy still points at the same base line object, not at the new survey line.
  EXPECT_EQ(program->process.source_line(), &base);
  EXPECT_EQ(program->process.count(), 10);
  EXPECT_EQ(base.record_count(), 10);
  EXPECT_TRUE(prompter.boxes.empty());
}

}  // namespace
}  // namespace trx
