// The instrument import dialog (118) on the offscreen kit, for SD-card and stream files: the
// ellipsoid list, the coordinate options, listing with files left out, previews by the full
// path, and imports that succeed, partly succeed or fail. The prompter picks the files; the
// test acts as the user between the dialog's messages.
#include "survey/ui/importtarn1.hpp"
#include "survey/ui/importtarncs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/trxextpar.hpp"
#include "kit/decl.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/survey/instrument_fixtures.hpp"
#include "tests/survey/native_fixtures.hpp"
#include "tests/survey/survey_fixtures.hpp"
#include "tests/survey/ui/dialog_steps.hpp"

namespace trx {
namespace {

namespace id = tarn_import_ids;
using ::testing::HasSubstr;

using test::Steps;

// Posts the press so the dialog handles it in its own message loop, after messages posted before
// it.
void press(int button) { kit::post_kit_message(kit::msg_push_button, id::dialog, button); }

// A selection followed by the field-changed notice the dialog receives when the user changes a
// list.
void choose(int list, int item) {
  kit::list_select(list, item);
  kit::post_kit_message(kit::msg_field_changed, id::dialog, list, list);
}

// Collects items 1 through list_count; an empty list gives an empty vector.
std::vector<std::string> list_items(int list) {
  std::vector<std::string> items;
  for (int i = 1; i <= kit::list_count(list); ++i) items.push_back(kit::list_item_text(list, i));
  return items;
}

// The list is built from this [Ellipsoid] section; the dialog shows the names in file order, so
// GRS80 is item 3.
constexpr const char* ellipsoid_ini =
    "[Ellipsoid]\nWGS-84=6378137,298.257223563\nCGCS2000=6378137,298.257222101\n"
    "GRS80=6378137,298.257222101\n";

class InstrumentImportDialog : public ::testing::Test {
protected:
  // The environment points settings and the program folder at the temporary folder, which holds
  // this Ellipsoid.ini. The ellipsoid list is forgotten so it is read again from that file, and
  // the stored options go back to their defaults so no test sees another test's choices.
  void SetUp() override {
    ::setenv("TRXFLUX_CONFIG_DIR", dir_.path("config").c_str(), 1);
    ::setenv("TRXFLUX_PROGRAM_DIR", dir_.path("program").c_str(), 1);
    std::filesystem::create_directories(dir_.path("config"));
    std::filesystem::create_directories(dir_.path("program"));
    std::filesystem::create_directories(dir_.path("cards"));
    test::write_bytes(dir_.path("program/Ellipsoid.ini"), ellipsoid_ini);
    forget_instrument_ellipsoids();
    ext_par() = T_TRXEXTPAR{};
    kit::set_prompter(&prompter_);
    data_.set_tree_sink(&sink_);
  }
  // Undoes SetUp in reverse: the prompter is detached, pending messages are dropped, the variables
  // are removed and the ellipsoid list is forgotten again.
  void TearDown() override {
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
    ::unsetenv("TRXFLUX_CONFIG_DIR");
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
    forget_instrument_ellipsoids();
  }
  // Writes a file under cards and returns its full path; writing the same name again replaces its
  // contents.
  std::string card(const std::string& name, std::string_view bytes) {
    const std::string path = dir_.path("cards/" + name);
    test::write_bytes(path, bytes);
    return path;
  }
  // Queues one file-dialog answer carrying the given paths; the File button consumes it.
  void answer_files(std::vector<std::string> paths) {
    prompter_.file_answers.push_back({true, std::move(paths), 1});
  }

  test::TempDir dir_;
  kit_test::ScriptedPrompter prompter_;
  T_TRXDATA data_;
  test::RecordingSink sink_;
  // Both dialogs share the fixture's data, prompter and stored options; each test shows one of
  // them.
  T_IMPORTTARN1 card_dialog_;
  T_IMPORTTARNCS stream_dialog_;
};

// A header whose mark time is 10:15 and the given second; callers change further fields on the
// copy.
test::Spth at_second(int second) {
  test::Spth h;
  h.mark_time = ST_TIME{10, 15, static_cast<std::int16_t>(second)};
  return h;
}

// With the ellipsoid file missing, or with the wrong section name, the dialog names the file and
// the reason in one box and never opens.
TEST_F(InstrumentImportDialog, UnusableEllipsoidListIsNamedAndTheDialogDoesNotOpen) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
    const char* why;
  };
  for (const Case& c :
       {Case{"missing", nullptr, "Ellipsoid.ini"},
        Case{"wrong first word", "[Ellipsoids]\nWGS-84=6378137,298.25\n", "[Ellipsoid]"}}) {
    SCOPED_TRACE(c.name);
    const std::string ini = dir_.path("program/Ellipsoid.ini");
    // Removed before each case and written again only when the case has contents.
    std::filesystem::remove(ini);
    if (c.contents != nullptr) test::write_bytes(ini, c.contents);
    prompter_.boxes.clear();
    Steps steps(id::dialog);
    // No step is added, so shown() is false unless the dialog opened.
    steps.start();
    card_dialog_.show(data_);
    EXPECT_FALSE(steps.shown());
    ASSERT_EQ(prompter_.boxes.size(), 1U);
    EXPECT_THAT(prompter_.boxes[0].text, HasSubstr("Ellipsoid.ini"));
    EXPECT_THAT(prompter_.boxes[0].text, HasSubstr(c.why));
    // The dialog does not create a missing Ellipsoid.ini.
    EXPECT_EQ(std::filesystem::exists(ini), c.contents != nullptr);  // never created
  }
}

// A stored meridian of -300 lies outside -180 to 180. The dialog shows Auto checked, with the
// meridian field and its DMS button hidden. Zone width 3 selects the 3-degree button.
TEST_F(InstrumentImportDialog, StoredOptionsShowAndAutoHidesTheMeridian) {
  ext_par().central_meridian = -300;
  ext_par().zone_width = 3;
  ext_par().ellipsoid_name = "GRS80";
  Steps steps(id::dialog);
  steps.add([] {
    EXPECT_EQ(list_items(id::ellipsoid_list),
              (std::vector<std::string>{"WGS-84", "CGCS2000", "GRS80"}));
    EXPECT_EQ(kit::list_index(id::ellipsoid_list), 3);
    EXPECT_EQ(kit::get_radio(id::three_degree), 1);
    EXPECT_EQ(kit::get_check(id::auto_meridian), 1);
    EXPECT_EQ(kit::get_state(id::meridian), kit::state_hidden);
    EXPECT_EQ(kit::get_state(id::dms_button), kit::state_hidden);
    EXPECT_EQ(kit::get_state(id::import_all), kit::state_disabled);
    EXPECT_EQ(kit::get_state(id::time_zone), kit::state_disabled);
    // Unchecking Auto and posting the change shows the meridian field and the DMS button again.
    kit::put_check(id::auto_meridian, 0);
    kit::post_kit_message(kit::msg_field_changed, id::dialog, id::auto_meridian, id::auto_meridian);
  });
  steps.add([] {
    EXPECT_EQ(kit::get_state(id::meridian), kit::state_enabled);
    EXPECT_EQ(kit::get_state(id::dms_button), kit::state_enabled);
    press(id::close);
  });
  steps.start();
  card_dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
  // Close writes nothing back, so the out-of-range -300 survives.
  EXPECT_EQ(ext_par().central_meridian, -300.0F);  // closing reads no option
}

// A preview reads the options into the stored set; a meridian the field still shows as drawn
// ("3.123457") keeps its stored value, so closing after a preview leaves it as it was.
TEST_F(InstrumentImportDialog, APreviewClosedKeepsTheStoredMeridianExactly) {
  // 3.1234567 is shown with six decimals as "3.123457"; writing that text back would change the
  // stored float.
  ext_par().central_meridian = 3.1234567F;
  // One card with one reading, enough for a one-row preview.
  answer_files({card("a.trn", test::TrnBuilder().spth(at_second(0)).b.s)});
  std::string shown;
  Steps steps(id::dialog);
  steps.add([] { press(id::file_button); });
  steps.add([&] {
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 1);
    shown = kit::get_text(id::meridian);
    press(id::close);
  });
  steps.start();
  card_dialog_.show(data_);
  EXPECT_EQ(shown, "3.123457");
  EXPECT_EQ(ext_par().central_meridian, 3.1234567F);
  EXPECT_EQ(ext_par().format_ext_params(), "1,\"WGS-84\",6,3.1234567,0,110,30");
}

// Lists two good cards and leaves out a bad one, then previews the second card by its full path.
// An out-of-range meridian is refused, and the import runs with 117.
TEST_F(InstrumentImportDialog, SdCardsListPreviewByFullPathAndImport) {
  const std::string one = card("a.trn", test::TrnBuilder().spth(at_second(0)).b.s);
  // A long name with two readings: the preview must read this file, not a cut name.
  const std::string long_name = std::string(196, 'n') + ".trn";
  const std::string two =
      card(long_name, test::read_bytes(test::data_path("tarn_two_readings.trn")));
  const std::string bad = card("bad.trn", "not a card at all");
  answer_files({one, two, bad});
  Steps steps(id::dialog);
  steps.add([] { press(id::file_button); });
  steps.add([&] {
    // Entries read "count @ name"; bad.trn is left out and reported in one box.
    EXPECT_EQ(list_items(id::file_list),
              (std::vector<std::string>{"1 @ a.trn", "2 @ " + long_name}));
    ASSERT_EQ(prompter_.boxes.size(), 1U);  // the file left out, named with why
    EXPECT_THAT(prompter_.boxes[0].text, HasSubstr("bad.trn"));
    EXPECT_EQ(kit::get_state(id::file_button), kit::state_disabled);
    EXPECT_EQ(kit::get_state(id::import_all), kit::state_enabled);
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 1);
    // The time zone is taken from the card header.
    EXPECT_EQ(kit::get_int(id::time_zone), 8);  // the header's
    choose(id::file_list, 2);
    press(id::enter_button);
  });
  steps.add([&] {
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 2);
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 1, 1), "S");
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 2, 1), "07.03.2019");
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 3, 1), "18:15:06");
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 11, 1), "47850.250");
    // The gradient column (13) is empty for the 'S' reading and filled for the 'Z' reading.
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 13, 1), "");  // no gradient for 'S'
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 1, 2), "Z");
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 13, 2), "1.500");
    const auto& preview = card_dialog_.preview();
    ASSERT_EQ(preview.size(), 2U);
    // For a 6-degree zone with meridian 117, the zone is (117 + 3) / 6 = 20, so the northing-style
    // coordinate carries 20 in front: between 20e6 and 20.5e6.
    EXPECT_GT(preview[0].GPS_Y, 20e6);  // zone 20 of meridian 117 in front
    EXPECT_LT(preview[0].GPS_Y, 20.5e6);
    // 500 is outside -180 to 180; the press raises a box and imports nothing.
    kit::put_text(id::meridian, "500");  // refused, never projected with 180
    press(id::import_all);
  });
  steps.add([&] {
    ASSERT_EQ(prompter_.boxes.size(), 2U);
    EXPECT_EQ(prompter_.boxes[1].text,
              "\"Central meridian\" needs a number from -180 to 180; \"500\" lies outside "
              "that range.");
    EXPECT_EQ(data_.count_survey_records(), 0);
    kit::put_text(id::meridian, "117");
    press(id::import_all);
  });
  // The dialog closes once the import succeeds, so this step waits only for the import to end.
  steps.add([this] { return !card_dialog_.importing(); }, [] {});  // it closed on importing
  steps.start();
  card_dialog_.show(data_);
  EXPECT_EQ(prompter_.boxes.size(), 2U);
  // Two records: one from a.trn and the first reading of the long-named card.
  EXPECT_EQ(data_.count_survey_records(), 2);  // a.trn and the first of the long name's
  EXPECT_EQ(data_.base_count(), 1);
  // The list of files is emptied when the dialog closes.
  EXPECT_EQ(card_dialog_.listed_files().size(), 0U);  // emptied on closing
  EXPECT_EQ(ext_par().ellipsoid_name, "WGS-84");
  // The import stores the options it used: the first ellipsoid and meridian 117.
  EXPECT_EQ(ext_par().central_meridian, 117.0F);
}

// The layout holds still: the preview grid takes the width the dialog gains, hiding the
// meridian for "Auto" moves nothing, and a preview by the instrument clock shows no time zone
// (rather than -999).
TEST_F(InstrumentImportDialog, LayoutHoldsStillAndAClockPreviewShowsNoTimeZone) {
  // One card, so the File button later lists exactly one file.
  answer_files({card("a.trn", test::TrnBuilder().spth(at_second(0)).b.s)});
  kit::ScreenRect list, grid, radio, clock;
  Steps steps(id::dialog);
  steps.add([&] {
    list = kit::control_screen_rect(id::file_list);
    grid = kit::control_screen_rect(id::preview_grid);
    const kit::ScreenRect d = kit::dialog_screen_rect();
    // Widens the dialog by 200 while keeping its height.
    kit::user::resize_dialog(d.width + 200, d.height);
  });
  steps.add([&] {
    EXPECT_EQ(kit::control_screen_rect(id::file_list).width, list.width);
    // The file list keeps its width while the grid takes at least 190 of the 200 added.
    EXPECT_GE(kit::control_screen_rect(id::preview_grid).width, grid.width + 190);
    radio = kit::control_screen_rect(id::six_degree);
    clock = kit::control_screen_rect(id::system_radio);
    kit::user::click(id::auto_meridian);
  });
  // An empty step gives the dialog a turn to lay itself out after the Auto click.
  steps.add([] {});  // the dialog lays itself out again
  steps.add([&] {
    ASSERT_EQ(kit::get_state(id::meridian), kit::state_hidden);
    // Hiding the meridian leaves the radio buttons below it at the same height.
    EXPECT_EQ(kit::control_screen_rect(id::six_degree).y, radio.y);
    EXPECT_EQ(kit::control_screen_rect(id::system_radio).y, clock.y);
    // With the instrument clock chosen, the preview shows an empty time zone.
    kit::user::click(id::system_radio);
    press(id::file_button);
  });
  steps.add([] {
    ASSERT_EQ(kit::list_count(id::file_list), 1);
    EXPECT_EQ(kit::get_text(id::time_zone), "");
  });
  steps.start();
  card_dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
}

// Lists a card with two readings, then rewrites it with one before importing. The import fails,
// names the file, adds nothing and leaves the dialog open with its list unchanged.
TEST_F(InstrumentImportDialog, FailedSdCardImportIsNamedAddsNothingAndStaysOpen) {
  const std::string one =
      card("a.trn", test::TrnBuilder().spth(at_second(0)).spth(at_second(1)).b.s);
  answer_files({one});
  Steps steps(id::dialog);
  steps.add([] { press(id::file_button); });
  steps.add([&] {
    EXPECT_EQ(list_items(id::file_list), (std::vector<std::string>{"2 @ a.trn"}));
    card("a.trn", test::TrnBuilder().spth(at_second(0)).b.s);  // changed since it was listed
    press(id::import_all);
  });
  steps.add([this] { return !card_dialog_.importing(); },
            [&] {
              ASSERT_EQ(prompter_.boxes.size(), 1U);
              EXPECT_THAT(prompter_.boxes[0].text, HasSubstr("a.trn"));
              EXPECT_EQ(list_items(id::file_list), (std::vector<std::string>{"2 @ a.trn"}));
              press(id::close);
            });
  steps.start();
  card_dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
  EXPECT_EQ(data_.survey_count() + data_.base_count(), 0);
}

// The stream dialog hides the GPS and clock choices and starts with time zone 8. A two-channel
// file is left out, and a file without a time mark is listed but gives no preview. The import
// names the file it skipped.
TEST_F(InstrumentImportDialog, StreamFilesLeftOutAndSkippedAreNamed) {
  const std::string good = card("good.ndx", test::NdxBuilder().fix().samples(5).b.s);
  const std::string no_mark = card("nomark.ndx", test::NdxBuilder().samples(5).b.s);
  const std::string two_channels = card("two.ndx", test::NdxBuilder(10, 2).samples(3).b.s);
  answer_files({good, no_mark, two_channels});
  Steps steps(id::dialog);
  steps.add([] {
    EXPECT_EQ(kit::get_state(id::gps_radio), kit::state_hidden);
    EXPECT_EQ(kit::get_state(id::system_radio), kit::state_hidden);
    EXPECT_EQ(kit::get_state(id::time_zone), kit::state_enabled);
    EXPECT_EQ(kit::get_int(id::time_zone), 8);
    press(id::file_button);
  });
  steps.add([&] {
    EXPECT_EQ(list_items(id::file_list),
              (std::vector<std::string>{"12 @ good.ndx", "5 @ nomark.ndx"}));
    ASSERT_EQ(prompter_.boxes.size(), 1U);
    EXPECT_THAT(prompter_.boxes[0].text, HasSubstr("two.ndx"));
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 12);
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 1, 1), "A");
    // Stream times are shown with tenths of a second.
    EXPECT_EQ(kit::grid_get_cell(id::preview_grid, 3, 2), "08:00:00.100");
    choose(id::file_list, 2);
    press(id::enter_button);
  });
  steps.add([&] {
    ASSERT_EQ(prompter_.boxes.size(), 2U);  // the preview says why it stays empty
    EXPECT_THAT(prompter_.boxes[1].text, HasSubstr("nomark.ndx"));
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 0);
    press(id::import_all);
  });
  steps.add([this] { return !stream_dialog_.importing(); }, [] {});  // it closed on importing
  steps.start();
  stream_dialog_.show(data_);
  // Three boxes in order: the file left out at listing, the empty preview, then the import's
  // report.
  ASSERT_EQ(prompter_.boxes.size(), 3U);  // the import names the file it skipped
  EXPECT_THAT(prompter_.boxes[2].text, HasSubstr("These files were left out:\nnomark.ndx"));
  // Something was imported: information under the dialog's title, not an error.
  EXPECT_EQ(prompter_.boxes[2].title, "Import Tarn-CS File(s) ...");
  EXPECT_EQ(prompter_.boxes[2].icon, kit::icon_information);
  ASSERT_EQ(data_.base_count(), 1);
  // The base line holds the 12 readings of good.ndx.
  EXPECT_EQ(data_.line_at(2, 1)->record_count(), 12);
}

// A file read up to a damaged record is readable: its preview informs how far it was read,
// under the dialog's title, and the import keeps those readings. Only a file that gives nothing
// (a stream without a time mark; an SD card, whose files are read whole or not at all) is an
// error.
TEST_F(InstrumentImportDialog, APreviewCutShortInformsAndOnlyAFileGivingNothingIsAnError) {
  // A copy with rate 0, which the card import cannot time.
  test::Spth no_clock = at_second(1);
  no_clock.rate = 0;
  struct Case {
    const char* file;
    std::string bytes;
    T_IMPORTTARN* dialog;
    int icon;
    const char* title;
    const char* text;
    int rows;
    std::int32_t imported;
  };
  // Each case gives the file, the dialog that reads it, the icon, title and text expected in the
  // first box, the preview rows, and the readings imported.
  const Case cases[] = {
      {"cut.ndx",
       test::NdxBuilder().fix().samples(20).record(0, 0, 10, 7, 20, 0x1234).samples(2).b.s,
       &stream_dialog_, kit::icon_information, "Import Tarn-CS File(s) ...",
       "cut.ndx: read up to reading 27 (record 28 has a bad sync word)", 27, 27},
      {"nomark.ndx", test::NdxBuilder().samples(5).b.s, &stream_dialog_, kit::icon_error, "Error",
       "nomark.ndx: it holds no time mark", 0, 0},
      {"noclock.trn", test::TrnBuilder().spth(at_second(0)).spth(no_clock).b.s, &card_dialog_,
       kit::icon_error, "Error", "cannot time a reading", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Clears earlier lines so the count at the end belongs to this case alone.
    data_.remove_lines_after(0, 0);
    prompter_.boxes.clear();
    answer_files({card(c.file, c.bytes)});
    Steps steps(id::dialog);
    steps.add([] { press(id::file_button); });
    steps.add([&] {
      ASSERT_EQ(kit::list_count(id::file_list), 1);
      ASSERT_GE(prompter_.boxes.size(), 1U);
      EXPECT_EQ(prompter_.boxes[0].icon, c.icon);
      EXPECT_EQ(prompter_.boxes[0].title, c.title);
      EXPECT_THAT(prompter_.boxes[0].text, HasSubstr(c.text));
      EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), c.rows);
      press(id::import_all);  // closes the dialog when it imported
    });
    // The dialog closes when it imported; otherwise this step sees the import end and the dialog
    // stays open.
    steps.add([&] { return !c.dialog->importing(); }, [] {});
    steps.start();
    c.dialog->show(data_);
    EXPECT_TRUE(steps.shown());
    // Null when no base line was made, and then counted as 0.
    const ST_TRX_LINE* base = data_.line_at(2, 1);
    EXPECT_EQ(data_.count_survey_records() + (base != nullptr ? base->record_count() : 0),
              c.imported);
  }
}

// A stream file that gives no reading is reported by both the preview and the import, and the
// dialog stays open with no base line.
TEST_F(InstrumentImportDialog, StreamImportWithNothingImportedStaysOpen) {
  answer_files({card("nomark.ndx", test::NdxBuilder().samples(5).b.s)});
  Steps steps(id::dialog);
  steps.add([] { press(id::file_button); });
  steps.add([] { press(id::import_all); });
  steps.add([this] { return !stream_dialog_.importing(); },
            [&] {
              ASSERT_EQ(prompter_.boxes.size(), 2U);  // preview, then the import
              EXPECT_THAT(prompter_.boxes[1].text, HasSubstr("no reading was imported"));
              EXPECT_THAT(prompter_.boxes[1].text, HasSubstr("nomark.ndx"));
              press(id::close);
            });
  steps.start();
  stream_dialog_.show(data_);
  EXPECT_TRUE(steps.shown());
  EXPECT_EQ(data_.base_count(), 0);
}

// Close while a large stream file is read stops the import: nothing is added, "Import All
// Data" is enabled again and the dialog stays open until Close is clicked again.
TEST_F(InstrumentImportDialog, CloseWhileAStreamIsReadAddsNothing) {
  // 300000 samples keep the import reading long enough for Close to arrive during it.
  answer_files({card("long.ndx", test::NdxBuilder().fix().samples(300'000).b.s)});
  bool stopped = false;
  Steps steps(id::dialog);
  steps.add([] { press(id::file_button); });
  steps.add([] { kit::user::click(id::import_all); });
  // Close is clicked only once the import has begun.
  steps.add([this] { return stream_dialog_.importing(); }, [] { kit::user::click(id::close); });
  steps.add([this] { return !stream_dialog_.importing(); },
            [&] {
              // Set only if the dialog came back from the first Close and this step ran.
              stopped = true;
              EXPECT_EQ(data_.survey_count() + data_.base_count(), 0);
              EXPECT_EQ(kit::get_state(id::import_all), kit::state_enabled);
              kit::user::click(id::close);
            });
  steps.start();
  stream_dialog_.show(data_);
  EXPECT_TRUE(stopped) << "the dialog did not come back from Close while the import read";
  EXPECT_EQ(data_.survey_count() + data_.base_count(), 0);
}

// A file given to show is listed and previewed at once, without asking the prompter for files.
TEST_F(InstrumentImportDialog, StartFileIsListedAndPreviewedRightAfterShowing) {
  const std::string path =
      card("X.TRN", test::read_bytes(test::data_path("tarn_two_readings.trn")));
  Steps steps(id::dialog);
  steps.add([] {
    EXPECT_EQ(list_items(id::file_list), (std::vector<std::string>{"2 @ X.TRN"}));
    EXPECT_EQ(kit::grid_info(id::preview_grid, kit::grid_row_count), 2);
    press(id::close);
  });
  steps.start();
  card_dialog_.show(data_, path);
  EXPECT_TRUE(steps.shown());
  EXPECT_TRUE(prompter_.file_requests.empty());
}

}  // namespace
}  // namespace trx
