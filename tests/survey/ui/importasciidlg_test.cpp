// The text import dialog on the offscreen kit: the prompter picks the files, the test acts as
// the user between the dialog's messages.
#include "survey/ui/importasciidlg.hpp"

#include "frame/format.hpp"

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog115.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"

namespace trx {
namespace {

namespace id = ascii_import_ids;

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    register_main_dialogs();
  }
  void TearDown() override { kit::stop_kit(); }
};

[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

// Steps run one after another inside the dialog's loop: each acts like the user (posting
// messages), and the next runs once the dialog has handled them, or, for a step added with a
// condition, once that holds too (a condition that does not hold within a minute fails the test
// and closes the dialog).
class Steps {
public:
  void add(std::function<void()> step) { steps_.push_back({{}, std::move(step)}); }
  void add(std::function<bool()> ready, std::function<void()> step) {
    steps_.push_back({std::move(ready), std::move(step)});
  }
  void start() {
    QTimer::singleShot(0, [this] { next(); });
  }

private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void next(int tries = 12000) {
    if (steps_.empty()) return;
    if (steps_.front().ready && !steps_.front().ready()) {
      if (tries == 0) {
        ADD_FAILURE() << "the condition of step " << done_ + 1 << " did not hold within a minute";
        steps_.clear();
        kit::user::close_dialog_surely();
        return;
      }
      QTimer::singleShot(5, &context_, [this, tries] { next(tries - 1); });
      return;
    }
    auto step = std::move(steps_.front().act);
    steps_.pop_front();
    ++done_;
    step();
    if (!steps_.empty()) QTimer::singleShot(0, &context_, [this] { next(); });
  }
  std::deque<Step> steps_;
  int done_ = 0;
  QObject context_;  // pending steps end with the object
};

void choose(int list, int item) {
  kit::list_select(list, item);
  kit::post_kit_message(kit::msg_field_changed, id::dialog, list, list);
}

void press(int button) { kit::post_kit_message(kit::msg_push_button, id::dialog, button); }

std::vector<std::string> list_items(int list) {
  std::vector<std::string> items;
  for (int i = 1; i <= kit::list_count(list); ++i) items.push_back(kit::list_item_text(list, i));
  return items;
}

class ImportAsciiDialog : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("TRXFLUX_CONFIG_DIR", dir_.path("config").c_str(), 1);
    ::setenv("TRXFLUX_PROGRAM_DIR", dir_.path("program").c_str(), 1);
    std::filesystem::create_directories(dir_.path("config"));
    std::filesystem::create_directories(dir_.path("program"));
    kit::set_prompter(&prompter_);
    data_.set_tree_sink(&sink_);
  }
  void TearDown() override {
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
    ::unsetenv("TRXFLUX_CONFIG_DIR");
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
  }
  void answer_file(const std::string& path) { prompter_.file_answers.push_back({true, {path}, 1}); }

  test::TempDir dir_;
  kit_test::ScriptedPrompter prompter_;
  T_TRXDATA data_;
  test::RecordingSink sink_;
  T_IMPORTASCIIDLG dialog_;
};

TEST_F(ImportAsciiDialog, HeaderLabelsFormatLoadAndImport) {
  answer_file(test::data_path("ascii_comma_two_header_rows_blank_lines.csv"));
  // The run has ended once its report shows.
  const auto import_ended = [this] {
    const std::vector<std::string> report = list_items(id::report_list);
    return !dialog_.importing() && !report.empty() &&
           (report.back().starts_with("On the ") || report.back().starts_with("Import complete"));
  };
  Steps steps;
  steps.add([&] {
    // 12 non-blank lines: skip choices 0..11; the first line, a title, gives 3 columns.
    EXPECT_EQ(kit::list_count(id::skip_list), 12);
    EXPECT_EQ(kit::grid_column_count(id::preview_grid), 3);
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 12);
    choose(id::skip_list, 3);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::report_list),
              (std::vector<std::string>{"Survey export 2020", "Line,Pos,Date,Time,Field,Grad"}));
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 10);
    EXPECT_EQ(kit::grid_column_count(id::preview_grid), 6);
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 5, 1), "52345.123");
    choose(id::report_list, 2);
    press(id::enter_button);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::column_box),
              (std::vector<std::string>{"Line", "Pos", "Date", "Time", "Field", "Grad"}));
    choose(id::report_list, 1);  // three words for six columns
    press(id::enter_button);
  });
  steps.add([&] {
    ASSERT_EQ(prompter_.boxes.size(), 1U);
    EXPECT_EQ(prompter_.boxes[0].text,
              "Selected Header line is not appropriate.\nCheck Header Delimeters!");
    press(id::ok);  // the default format: six channels need a column
  });
  steps.add(import_ended, [&] {
    const auto report = list_items(id::report_list);
    ASSERT_EQ(report.size(), 6U);
    EXPECT_EQ(report[0], "On the \" Date \" settings is not reasonable");
    EXPECT_EQ(report[5], "On the \" Grad \" settings is not reasonable");
    // Date from column 3 through the panel.
    choose(id::channel_list, 2);
    press(id::enter_button);
  });
  steps.add([&] {
    EXPECT_EQ(kit::get_text(id::channel_name), "Date");
    kit::list_select(id::column_box, 3);
    kit::put_text(id::format_box, "YY/MM/DD");
    press(id::set_button);
  });
  steps.add([&] {
    EXPECT_EQ(dialog_.format().entry(AC_DATE), (ST_ASCIIENTRY{SOURCE_COLUMN, 3, "YY/MM/DD"}));
    kit::put_text(id::format_box, "YY/MMDD");
    press(id::set_button);  // rejected: the entry stays
  });
  steps.add([&] {
    EXPECT_EQ(dialog_.format().entry(AC_DATE).text, "YY/MM/DD");
    answer_file(test::data_path("trxfmt_comma_six_columns.trxfmt"));
    press(id::load_button);
    press(id::ok);
  });
  steps.add(import_ended, [&] {
    EXPECT_EQ(prompter_.file_requests.back().start_folder.rfind(dir_.path("program"), 0), 0U);
    const auto report = list_items(id::report_list);
    EXPECT_EQ(report, (std::vector<std::string>{"Line: 6 , channel Field format error !",
                                                "Line: 11 , channel M format error !",
                                                "Import complete , for 8 / 10 , 2 error(s)."}));
    EXPECT_EQ(kit::get_state(id::ok), kit::state_disabled);
    EXPECT_EQ(kit::list_index(id::skip_list), 3);  // the loaded rows to skip
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);

  EXPECT_EQ(data_.count_survey_records(), 8);
  const auto inserts =
      std::count_if(sink_.calls.begin(), sink_.calls.end(),
                    [](const std::string& c) { return c.rfind("insert survey ", 0) == 0; });
  EXPECT_EQ(inserts, 2) << ::testing::PrintToString(sink_.calls);  // lines 10 and 11
  EXPECT_EQ(dialog_.column_labels().size(), 6U);
}

TEST_F(ImportAsciiDialog, SavedFormatGoesToTheProgramFolderAndNoFileShowsNothing) {
  prompter_.file_answers.push_back({false, {}, 1});
  dialog_.show(data_);  // cancelled: nothing shown
  EXPECT_EQ(prompter_.file_requests.size(), 1U);

  answer_file(test::data_path("ascii_blank_separated_ddmmyyyy_no_header.txt"));
  const std::string saved = dir_.path("program") + "/trxfmt/blank.trxfmt";
  Steps steps;
  steps.add([&] {
    answer_file(saved);
    press(id::save_button);
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_TRUE(prompter_.file_requests.back().save);
  EXPECT_EQ(prompter_.file_requests.back().start_folder, dir_.path("program") + "/trxfmt/");
  ST_ASCIIFORMAT back;
  ASSERT_TRUE(load_trxfmt(saved, back).ok());
  EXPECT_EQ(back, dialog_.format());
}

// Real mouse clicks: a double click acts on the list double-clicked, whichever list changed its
// selection last. The header line the preview selected after choosing rows to skip names the
// columns, also after a click in the channel list; a double click on a channel shows it.
TEST_F(ImportAsciiDialog, ADoubleClickActsOnTheListDoubleClicked) {
  answer_file(test::data_path("ascii_comma_two_header_rows_blank_lines.csv"));
  const std::vector<std::string> header{"Line", "Pos", "Date", "Time", "Field", "Grad"};
  std::string shown_channel;
  Steps steps;
  steps.add([&] { kit::user::choose_item(id::skip_list, 3); });
  steps.add([&] { kit::user::double_click_item(id::report_list, 2); });
  steps.add([&] {
    EXPECT_EQ(list_items(id::column_box), header);
    shown_channel = kit::get_text(id::channel_name);
    kit::user::choose_item(id::channel_list, 4);
  });
  steps.add([&] {
    kit::list_clear(id::column_box);
    kit::user::double_click_item(id::report_list, 2);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::column_box), header);
    EXPECT_EQ(kit::get_text(id::channel_name), shown_channel);
    kit::user::double_click_item(id::channel_list, 4);
  });
  steps.add([&] {
    EXPECT_EQ(kit::get_text(id::channel_name), ascii_channel_name(4));
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
}

// A report of more bad lines than the list shows one by one lists the first 10,000, then how
// many more there are; the summary counts them all.
TEST_F(ImportAsciiDialog, AReportOfManyBadLinesListsTheFirstTenThousand) {
  const std::string path = dir_.path("many bad.csv");
  {
    std::ofstream out(path, std::ios::binary);
    out << "Survey\nLine,Pos,Date,Time,Field,Grad\n";
    for (int i = 1; i <= 10'005; ++i) {
      out << "10," << i << ",20/05/17,12:30:00," << (i % 5000 == 0 ? "48000" : "-1") << ",1\n";
    }
  }
  answer_file(path);
  Steps steps;
  steps.add([&] {
    answer_file(test::data_path("trxfmt_comma_six_columns.trxfmt"));  // skips two rows
    press(id::load_button);
    press(id::ok);
  });
  steps.add([this] { return !dialog_.importing() && kit::list_count(id::report_list) > 2; },
            [&] {
              const std::vector<std::string> report = list_items(id::report_list);
              ASSERT_EQ(report.size(), 10'002U);
              EXPECT_EQ(report[0], "Line: 3 , channel Field format error !");
              EXPECT_EQ(report[9'999], "Line: 10004 , channel Field format error !");
              EXPECT_EQ(report[10'000], "... and 3 more lines with a format error, not listed.");
              EXPECT_EQ(report[10'001], "Import complete , for 2 / 10005 , 10003 error(s).");
              press(id::cancel);
            });
  steps.start();
  dialog_.show(data_);
  EXPECT_EQ(data_.count_survey_records(), 2);
}

// A first line of a million fields is refused at once with the file and the bound named; the
// grid stays empty, and skipping that line shows the table below it.
TEST_F(ImportAsciiDialog, ALineOfMoreColumnsThanASurveyFileCanHaveIsRefused) {
  const std::string path = dir_.path("wide.csv");
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 1'000'000; ++i) out << (i == 0 ? "1" : ",1");
    out << "\n1,2,3\n4,5,6\n";
  }
  answer_file(path);
  Steps steps;
  steps.add([&] {
    ASSERT_EQ(prompter_.boxes.size(), 1U);
    EXPECT_NE(prompter_.boxes[0].text.find(path), std::string::npos) << prompter_.boxes[0].text;
    EXPECT_NE(prompter_.boxes[0].text.find(std::to_string(MAX_COLUMNS)), std::string::npos)
        << prompter_.boxes[0].text;
    EXPECT_EQ(kit::grid_column_count(id::preview_grid), 0);
    choose(id::skip_list, 2);
  });
  steps.add([&] {
    EXPECT_EQ(kit::grid_column_count(id::preview_grid), 3);
    EXPECT_LE(kit::list_item_text(id::report_list, 1).size(), 1003U);  // the list shows its start
    EXPECT_EQ(prompter_.boxes.size(), 1U);
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
}

}  // namespace
}  // namespace trx
