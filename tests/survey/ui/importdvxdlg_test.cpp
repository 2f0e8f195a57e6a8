// The DVX import dialog (114) on the offscreen kit: the folder listing with real file names,
// moving files between the lists, the receiving line, and an import with one bad file.
#include "survey/ui/importdvxdlg.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/ui/kp_setting.hpp"
#include "kit/decl.hpp"
#include "kit/dialog.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog114.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"
#include "tests/survey/ui/dialog_steps.hpp"

namespace trx {
namespace {

namespace id = dvx_import_ids;
using test::Steps;
using ::testing::HasSubstr;

// Posts the button press to the dialog's message queue instead of calling a handler, so the dialog
// handles it in its own loop, in order after any message posted earlier in the same step.
void press(int button) { kit::post_kit_message(kit::msg_push_button, id::dialog, button); }

// Selecting an item is followed by a field-changed message that names the list as both control and
// source, the notice the dialog gets when a user changes a selection.
void choose(int list, int item) {
  kit::list_select(list, item);
  kit::post_kit_message(kit::msg_field_changed, id::dialog, list, list);
}

// List items are numbered from 1, so the loop runs from 1 through list_count inclusive; an empty
// list gives an empty vector.
std::vector<std::string> list_items(int list) {
  std::vector<std::string> items;
  for (int i = 1; i <= kit::list_count(list); ++i) items.push_back(kit::list_item_text(list, i));
  return items;
}

// Sets an environment variable while it lives (the settings store and program folder of a test).
struct EnvSet {
  // The third argument 1 overwrites any value the variable already had.
  EnvSet(const char* name, const std::string& value) : name(name) {
    ::setenv(name, value.c_str(), 1);
  }
  // The variable is removed rather than restored, so a value set before the test is gone after it.
  ~EnvSet() { ::unsetenv(name); }
  // Copying is deleted so that two objects never unset the same name.
  EnvSet(const EnvSet&) = delete;
  EnvSet& operator=(const EnvSet&) = delete;
  // Only the pointer is kept, so the name passed in must outlive the object; both uses here pass
  // string literals.
  const char* name;
};

// The two readings have vector lengths 5 (3,4,0) and 10 (6,8,0), whose mean 7.5 is the Field the
// test expects in each imported record.
constexpr const char* rectangular =
    "DVX\nComponents: Rectangular\nSample  X Y Z\n1 3 4 0\n2 6 8 0\n";

class DvxImportDialog : public ::testing::Test {
protected:
  // Four files: a.fpc, b.fpc without the "DVX" first line (the one the import reports), a name of
  // 60 'n' characters, and X.FPC with an upper-case extension that the listing still shows.
  void SetUp() override {
    kit::set_prompter(&prompter_);
    data_.set_tree_sink(&sink_);
    long_name_ = std::string(60, 'n');
    test::write_bytes(dir_.path("a.fpc"), rectangular);
    test::write_bytes(dir_.path("b.fpc"), "Components: Rectangular\nno header\n1 3 4 0\n");
    test::write_bytes(dir_.path(long_name_ + ".fpc"), rectangular);
    test::write_bytes(dir_.path("X.FPC"), rectangular);
  }
  // The prompter pointer is cleared so no later test reaches this fixture's member after it is
  // destroyed, and leftover posted messages are dropped so they never reach the next dialog.
  void TearDown() override {
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
  }

  // Holds the four .fpc files; its root is the folder the Browse answer picks.
  test::TempDir dir_;
  // Answers folder requests from folder_answers in order and records every message box in boxes.
  kit_test::ScriptedPrompter prompter_;
  // Receives the imported survey lines; the test counts and reads them after the dialog closes.
  T_TRXDATA data_;
  test::RecordingSink sink_;
  std::string long_name_;
  T_IMPORTDVXDLG dialog_;
};

TEST_F(DvxImportDialog, MovingKeepsOrderAndTheImportNamesTheBadFile) {
  // Consumed by the first Browse press, which fills the folder field and list.
  prompter_.folder_answers.push_back(dir_.root());
  const std::vector<std::string> shown = {"a", "b", long_name_, "X"};
  // Steps run one after another while the dialog is shown; a step given a condition first waits
  // until that condition holds.
  Steps steps(id::dialog);
  steps.add([] { press(id::browse); });
  steps.add([&] {
    EXPECT_EQ(kit::get_text(id::folder_field), dir_.root());
    EXPECT_EQ(list_items(id::folder_list), shown);
    EXPECT_EQ(kit::get_text(id::folder_count), "4 file(s) in the folder:");
    // "Import" stays disabled while the import list is empty.
    EXPECT_EQ(kit::get_state(id::import), kit::state_disabled);
    press(id::add_all);
    // Adding all and then removing all must give back the folder list in its first order.
    press(id::remove_all);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::folder_list), shown);
    EXPECT_TRUE(list_items(id::import_list).empty());
    EXPECT_EQ(kit::get_state(id::import), kit::state_disabled);
    // Enter after a choice in the folder list moves the chosen file.
    choose(id::folder_list, 3);
    press(id::enter_button);
    press(id::add_all);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::import_list), (std::vector<std::string>{long_name_, "a", "b", "X"}));
    EXPECT_EQ(kit::get_text(id::import_count), "4 file(s) to be import:");
    EXPECT_EQ(kit::get_state(id::import), kit::state_enabled);
  });
  // No line number: the text is refused as in every whole-number field, and nothing is read.
  const struct {
    const char* typed;
    const char* fault;
  } refused[] = {{"", "is not one"},
                 {"1.5", "is not one"},
                 {"3*7", "is not one"},
                 {"100000", "lies outside that range"}};
  for (const auto& r : refused) {
    // r is copied into each lambda, which runs later inside show.
    steps.add([this, r] {
      // Cleared so each case sees only the box its own press raises.
      prompter_.boxes.clear();
      kit::put_text(id::line_box, r.typed);
      press(id::import);
    });
    steps.add([this, r] {
      // One box per refusal, naming the field, the range, the typed text and the reason.
      ASSERT_EQ(prompter_.boxes.size(), 1U) << r.typed;
      EXPECT_EQ(prompter_.boxes[0].text, std::string("\"Add to line\" needs a whole number from "
                                                     "-99999 to 99999; \"") +
                                             r.typed + "\" " + r.fault + ".");
      EXPECT_EQ(prompter_.boxes[0].title, "Import DVX *.fpc file(s)");
      // Focus goes back to the line box with the refused text left in place, and no survey line is
      // created.
      EXPECT_EQ(kit::user::focused_control(), id::line_box) << r.typed;
      EXPECT_EQ(kit::get_text(id::line_box), r.typed);
      EXPECT_EQ(kit::get_text(id::status), "");
      EXPECT_EQ(data_.survey_count(), 0);
    });
  }
  steps.add([&] {
    prompter_.boxes.clear();
    kit::put_text(id::line_box, "12");
    press(id::import);
  });
  // Waits until the import has finished and reported b.fpc in a box.
  steps.add([this] { return !dialog_.importing() && !prompter_.boxes.empty(); },
            [&] {
              EXPECT_EQ(kit::get_text(id::status), "3 / 4 imported , 1 error(s) !");
              EXPECT_EQ(kit::get_state(id::import), kit::state_disabled);
              // Imported names are not removed from the list, though "Import" is disabled again.
              EXPECT_EQ(list_items(id::import_list).size(), 4U);  // imported names stay listed
              ASSERT_EQ(prompter_.boxes.size(), 1U);
              EXPECT_THAT(prompter_.boxes[0].text, HasSubstr("b.fpc"));
              press(id::cancel);
            });
  steps.start();
  // Returns when Cancel closes the dialog; every step runs inside this call.
  dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
  // One survey line numbered 12 holding three records, Pos 1 to 3, one for each good file.
  ASSERT_EQ(data_.survey_count(), 1);
  const ST_TRX_LINE* line = data_.line_at(LIST_SURVEY, 1);
  EXPECT_EQ(line->line_number, 12);
  ASSERT_EQ(line->record_count(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*line->records)[static_cast<std::size_t>(i)].Pos, i + 1);
    EXPECT_EQ((*line->records)[static_cast<std::size_t>(i)].Field, 7.5);
  }
  // The dialog keeps the folder chosen with Browse after it closes.
  EXPECT_EQ(dialog_.dvx_folder(), dir_.root());
}

// Cancel while many files are read stops the import: nothing is added, the status shows what it
// showed before, "&Import" is enabled again and the dialog stays open; "&Import" then reads
// them all.
TEST_F(DvxImportDialog, CancelWhileTheFilesAreReadAddsNothing) {
  // 2000 files keep the import running long enough for Cancel to arrive while it reads.
  test::TempDir many;
  constexpr int files = 2000;
  for (int i = 0; i < files; ++i) {
    // Names run from s10000 to s11999, all of the same length.
    test::write_bytes(many.path("s" + std::to_string(10000 + i) + ".fpc"), rectangular);
  }
  prompter_.folder_answers.push_back(many.root());
  Steps steps(id::dialog);
  steps.add([] { press(id::browse); });
  steps.add([] { press(id::add_all); });
  steps.add([] {
    kit::put_text(id::line_box, "12");
    kit::user::click(id::import);
  });
  // Cancel is clicked only after the import has started.
  steps.add([this] { return dialog_.importing(); }, [] { kit::user::click(id::cancel); });
  // After the stop nothing was added, the status is empty again and "Import" is enabled for a
  // second try.
  steps.add([this] { return !dialog_.importing(); },
            [&] {
              EXPECT_EQ(data_.survey_count(), 0);
              EXPECT_EQ(kit::get_text(id::status), "");
              EXPECT_EQ(kit::get_state(id::import), kit::state_enabled);
              kit::user::click(id::import);
            });
  // The second import runs to the end: one survey line holding one record per file, 2000 in all.
  steps.add([this] { return !dialog_.importing() && data_.survey_count() == 1; },
            [&] {
              EXPECT_EQ(kit::get_text(id::status), "2000 / 2000 imported , 0 error(s) !");
              EXPECT_EQ(data_.count_survey_records(), files);
              kit::user::click(id::cancel);
            });
  steps.start();
  dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
  EXPECT_EQ(data_.count_survey_records(), files);
}

TEST_F(DvxImportDialog, FolderWithoutFilesAndTheLineChoices) {
  std::vector<ST_TRX_RECORD> two(2);
  for (ST_TRX_RECORD& r : two) r.Line = 7;
  ASSERT_TRUE(data_.add_survey_line(7, two));
  test::TempDir empty;
  prompter_.folder_answers.push_back(empty.root());
  Steps steps(id::dialog);
  steps.add([] {
    EXPECT_EQ(list_items(id::line_box), (std::vector<std::string>{"7"}));
    EXPECT_EQ(kit::get_text(id::line_box), "7");
    press(id::browse);
  });
  steps.add([] {
    // With no .fpc file, the list holds one placeholder item, and both add buttons are disabled.
    EXPECT_EQ(list_items(id::folder_list), (std::vector<std::string>{"no *.fpc file"}));
    EXPECT_EQ(kit::get_state(id::add_one), kit::state_disabled);
    EXPECT_EQ(kit::get_state(id::add_all), kit::state_disabled);
    choose(id::folder_list, 1);
    press(id::enter_button);  // the placeholder item never moves
  });
  steps.add([] {
    EXPECT_TRUE(list_items(id::import_list).empty());
    press(id::cancel);
  });
  steps.start();
  dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
}

// The folder dialog starts in the folder chosen last in this run; before any, in LastPath, or in
// the program folder while LastPath is missing.
TEST_F(DvxImportDialog, TheFolderDialogStartsInTheLastFolder) {
  // Settings and the program folder are redirected to folders inside the test's temporary folder
  // for as long as these objects live.
  const EnvSet config("TRXFLUX_CONFIG_DIR", dir_.path("config"));
  const EnvSet program("TRXFLUX_PROGRAM_DIR", dir_.path("program"));
  std::filesystem::create_directories(dir_.path("config"));
  std::filesystem::create_directories(dir_.path("program"));
  const std::string chosen = dir_.path("chosen");
  std::filesystem::create_directories(chosen);
  // Runs once with LastPath empty and once with it set.
  for (const bool fresh : {true, false}) {
    SCOPED_TRACE(fresh ? "no LastPath" : "LastPath");
    // The stored LastPath ends with a slash; the first folder request must start in exactly that
    // text.
    const std::string last = fresh ? "" : dir_.path("last/");
    ASSERT_TRUE(kp_setting().put_string_value(ST_KPSETTING::last_path, last));
    prompter_.folder_starts.clear();
    // The first Browse picks chosen; the second gets an empty answer.
    prompter_.folder_answers = {chosen, ""};
    // A new dialog for each pass, shown with the same data.
    T_IMPORTDVXDLG dialog;
    Steps steps(id::dialog);
    steps.add([] { press(id::browse); });
    steps.add([] { press(id::browse); });
    steps.add([] { press(id::cancel); });
    steps.start();
    dialog.show(data_);
    // The first request starts in the program folder or in LastPath, and the second starts in the
    // folder the first one picked.
    EXPECT_EQ(prompter_.folder_starts,
              (std::vector<std::string>{fresh ? program_dir() : last, chosen}));
  }
}

}  // namespace
}  // namespace trx
