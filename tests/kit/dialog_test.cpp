// Dialogs: loading by id, field round trips of every kind, the modal loop and its message filter,
// and field-changed messages for user changes only.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog109.hpp"
#include "resources/main/dialogs/dialog110.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "resources/main/dialogs/dialog119.hpp"
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialog125.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/kit/kit_test_util.hpp"

using namespace kit_test;

namespace {

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    register_test_dialogs();
    kit::clear_kit_messages();
    kit::enable_message_type(kit::msg_field_changed, true);
    ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  }
  void TearDown() override {
    kit::dialog_unload(all_kinds_dialog);
    kit::enable_message_type(kit::msg_field_changed, false);
    kit::clear_kit_messages();
  }
};

kit::Record rec(int window, int v1 = 0, int v2 = 0) {
  kit::Record r{};
  r[0] = window;
  r[1] = v1;
  r[2] = v2;
  return r;
}

TEST(DialogDeclarations, LoadByIdWithTheirControls) {
  struct Case {
    int dialog;
    int control;
    std::string text;
  };
  const Case cases[] = {
      {104, 1212, "<"},    {104, 1213, ">"}, {105, 1015, "Show"},    {106, 1, "&OK"},
      {106, 2, "&Cancel"}, {106, 1187, "-"}, {106, 1048, "Degrees"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kit::dialog_load(c.dialog)) << c.dialog;
    EXPECT_EQ(kit::get_text(c.control), c.text) << c.dialog << "/" << c.control;
    kit::dialog_unload(c.dialog);
  }
  EXPECT_FALSE(kit::dialog_load(4711));
  EXPECT_EQ(kit::current_dialog(), 0);
}

TEST(DialogDeclarations, DegreeEntryRangesAndSheetButtonsStartGrey) {
  ASSERT_TRUE(kit::dialog_load(106));
  EXPECT_EQ(kit::get_check(1187), 0);
  kit::put_int(1043, 200);  // above 180: the spinner keeps its range
  EXPECT_EQ(kit::get_int(1043), 180);
  kit::put_int(1044, 60);
  EXPECT_EQ(kit::get_int(1044), 59);
  kit::dialog_unload(106);
  ASSERT_TRUE(kit::dialog_load(104));
  EXPECT_EQ(kit::get_state(1212), kit::state_disabled);
  EXPECT_EQ(kit::get_state(1213), kit::state_disabled);
  EXPECT_EQ(kit::grid_info(1002, kit::grid_max_rows), 100000);
  kit::dialog_unload(104);
}

// A number put shows in the field's format and reads back as put (the drawn text is rounded);
// a value out of the field's range shows and reads as the value used.
TEST_F(DialogTest, NumberFieldsReadAsPutOrTypedWithinTheirRange) {
  struct Case {
    int id;
    double put;
    const char* format;
    std::string shown;
    double read;
  };
  const Case cases[] = {
      {real_field, 3.14159265, "", "3.142", 3.14159265},  // the declared format (f10.3)
      {real_field, 0.33333331, "(f7.5)", "0.33333", 0.33333331},
      {real_field, 12.5, "(f5.1)", "12.5", 12.5},  // a format given with the put
      {real_field, -12.5, "(g0)", "-12.5", -12.5},
      {real_field, 123.0, "", "90.000", 90.0},  // out of -90..90: shown as it will be used
      {real_field, 1e9, "(f5.1)", "90.0", 90.0},
      {real_field, -1e9, "(f5.1)", "-90.0", -90.0},
      {int_field, 42, "", "42", 42},
      {int_field, 5000, "", "1000", 1000},  // clamped to -10..1000
  };
  for (const auto& c : cases) {
    if (c.id == int_field) {
      kit::put_int(c.id, static_cast<int>(c.put));
      EXPECT_EQ(kit::get_int(c.id), static_cast<int>(c.read)) << c.put;
    } else {
      kit::put_real(c.id, c.put, c.format);
      EXPECT_DOUBLE_EQ(kit::get_real(c.id), c.read) << c.put;
    }
    EXPECT_EQ(kit::get_text(c.id), c.shown) << c.put;
  }
  // Text that is no number reads as the last value put, a number out of range as the nearest
  // end of the range, and a fraction in an integer field as its whole part: the field then
  // shows the value read, so that no handler uses a number the field does not show.
  kit::put_real(real_field, 45.25);
  for (const char* junk : {"abc", "nan", "inf", "1,5", ""}) {
    kit::put_text(real_field, junk);
    EXPECT_DOUBLE_EQ(kit::get_real(real_field), 45.25) << junk;
    EXPECT_EQ(kit::get_text(real_field), "45.250") << junk;
  }
  const struct {
    int id;
    const char* typed;
    double read;
    const char* shown;
  } typed_cases[] = {
      {real_field, "500", 90, "90.000"},  {real_field, "-1e9", -90, "-90.000"},
      {real_field, "12.5", 12.5, "12.5"}, {int_field, "5000", 1000, "1000"},
      {int_field, "x", 1000, "1000"},     {int_field, "2.75", 2, "2"},
      {int_field, "-3", -3, "-3"},
  };
  for (const auto& c : typed_cases) {
    kit::put_text(c.id, c.typed);
    const double read = c.id == int_field ? kit::get_int(c.id) : kit::get_real(c.id);
    EXPECT_DOUBLE_EQ(read, c.read) << c.typed;
    EXPECT_EQ(kit::get_text(c.id), c.shown) << c.typed;
  }
  // A spinner keeps a typed text that gives no value within its range (for the number check to
  // refuse); a read takes its last value and shows it again. "\b" empties the spinner.
  kit::dialog_show();
  const struct {
    int id;
    double min, max, put;
    const char* keys;
  } spinner_cases[] = {
      {int_spin, 5, 59, 30, "3"},      {int_spin, 5, 59, 30, "\b"},
      {int_spin, -20, -5, -7, "-"},    {real_spin, 0.5, 10, 2.5, "0.2"},
      {real_spin, 0.5, 10, 2.5, "\b"},
  };
  for (const auto& c : spinner_cases) {
    kit::set_range(c.id, c.min, c.max);
    kit::put_real(c.id, c.put);
    const std::string shown = kit::get_text(c.id);
    kit::user::type_text(c.id, c.keys);
    EXPECT_NE(kit::get_text(c.id), shown) << c.keys;  // as typed
    const double read = c.id == int_spin ? kit::get_int(c.id) : kit::get_real(c.id);
    EXPECT_DOUBLE_EQ(read, c.put) << c.keys;
    EXPECT_EQ(kit::get_text(c.id), shown) << c.keys;
  }
  // A real spinner shows a value put at its decimals and reads it back as put until typed into.
  kit::set_range(real_spin, 0, 10);
  kit::put_real(real_spin, 2.123456789);
  EXPECT_EQ(kit::get_text(real_spin), "2.123457");
  EXPECT_DOUBLE_EQ(kit::get_real(real_spin), 2.123456789);
  kit::user::type_text(real_spin, "2.5");
  EXPECT_DOUBLE_EQ(kit::get_real(real_spin), 2.5);
  // Typed into, a line edit reads as typed.
  kit::put_real(real_field, 3.14159265);
  kit::user::press_key(real_field, kit::user::Key::Letter_A, 1);  // Ctrl+A: typing replaces
  kit::user::type_text(real_field, "3.25");
  EXPECT_DOUBLE_EQ(kit::get_real(real_field), 3.25);
}

constexpr int cancel_button = 2;  // Esc and the close button press it in every dialog

// How a text gets into its field and the button is pressed: put by code and the press posted,
// or typed over the field's text with keys (an empty text: Backspace) and then a click on the
// button, or Return in the field.
enum class By { posted, click, enter };

// What came of a press: the buttons whose presses reached the dialog's handler, and the control
// with the focus and the field's text once Cancel reached it.
struct Handled {
  std::vector<int> presses;
  int focus = 0;
  std::string text;
};

// Runs dialog `dialog` (opened from `parent`, readied by `prepare` as its class would) with
// `text` in field `field`, presses `button` as `by` says and then Cancel.
Handled handled_presses(int dialog, int parent, int field, const char* text, int button,
                        By by = By::posted, void (*prepare)() = nullptr) {
  Handled seen;
  kit::DialogRun run;
  run.id = dialog;
  run.parent_id = parent;
  run.init = [&] {
    if (prepare != nullptr) prepare();
    if (by == By::posted) kit::put_text(field, text);
  };
  const auto act = [&] {
    if (by == By::posted) {
      kit::post_kit_message(kit::msg_push_button, rec(dialog, button));
    } else {
      kit::user::press_key(field, kit::user::Key::Letter_A, 1);
      kit::user::type_text(field, *text == '\0' ? "\b" : text);
      if (by == By::click) kit::user::click(button);
      if (by == By::enter) kit::user::press_key(field, kit::user::Key::Enter);
    }
    kit::post_kit_message(kit::msg_push_button, rec(dialog, cancel_button));
  };
  // The user acts once the window is active, as it is for keys and clicks on a screen (there
  // a field loses the focus to a button clicked); it is given five seconds.
  int tries = 1000;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    kit::dialog_select(dialog);
    if (!kit::user::dialog_window_active() && --tries > 0) return;
    poll.stop();
    EXPECT_TRUE(kit::user::dialog_window_active()) << "dialog " << dialog << " never active";
    act();
  });
  run.after_show = [&] { poll.start(5); };
  run.handler = [&](const kit::Message& m) {
    if (m.type != kit::msg_push_button) return false;
    seen.presses.push_back(m.rec[1]);
    if (m.rec[1] != cancel_button) return false;
    seen.focus = kit::user::focused_control();
    seen.text = kit::get_text(field);
    return true;
  };
  EXPECT_TRUE(kit::run_dialog(run)) << dialog;
  return seen;
}

// The stream import once a file is listed: time zone and import button enabled.
void list_a_stream_file() {
  namespace ti = trx::tarn_import_ids;
  kit::put_real(ti::meridian, 117);
  kit::set_state(ti::time_zone, kit::state_enabled);
  kit::put_int(ti::time_zone, 8);
  kit::set_state(ti::import_all, kit::state_enabled);
}

// A range tool as it opens on a line of 20 readings.
void show_a_range() {
  kit::put_int(trx::range_ids::from_field, 1);
  kit::put_int(trx::range_ids::to_field, 20);
}

// The susceptibility dialog with its import panel open on a usable line.
void open_the_import_panel() {
  namespace ms = trx::magsusc_ids;
  kit::set_dialog_width(ms::full_width);
  for (const int id : {ms::import_box, ms::from_spinner, ms::every_spinner, ms::import_ok})
    kit::set_state(id, kit::state_enabled);
}

// Text that is no number, or a number out of the field's range, is refused by the check that
// runs before a dialog's values are used: the message names the field by its label and its
// range, and says whether the text is no number or lies outside the range. Read-only fields are
// not checked.
TEST_F(DialogTest, NumberCheckRefusesTextAndValuesOutOfRange) {
  ScriptedPrompter prompter;
  kit::set_prompter(&prompter);
  kit::put_int(int_field, 5);
  kit::put_real(real_field, 1.5);
  EXPECT_TRUE(kit::numbers_ok());
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {int_field, "abc", "\"Label\" needs a whole number from -10 to 1000; \"abc\" is not one."},
      {int_field, "1001",
       "\"Label\" needs a whole number from -10 to 1000; \"1001\" lies outside that range."},
      {int_field, "", nullptr},
      {int_field, "2.5", "\"Label\" needs a whole number from -10 to 1000; \"2.5\" is not one."},
      {int_field, "-0.5", nullptr},
      {real_field, "nan", nullptr},
      {real_field, "12,5", nullptr},
      {real_field, "-90.5",
       "\"Label\" needs a number from -90 to 90; \"-90.5\" lies outside that range."},
      {real_field, "1e9", nullptr},
  };
  for (const auto& c : cases) {
    prompter.boxes.clear();
    kit::put_text(c.id, c.text);
    EXPECT_FALSE(kit::numbers_ok()) << c.text;
    ASSERT_EQ(prompter.boxes.size(), 1u) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(prompter.boxes[0].text, c.message);
    }
    EXPECT_EQ(prompter.boxes[0].title, "All kinds") << c.text;
    kit::set_state(c.id, kit::state_read_only);
    prompter.boxes.clear();
    EXPECT_TRUE(kit::numbers_ok()) << c.text;  // not the user's to change
    EXPECT_TRUE(prompter.boxes.empty());
    kit::set_state(c.id, kit::state_enabled);
    kit::put_real(c.id, c.id == int_field ? 5 : 1.5);
  }
  // The same check runs on the press of a dialog's button before its handler sees it: the
  // default button's over every number field, and other buttons' over the number fields their
  // action reads. A refused press never reaches the handler; the box carries the title the
  // dialog shows, for a dialog without a title bar the one of the dialog it was opened from.
  namespace ms = trx::magsusc_ids;
  constexpr int magsusc = ms::dialog, calc = ms::calc, save_file = ms::save_file, hide = ms::hide;
  constexpr int inclination = ms::inclination_field, coefficient = ms::coefficient_field;
  constexpr int wmm = trx::wmm_ids::dialog, site = trx::wmmloc_ids::dialog;
  constexpr int site_ok = trx::wmmloc_ids::ok, latitude = trx::wmmloc_ids::latitude_field;
  namespace ma = trx::moving_average_ids;
  namespace ti = trx::tarn_import_ids;
  namespace si = trx::single_ids;
  constexpr int run = trx::range_ids::run, from = trx::range_ids::from_field;
  constexpr int spike = trx::spike_ids::dialog, threshold = trx::spike_ids::threshold;
  const struct {
    int dialog, parent, button, field;
    const char* text;
    const char* message;  // null: the press reaches the handler
    const char* title;
    By by = By::posted;
    void (*prepare)() = nullptr;
  } presses[] = {
      // "&Calc" is a plain push button of the susceptibility dialog.
      {magsusc, 0, calc, inclination, "500",
       "\"Inclination\" needs a number from -90 to 90; \"500\" lies outside that range.",
       "Magnetic susceptibility"},
      {magsusc, 0, calc, inclination, "abc",
       "\"Inclination\" needs a number from -90 to 90 (with a decimal point); \"abc\" is not "
       "one.",
       "Magnetic susceptibility"},
      {magsusc, 0, calc, coefficient, "5",
       "\"Coefficient\" needs a number from 0.00001 to 1; \"5\" lies outside that range.",
       "Magnetic susceptibility"},
      {magsusc, 0, calc, inclination, "-45.5", nullptr, nullptr},
      {magsusc, 0, save_file, coefficient, "0",
       "\"Coefficient\" needs a number from 0.00001 to 1; \"0\" lies outside that range.",
       "Magnetic susceptibility"},
      {magsusc, 0, hide, inclination, "500", nullptr, nullptr},  // reads no number
      // The site dialog has no title bar: it shows below the WMM dialog's "&LoadFrom".
      {site, wmm, site_ok, latitude, "-95",
       "\"latitude\" needs a number from -90 to 90; \"-95\" lies outside that range.", "WMM Calc"},
      // An integer field refuses a fraction rather than use its whole part.
      {ti::dialog, 0, ti::import_all, ti::time_zone, "5.5",
       "\"TimeZone\" needs a whole number from -24 to 24; \"5.5\" is not one.",
       "Import Tarn File(s) ...", By::click, list_a_stream_file},
      {ti::dialog, 0, ti::import_all, ti::time_zone, "-5", nullptr, nullptr, By::click,
       list_a_stream_file},
      {ma::dialog, 0, run, from, "10.7",
       "\"From - To\" needs a whole number from 1 to 9999999; \"10.7\" is not one.",
       "Moving average filter", By::enter, show_a_range},
      // A spinner is checked by the text typed, which Return or a click elsewhere does not put
      // back to the last value before the check sees it.
      {ma::dialog, 0, run, ma::passes, "0",
       "\"Passes\" needs a whole number from 1 to 9999; \"0\" lies outside that range.",
       "Moving average filter", By::enter, show_a_range},
      {ma::dialog, 0, run, ma::passes, "0",
       "\"Passes\" needs a whole number from 1 to 9999; \"0\" lies outside that range.",
       "Moving average filter", By::click, show_a_range},
      {ma::dialog, 0, run, ma::passes, "5", nullptr, nullptr, By::enter, show_a_range},
      {spike, 0, run, threshold, "0",
       "\"Threshold\" needs a number from 0.1 to 900000; \"0\" lies outside that range.",
       "Spike Remove", By::click, show_a_range},
      {spike, 0, run, threshold, "12.5", nullptr, nullptr, By::click, show_a_range},
      // A comma is no decimal sign and no group separator: "0,5" is not 5, "1,000.5" not 1000.5.
      {spike, 0, run, threshold, "0,5",
       "\"Threshold\" needs a number from 0.1 to 900000 (with a decimal point); \"0,5\" is not "
       "one.",
       "Spike Remove", By::enter, show_a_range},
      {spike, 0, run, threshold, "1,000.5",
       "\"Threshold\" needs a number from 0.1 to 900000 (with a decimal point); \"1,000.5\" is "
       "not one.",
       "Spike Remove", By::click, show_a_range},
      {ma::dialog, 0, run, ma::passes, "1,000",
       "\"Passes\" needs a whole number from 1 to 9999; \"1,000\" is not one.",
       "Moving average filter", By::enter, show_a_range},
      {magsusc, 0, ms::import_ok, ms::every_spinner, "0",
       "\"Every\" needs a whole number from 25 to 100; \"0\" lies outside that range.",
       "Magnetic susceptibility", By::click, open_the_import_panel},
      {magsusc, 0, ms::import_ok, ms::every_spinner, "30", nullptr, nullptr, By::click,
       open_the_import_panel},
      // The dialog has no default button: Return refuses the text the import would refuse.
      {magsusc, 0, ms::import_ok, ms::every_spinner, "0",
       "\"Every\" needs a whole number from 25 to 100; \"0\" lies outside that range.",
       "Magnetic susceptibility", By::enter, open_the_import_panel},
      {si::dialog, 0, si::ok, si::step, "-",
       "\"Pos Step\" needs a whole number from -100 to 100; \"-\" is not one.",
       "Convert to Single Data", By::enter},
      {si::dialog, 0, si::ok, si::step, "",
       "\"Pos Step\" needs a whole number from -100 to 100; \"\" is not one.",
       "Convert to Single Data", By::click},
      {si::dialog, 0, si::ok, si::step, "-3", nullptr, nullptr, By::enter},
  };
  ASSERT_TRUE(kit::dialog_load(wmm));
  for (const auto& c : presses) {
    prompter.boxes.clear();
    const bool refused = c.title != nullptr;
    const std::vector<int> reached =
        refused ? std::vector<int>{cancel_button} : std::vector<int>{c.button, cancel_button};
    const Handled seen =
        handled_presses(c.dialog, c.parent, c.field, c.text, c.button, c.by, c.prepare);
    EXPECT_EQ(seen.presses, reached) << c.dialog << "/" << c.button << " with " << c.text;
    EXPECT_EQ(prompter.boxes.size(), refused ? 1u : 0u) << c.dialog << "/" << c.button;
    if (!refused || prompter.boxes.size() != 1) continue;
    EXPECT_EQ(prompter.boxes[0].text, c.message);
    EXPECT_EQ(prompter.boxes[0].title, c.title) << c.text;
    // The refused field has the focus and shows the text refused, to be typed over.
    EXPECT_EQ(seen.focus, c.field) << c.dialog << " with " << c.text;
    EXPECT_EQ(seen.text, c.text) << c.dialog << "/" << c.field;
  }
  kit::dialog_unload(wmm);
  kit::clear_kit_messages();
  kit::set_prompter(nullptr);
}

TEST_F(DialogTest, EveryKindRoundTripsItsValue) {
  kit::put_check(check, 1);
  EXPECT_EQ(kit::get_check(check), 1);
  kit::put_check(check, 0);
  EXPECT_EQ(kit::get_check(check), 0);

  EXPECT_EQ(kit::get_radio(radio1), 1);
  kit::put_radio(radio1, 3);
  EXPECT_EQ(kit::get_radio(radio1), 3);
  EXPECT_EQ(kit::get_check(radio1), 0);
  kit::put_radio(radio1, 4);  // outside the group: unchanged
  EXPECT_EQ(kit::get_radio(radio1), 3);

  EXPECT_EQ(kit::get_text(push), "Save && go");  // a button's raw text
  kit::put_text(push, "&Begin");
  EXPECT_EQ(kit::get_text(push), "&Begin");
  kit::put_text(link_label, "a <b> link");
  EXPECT_EQ(kit::get_text(link_label), "a <b> link");
  kit::put_text(group_box, "Options");
  EXPECT_EQ(kit::get_text(group_box), "Options");
  kit::put_text(label, "Hello");
  EXPECT_EQ(kit::get_text(label), "Hello");
  kit::put_text(output, "read only");
  EXPECT_EQ(kit::get_text(output), "read only");
  kit::put_text(edit, "line");
  EXPECT_EQ(kit::get_text(edit), "line");
  kit::put_text(multi_edit, "a\nb");
  EXPECT_EQ(kit::get_text(multi_edit), "a\nb");

  kit::put_int(int_spin, 30);
  EXPECT_EQ(kit::get_int(int_spin), 30);
  kit::set_range(int_spin, 0, 20);
  EXPECT_EQ(kit::get_int(int_spin), 20);
  kit::put_real(real_spin, 2.5);
  EXPECT_DOUBLE_EQ(kit::get_real(real_spin), 2.5);

  EXPECT_EQ(kit::list_index(drop_down), 2);
  kit::list_select(drop_down, 3);
  EXPECT_EQ(kit::get_text(drop_down), "c");
  kit::put_text(edit_combo, "abcdefgh");  // the declared text length is 5
  EXPECT_EQ(kit::get_text(edit_combo), "abcde");

  kit::put_progress(progress, 40);
  EXPECT_EQ(kit::get_int(progress), 40);
  kit::put_progress(progress, 400);
  EXPECT_EQ(kit::get_int(progress), 100);

  kit::put_date(date, 2019, 7, 23);
  int y = 0, m = 0, d = 0;
  kit::get_date(date, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20190723);
  kit::put_bitmap(bitmap, kit::Pixmap{2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}});
  kit::put_bitmap(bitmap, kit::Pixmap{4, 4, {0xFF0000FFu}});  // fewer pixels than the size: refused
  kit::put_date(date, 2019, 2, 30);                           // no such day: unchanged
  kit::get_date(date, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20190723);
}

TEST_F(DialogTest, StatesAreSetAndQueried) {
  for (int s : {kit::state_disabled, kit::state_read_only, kit::state_hidden, kit::state_enabled}) {
    kit::set_state(edit, s);
    EXPECT_EQ(kit::get_state(edit), s);
  }
  kit::set_state(edit, 7);  // not a state: unchanged
  EXPECT_EQ(kit::get_state(edit), kit::state_enabled);
  EXPECT_EQ(kit::get_state(4711), 0);  // no such control
}

TEST_F(DialogTest, ListCallsWorkOnOneBasedItems) {
  kit::list_clear(list_multi);
  for (const char* t : {"a", "b", "c", "d"}) kit::list_append(list_multi, t);
  EXPECT_EQ(kit::list_count(list_multi), 4);
  kit::list_select(list_multi, 2);
  kit::list_select(list_multi, 4);
  EXPECT_EQ(kit::list_selection(list_multi), (std::vector<int>{2, 4}));
  kit::list_select_all(list_multi, true);
  EXPECT_EQ(kit::list_selection(list_multi).size(), 4u);
  kit::list_select_all(list_multi, false);
  EXPECT_TRUE(kit::list_selection(list_multi).empty());
  kit::list_delete_item(list_multi, 1);
  EXPECT_EQ(kit::list_item_text(list_multi, 1), "b");
  EXPECT_EQ(kit::list_item_text(list_multi, 9), "");
  kit::list_delete_item(list_multi, 9);  // outside: nothing
  EXPECT_EQ(kit::list_count(list_multi), 3);

  kit::list_select(list_single, 2);
  kit::list_select(list_single, 3);
  EXPECT_EQ(kit::list_index(list_single), 3);
  EXPECT_EQ(kit::get_text(list_single), "three");
}

TEST_F(DialogTest, CaretInsertionGoesWhereTheCaretIs) {
  kit::put_text(edit, "sin(x)");
  kit::insert_at_caret(edit, "+ID");
  EXPECT_EQ(kit::get_text(edit), "sin(x)+ID");
  kit::put_text(multi_edit, "a");
  kit::insert_at_caret(multi_edit, "b");
  EXPECT_EQ(kit::get_text(multi_edit), "ab");
}

TEST_F(DialogTest, ChangesByCodePostNoFieldChangedMessage) {
  kit::dialog_show();
  kit::put_int(int_field, 5);
  kit::put_real(real_field, 1.5);
  kit::put_text(edit, "x");
  kit::put_text(multi_edit, "y");
  kit::put_check(check, 1);
  kit::put_radio(radio1, 2);
  kit::put_int(int_spin, 9);
  kit::put_real(real_spin, 1.5);
  kit::list_select(drop_down, 1);
  kit::put_text(edit_combo, "z");
  kit::list_select(list_single, 1);
  kit::list_select(list_multi, 2);
  kit::put_date(date, 2020, 1, 2);
  kit::insert_at_caret(edit, "w");
  kit::grid_put_cell(grid, 1, 1, "cell");
  kit::grid_select_cell(grid, 1, 2);
  kit::tree_select(tree, 500);
  EXPECT_TRUE(drain().empty());
}

TEST_F(DialogTest, UserChangesPostFieldChangedOnlyWhileSwitchedOn) {
  kit::dialog_show();
  struct Case {
    const char* what;
    void (*act)();
    int field;
  };
  const Case cases[] = {
      {"typing", [] { kit::user::type_text(edit, "ab"); }, edit},
      {"check box", [] { kit::user::click(check); }, check},
      {"spinner", [] { kit::user::type_text(int_spin, "7"); }, int_spin},
      {"drop-down", [] { kit::user::choose_item(drop_down, 3); }, drop_down},
      {"list", [] { kit::user::choose_item(list_single, 2); }, list_single},
      {"grid edit", [] { kit::user::edit_cell(grid, 1, 1, "new"); }, grid},
  };
  for (const auto& c : cases) {
    c.act();
    const auto msgs = drain();
    ASSERT_FALSE(msgs.empty()) << c.what;
    for (const auto& m : msgs) {
      EXPECT_EQ(m.type, kit::msg_field_changed) << c.what;
      EXPECT_EQ(m.rec[0], all_kinds_dialog) << c.what;
      EXPECT_EQ(m.rec[1], c.field) << c.what;
      EXPECT_EQ(m.rec[2], c.field) << c.what;
    }
  }
  kit::enable_message_type(kit::msg_field_changed, false);
  kit::user::type_text(edit, "cd");
  kit::user::click(check);
  EXPECT_TRUE(drain().empty());
}

TEST_F(DialogTest, ArrowKeysInARadioGroupNameTheRadioLeftAndTheOneEntered) {
  kit::dialog_show();
  kit::put_radio(radio1, 3);  // moved by code first: nothing to report
  EXPECT_TRUE(drain().empty());
  kit::user::click(radio2);
  auto msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rec[1], radio2);
  EXPECT_EQ(msgs[0].rec[2], radio2);
  kit::user::press_key(radio2, kit::user::Key::Down);
  msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rec[1], radio2);
  EXPECT_EQ(msgs[0].rec[2], radio3);
  EXPECT_EQ(kit::get_radio(radio1), 3);
  kit::user::press_key(radio3, kit::user::Key::Up);
  msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].rec[1], radio3);
  EXPECT_EQ(msgs[0].rec[2], radio2);
}

TEST_F(DialogTest, EnterAndDoubleClickPressTheDefaultButtonEscapeAndCloseButtonTwo) {
  kit::dialog_show();
  kit::user::press_key(list_single, kit::user::Key::Enter);
  kit::user::double_click_item(list_single, 1);
  kit::user::press_key(edit, kit::user::Key::Escape);
  kit::user::close_dialog();
  kit::user::press_key(cancel, kit::user::Key::Enter);  // Enter on a focused button presses it
  std::vector<std::pair<int, int>> pressed;  // button, the control Enter or the click was in
  for (const auto& m : drain()) {
    if (m.type == kit::msg_push_button) pressed.emplace_back(m.rec[1], m.rec[2]);
  }
  EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{{hidden_default, list_single},
                                                       {hidden_default, list_single},
                                                       {cancel, 0},
                                                       {cancel, 0},
                                                       {cancel, 0}}));
  // With button 2 disabled neither Esc nor closing does anything.
  kit::set_state(cancel, kit::state_disabled);
  kit::user::press_key(edit, kit::user::Key::Escape);
  kit::user::close_dialog();
  for (const auto& m : drain()) EXPECT_NE(m.type, kit::msg_push_button);
}

TEST(DialogRun, HandlerGetsOnlyItsOwnMessagesInOrder) {
  register_test_dialogs();
  kit::clear_kit_messages();
  kit::post_kit_message(kit::msg_push_button, rec(104, 1212));  // input of another window: dropped
  kit::post_kit_message(kit::msg_resize, rec(3));               // a resize of another window: waits
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, push));
  kit::post_kit_message(200, rec(all_kinds_dialog, 7));    // the program's own type
  kit::post_kit_message(kit::msg_command, rec(0, 40005));  // a menu command: dropped
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, ok));
  std::vector<std::pair<int, int>> seen;
  bool init_ran = false, after_show_ran = false;
  kit::DialogRun run;
  run.id = all_kinds_dialog;
  run.init = [&] { init_ran = kit::current_dialog() == all_kinds_dialog; };
  run.after_show = [&] { after_show_ran = init_ran; };
  run.handler = [&](const kit::Message& m) {
    seen.emplace_back(m.type, m.rec[1]);
    EXPECT_EQ(m.rec[0], all_kinds_dialog);
    return m.type == kit::msg_push_button && m.rec[1] == ok;
  };
  ASSERT_TRUE(kit::run_dialog(run));
  EXPECT_TRUE(after_show_ran);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                      {kit::msg_push_button, push}, {200, 7}, {kit::msg_push_button, ok}}));
  EXPECT_FALSE(kit::dialog_loaded(all_kinds_dialog));
  // Back in the main loop: only the resize is left.
  const auto rest = drain();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].type, kit::msg_resize);
  EXPECT_EQ(rest[0].rec[0], 3);
}

TEST(DialogRun, DoneOnTheFirstMessageAndTheParentIsCurrentAgain) {
  register_test_dialogs();
  kit::clear_kit_messages();
  ASSERT_TRUE(kit::dialog_load(105));
  ASSERT_TRUE(kit::dialog_load(106));  // several dialogs loaded at once
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, 99));
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, 98));
  int calls = 0;
  kit::DialogRun run;
  run.id = all_kinds_dialog;
  run.parent_id = 105;
  run.handler = [&](const kit::Message&) { return ++calls == 1; };
  kit::run_dialog(run);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(kit::current_dialog(), 105);
  EXPECT_TRUE(kit::dialog_loaded(106));
  kit::dialog_unload(106);
  kit::dialog_unload(105);
  kit::clear_kit_messages();
}

TEST(DialogRun, ModalShowReturnsTheButtonAndNestsInsideAnotherDialog) {
  register_test_dialogs();
  kit::clear_kit_messages();
  ASSERT_TRUE(kit::dialog_load(106));
  // The outer dialog's handler shows 106 modally, as the degree entry does; the user presses OK
  // there (Enter presses the default button), later Cancel of the outer dialog ends it.
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, push));
  kit::post_kit_message(kit::msg_push_button, rec(106, 1));
  kit::post_kit_message(kit::msg_push_button, rec(all_kinds_dialog, cancel));
  int modal_result = -1, info = -1, degrees = -1;
  kit::DialogRun run;
  run.id = all_kinds_dialog;
  run.handler = [&](const kit::Message& m) {
    if (m.rec[1] == push) {
      kit::dialog_select(106);
      kit::put_int(1043, 12);
      modal_result = kit::dialog_show(10, 10, 0, kit::show_modal);
      info = kit::kit_info(kit::info_last_result);
      degrees = kit::get_int(1043);
      kit::dialog_select(all_kinds_dialog);
      return false;
    }
    return m.rec[1] == cancel;
  };
  kit::run_dialog(run);
  EXPECT_EQ(modal_result, 1);
  EXPECT_EQ(info, 1);
  EXPECT_EQ(degrees, 12);
  // Cancel of the modal dialog by Escape: no OK.
  kit::dialog_select(106);
  kit::post_kit_message(kit::msg_push_button, rec(106, 2));
  EXPECT_EQ(kit::dialog_show(-1, -1, 0, kit::show_modal), 2);
  EXPECT_EQ(kit::kit_info(kit::info_last_result), 0);
  kit::dialog_unload(106);
}

TEST(DialogRun, WidthChangeHidesAndShowsTheRightPanel) {
  register_test_dialogs();
  ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  kit::dialog_show();
  const int full = kit::dialog_screen_rect().width;
  kit::set_dialog_width(40);
  EXPECT_LT(kit::dialog_screen_rect().width, full);
  kit::set_dialog_width(2000);
  EXPECT_GE(kit::dialog_screen_rect().width, full);
  kit::dialog_unload(all_kinds_dialog);
  kit::clear_kit_messages();
}

TEST(DialogRun, ScreenshotOfTheTestDialog) {
  register_test_dialogs();
  ASSERT_TRUE(kit::dialog_load(all_kinds_dialog));
  kit::dialog_show();
  kit::put_real(real_field, 52345.12);
  kit::grid_put_cell(grid, 1, 1, "first");
  const char* dir = std::getenv("TRX_TEST_OUTPUT_DIR");
  const std::string folder = dir != nullptr ? dir : std::filesystem::temp_directory_path().string();
  const std::string file = folder + "/kit_all_kinds_dialog.png";
  ASSERT_TRUE(kit::save_dialog_picture(file));
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  kit::dialog_unload(all_kinds_dialog);
  kit::clear_kit_messages();
}

TEST(DialogTree, TreePaneKeepsItsItems) {
  ASSERT_TRUE(kit::dialog_load(105));
  EXPECT_EQ(kit::tree_selected(1014), 40008);
  EXPECT_TRUE(kit::tree_insert(1014, 40008, 60001, "-"));
  EXPECT_TRUE(kit::tree_insert(1014, 40011, 50001, "07/03/2019 - 30 Points"));
  EXPECT_FALSE(kit::tree_insert(1014, 40008, 60001, "again"));  // ids are unique
  EXPECT_FALSE(kit::tree_insert(1014, 12345, 60002, "no parent"));
  kit::tree_set_label(1014, 60001, "L: 00012  - 250 Points");
  kit::tree_set_state(1014, 40008, 2);
  kit::tree_select(1014, 60001);
  EXPECT_EQ(kit::tree_selected(1014), 60001);
  EXPECT_EQ(kit::get_text(1014), "L: 00012  - 250 Points");
  kit::tree_set_label(1014, 40008, "Einzeldaten");  // roots take texts too
  kit::tree_select(1014, 40008);
  EXPECT_EQ(kit::get_text(1014), "Einzeldaten");
  EXPECT_TRUE(kit::tree_delete(1014, 60001));
  EXPECT_FALSE(kit::tree_delete(1014, 60001));
  // Enter in the tree presses "Show".
  kit::dialog_show();
  kit::clear_kit_messages();
  kit::user::press_key(1014, kit::user::Key::Enter);
  const auto msgs = drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].type, kit::msg_push_button);
  EXPECT_EQ(msgs[0].rec[0], 105);
  EXPECT_EQ(msgs[0].rec[1], 1015);
  kit::dialog_unload(105);
}

// Items are found by id after inserts, relabels and deletes; deleting an item frees the ids of
// its children with it, and a deleted id is no longer found.
TEST(DialogTree, ItemsAreFoundByIdAcrossInsertRelabelAndDelete) {
  constexpr int tree = trx::tree_ids::tree;
  ASSERT_TRUE(kit::dialog_load(trx::tree_ids::dialog));
  for (int i = 0; i < 2000; ++i)
    ASSERT_TRUE(kit::tree_insert(tree, trx::tree_root::single_data, 60001 + i, "line"));
  ASSERT_TRUE(kit::tree_insert(tree, 61000, 70001, "child"));
  kit::tree_set_label(tree, 61000, "relabelled");
  kit::tree_select(tree, 61000);
  EXPECT_EQ(kit::tree_selected(tree), 61000);
  EXPECT_EQ(kit::get_text(tree), "relabelled");
  EXPECT_TRUE(kit::tree_delete(tree, 61000));
  EXPECT_FALSE(kit::tree_delete(tree, 70001));  // went with its parent
  kit::tree_select(tree, 70001);
  EXPECT_NE(kit::tree_selected(tree), 70001);
  EXPECT_FALSE(kit::tree_insert(tree, 61000, 70002, "parent gone"));
  EXPECT_TRUE(kit::tree_insert(tree, trx::tree_root::auto_data, 61000, "id free again"));
  EXPECT_TRUE(kit::tree_insert(tree, 60001, 70001, "id free again"));
  kit::tree_select(tree, 70001);
  EXPECT_EQ(kit::tree_selected(tree), 70001);
  EXPECT_EQ(kit::get_text(tree), "id free again");
  kit::dialog_unload(trx::tree_ids::dialog);
}

TEST(KitMessages, PostedFromAnotherThreadWakeTheLoop) {
  kit::clear_kit_messages();
  std::thread worker([] {
    for (int i = 0; i < 100; ++i) kit::post_kit_message(150, rec(101, i));
  });
  std::vector<int> got;
  while (got.size() < 100) got.push_back(kit::next_kit_message().rec[1]);
  worker.join();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}

// A loop whose queue never empties (each message it takes posts the next) still runs the Qt
// events: a timer's call gets its turn, as the user's keys and clicks do.
TEST(KitMessages, AQueueThatNeverEmptiesLetsQtEventsIn) {
  kit::clear_kit_messages();
  constexpr int busy = 150, from_timer = 151;
  QTimer::singleShot(0, [] { kit::post_kit_message(from_timer, rec(101, 0)); });
  kit::post_kit_message(busy, rec(101, 0));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool timer_ran = false;
  while (!timer_ran && std::chrono::steady_clock::now() < give_up) {
    const kit::Message m = kit::next_kit_message();
    timer_ran = m.type == from_timer;
    if (m.type == busy) kit::post_kit_message(busy, rec(101, 0));
  }
  kit::clear_kit_messages();
  EXPECT_TRUE(timer_ran) << "no Qt event was run in 20 s while the queue stayed full";
}

}  // namespace
