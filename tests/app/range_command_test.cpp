// The range tool commands in the main program: each runs on the working copy of the line on
// show with the range marked on the plot, and the views are refreshed only after a change.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialog126.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

namespace rg = range_ids;

using test::when_current;

// Each test starts a fresh program with the scripted prompter installed, so message boxes are
// recorded in prompter.boxes instead of shown, and refreshes counts the view refreshes the
// commands ask for.
class RangeCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    test::drain();
    // The hook is set after start and drain, so refreshes counts only refreshes caused by the
    // tests' own commands.
    program->commands.refresh_views = [this] { ++refreshes; };
  }
  // The program shuts down before it is dropped; the kit message queue is cleared and the prompter
  // reset, so the next test starts empty.
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  void show_survey_line(std::int32_t n) {
    ASSERT_TRUE(program->data.add_survey_line(1, test::make_records(n, LINE_KIND_SURVEY)));
    program->show_line(*program->data.survey_lines()[0]);
    test::drain();
  }
  // Sets the plot's marked range directly, as a selection on the plot would, without posting any
  // message.
  void mark(std::int32_t start, std::int32_t end) {
    program->plot.zoom.range_start = start;
    program->plot.zoom.range_end = end;
  }
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
  int refreshes = 0;
};

TEST_F(RangeCommandTest, FillTakesTheMarkedRangeAndRefreshesAfterIt) {
  show_survey_line(20);
  // A range of only two records (4 to 5) is turned away with one Error box and no refresh.
  mark(4, 5);
  program->dispatch_menu_command(cmd::fill_range);
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(refreshes, 0);

  mark(3, 7);
  kit::dialog_select(sheet_dialog_id);
  std::vector<int> fields;
  // Runs once the fill dialog is current: it records the From and To fields the command filled in,
  // then presses Run.
  when_current(fill_ids::dialog, [&] {
    fields = {kit::get_int(rg::from_field), kit::get_int(rg::to_field)};
    kit::post_kit_message(kit::msg_push_button, fill_ids::dialog, rg::run);
  });
  program->dispatch_menu_command(cmd::fill_range);
  EXPECT_EQ(fields, (std::vector<int>{3, 7}));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(kit::current_dialog(), tree_ids::dialog);  // its parent is current again
}

TEST_F(RangeCommandTest, ACancelledFilterDoesNotRefresh) {
  show_survey_line(50);
  // With both ends at -1, the moving-average dialog still opens, so Cancel can be tested against
  // Run.
  mark(-1, -1);
  when_current(moving_average_ids::dialog, [] {
    kit::post_kit_message(kit::msg_push_button, moving_average_ids::dialog, rg::cancel);
  });
  program->dispatch_menu_command(cmd::moving_average);
  EXPECT_EQ(refreshes, 0);
  when_current(moving_average_ids::dialog, [] {
    kit::post_kit_message(kit::msg_push_button, moving_average_ids::dialog, rg::run);
  });
  program->dispatch_menu_command(cmd::moving_average);
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace trx
