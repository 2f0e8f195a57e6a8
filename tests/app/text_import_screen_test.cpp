// The text import ("Import from other text file", F4) of the whole program on a real X screen,
// as a user meets it: the file chosen in the kit's own file dialog, the channels set in the
// panel and OK and Cancel clicked. Cancel while a large import runs stops it at once and adds
// nothing, and the dialog stays open; the format buttons are greyed while it runs; an import
// that ends shows its report.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog115.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/file_dialog_driver.hpp"
#include "tests/app/program_on_screen.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

namespace id = ascii_import_ids;

constexpr int line_length = 10'000;  // readings of one survey line in the generated tables

// A table of `readings` readings under the header line "Line,Pos,Date,Time,Field,Grad":
// survey lines of line_length readings, a second apart.
void write_survey_table(const std::string& file, int readings) {
  std::ofstream out(file, std::ios::binary);
  out << "Line,Pos,Date,Time,Field,Grad\n";
  char row[80];
  for (int i = 0; i < readings; ++i) {
    const int t = i % 86400;
    const int n = std::snprintf(row, sizeof row, "%d,%d,20/05/17,%02d:%02d:%02d,48%03d.5,1.25\n",
                                1 + i / line_length, 1 + i % line_length, t / 3600, t / 60 % 60,
                                t % 60, i % 1000);
    out.write(row, n);
  }
}

std::vector<std::string> report() {
  kit::dialog_select(id::dialog);
  std::vector<std::string> items;
  for (int i = 1; i <= kit::list_count(id::report_list); ++i) {
    items.push_back(kit::list_item_text(id::report_list, i));
  }
  return items;
}

int bar() {
  kit::dialog_select(id::dialog);
  return kit::get_int(id::progress);
}

int ok_state() {
  kit::dialog_select(id::dialog);
  return kit::get_state(id::ok);
}

// The states of the buttons that cannot act while an import runs.
std::vector<int> format_button_states() {
  kit::dialog_select(id::dialog);
  return {kit::get_state(id::set_button), kit::get_state(id::load_button),
          kit::get_state(id::save_button)};
}
const std::vector<int> greyed(3, kit::state_disabled), enabled(3, kit::state_enabled);

// The user's steps in the dialog: each channel of the table from its column, the header line
// skipped, then `then` (which must end with the dialog closed).
std::vector<std::function<void()>> set_channels_then(std::function<void()> then) {
  struct Channel {
    int item;  // in the channel list
    int column;
  };
  static constexpr Channel channels[] = {{2, 3}, {3, 4}, {4, 1}, {5, 2}, {6, 5}, {10, 6}};
  std::vector<std::function<void()>> steps;
  for (const Channel c : channels) {
    steps.emplace_back([c] { kit::user::double_click_item(id::channel_list, c.item); });
    steps.emplace_back([c] { kit::user::choose_item(id::column_box, c.column); });
    steps.emplace_back([] { kit::user::click(id::set_button); });
  }
  steps.emplace_back([] { kit::user::choose_item(id::skip_list, 2); });
  steps.push_back(std::move(then));
  return steps;
}

class TextImportOnScreen : public test::ProgramOnScreen {
protected:
  // F4 with `name` of dir chosen in the file dialog; `steps` act in the text import dialog.
  void import_text_file(const std::string& name, std::vector<std::function<void()>> steps) {
    test::when_current(id::dialog, [steps = std::move(steps)]() mutable {
      test::run_steps(id::dialog, std::move(steps));
    });
    const std::string failure = test::drive_file_dialog(
        {.folder = dir.root(), .type = 1, .name = name}, [&] { run_command(cmd::import_ascii); });
    EXPECT_EQ(failure, "") << name;
  }
  test::TempDir dir;
};

TEST_F(TextImportOnScreen, CancelStopsARunningImportAndAnImportThatEndsShowsItsReport) {
  // A million readings: Cancel while they are read. The bar moves meanwhile (the dialog
  // answers), OK is greyed, and Cancel brings the dialog back to where it stood before OK.
  write_survey_table(dir.path("million.txt"), 1'000'000);
  std::vector<std::string> before;
  int moved_to = 0;
  bool cancelled = false;
  import_text_file(
      "million.txt", set_channels_then([&] {
        before = report();  // the header line, skipped
        kit::user::click(id::ok);
        test::when([] { return bar() > 0; },
                   [&] {
                     moved_to = bar();
                     test::when(
                         [&] { return bar() > moved_to; },
                         [&] {
                           EXPECT_EQ(ok_state(), kit::state_disabled);
                           EXPECT_EQ(format_button_states(), greyed) << "set, load, save";
                           kit::user::click(id::cancel);
                           test::when(
                               [] { return ok_state() == kit::state_enabled; },
                               [&] {
                                 cancelled = true;
                                 EXPECT_EQ(kit::current_dialog(), id::dialog);
                                 EXPECT_TRUE(kit::user::dialog_window_on_show());
                                 EXPECT_EQ(program->data.survey_count(), 0) << "the import went on";
                                 EXPECT_EQ(bar(), 0);
                                 EXPECT_EQ(report(), before);
                                 EXPECT_EQ(format_button_states(), enabled) << "set, load, save";
                                 kit::user::click(id::cancel);  // no import runs: the dialog closes
                               });
                         });
                   });
      }));
  EXPECT_TRUE(cancelled) << "the dialog did not come back from Cancel while the import ran";
  EXPECT_EQ(program->data.survey_count() + program->data.base_count(), 0);

  // 30,000 readings imported to the end: the report, three lines in the survey, OK greyed.
  write_survey_table(dir.path("three lines.txt"), 3 * line_length);
  bool reported = false;
  import_text_file(
      "three lines.txt", set_channels_then([&] {
        kit::user::click(id::ok);
        test::when([] { return !report().empty() && report().back().starts_with("Import"); },
                   [&] {
                     reported = true;
                     EXPECT_EQ(report(), std::vector<std::string>{
                                             "Import complete , for 30000 / 30000 , 0 error(s)."});
                     EXPECT_EQ(ok_state(), kit::state_disabled);
                     EXPECT_EQ(format_button_states(), enabled) << "set, load, save";
                     EXPECT_EQ(program->data.survey_count(), 3);
                     EXPECT_EQ(program->data.count_survey_records(), 3 * line_length);
                     kit::user::click(id::cancel);
                   });
      }));
  EXPECT_TRUE(reported);
  EXPECT_EQ(program->data.count_survey_records(), 3 * line_length);
}

}  // namespace
}  // namespace trx
