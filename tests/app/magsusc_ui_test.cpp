// The susceptibility dialog on the offscreen kit: typed readings, calculation and the closing
// question; the import from a survey line; the WMM button; rock files and the CSV export through
// the scripted prompter, including a save that fails.
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/rockfile.hpp"
#include "app/ui/trxmagsusc.hpp"
#include "app/ui/wmm.hpp"
#include "frame/ui/kp_setting.hpp"
#include "frame/format.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog109.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/rock_fixtures.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/app/dialog_steps.hpp"

namespace {

namespace fs = std::filesystem;
namespace ids = trx::magsusc_ids;

// Process-wide setup for every test in this binary. It makes a fresh temporary folder and points
// the config and program-folder variables at it. Then it starts the kit, installs the number
// formatter and registers the main dialogs. TearDown stops the kit and deletes the folder. If
// mkdtemp fails, the variables stay unset and folder_ stays empty, so nothing is removed.
class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/trx-magsusc-ui-XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      folder_ = folder;
      ::setenv("TRXFLUX_CONFIG_DIR", folder, 1);
      ::setenv("TRXFLUX_PROGRAM_DIR", folder, 1);
    }
    // The variables are set before the kit starts and before the dialogs are registered, so any
    // later read of them in this process sees the temporary folder.
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    trx::register_main_dialogs();
  }
  void TearDown() override {
    kit::stop_kit();
    // Uses the error_code overload so that a failed removal reports into ec instead of throwing
    // during teardown.
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

private:
  std::string folder_;
};

// Registering at static initialisation makes the environment run before any test. googletest takes
// ownership of the object, so it is never deleted here.
[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

using trx::test::when;

// True while the kit's current dialog is the one with this id; used as the wait condition for a
// dialog being open.
bool is_current(int dialog) { return kit::current_dialog() == dialog; }

// Posts a button press to the susceptibility dialog. The tests wait for its effects with when
// rather than reading them on the next line.
void press(int button) { kit::post_kit_message(kit::msg_push_button, ids::dialog, button); }

// An accepted file-dialog answer naming exactly one path, with filter 1 chosen.
kit::FileDialogAnswer file_answer(const std::string& path) {
  return {.ok = true, .paths = {path}, .filter_index = 1};
}

// Each test runs with the scripted prompter installed. Message boxes and file dialogs are recorded
// in prompter_ and answered from its queues in order. Kit messages are cleared on both sides so a
// leftover from one test cannot reach the next.
class MagSuscUi : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter_);
    kit::clear_kit_messages();
  }
  void TearDown() override {
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
  }
  // Runs the dialog; `script` runs once it is current. The dialog is closed at the end with
  // Cancel (answering Yes when it asks).
  void run(std::function<void()> script) {
    // The condition is registered before show because run returns only after the dialog has
    // closed, which is what the checks after each run rely on.
    when([] { return is_current(ids::dialog); }, std::move(script));
    dlg_.show();
  }
  void close() {
    // The answer is queued before the press because the exit question is asked while Cancel is
    // being handled.
    prompter_.box_answers.push_back(1);
    press(ids::cancel);
  }

  kit_test::ScriptedPrompter prompter_;
  // data_ and wmm_ are declared before dlg_, which is built from both, so they are constructed
  // first; moving dlg_ above them would hand it unconstructed objects.
  trx::T_TRXDATA data_;
  trx::T_WMMDLG wmm_;
  trx::T_MAGSUSCDLG dlg_{data_, wmm_};
  // Per-test folder for the rock, CSV and bad files the tests write.
  trx::test::TempDir dir_;
};

// Each step waits with when for the previous step's effect: the rock appears, it turns complete,
// the susceptibility is computed, then R is taken from the grid.
TEST_F(MagSuscUi, TypedReadingsAreSavedComputedAndTheCloseQuestionKeepsTheList) {
  int name_colour_new = 0, name_colour_saved = 0, calc_state = 0;
  std::string label, r_cell, susc_cell;
  double chi = 0;
  run([&] {
    press(ids::new_rock);
    when([&] { return dlg_.rock_count() == 1; },
         [&] {
           // Read before the readings are saved, so it can be compared with the colour after
           // saving.
           name_colour_new = kit::user::cell_background(ids::rock_grid, 1, 1);
           label = kit::grid_row_label(ids::rock_grid, 1);
           kit::grid_put_cell(ids::reading_grid, 1, 1, "50000");
           // Columns 2 to 25 complete the 25 readings of the rock; with inclination 60 and demag
           // off these values are expected to give about 0.01.
           for (int k = 2; k <= 25; ++k)
             kit::grid_put_cell(ids::reading_grid, 1, k, "49988.063379");
           kit::put_real(ids::inclination_field, 60);
           kit::put_check(ids::demag_check, 0);
           press(ids::save_readings);
           when([&] { return dlg_.rocks[0].complete; },
                [&] {
                  name_colour_saved = kit::user::cell_background(ids::rock_grid, 1, 1);
                  calc_state = kit::get_state(ids::calc);
                  press(ids::calc);
                  when([&] { return !std::isnan(dlg_.rocks[0].MagSusc); },
                       [&] {
                         chi = dlg_.rocks[0].MagSusc;
                         susc_cell = kit::grid_get_cell(ids::rock_grid, 4, 1);
                         kit::grid_put_cell(ids::rock_grid, 2, 1, "1500");
                         press(ids::calc);
                         // Compared as 1500.0f because R is a float field.
                         when([&] { return dlg_.rocks[0].R == 1500.0f; },
                              [&] {
                                r_cell = kit::grid_get_cell(ids::rock_grid, 2, 1);
                                // A picture of the dialog with a computed rock, for people to look at.
                                (void)kit::save_dialog_picture(std::string(TRX_TEST_OUTPUT_DIR) +
                                                               "/magsusc_dialog.png");
                                // No answer is queued here, so this first exit question gets the
                                // prompter's unscripted answer, which is expected to leave the
                                // dialog open.
                                press(ids::cancel);  // answered No: the dialog stays
                                // Waits until that first box has been recorded, so the Yes that
                                // close queues is used by the second box and not the first.
                                when([&] { return prompter_.boxes.size() == 1; }, [&] { close(); });
                              });
                       });
                });
         });
  });
  EXPECT_EQ(name_colour_new, 255);  // incomplete: red
  EXPECT_EQ(label, ">>>");
  EXPECT_EQ(name_colour_saved, -1);
  EXPECT_EQ(calc_state, kit::state_enabled);
  EXPECT_NEAR(chi, 0.01, 1e-5);
  // Only the exponent suffix is pinned; the digits before it depend on the formatter.
  EXPECT_EQ(susc_cell.substr(susc_cell.size() - 4), "E-02");
  EXPECT_EQ(r_cell, "1500.0");
  // Two boxes: the refused exit question and the accepted one. The Yes clears the rock list and
  // resets the current rock to 0.
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].text, "Confirm Exit ? Your MagSusc data will be loss !!");
  EXPECT_EQ(prompter_.boxes[0].default_button, 2);
  EXPECT_TRUE(dlg_.rocks.empty());
  EXPECT_EQ(dlg_.current_rock, 0);
}

TEST_F(MagSuscUi, ALowReadingIsMarkedAndTheRockStaysIncomplete) {
  int low_colour = 0;
  bool complete = true;
  run([&] {
    press(ids::new_rock);
    when([&] { return dlg_.rock_count() == 1; },
         [&] {
           // Fills all 25 readings, then overwrites column 9 with a low value.
           for (int k = 1; k <= 25; ++k) kit::grid_put_cell(ids::reading_grid, 1, k, "50000");
           kit::grid_put_cell(ids::reading_grid, 1, 9, "999.9");
           press(ids::save_readings);
           // low_colour is set to 255 only once the cell is seen red. If the mark never appears,
           // the step never runs and low_colour stays 0, so the check fails.
           when([&] { return kit::user::cell_background(ids::reading_grid, 1, 9) == 255; },
                [&] {
                  low_colour = 255;
                  complete = dlg_.rocks[0].complete;
                  close();
                });
         });
  });
  EXPECT_EQ(low_colour, 255);
  EXPECT_FALSE(complete);
}

TEST_F(MagSuscUi, ImportFromALineAsksForTheCorrectedFieldAndNamesTheRocks) {
  trx::test::LINE_SHAPE shape;
  shape.line_number = 7;
  ASSERT_TRUE(data_.add_survey_line(7, trx::test::make_records(60, trx::LINE_KIND_SURVEY, shape)));
  ASSERT_TRUE(data_.add_survey_line(8, trx::test::make_records(10, trx::LINE_KIND_SURVEY)));
  std::string item;
  int items = 0, points = 0, split = 0, total = 0;
  // Queued before run because the corrected-field question is asked during the import, with no
  // script step in between.
  prompter_.box_answers.push_back(0);  // the field as measured, not the corrected one
  run([&] {
    press(ids::import_line_toggle);
    // The import OK button is taken as enabled only when the list and its fields are filled, so
    // they are read only after that.
    when([] { return kit::get_state(ids::import_ok) == kit::state_enabled; },
         [&] {
           items = kit::list_count(ids::line_list);
           item = kit::list_item_text(ids::line_list, 1);
           points = kit::get_int(ids::points_field);
           split = kit::get_int(ids::split_field);
           press(ids::import_ok);
           when([&] { return dlg_.rock_count() == 2; },
                [&] {
                  total = kit::get_int(ids::total_field);
                  close();
                });
         });
  });
  EXPECT_EQ(items, 1);  // line 8 is too short
  EXPECT_EQ(item, "Line:7");
  // Sixty points with split 2 give the two rocks that the next wait and total_field expect.
  EXPECT_EQ(points, 60);
  EXPECT_EQ(split, 2);
  EXPECT_EQ(total, 2);
  ASSERT_GE(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text, "Should Diurnal Corrected data be used ?");
}

TEST_F(MagSuscUi, WmmCancelKeepsTheTypedT0) {
  std::string t0;
  run([&] {
    kit::put_text(ids::t0_combo, "45000");
    press(ids::wmm);
    // Waits for the WMM dialog before cancelling it, then waits for the susceptibility dialog to
    // be current again before reading T0.
    when([] { return is_current(trx::wmm_ids::dialog); },
         [&] {
           kit::post_kit_message(kit::msg_push_button, trx::wmm_ids::dialog, trx::wmm_ids::cancel);
           when([] { return is_current(ids::dialog); },
                [&] {
                  t0 = kit::get_text(ids::t0_combo);
                  close();
                });
         });
  });
  EXPECT_EQ(t0, "45000");
}

TEST_F(MagSuscUi, RockFilesRoundTripAndFailuresAreShown) {
  std::vector<trx::ST_ROCK> stored(2);
  stored[0].RockName = "Stored";
  stored[0].complete = true;
  // Only the first rock is filled in; the second keeps its defaults. Both are expected to come
  // back from the saved file.
  stored[0].readings.fill(50000.0f);
  stored[0].MagSusc = 0.5;
  const trx::RockFileSettings settings{.t0 = 45123.4f,
                                       .inclination = 12.5f,
                                       .coefficient = trx::rock_file_unset,
                                       .units = {3, 2, 99}};
  const std::string in = dir_.path("in.tRock"), out = dir_.path("out.tRock");
  ASSERT_TRUE(trx::write_rock_file(in, settings, stored));
  trx::test::write_bytes(dir_.path("bad.tRock"), "not a rock file");
  trx::test::write_bytes(dir_.path("plain"), "x");
  // Answers are used one per file dialog in order: the bad file on the first import, the good file
  // on the second, the path under the regular file "plain" on the first save, and out on the
  // second.
  prompter_.file_answers = {file_answer(dir_.path("bad.tRock")), file_answer(in),
                            file_answer(dir_.path("plain") + "/x.tRock"), file_answer(out)};
  std::string t0, susc, unit;
  int demag = 1, coefficient_state = 0;
  // Starts at 9 so that a step that never ran cannot pass the check against 0.
  std::size_t after_bad = 9, boxes_after_bad = 0;
  run([&] {
    press(ids::import_file);
    when([&] { return !prompter_.boxes.empty(); },
         [&] {
           after_bad = dlg_.rocks.size();
           boxes_after_bad = prompter_.boxes.size();
           press(ids::import_file);
           when([&] { return dlg_.rock_count() == 2; },
                [&] {
                  t0 = kit::get_text(ids::t0_combo);
                  demag = kit::get_check(ids::demag_check);
                  coefficient_state = kit::get_state(ids::coefficient_field);
                  susc = kit::grid_get_cell(ids::rock_grid, 4, 1);
                  unit = kit::get_text(ids::susc_unit_list);
                  // Both saves are posted back to back; each takes the next queued file answer,
                  // giving the Error box and then the OK box.
                  press(ids::save_file);  // fails: below a regular file
                  press(ids::save_file);
                  when([&] { return prompter_.boxes.size() == 3; }, [&] { close(); });
                });
         });
  });
  EXPECT_EQ(after_bad, 0u);
  ASSERT_EQ(boxes_after_bad, 1u);
  EXPECT_NE(prompter_.boxes[0].text.find("bad.tRock"), std::string::npos);
  // T0 is shown with two decimals.
  EXPECT_EQ(t0, "45123.40");
  EXPECT_EQ(demag, 0);
  // With the coefficient unset in the file, its field is expected to be hidden.
  EXPECT_EQ(coefficient_state, kit::state_hidden);
  EXPECT_EQ(susc, "5.000000E-01");
  EXPECT_EQ(unit, "x10-6(SI)");
  ASSERT_GE(prompter_.boxes.size(), 3u);
  EXPECT_EQ(prompter_.boxes[1].title, "Error");
  // rfind with position 0 is a starts-with test.
  EXPECT_EQ(prompter_.boxes[1].text.rfind("Cannot write ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_.path("plain") + "/x.tRock"));
  EXPECT_EQ(prompter_.boxes[2].text, "OK");
  trx::RockFile back;
  ASSERT_TRUE(trx::read_rock_file(out, back));
  ASSERT_EQ(back.rocks.size(), 2u);
  EXPECT_EQ(back.rocks[0].RockName, "Stored");
  EXPECT_EQ(back.settings.t0, 45123.4f);
  EXPECT_TRUE(trx::rock_file_value_unset(back.settings.coefficient));
  EXPECT_EQ(back.settings.units, (std::array<std::int32_t, 3>{3, 2, 2}));
}

TEST_F(MagSuscUi, CsvExportWritesTheTableWithTheChosenColumns) {
  std::vector<trx::ST_ROCK> stored(1);
  // A name that starts with "=" is expected in the CSV as a quoted field with an apostrophe before
  // it.
  stored[0].RockName = "=cmd";
  stored[0].complete = true;
  stored[0].readings.fill(50000.0f);
  const std::string in = dir_.path("in.tRock"), csv = dir_.path("table.csv");
  ASSERT_TRUE(trx::write_rock_file(in, {.t0 = trx::rock_file_unset}, stored));
  prompter_.file_answers = {file_answer(in), file_answer(csv)};
  run([&] {
    press(ids::import_file);
    when([&] { return dlg_.rock_count() == 1; },
         [&] {
           press(ids::calc);
           // The export is sent as a command message, not a button press.
           kit::post_kit_message(kit::msg_command, ids::dialog, ids::export_ok);
           when([&] { return !prompter_.boxes.empty(); }, [&] { close(); });
         });
  });
  const std::string text = trx::test::read_bytes(csv);
  // The header is taken up to the first CRLF, which is the line ending the file is expected to
  // use.
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "RockName,R(cm),V(cm3),MagSusc[(SI)],RemtMagntz[A/m(SI)],Direction[Degree],"
            "Incidence[Degree],");
  EXPECT_NE(text.find("\r\n\"'=cmd\",10.0,300.00,0,0,"), std::string::npos);
  EXPECT_EQ(prompter_.boxes[0].text, "OK");
}

using trx::test::computed_from_the_stored_values;
using trx::test::unrounded_rock_file;

// Saving straight after loading must reproduce the input file byte for byte. Calc must give the
// results computed from the stored, unrounded values, both at once and after the values are read
// back from the display.
TEST_F(MagSuscUi, ARockFileSavedAtOnceIsByteIdenticalAndCalcUsesItsValues) {
  const trx::RockFile file = unrounded_rock_file();
  const std::string in = dir_.path("in.tRock"), out = dir_.path("out.tRock");
  ASSERT_TRUE(trx::write_rock_file(in, file.settings, file.rocks));
  prompter_.file_answers = {file_answer(in), file_answer(out)};
  std::vector<trx::ST_ROCK> first_calc, second_calc;
  run([&] {
    press(ids::import_file);
    when([&] { return dlg_.rock_count() == 2; },
         [&] {
           press(ids::save_file);
           when([&] { return !prompter_.boxes.empty(); },
                [&] {
                  press(ids::calc);
                  when([&] { return !std::isnan(dlg_.rocks[0].Incidence); },
                       [&] {
                         first_calc = dlg_.rocks;
                         press(ids::calc);  // the values read again from what the dialog shows
                         press(ids::save_readings);
                         // An always-true condition runs the step at the next check. It relies on
                         // the calc and save presses posted just before having been handled by
                         // then.
                         when([] { return true; },
                              [&] {
                                second_calc = dlg_.rocks;
                                close();
                              });
                       });
                });
         });
  });
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].text, "OK");
  const std::string saved = trx::test::read_bytes(out);
  EXPECT_EQ(saved, trx::test::read_bytes(in));
  trx::RockFile back;
  ASSERT_TRUE(trx::parse_rock_file(saved, back));
  ASSERT_EQ(back.rocks.size(), 2u);
  // Leading spaces in the name survive the load and save unchanged.
  EXPECT_EQ(back.rocks[0].RockName, "  Lead");
  EXPECT_EQ(back.rocks[0].R, 10.123f);
  EXPECT_EQ(back.settings.inclination, 57.123455f);
  const std::vector<trx::ST_ROCK> expected = computed_from_the_stored_values(file);
  ASSERT_EQ(first_calc.size(), 2u);
  ASSERT_EQ(second_calc.size(), 2u);
  EXPECT_FALSE(std::isnan(expected[0].MagSusc));
  // The same expectations are applied to both calculation passes.
  for (const auto* calc : {&first_calc, &second_calc}) {
    EXPECT_EQ((*calc)[0].MagSusc, expected[0].MagSusc);
    EXPECT_EQ((*calc)[0].RemtMagntz, expected[0].RemtMagntz);
    EXPECT_EQ((*calc)[0].Direction, expected[0].Direction);
    EXPECT_EQ((*calc)[0].Incidence, expected[0].Incidence);
    EXPECT_EQ((*calc)[0].R, 10.123f);
    EXPECT_EQ((*calc)[0].readings, file.rocks[0].readings);
  }
}

// "<<<&Save" after a rock was only chosen (its readings shown, nothing typed) keeps its readings
// and results as they were, and so does a reading typed again as shown; a reading typed anew is
// taken as typed and ends the results.
TEST_F(MagSuscUi, SaveReadingsTakesTypedReadingsAndKeepsTheOthersExactly) {
  const trx::RockFile file = unrounded_rock_file();
  const std::string in = dir_.path("in.tRock");
  ASSERT_TRUE(trx::write_rock_file(in, file.settings, file.rocks));
  prompter_.file_answers = {file_answer(in)};
  std::vector<trx::ST_ROCK> only_chosen, typed_again, typed_anew;
  // Selects the first rock row and posts a field change, as a user's click would, so the dialog
  // shows that rock's readings.
  const auto choose_lead = [] {
    kit::grid_select_row(ids::rock_grid, 1);
    kit::post_kit_message(kit::msg_field_changed, ids::dialog, ids::rock_grid);
  };
  // Returns a step that presses "<<<&Save" and copies the rock list on the next check. The vectors
  // outlive run, so capturing them by reference holds.
  const auto saved = [&](std::vector<trx::ST_ROCK>& into) {
    return [&into, this] {
      press(ids::save_readings);
      when([] { return true; }, [&into, this] { into = dlg_.rocks; });
    };
  };
  run([&] {
    press(ids::import_file);
    when([&] { return dlg_.rock_count() == 2; },
         [&] {
           choose_lead();
           when([&] { return kit::grid_row_label(ids::rock_grid, 1) == ">>>"; },
                [&] {
                  saved(only_chosen)();
                  when([&] { return !only_chosen.empty(); },
                       [&] {
                         // Column 2's text is read as displayed and written back unchanged.
                         const std::string shown = kit::grid_get_cell(ids::reading_grid, 1, 2);
                         kit::grid_put_cell(ids::reading_grid, 1, 2, shown);
                         saved(typed_again)();
                         when([&] { return !typed_again.empty(); },
                              [&] {
                                kit::grid_put_cell(ids::reading_grid, 1, 3, "48000.125");
                                saved(typed_anew)();
                                when([&] { return !typed_anew.empty(); }, [&] { close(); });
                              });
                       });
                });
         });
  });
  const trx::ST_ROCK& stored = file.rocks[0];
  for (const auto* after : {&only_chosen, &typed_again}) {
    ASSERT_EQ(after->size(), 2u);
    EXPECT_EQ((*after)[0].readings, stored.readings);
    EXPECT_EQ((*after)[0].MagSusc, stored.MagSusc);
    EXPECT_EQ((*after)[0].Incidence, stored.Incidence);
    EXPECT_EQ((*after)[0].R, stored.R);
    EXPECT_EQ((*after)[0].RockName, stored.RockName);
  }
  ASSERT_EQ(typed_anew.size(), 2u);
  // Grid column 3 is readings index 2, since grid columns count from 1 and the array from 0.
  std::array<float, 25> expected = stored.readings;
  expected[2] = 48000.125f;
  EXPECT_EQ(typed_anew[0].readings, expected);
  EXPECT_TRUE(std::isnan(typed_anew[0].MagSusc));
}

// The rock file and CSV dialogs start in LastPath, or in the program folder while it is missing.
TEST_F(MagSuscUi, RockFileAndCsvDialogsStartInTheLastFolder) {
  const trx::RockFile file = unrounded_rock_file();
  const std::string in = dir_.path("in.tRock");
  ASSERT_TRUE(trx::write_rock_file(in, file.settings, file.rocks));
  const std::string program_folder = trx::program_dir();
  // The first pass empties LastPath, so the program folder is expected. The second stores the
  // folder of in.tRock, so dir_'s folder is expected.
  for (const bool fresh : {true, false}) {
    if (fresh) {
      ASSERT_TRUE(trx::kp_setting().put_string_value(trx::ST_KPSETTING::last_path, ""));
    } else {
      ASSERT_TRUE(trx::kp_setting().put_folder_value(trx::ST_KPSETTING::last_path, in));
    }
    const std::string start = fresh ? program_folder : dir_.path("");
    prompter_.file_requests.clear();
    // Only the import gets a file; the save and export get empty answers, which still record a
    // request each, making three.
    prompter_.file_answers = {file_answer(in), {}, {}};
    // Cleared between passes so the first pass's file name does not carry into the second.
    dlg_.rock_file_name.clear();
    run([&] {
      press(ids::import_file);
      when([&] { return dlg_.rock_count() == 2; },
           [&] {
             press(ids::save_file);
             kit::post_kit_message(kit::msg_command, ids::dialog, ids::export_ok);
             when([&] { return prompter_.file_requests.size() == 3; }, [&] { close(); });
           });
    });
    ASSERT_EQ(prompter_.file_requests.size(), 3u) << fresh;
    for (const auto& r : prompter_.file_requests)
      EXPECT_EQ(fs::path(r.start_folder) / "", fs::path(start) / "") << fresh;
  }
}

}  // namespace
