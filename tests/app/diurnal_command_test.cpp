// The diurnal correction command in the main program: the line on show gets the corrected values
// in its working copy, and a following "&Save change" (F5) keeps them.
#include <gtest/gtest.h>

#include <memory>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog103.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

namespace cd = correctd_ids;

using test::when_current;

// Each test gets a fresh MainProgram whose boxes go to the scripted prompter. TearDown shuts the
// program down and destroys it before clearing the kit's messages and unsetting the prompter, the
// reverse order of SetUp.
class DiurnalCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    test::drain();
  }
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
};

TEST_F(DiurnalCommandTest, WorkingCopyOfTheLineOnShowIsCorrectedAndSaveChangeKeepsIt) {
  // The base line runs from 8:00 for 120 minutes (8:00 to 9:59), rising 10/60 nT a minute from
  // 50080. Its field is therefore 50000 + 10 × hours, the formula the checks below use.
  test::LINE_SHAPE base;
  base.date = ST_TIME{{2019, 7, 22}};
  base.time = ST_TIME{{8, 0, 0}};
  base.seconds_step = 60;
  base.first_field = 50080;
  base.field_step = 10.0 / 60;
  ASSERT_TRUE(
      program->data.add_base_line(base.date, test::make_records(120, LINE_KIND_BASE, base)));
  // The survey starts at 8:30, inside the base times. Its first reading, 49000 against a base of
  // 50085, should get 49000 − 50085 + 47000 = 45915.
  test::LINE_SHAPE survey = base;
  survey.time = ST_TIME{{8, 30, 0}};
  survey.first_field = 49000;
  survey.field_step = 1;
  ASSERT_TRUE(program->data.add_survey_line(1, test::make_records(10, LINE_KIND_SURVEY, survey)));
  ST_TRX_LINE& line = *program->data.survey_lines()[0];
  program->show_line(line);
  test::drain();
  EXPECT_EQ(kit::menu_get_state(cmd::diurnal_correction, kit::menu_enabled), 1);

  // This wait is armed before the command, because dispatch_menu_command holds the test in the
  // dialog's modal loop until the dialog closes. The step puts 47000 in user_field, the level the
  // expectations add back.
  when_current(cd::dialog, [] {
    kit::put_radio(cd::average_radio, 2);
    kit::put_real(cd::user_field, 47000);
    kit::post_kit_message(kit::msg_push_button, cd::dialog, cd::ok);
    kit::post_kit_message(kit::msg_push_button, cd::dialog, cd::cancel);
  });
  program->dispatch_menu_command(cmd::diurnal_correction);
  const auto working = program->working_records();
  ASSERT_TRUE(working.has_value());
  ASSERT_EQ(working->size(), line.records->size());
  for (std::size_t i = 0; i < working->size(); ++i) {
    const ST_TRX_RECORD& r = (*line.records)[i];
    EXPECT_NEAR(r.CorrD, r.Field - (50000 + 10 * hms_to_hours(r.Time)) + 47000, 0.02) << i;
    EXPECT_EQ((*working)[i].CorrD, r.CorrD) << i;
  }
  // After the save, the line's records should still carry the corrected values and no box should
  // have been shown.
  program->dispatch_menu_command(cmd::save_sheet_change);
  for (const ST_TRX_RECORD& r : *line.records) {
    EXPECT_NEAR(r.CorrD, r.Field - (50000 + 10 * hms_to_hours(r.Time)) + 47000, 0.02);
  }
  EXPECT_TRUE(prompter.boxes.empty());
}

}  // namespace
}  // namespace trx
