// Whole-number fields and spinners in the program on a real X screen under a comma-decimal
// locale, with the kit's own boxes and file dialog: a time zone with a fraction of an hour and a
// spinner's text out of its range typed before Return are refused with a message under the
// dialog's title, the focus goes back to the field, and nothing is imported or computed; values
// within the range still run.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialog124.hpp"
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

// What the test sees of one refusal: the box, and the field afterwards.
struct Refused : test::AnsweredBoxes {
  int focus = 0;
  std::string text;
};

using NumberCheckOnScreen = test::ProgramOnScreen;

TEST_F(NumberCheckOnScreen, PassesOutOfRangeTypedBeforeReturnAreRefusedAndFilterNothing) {
  namespace ma = moving_average_ids;
  show_a_line(50);
  const std::vector<double> before = working_fields(program->process);
  Refused seen;
  std::vector<double> after_refusal;
  const std::vector<Action> actions = {
      {"typing 0 over Passes and pressing Return",
       [] {
         if (!idle(ma::dialog)) return false;
         type_over(ma::passes, "0");
         kit::user::press_key(ma::passes, kit::user::Key::Enter);
         return true;
       }},
      {"the refusal",
       [&] {
         if (seen.answer_box(1)) return true;
         if (working_fields(program->process) != before) failure = "the filter ran unrefused";
         return false;
       }},
      {"looking at the dialog after the refusal",
       [&] {
         if (!idle(ma::dialog)) return false;
         seen.focus = kit::user::focused_control();
         seen.text = kit::get_text(ma::passes);
         after_refusal = working_fields(program->process);
         return true;
       }},
      {"typing 2 over Passes and pressing Return",
       [] {
         if (!idle(ma::dialog)) return false;
         type_over(ma::passes, "2");
         kit::user::press_key(ma::passes, kit::user::Key::Enter);
         return true;
       }},
  };
  ASSERT_EQ(run_with_actions(cmd::moving_average, ma::dialog, range_ids::cancel, actions), "");
  ASSERT_EQ(seen.boxes.size(), 1u);
  EXPECT_EQ(seen.boxes[0].text,
            "\"Passes\" needs a whole number from 1 to 9999; \"0\" lies outside that range.");
  EXPECT_EQ(seen.boxes[0].title, "Moving average filter");
  EXPECT_EQ(seen.focus, ma::passes);
  EXPECT_EQ(seen.text, "0");
  EXPECT_EQ(after_refusal, before);
  EXPECT_NE(working_fields(program->process), before);  // two passes ran
}

class StreamImportOnScreen : public test::ProgramOnScreen {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("trx-time-zone-" + std::to_string(::getpid()));
    fs::remove_all(dir);  // a crashed run with the same process id may have left it
    fs::create_directories(dir / "program");
    // The program folder holds the ellipsoids the import dialog needs to open.
    std::ofstream(dir / "program" / "Ellipsoid.ini") << "[Ellipsoid]\nWGS-84=6378137,298.257223563\n";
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
  // Ctrl+F2 and the file chosen in the file dialog, then `then`.
  std::vector<Action> choose_the_file(std::vector<Action> then) const {
    namespace ti = tarn_import_ids;
    std::vector<Action> actions = {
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
         [] {
           return idle(ti::dialog) && kit::get_state(ti::import_all) == kit::state_enabled;
         }},
    };
    actions.insert(actions.end(), then.begin(), then.end());
    return actions;
  }
  fs::path dir;
};

TEST_F(StreamImportOnScreen, ATimeZoneWithAFractionIsRefusedAndImportsNothing) {
  namespace ti = tarn_import_ids;
  Refused seen;
  int lines_after_refusal = -1;
  const auto import_with = [](const char* zone) {
    return [zone] {
      if (!idle(ti::dialog)) return false;
      type_over(ti::time_zone, zone);
      kit::user::click(ti::import_all);
      return true;
    };
  };
  const std::vector<Action> actions = choose_the_file({
      {"typing 5.5 over TimeZone and clicking Import All Data", import_with("5.5")},
      {"the refusal",
       [&] {
         if (seen.answer_box(1)) return true;
         if (program->data.base_count() != 0) failure = "imported unrefused";
         return false;
       }},
      {"looking at the dialog after the refusal",
       [&] {
         if (!idle(ti::dialog)) return false;
         seen.focus = kit::user::focused_control();
         seen.text = kit::get_text(ti::time_zone);
         lines_after_refusal = program->data.base_count();
         return true;
       }},
      {"typing 5 over TimeZone and clicking Import All Data", import_with("5")},
  });
  ASSERT_EQ(run_with_actions(cmd::import_tarn_cs, ti::dialog, ti::close, actions), "");
  ASSERT_EQ(seen.boxes.size(), 1u);
  EXPECT_EQ(seen.boxes[0].text,
            "\"TimeZone\" needs a whole number from -24 to 24; \"5.5\" is not one.");
  EXPECT_EQ(seen.boxes[0].title, "Import Tarn-CS File(s) ...");
  EXPECT_EQ(seen.focus, ti::time_zone);
  EXPECT_EQ(seen.text, "5.5");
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
