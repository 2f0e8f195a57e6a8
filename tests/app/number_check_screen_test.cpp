// Whole-number fields and spinners in the program on a real X screen under a comma-decimal
// locale, with the kit's own boxes and file dialog: a time zone with a fraction of an hour, a
// spinner's text out of its range or no number typed before Return, and a threshold written with
// a comma are refused with a message under the dialog's title, the focus goes back to the field,
// which still shows what was typed, and nothing is imported, made or computed; values within the
// range still run. Each field typed into is first seen on show whole.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "kit/grid.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialog125.hpp"
#include "survey/ui/importtarn.hpp"
#include "tests/app/program_on_screen.hpp"
#include "tests/survey/instrument_fixtures.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
using test::Action;
using test::type_over;

// The field values of the working copy, the channel the moving average changes.
std::vector<double> working_fields(const ST_PROCESS& process) {
  std::vector<double> values;
  for (const ST_TRX_RECORD& r : process.records()) values.push_back(r.Field);
  return values;
}

// Dialog `dialog` is current with no message box over it.
bool idle(int dialog) {
  return kit::current_dialog() == dialog && !kit::user::message_box_on_show();
}

// Types `text` over field `field` of dialog `dialog` once the dialog lets the user, then presses
// Return in the field (`button` 0) or clicks button `button`. A field the user cannot see whole
// sets `failure`.
Action type_and_press(int dialog, int field, const std::string& text, int button,
                      std::string& failure) {
  const std::string how =
      button == 0 ? "pressing Return" : "clicking button " + std::to_string(button);
  const std::string what = "typing \"" + text + "\" over field " + std::to_string(field);
  return {what + " and " + how, [=, &failure] {
            if (!idle(dialog)) return false;
            if (!kit::user::control_shown_whole(field)) {
              failure = what + ": the field is not on show whole";
              return false;
            }
            type_over(field, text);
            if (button == 0) kit::user::press_key(field, kit::user::Key::Enter);
            if (button != 0) kit::user::click(button);
            return true;
          }};
}

// What the test sees of one refusal: the box, and the field afterwards.
struct Refused : test::AnsweredBoxes {
  int focus = 0;
  std::string text;
  // One box, `message` under `title`; then the focus in `field`, which still shows `typed`.
  void expect(const std::string& message, const std::string& title, int field,
              const std::string& typed) const {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, message);
    EXPECT_EQ(boxes[0].title, title);
    EXPECT_EQ(focus, field);
    EXPECT_EQ(text, typed);
  }
};

// The refusal of field `field`'s text in dialog `dialog`, answered, and a look at the dialog after
// it (the focus, the field's text, and what `look` records). An action that ran instead (`ran`
// tells) sets `failure`.
std::vector<Action> refusal_of(int dialog, int field, Refused& seen, std::string& failure,
                               std::function<bool()> ran, std::function<void()> look) {
  return {{"the refusal",
           [&seen, &failure, ran] {
             if (seen.answer_box(1)) return true;
             if (ran()) failure = "it ran without a refusal";
             return false;
           }},
          {"looking at the dialog after the refusal", [dialog, field, &seen, look] {
             if (!idle(dialog)) return false;
             seen.focus = kit::user::focused_control();
             seen.text = kit::get_text(field);
             look();
             return true;
           }}};
}

// The actions in order.
std::vector<Action> joined(std::vector<std::vector<Action>> parts) {
  std::vector<Action> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

using NumberCheckOnScreen = test::ProgramOnScreen;

TEST_F(NumberCheckOnScreen, PassesOutOfRangeTypedBeforeReturnAreRefusedAndFilterNothing) {
  namespace ma = moving_average_ids;
  show_a_line(50);
  const std::vector<double> before = working_fields(program->process);
  Refused seen;
  std::vector<double> after_refusal;
  const std::vector<Action> actions = joined({
      {type_and_press(ma::dialog, ma::passes, "0", 0, failure)},
      refusal_of(
          ma::dialog, ma::passes, seen, failure,
          [&] { return working_fields(program->process) != before; },
          [&] { after_refusal = working_fields(program->process); }),
      {type_and_press(ma::dialog, ma::passes, "2", 0, failure)},
  });
  ASSERT_EQ(run_with_actions(cmd::moving_average, ma::dialog, range_ids::cancel, actions), "");
  seen.expect("\"Passes\" needs a whole number from 1 to 9999; \"0\" lies outside that range.",
              "Moving average filter", ma::passes, "0");
  EXPECT_EQ(after_refusal, before);
  EXPECT_NE(working_fields(program->process), before);  // two passes ran
}

// A click on button `button` of dialog `dialog` once the dialog lets the user.
Action click_when_idle(int dialog, int button) {
  return {"clicking button " + std::to_string(button), [=] {
            if (!idle(dialog)) return false;
            kit::user::click(button);
            return true;
          }};
}

// Return after a step that is no number is refused as "&OK" refuses it: Qt would have put the
// last step back, the dialog would have closed and the line been made with step 1.
TEST_F(NumberCheckOnScreen, ReturnAfterAStepThatIsNoNumberIsRefusedAndMakesNoLine) {
  namespace si = single_ids;
  show_a_line(30, true);
  const auto made = [&] { return program->data.survey_count() != 0; };
  Refused dash, empty;
  int lines_after_refusals = -1;
  const std::vector<Action> actions = joined({
      {type_and_press(si::dialog, si::step, "-", 0, failure)},
      refusal_of(si::dialog, si::step, dash, failure, made, [] {}),
      {type_and_press(si::dialog, si::step, "", 0, failure)},
      refusal_of(si::dialog, si::step, empty, failure, made,
                 [&] { lines_after_refusals = program->data.survey_count(); }),
      {type_and_press(si::dialog, si::step, "2", 0, failure)},
  });
  ASSERT_EQ(run_with_actions(cmd::convert_single, si::dialog, si::cancel, actions), "");
  const std::string title = "Convert to Single Data";
  dash.expect("\"Pos Step\" needs a whole number from -100 to 100; \"-\" is not one.", title,
              si::step, "-");
  empty.expect("\"Pos Step\" needs a whole number from -100 to 100; \"\" is not one.", title,
               si::step, "");
  EXPECT_EQ(lines_after_refusals, 0);
  // The step typed is the one used.
  ASSERT_EQ(program->data.survey_count(), 1);
  const ST_TRX_LINE* line = program->data.line_at(LIST_SURVEY, 1);
  ASSERT_EQ(line->record_count(), 30);
  EXPECT_EQ(line->records->front().Pos, 1);
  EXPECT_EQ(line->records->back().Pos, 59);
}

// The susceptibility dialog has no default button: Return after an "Every" out of its range is
// refused as "OK" of the import panel refuses it, rather than put back to 25 without a word.
TEST_F(NumberCheckOnScreen, ReturnAfterAnEveryOutOfRangeIsRefusedAndImportsNothing) {
  namespace ms = magsusc_ids;
  ASSERT_TRUE(program->data.add_records(test::make_readings(50)));
  const auto rocks = [] { return kit::grid_info(ms::rock_grid, kit::grid_row_count); };
  int rocks_before = -1, rocks_after = -1;
  Refused seen;
  const std::vector<Action> actions = joined({
      {click_when_idle(ms::dialog, ms::import_line_toggle),
       {"the import panel on a line of 50 readings",
        [&] {
          if (!idle(ms::dialog) || kit::get_state(ms::import_ok) != kit::state_enabled)
            return false;
          rocks_before = rocks();
          return true;
        }},
       type_and_press(ms::dialog, ms::every_spinner, "0", 0, failure)},
      refusal_of(
          ms::dialog, ms::every_spinner, seen, failure,
          [&] { return rocks() != rocks_before || kit::get_text(ms::every_spinner) != "0"; },
          [&] { rocks_after = rocks(); }),
      {click_when_idle(ms::dialog, ms::cancel)},
  });
  ASSERT_EQ(run_with_actions(cmd::susceptibility, ms::dialog, ms::cancel, actions), "");
  seen.expect("\"Every\" needs a whole number from 25 to 50; \"0\" lies outside that range.",
              "Magnetic susceptibility", ms::every_spinner, "0");
  EXPECT_EQ(rocks_after, rocks_before);
}

// A comma is no decimal sign and no group separator in a real spinner: "0,5" is not read as 5,
// nor "1,000.5" as 1000.5, whether Return or the run button takes it.
TEST_F(NumberCheckOnScreen, AThresholdWithACommaIsRefusedAndRemovesNothing) {
  namespace sp = spike_ids;
  show_a_line(50);
  const std::vector<double> before = working_fields(program->process);
  const auto ran = [&](const std::string& typed) {
    return [&, typed] {
      return working_fields(program->process) != before || kit::get_text(sp::threshold) != typed;
    };
  };
  Refused comma, grouped;
  const std::vector<Action> actions = joined({
      {type_and_press(sp::dialog, sp::threshold, "0,5", 0, failure)},
      refusal_of(sp::dialog, sp::threshold, comma, failure, ran("0,5"), [] {}),
      {type_and_press(sp::dialog, sp::threshold, "1,000.5", range_ids::run, failure)},
      refusal_of(sp::dialog, sp::threshold, grouped, failure, ran("1,000.5"), [] {}),
      {click_when_idle(sp::dialog, range_ids::cancel)},
  });
  ASSERT_EQ(run_with_actions(cmd::spike_remove, sp::dialog, range_ids::cancel, actions), "");
  const std::string message =
      "\"Threshold\" needs a number from 0.1 to 900000 (with a decimal point); ";
  comma.expect(message + "\"0,5\" is not one.", "Spike Remove", sp::threshold, "0,5");
  grouped.expect(message + "\"1,000.5\" is not one.", "Spike Remove", sp::threshold, "1,000.5");
  EXPECT_EQ(working_fields(program->process), before);
}

class StreamImportOnScreen : public test::ProgramOnScreen {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("trx-time-zone-" + std::to_string(::getpid()));
    fs::remove_all(dir);  // a crashed run with the same process id may have left it
    fs::create_directories(dir / "program");
    // The program folder holds the ellipsoids the import dialog needs to open.
    std::ofstream(dir / "program" / "Ellipsoid.ini")
        << "[Ellipsoid]\nWGS-84=6378137,298.257223563\n";
    ::setenv("TRXFLUX_PROGRAM_DIR", (dir / "program").c_str(), 1);
    forget_instrument_ellipsoids();
    // A time mark at 2020-01-01 00:00:00, the position, and five samples at 10 per second.
    std::ofstream(dir / "good.ndx", std::ios::binary) << test::NdxBuilder().fix().samples(5).b.s;
    test::ProgramOnScreen::SetUp();
  }
  void TearDown() override {
    test::ProgramOnScreen::TearDown();
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
    forget_instrument_ellipsoids();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // The file chosen in the dialog Ctrl+F2 opens, through the file dialog, and previewed.
  std::vector<Action> choose_the_file() const {
    namespace ti = tarn_import_ids;
    return {
        {"clicking \"Select *.ndx file(s)\"",
         [] {
           if (!idle(ti::dialog)) return false;
           kit::user::click(ti::file_button);
           return true;
         }},
        {"going to the folder",
         [this] {
           return kit::user::file_dialog_ready() &&
                  kit::user::open_file_dialog_folder(dir.string());
         }},
        {"typing the name",
         [] { return kit::user::file_dialog_ready() && kit::user::type_file_name("good.ndx"); }},
        {"clicking Open",
         [] { return kit::user::file_dialog_ready() && kit::user::accept_file_dialog(); }},
        {"the preview",
         [] { return idle(ti::dialog) && kit::get_state(ti::import_all) == kit::state_enabled; }},
    };
  }
  fs::path dir;
};

TEST_F(StreamImportOnScreen, ATimeZoneWithAFractionIsRefusedAndImportsNothing) {
  namespace ti = tarn_import_ids;
  Refused seen;
  int lines_after_refusal = -1;
  const std::vector<Action> actions = joined({
      choose_the_file(),
      {type_and_press(ti::dialog, ti::time_zone, "5.5", ti::import_all, failure)},
      refusal_of(
          ti::dialog, ti::time_zone, seen, failure, [&] { return program->data.base_count() != 0; },
          [&] { lines_after_refusal = program->data.base_count(); }),
      {type_and_press(ti::dialog, ti::time_zone, "5", ti::import_all, failure)},
  });
  ASSERT_EQ(run_with_actions(cmd::import_tarn_cs, ti::dialog, ti::close, actions), "");
  seen.expect("\"TimeZone\" needs a whole number from -24 to 24; \"5.5\" is not one.",
              "Import Tarn-CS File(s) ...", ti::time_zone, "5.5");
  EXPECT_EQ(lines_after_refusal, 0);
  // The whole hour typed is the one used: the base-station readings from midnight UTC at 05:00.
  ASSERT_EQ(program->data.base_count(), 1);
  const ST_TRX_LINE* line = program->data.line_at(LIST_BASE, 1);
  ASSERT_EQ(line->record_count(), 12);  // the mark, the six position parts, five samples
  EXPECT_EQ((*line->records)[0].Time.hour(), 5);
  EXPECT_EQ((*line->records)[0].Time.minute(), 0);
}

}  // namespace
}  // namespace trx
