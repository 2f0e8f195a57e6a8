// The open command and the save-as dialog on the offscreen kit with scripted answers.
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/ui/kp_setting.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog108.hpp"
#include "survey/datafile.hpp"
#include "survey/ui/dataoutput.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
namespace ids = save_as_ids;
using test::files_in;
using test::LINE_SHAPE;
using test::make_records;

// The reader picks the format from the extension, so a name that would be read as the other format
// gets that format's extension appended. A binary save not named .trxb (in either case) gains
// ".TRXB", and a text save named .trxb gains ".TRX". Other text names stay as chosen.
TEST(SaveFileName, TheNameIsReadInTheFormatItWasSavedIn) {
  struct Case {
    const char* chosen;
    bool binary;
    const char* want;
  };
  const Case cases[] = {{"/d/survey.TRXB", true, "/d/survey.TRXB"},
                        {"/d/a.trx", false, "/d/a.trx"},
                        {"/d/a.trxb", false, "/d/a.trxb.TRX"},
                        {"/d/x.dat", true, "/d/x.dat.TRXB"},
                        {"/d/x.dat", false, "/d/x.dat"}};
  for (const Case& c : cases) EXPECT_EQ(save_file_name(c.chosen, c.binary), c.want) << c.chosen;
}

class SaveAsTest : public test::PanesTest {
protected:
  void SetUp() override {
    PanesTest::SetUp();
    // The process id keeps concurrent runs apart, and remove_all first clears leftovers from a run
    // that ended before TearDown.
    dir = fs::temp_directory_path() / ("trx-saveas-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    PanesTest::TearDown();
  }
  // Adds survey lines 10 and 11 and / or one base-station line.
  void add_lines(bool survey, bool base) {
    LINE_SHAPE shape;
    if (survey) {
      shape.line_number = 10;
      ASSERT_TRUE(data->add_records(make_records(5, LINE_KIND_SURVEY, shape)));
      shape.line_number = 11;
      ASSERT_TRUE(data->add_records(make_records(4, LINE_KIND_SURVEY, shape)));
    }
    if (base) {
      ASSERT_TRUE(data->add_records(make_records(3, LINE_KIND_BASE, shape)));
    }
  }
  // Runs the dialog; each step runs with it loaded and current, once the dialog took what the
  // step before posted and no save runs any more; then Cancel is clicked.
  void run(std::vector<std::function<void()>> steps) {
    // Cancel is always the last step, so every run closes the dialog even when the test's own
    // steps leave it open.
    steps.emplace_back([] { kit::user::click(ids::cancel); });
    // The step list lives in a shared_ptr because each continuation runs after this frame has
    // returned, and the list must last until the final step.
    run_from(std::make_shared<std::vector<std::function<void()>>>(std::move(steps)), 0);
    // show runs the dialog's loop; the queued steps act inside it, and it returns once Cancel has
    // closed it.
    dialog.show(*data, 0);
  }
  // Each batch holds step i plus a follower that waits until no save is running before it starts
  // batch i + 1, so a step never acts while an earlier save is still writing.
  void run_from(std::shared_ptr<std::vector<std::function<void()>>> steps, std::size_t i) {
    std::vector<std::function<void()>> now{(*steps)[i]};
    if (i + 1 < steps->size()) {
      now.emplace_back([this, steps, i] {
        test::when([this] { return !dialog.saving(); },
                   [this, steps, i] { run_from(steps, i + 1); });
      });
    }
    test::run_steps(ids::dialog, std::move(now));
  }
  // A user's change of a box or radio: the control changes, then its message is posted.
  static void user_check(int id, int value) {
    kit::put_check(id, value);
    kit::post_kit_message(kit::msg_field_changed, ids::dialog, id, id);
  }
  static void press(int id) { kit::post_kit_message(kit::msg_push_button, ids::dialog, id); }
  // A save answered with `path` and the first filter.
  void answer_save(const fs::path& path) {
    kit::FileDialogAnswer a;
    a.ok = true;
    a.paths = {path.string()};
    prompter.file_answers.push_back(a);
  }
  // A read failure is recorded as a test failure; the return value is the number of readings
  // read_data_file added.
  std::int64_t readings_in(const fs::path& file) {
    T_TRXDATA back;
    std::int64_t added = 0;
    EXPECT_TRUE(read_data_file(file.string(), back, &added).ok()) << file;
    return added;
  }
  fs::path dir;
  std::unique_ptr<T_TRXDATA> data = std::make_unique<T_TRXDATA>();
  T_SAVEASDLG dialog;
};

TEST_F(SaveAsTest, InitByWhichListsHoldLines) {
  struct Case {
    bool survey, base;
    int survey_box, survey_state, base_box, survey_items, save_state;
  };
  const Case cases[] = {
      {false, true, 0, kit::state_disabled, 1, 0, kit::state_enabled},
      {true, false, 1, kit::state_enabled, 0, 2, kit::state_enabled},
      {false, false, 0, kit::state_disabled, 0, 0, kit::state_disabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.survey) + std::to_string(c.base));
    // A fresh data set for each case, because add_lines appends to whatever data already holds.
    data = std::make_unique<T_TRXDATA>();
    add_lines(c.survey, c.base);
    run({[&] {
      EXPECT_EQ(kit::get_check(ids::survey_box), c.survey_box);
      EXPECT_EQ(kit::get_state(ids::survey_box), c.survey_state);
      EXPECT_EQ(kit::get_state(ids::survey_list), c.survey_state);
      EXPECT_EQ(kit::get_check(ids::base_box), c.base_box);
      EXPECT_EQ(kit::list_count(ids::survey_list), c.survey_items);
      EXPECT_EQ(kit::list_selection(ids::survey_list).size(),
                static_cast<std::size_t>(c.survey_items));
      EXPECT_EQ(kit::get_state(ids::save), c.save_state);
    }});
    // The dialog must be unloaded afterwards, which shows that the appended Cancel closed it.
    EXPECT_FALSE(kit::dialog_loaded(ids::dialog));
  }
}

// Deselecting the survey list leaves the base line's 3 readings to save. With the base list
// deselected too, Save asks for no file, so only one file request and no message box happen.
TEST_F(SaveAsTest, SelectNoneSavesOnlyTheOtherListAndNothingSelectedAsksForNoFile) {
  add_lines(true, true);
  answer_save(dir / "base.trx");
  run({[&] {
         user_check(ids::survey_none, 1);
         press(ids::save);  // the base line only
       },
       [&] {
         user_check(ids::base_none, 1);
         press(ids::save);  // nothing selected: no file dialog
       }});
  EXPECT_EQ(prompter.file_requests.size(), 1U);
  EXPECT_EQ(readings_in(dir / "base.trx"), 3);
  EXPECT_TRUE(prompter.boxes.empty());
}

// A path below a regular file cannot be created, so the first save fails. Its error box must name
// the path, box answer 1 acknowledges it, and the dialog stays open for the second Save to write
// all 12 readings.
TEST_F(SaveAsTest, AFailedSaveIsShownAndTheDialogStaysOpenForAnother) {
  add_lines(true, true);
  std::ofstream(dir / "file") << "x";
  answer_save(dir / "file" / "below.trx");  // cannot be written, not even as root
  answer_save(dir / "good.trx");
  prompter.box_answers = {1};
  run({[] { press(ids::save); }, [] { press(ids::save); }});
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_NE(prompter.boxes[0].text.find("below.trx"), std::string::npos);
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_error);
  EXPECT_EQ(readings_in(dir / "good.trx"), 12);
  EXPECT_FALSE(kit::dialog_loaded(ids::dialog));
}

TEST_F(SaveAsTest, ANameReadInTheOtherFormatGetsTheFormatsExtensionAndIsAskedAbout) {
  add_lines(true, false);
  answer_save(dir / "a.trxb");  // text save: a.trxb.TRX
  run({[] { press(ids::save); }});
  EXPECT_EQ(readings_in(dir / "a.trxb.TRX"), 9);
  EXPECT_FALSE(fs::exists(dir / "a.trxb"));
  // That name exists now: the question, answered No, writes nothing.
  std::ofstream(dir / "a.trxb.TRX", std::ios::trunc) << "old";
  answer_save(dir / "a.trxb");
  prompter.box_answers = {0};
  run({[] { press(ids::save); }});
  ASSERT_EQ(prompter.boxes.size(), 1U);
  // An existing target asks a yes/no question; answer 0 (No) leaves the old text in place.
  EXPECT_EQ(prompter.boxes[0].buttons, kit::buttons_yes_no);
  std::ifstream in(dir / "a.trxb.TRX");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
  // Binary under a text name.
  answer_save(dir / "x.dat");
  run({[] {
    // Index 2 is binary, as choose_format's mapping shows. No message is posted, yet the save
    // follows the radio, so Save reads the format when it runs.
    kit::put_radio(ids::text_radio, 2);
    press(ids::save);
  }});
  EXPECT_EQ(readings_in(dir / "x.dat.TRXB"), 9);
}

// The text options: Binary greys them, Text enables them again.
TEST_F(SaveAsTest, BinaryGreysTheTextOptionsAndTextEnablesThem) {
  // test::run_steps is called directly, so no Cancel is appended; the last step presses Cancel
  // itself.
  add_lines(true, false);
  const auto expect_text_options = [](int state) {
    for (int id :
         {ids::corrd_box, ids::time_format_label, ids::msec_column_radio, ids::msec_after_radio})
      EXPECT_EQ(kit::get_state(id), state) << id;
  };
  const auto choose_format = [](int index) {
    kit::put_radio(ids::text_radio, index);
    // Index 1 is Text; any other index posts the change from the Binary radio.
    const int radio = index == 1 ? ids::text_radio : ids::binary_radio;
    kit::post_kit_message(kit::msg_field_changed, ids::dialog, radio, radio);
  };
  test::run_steps(ids::dialog, {[&] {
                                  expect_text_options(kit::state_enabled);
                                  choose_format(2);
                                },
                                [&] {
                                  expect_text_options(kit::state_disabled);
                                  choose_format(1);
                                },
                                [&] {
                                  expect_text_options(kit::state_enabled);
                                  press(ids::cancel);
                                }});
  dialog.show(*data, 0);
  EXPECT_FALSE(kit::dialog_loaded(ids::dialog));
}

// Real clicks: Binary, none of the survey lines, "&Save", then "Cancel".
TEST_F(SaveAsTest, RealClicksSaveOnlyTheBaseLineAsBinary) {
  add_lines(true, true);
  answer_save(dir / "smoke.trxb");
  run({[] {
         kit::user::click(ids::binary_radio);
         kit::user::click(ids::survey_none);
       },
       [] {
         EXPECT_EQ(kit::get_state(ids::corrd_box), kit::state_disabled);
         EXPECT_EQ(kit::get_check(ids::survey_none), 0);
         EXPECT_TRUE(kit::list_selection(ids::survey_list).empty());
         kit::user::click(ids::save);
       }});
  EXPECT_FALSE(kit::dialog_loaded(ids::dialog));
  EXPECT_EQ(prompter.file_requests.size(), 1U);
  EXPECT_EQ(readings_in(dir / "smoke.trxb"), 3);
  EXPECT_TRUE(prompter.boxes.empty());
}

// Cancel while a large save writes stops it: no new file, an old one as it was, no temporary
// file left; the dialog stays open, and a save that is let run writes the file.
TEST_F(SaveAsTest, CancelWhileASaveWritesLeavesNoFileAndTheOldOneAsItWas) {
  LINE_SHAPE shape;
  shape.line_number = 10;
  // A hundred thousand readings keep the save writing long enough for Cancel to catch it.
  ASSERT_TRUE(data->add_records(make_records(100'000, LINE_KIND_SURVEY, shape)));
  std::ofstream(dir / "old.trx") << "old";
  prompter.box_answers = {1};  // the file dialog's question: replace old.trx
  int cancels = 0;
  // Each such step queues a name, clicks Save, waits until the save is running, clicks Cancel,
  // waits until it stops, then checks that the dialog is still open with Save enabled.
  const auto save_and_cancel = [&](const char* name) {
    return [&, name] {
      answer_save(dir / name);
      kit::user::click(ids::save);
      test::when([&] { return dialog.saving(); },
                 [&] {
                   kit::user::click(ids::cancel);
                   test::when([&] { return !dialog.saving(); },
                              [&] {
                                ++cancels;
                                EXPECT_TRUE(kit::dialog_loaded(ids::dialog));
                                EXPECT_EQ(kit::get_state(ids::save), kit::state_enabled);
                              });
                 });
    };
  };
  const auto only_the_old_file = [&] {
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"old.trx"});
  };
  // The order is: a cancelled save to a new name, a check, a cancelled overwrite of old.trx, a
  // check, and finally a save that is allowed to finish. The chaining in run waits for that save
  // to end before the appended Cancel.
  run({save_and_cancel("new.trx"), only_the_old_file, save_and_cancel("old.trx"), only_the_old_file,
       [&] {
         answer_save(dir / "new.trx");
         kit::user::click(ids::save);
       }});
  EXPECT_EQ(cancels, 2) << "the dialog did not come back from Cancel while the save wrote";
  EXPECT_TRUE(prompter.box_answers.empty()) << "old.trx was not chosen";
  std::ifstream old_file(dir / "old.trx");
  std::string text;
  std::getline(old_file, text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"new.trx", "old.trx"}));
  EXPECT_EQ(readings_in(dir / "new.trx"), 100'000);
}

// The paths reach the callback in the order the file dialog returned them (b, a, c), not sorted,
// and their folder is stored as the last path.
TEST_F(SaveAsTest, OpenReadsTheChosenFilesInOrderAndStoresTheirFolder) {
  kit::FileDialogAnswer a;
  a.ok = true;
  a.paths = {(dir / "b.trx").string(), (dir / "a.trx").string(), (dir / "c.trxb").string()};
  prompter.file_answers.push_back(a);
  std::vector<std::string> read;
  open_data_files([&](const std::string& f) { read.push_back(f); });
  EXPECT_EQ(read, a.paths);
  std::string last;
  kp_setting().get_string_value(ST_KPSETTING::last_path, last);
  // The stored folder ends with a slash.
  EXPECT_EQ(last, dir.string() + "/");
  // Cancelled: nothing read.
  read.clear();
  // No answer is left queued, and the test expects nothing to be read.
  open_data_files([&](const std::string& f) { read.push_back(f); });
  EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace trx
