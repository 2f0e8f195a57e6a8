// The susceptibility dialog as the program runs it for F7, on a real X screen under a
// comma-decimal locale with the kit's own message boxes: "&Calc" with an inclination or a
// coefficient that is no number or lies outside its range is refused with a message, the focus
// goes to the field, and the rock table keeps the results computed before; a rock whose R, V or
// readings are edited shows no results until it is computed again; a rock file opened and saved
// again through the real file dialogs keeps every byte, and Calc computes with its values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/rockfile.hpp"
#include "frame/format.hpp"
#include "frame/ui/kp_setting.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "tests/app/file_dialog_driver.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tests/app/program_on_screen.hpp"
#include "tests/app/rock_fixtures.hpp"
#include "tests/survey/native_fixtures.hpp"

namespace trx {
namespace {

namespace ids = magsusc_ids;

using test::Action;

// The dialog is on show with no message box over it.
bool dialog_idle() {
  return kit::current_dialog() == ids::dialog && !kit::user::message_box_on_show();
}

// The result columns (MagSusc, RemtMagntz, Direction, Incidence) of every rock, row by row.
std::vector<std::string> rock_results() {
  std::vector<std::string> cells;
  const int rows = kit::grid_info(ids::rock_grid, kit::grid_row_count);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 4; col <= 7; ++col)
      cells.push_back(kit::grid_get_cell(ids::rock_grid, col, row));
  }
  return cells;
}

using test::type_over;

// What the test sees while it works the dialog; `boxes` holds every message box, in order.
struct Seen : test::AnsweredBoxes {
  std::vector<std::string> before, computed;     // result columns before and after a good Calc
  std::vector<int> focus;                        // the control with the focus after each refusal
  std::vector<std::vector<std::string>> tables;  // the result columns after each refusal
};

// Imports the line's readings as rocks and calculates them with inclination 60.
std::vector<Action> import_and_calculate(Seen& seen) {
  return {
      {"opening the import panel",
       [] {
         if (!dialog_idle()) return false;
         kit::user::click(ids::import_line_toggle);
         return true;
       }},
      {"importing the line",
       [] {
         if (!dialog_idle() || kit::get_state(ids::import_ok) != kit::state_enabled) return false;
         kit::user::click(ids::import_ok);
         return true;
       }},
      {"answering Yes to the question on corrected values", [&] { return seen.answer_box(1); }},
      {"calculating with inclination 60",
       [&] {
         if (!dialog_idle() || kit::get_state(ids::calc) != kit::state_enabled) return false;
         seen.before = rock_results();
         type_over(ids::inclination_field, "60");
         kit::user::click(ids::calc);
         return true;
       }},
      {"reading the computed table",
       [&] {
         if (!dialog_idle() || rock_results() == seen.before) return false;
         seen.computed = rock_results();
         return true;
       }},
  };
}

struct Refusal {
  int field;
  std::string typed;
  std::string message;
};

// Types the refused text (the inclination 60 otherwise) and presses "&Calc"; answers the refusal
// and looks at the dialog after it. A Calc that changes the table instead sets `failure`.
void add_refused_calc(std::vector<Action>& actions, Seen& seen, std::string& failure,
                      const Refusal& c) {
  const std::string what = "\"" + c.typed + "\" in field " + std::to_string(c.field);
  actions.push_back({"typing " + what + " and pressing Calc", [c] {
                       if (!dialog_idle()) return false;
                       type_over(ids::inclination_field, "60");
                       type_over(c.field, c.typed);
                       kit::user::click(ids::calc);
                       return true;
                     }});
  actions.push_back({"the refusal of " + what, [&seen, &failure, what] {
                       if (seen.answer_box(1)) return true;
                       if (dialog_idle() && rock_results() != seen.computed)
                         failure = "Calc with " + what + " computed without a message";
                       return false;
                     }});
  actions.push_back({"looking at the dialog after refusing " + what, [&seen] {
                       if (!dialog_idle()) return false;
                       seen.focus.push_back(kit::user::focused_control());
                       seen.tables.push_back(rock_results());
                       return true;
                     }});
}

class SusceptibilityOnScreen : public test::ProgramOnScreen {
protected:
  explicit SusceptibilityOnScreen(int readings = 50) : readings_(readings) {}  // 25 per rock
  void SetUp() override {
    test::ProgramOnScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(program->data.add_records(test::make_readings(readings_)));
  }
  // Runs the command F7 sends, the dialog worked by `actions` from inside its loop.
  std::string run_susceptibility(const std::vector<Action>& actions) {
    return run_with_actions(cmd::susceptibility, ids::dialog, ids::cancel, actions);
  }

  int readings_;
};

TEST_F(SusceptibilityOnScreen, CalcRefusesNumbersOutOfRangeOrNoNumberAndComputesNothing) {
  const Refusal cases[] = {
      {ids::inclination_field, "500",
       "\"Inclination\" needs a number from -90 to 90; \"500\" lies outside that range."},
      {ids::inclination_field, "abc",
       "\"Inclination\" needs a number from -90 to 90 (with a decimal point); \"abc\" is not "
       "one."},
      {ids::coefficient_field, "5",
       "\"Coefficient\" needs a number from 0.00001 to 1; \"5\" lies outside that range."},
  };
  Seen seen;
  std::vector<Action> actions = import_and_calculate(seen);
  for (const Refusal& c : cases) add_refused_calc(actions, seen, failure, c);
  actions.push_back({"pressing Cancel", [] {
                       if (!dialog_idle()) return false;
                       kit::user::click(ids::cancel);
                       return true;
                     }});
  actions.push_back({"confirming the exit", [&] { return seen.answer_box(1); }});

  ASSERT_EQ(run_susceptibility(actions), "");
  ASSERT_EQ(seen.computed.size(), 8u);                 // two rocks, four results each
  ASSERT_EQ(seen.boxes.size(), 2 + std::size(cases));  // the question, the refusals, the exit
  ASSERT_EQ(seen.focus.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(seen.boxes[i + 1].text, cases[i].message);
    EXPECT_EQ(seen.boxes[i + 1].title, "Magnetic susceptibility") << cases[i].typed;
    EXPECT_EQ(seen.focus[i], cases[i].field) << cases[i].typed;
    EXPECT_EQ(seen.tables[i], seen.computed) << cases[i].typed;
  }
}

// Six rocks, computed, then edited one by one.
class RockEditsOnScreen : public SusceptibilityOnScreen {
protected:
  RockEditsOnScreen() : SusceptibilityOnScreen(150) {}
};

// The four result cells of one rock row.
std::vector<std::string> results_of(const std::vector<std::string>& table, int row) {
  const auto first = table.begin() + 4 * (row - 1);
  return {first, first + 4};
}

TEST_F(RockEditsOnScreen, EditingARocksRVOrReadingsBlanksItsResultsAtOnce) {
  struct Edit {
    std::string what;
    int rock;
    int grid;
    int col;
    int cell_row;
    std::string typed;
    bool blanks;
  };
  const Edit edits[] = {
      {"R from 10 to 20", 1, ids::rock_grid, 2, 1, "20", true},
      {"V from 300 to 150", 2, ids::rock_grid, 3, 2, "150", true},
      {"reading C61", 3, ids::reading_grid, 1, 2, "51000", true},
      {"the name", 4, ids::rock_grid, 1, 4, "Granite", false},
      {"R typed again as 10", 5, ids::rock_grid, 2, 5, "10", false},
  };  // rock 6 is left alone
  Seen seen;
  std::vector<std::string> edited, recomputed;
  std::vector<Action> actions = import_and_calculate(seen);
  for (const Edit& e : edits) {
    if (e.grid == ids::reading_grid) {
      actions.push_back({"showing the readings of rock " + std::to_string(e.rock), [e] {
                           if (!dialog_idle()) return false;
                           kit::user::click_row_label(ids::rock_grid, e.rock);
                           return true;
                         }});
    }
    actions.push_back({"editing " + e.what + " of rock " + std::to_string(e.rock), [this, e] {
                         const bool chosen = e.grid != ids::reading_grid ||
                                             kit::grid_row_label(ids::rock_grid, e.rock) == ">>>";
                         if (!dialog_idle() || !chosen) return false;
                         // A user types only into a cell on the screen.
                         if (!kit::user::cell_on_show(e.grid, e.col, e.cell_row)) {
                           failure = "the cell for " + e.what + " of rock " +
                                     std::to_string(e.rock) + " is not on show";
                           return false;
                         }
                         kit::user::edit_cell(e.grid, e.col, e.cell_row, e.typed);
                         return true;
                       }});
  }
  // A click on the last row's label is handled after every edit: then the table is read,
  // before any button is pressed.
  actions.push_back({"choosing rock 6", [] {
                       if (!dialog_idle()) return false;
                       kit::user::click_row_label(ids::rock_grid, 6);
                       return true;
                     }});
  actions.push_back({"reading the edited table", [&] {
                       if (!dialog_idle() || kit::grid_row_label(ids::rock_grid, 6) != ">>>")
                         return false;
                       edited = rock_results();
                       kit::user::click(ids::calc);
                       return true;
                     }});
  actions.push_back({"reading the table computed again", [&] {
                       if (!dialog_idle() || rock_results() == edited) return false;
                       recomputed = rock_results();
                       kit::user::click(ids::cancel);
                       return true;
                     }});
  actions.push_back({"confirming the exit", [&] { return seen.answer_box(1); }});

  ASSERT_EQ(run_susceptibility(actions), "");
  ASSERT_EQ(seen.computed.size(), 24u);  // six rocks, four results each
  const std::vector<std::string> blank(4);
  for (const Edit& e : edits) {
    EXPECT_NE(results_of(seen.computed, e.rock), blank) << e.what;
    EXPECT_EQ(results_of(edited, e.rock), e.blanks ? blank : results_of(seen.computed, e.rock))
        << e.what;
  }
  EXPECT_EQ(results_of(edited, 6), results_of(seen.computed, 6));
  // Computed again: from the edited R and V (a reading reaches its rock only by "<<<&Save").
  for (int rock = 1; rock <= 3; ++rock)
    EXPECT_NE(results_of(recomputed, rock), blank) << "rock " << rock;
  for (int rock = 1; rock <= 2; ++rock)
    EXPECT_NE(results_of(recomputed, rock), results_of(seen.computed, rock)) << "rock " << rock;
}

// The steps of a file dialog answered with `answer`, as actions that wait for the dialog; the
// first notes the folder the dialog started in.
void add_file_dialog(std::vector<Action>& actions, const std::string& what,
                     const test::DialogAnswer& answer, std::string& started_in) {
  bool first = true;
  for (const test::DialogStep& step : test::steps_of(answer)) {
    actions.push_back({what + ": " + step.what, [step, first, &started_in] {
                         if (!kit::user::file_dialog_ready()) return false;
                         if (first && started_in.empty())
                           started_in = kit::user::shown_file_folder() + "/";
                         return step.act();
                       }});
    first = false;
  }
}

// A cell as the rock table shows a result: "(es13.6)", without blanks.
std::string result_cell(double value) {
  std::string text = compiled_format("(es13.6)").format({value});
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// A rock file saved by an earlier run, opened through the real file dialog and saved again at
// once, is byte-identical; both dialogs start in LastPath; "&Calc" computes with the values the
// file holds, the same at every press, not with what the table and fields show.
TEST_F(SusceptibilityOnScreen, ARockFileOpenedAndSavedAtOnceIsByteIdenticalAndCalcUsesItsValues) {
  const RockFile file = test::unrounded_rock_file();
  test::TempDir dir;
  const std::string folder = dir.path("rocks") + "/";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(write_rock_file(folder + "in.tRock", file.settings, file.rocks));
  ASSERT_TRUE(kp_setting().put_string_value(ST_KPSETTING::last_path, folder));
  Seen seen;
  std::string open_start, save_start;
  std::vector<std::string> first_calc, second_calc;
  std::vector<Action> actions{{"opening the rock file", [] {
                                 if (!dialog_idle()) return false;
                                 kit::user::click(ids::import_file);
                                 return true;
                               }}};
  add_file_dialog(actions, "the open dialog", {.folder = folder, .name = "in.tRock"}, open_start);
  actions.push_back({"saving the rocks at once", [] {
                       if (!dialog_idle() || kit::get_int(ids::total_field) != 2) return false;
                       kit::user::click(ids::save_file);
                       return true;
                     }});
  add_file_dialog(actions, "the save dialog", {.folder = folder, .name = "out.tRock"}, save_start);
  actions.push_back({"answering the box after the save", [&] { return seen.answer_box(1); }});
  actions.push_back({"pressing Calc", [&] {
                       if (!dialog_idle()) return false;
                       seen.before = rock_results();
                       kit::user::click(ids::calc);
                       return true;
                     }});
  actions.push_back({"pressing Calc again", [&] {
                       if (!dialog_idle() || kit::get_state(ids::export_csv) != kit::state_enabled)
                         return false;
                       first_calc = rock_results();
                       kit::user::click(ids::calc);
                       return true;
                     }});
  actions.push_back({"pressing Cancel", [&] {
                       if (!dialog_idle()) return false;
                       kit::user::click(ids::cancel);
                       return true;
                     }});
  // The exit question comes after the second Calc was handled: the table is read under it.
  actions.push_back({"confirming the exit", [&] {
                       if (!kit::user::message_box_on_show()) return false;
                       second_calc = rock_results();
                       return seen.answer_box(1);
                     }});

  const test::Watchdog watchdog("the susceptibility dialog with its file dialogs");
  ASSERT_EQ(run_susceptibility(actions), "");
  EXPECT_EQ(open_start, folder);
  EXPECT_EQ(save_start, folder);
  ASSERT_EQ(seen.boxes.size(), 2u);
  EXPECT_EQ(seen.boxes[0].text, "OK");
  EXPECT_EQ(test::read_bytes(folder + "out.tRock"), test::read_bytes(folder + "in.tRock"));
  const std::vector<ST_ROCK> expected = test::computed_from_the_stored_values(file);
  const std::vector<std::string> lead{result_cell(expected[0].MagSusc),
                                      result_cell(expected[0].RemtMagntz)};
  ASSERT_EQ(first_calc.size(), 8u);  // two rocks, four results each
  EXPECT_EQ(results_of(first_calc, 1)[0], lead[0]);
  EXPECT_EQ(results_of(first_calc, 1)[1], lead[1]);
  EXPECT_EQ(second_calc, first_calc);
}

}  // namespace
}  // namespace trx
