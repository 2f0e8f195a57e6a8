// The WMM dialog, the site-location dialog and the diurnal correction dialog on the offscreen kit,
// with a program folder of the test's own and the scripted prompter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/trxcorrectd.hpp"
#include "app/ui/wmm.hpp"
#include "frame/format.hpp"
#include "frame/trxextpar.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog103.hpp"
#include "resources/main/dialogs/dialog109.hpp"
#include "resources/main/dialogs/dialog110.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/kit/test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace wmm = trx::wmm_ids;
namespace loc = trx::wmmloc_ids;
namespace cd = trx::correctd_ids;

class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp fills in the trailing six X characters in place, so the pattern must be a writable
    // array rather than a string literal.
    char folder[] = "/tmp/trx-geomag-ui-XXXXXX";
    // If the folder cannot be made, TRXFLUX_CONFIG_DIR is left unset and folder_ stays empty, so
    // TearDown then removes nothing.
    if (::mkdtemp(folder) != nullptr) {
      folder_ = folder;
      ::setenv("TRXFLUX_CONFIG_DIR", folder, 1);
    }
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    // The main dialogs are registered once for the whole binary, so every test below can open the
    // WMM, site-location and diurnal dialogs by their ids.
    trx::register_main_dialogs();
  }
  void TearDown() override {
    kit::stop_kit();
    // The error_code overload is used so that a failed removal is ignored and never throws out of
    // TearDown.
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

private:
  std::string folder_;
};

// AddGlobalTestEnvironment takes ownership of the environment; this constant exists only to run
// the registration during static initialisation, before main.
[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

using trx::test::when_current;

// Posts a push-button message for one control of one dialog; several presses in one step are
// queued one after another.
void press(int dialog, int button) { kit::post_kit_message(kit::msg_push_button, dialog, button); }

// A program folder of the test's own, the scripted prompter, and a clean message queue.
class GeomagUi : public ::testing::Test {
protected:
  // Each test gets its own program folder through TRXFLUX_PROGRAM_DIR, so coefficient and location
  // files written by one test are never seen by another.
  void SetUp() override {
    char pattern[] = "/tmp/trx-geomag-prog-XXXXXX";
    // A fatal failure here makes gtest skip the test body, so nothing runs against an unset root_.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    ::setenv("TRXFLUX_PROGRAM_DIR", root_.c_str(), 1);
    kit::set_prompter(&prompter_);
    // ext_par() is a global that the WMM dialog writes the site into, even on Cancel, so it is
    // reset to defaults before each test.
    trx::ext_par() = {};
  }
  void TearDown() override {
    // The prompter is detached before prompter_ is destroyed, and leftover posted messages are
    // dropped so they cannot reach the next test's dialogs.
    kit::set_prompter(nullptr);
    kit::clear_kit_messages();
    ::unsetenv("TRXFLUX_PROGRAM_DIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void copy_cof(const char* name) {
    // The source folder is the one the build gives as TRX_GEOMAG_DATA_DIR; copy_file throws if the
    // target already exists, so each file is copied at most once per test.
    fs::copy_file(std::string(TRX_GEOMAG_DATA_DIR) + "/" + name, root_ / name);
  }
  void write(const fs::path& relative, const std::string& text) {
    // Missing parent folders such as Location/ are created first; the file is written in binary
    // mode so each "\n" is written unchanged.
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  fs::path root_;
  kit_test::ScriptedPrompter prompter_;
};

// The same dialog object is shown three times: Calc then Cancel, Calc then OK, and Cancel alone,
// to show which results survive each ending.
TEST_F(GeomagUi, WmmDialogComputesAndOnlyOkHandsTheFieldOver) {
  copy_cof("WMM2020.COF");
  trx::T_WMMDLG dlg;
  std::string item;
  int y = 0, m = 0, d = 0;
  when_current(wmm::dialog, [&] {
    item = kit::list_item_text(wmm::model_list, 2);
    (void)trx::get_picked_date(dlg.date_picker, y, m, d);
    kit::put_real(wmm::longitude_field, 21);
    kit::put_real(wmm::latitude_field, 0);
    kit::put_real(wmm::elevation_field, 18000);
    press(wmm::dialog, wmm::calc);
    press(wmm::dialog, wmm::cancel);
  });
  // 31 December 2019 is the decimal year 2020.0; the 2020 model was released before it.
  const auto cancelled = dlg.show(trx::ST_TIME{{2019, 12, 31}});
  EXPECT_EQ(item, "WMM-2020        12/10/2019");
  // The date is packed into one integer for a single comparison: 2019, 12, 31 gives 20191231.
  EXPECT_EQ(y * 10000 + m * 100 + d, 20191231);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.total_field, 0.0f);     // nothing taken before an OK
  EXPECT_EQ(trx::ext_par().longitude, 21.0);  // the site is kept even though cancelled
  EXPECT_EQ(trx::ext_par().elevation, 18000.0f);

  when_current(wmm::dialog, [&] {
    press(wmm::dialog, wmm::calc);
    press(wmm::dialog, wmm::ok);
  });
  const auto taken = dlg.show(trx::ST_TIME{{2019, 12, 31}});
  EXPECT_TRUE(taken.ok);
  EXPECT_NEAR(taken.total_field, 32745.6, 0.3);  // published test value of the model
  EXPECT_NEAR(dlg.wmm_inclination, -26.46, 0.01);
  EXPECT_NEAR(dlg.wmm_declination, 1.05, 0.01);
  // The survey date lies inside the model's years, so no message box is expected on this run.
  EXPECT_TRUE(prompter_.boxes.empty());

  when_current(wmm::dialog, [&] { press(wmm::dialog, wmm::cancel); });
  // show() without a date and then Cancel still returns the total field of the earlier OK, so the
  // dialog keeps the accepted value between shows.
  const auto again = dlg.show();
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.total_field, taken.total_field);  // the previous OK's value
}

// "&calc >>" on the stored site, then Cancel: the stored site stays exactly as it was, not as
// the fields round it ("(f10.5)", "(f12.2)") or as 32-bit reals.
TEST_F(GeomagUi, CalcOnTheStoredSiteThenCancelKeepsTheSiteExactly) {
  copy_cof("WMM2020.COF");
  // The line is parsed and then written back unchanged (asserted next), so the final comparison
  // shows any change at all that the dialog's fields make to the site.
  const std::string text = "1,\"WGS-84\",6,117,123.456,116.123456789,39.987654321";
  ASSERT_TRUE(trx::ext_par().parse_ext_params(text).ok());
  ASSERT_EQ(trx::ext_par().format_ext_params(), text);
  trx::T_WMMDLG dlg;
  std::string total;
  when_current(wmm::dialog, [&] {
    press(wmm::dialog, wmm::calc);
    // The action runs only once the total field reads nonzero, so its text is read after Calc has
    // filled it in, and Cancel is pressed after that.
    trx::test::when([] { return kit::get_real(wmm::total_field) != 0.0; },
                    [&] {
                      total = kit::get_text(wmm::total_field);
                      press(wmm::dialog, wmm::cancel);
                    });
  });
  (void)dlg.show(trx::ST_TIME{{2021, 6, 1}});
  // A non-empty total shows that Calc really ran on the stored site before Cancel.
  EXPECT_FALSE(total.empty());
  EXPECT_EQ(trx::ext_par().format_ext_params(), text);
}

TEST_F(GeomagUi, WmmDialogWithoutUsableCoefficientFiles) {
  // First pass: the program folder has no coefficient file. Second pass: it holds only an
  // unreadable bad.cof. Both must give the same single box and a disabled Calc.
  for (bool bad_file : {false, true}) {
    // bad.cof is written only on the second pass and stays for it; on the first pass the folder is
    // still empty.
    if (bad_file) write("bad.cof", "no header\n");
    // Cleared on each pass so that the size check counts only this pass's boxes.
    prompter_.boxes.clear();
    trx::T_WMMDLG dlg;
    int calc_state = -1;
    std::string group;
    when_current(wmm::dialog, [&] {
      calc_state = kit::get_state(wmm::calc);
      group = kit::get_text(wmm::parameter_box);
      press(wmm::dialog, wmm::cancel);
    });
    (void)dlg.show();
    // Printing bad_file on failure shows which of the two passes broke.
    ASSERT_EQ(prompter_.boxes.size(), 1u) << bad_file;
    EXPECT_EQ(prompter_.boxes[0].text, "No WMM*.cof Found!");
    EXPECT_EQ(prompter_.boxes[0].title, "WMM Calc");
    EXPECT_EQ(group, trx::i18n().text_by_id(9019));
    EXPECT_EQ(calc_state, kit::state_disabled);
  }
}

// The only file is WMM2020.COF and the survey date comes before its release, so that file is used
// anyway. Two boxes are expected, in this order: one about the file used, and one about the date
// lying outside the model's years.
TEST_F(GeomagUi, SurveyDateBeforeEveryFileUsesTheOldestAndSaysSo) {
  copy_cof("WMM2020.COF");
  trx::T_WMMDLG dlg;
  when_current(wmm::dialog, [&] {
    press(wmm::dialog, wmm::calc);
    press(wmm::dialog, wmm::ok);
  });
  const auto r = dlg.show(trx::ST_TIME{{2019, 7, 23}});
  EXPECT_TRUE(r.ok);
  // The 20000 lower bound only checks that a field was computed rather than left at 0.
  EXPECT_GT(r.total_field, 20000.0f);
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].text,
            "No coefficient file released before 2019/7/23; WMM2020.COF used.");
  // The date lies before the model's five years: computed, and said.
  EXPECT_EQ(prompter_.boxes[1].text,
            "2019/7/23 lies outside the years of WMM-2020 (2020.0 to "
            "2025.0); the field was computed all the same.");
}

// The callbacks are nested so that each runs when the next dialog becomes current. The WMM dialog
// opens the site dialog, a section is picked, and OK fills the site in. A second site dialog is
// then cancelled and must leave the typed longitude alone.
TEST_F(GeomagUi, LoadFromFillsTheSiteOnlyOnOk) {
  copy_cof("WMM2020.COF");
  // In the location file, [Empty] has no entries. [Towns] holds one quoted name with
  // comma-separated values and one line whose values are separated by blanks.
  write("Location/Test.trxloc", "[Empty]\n[Towns]\n\"Alpha Town\", 12.5, 45.25, 300\nBeta 1 2 3\n");
  trx::T_WMMDLG dlg;
  double lon_after_ok = 0, lat_after_ok = 0, elev_after_ok = 0, lon_after_cancel = 0;
  std::string section;
  when_current(wmm::dialog, [&] {
    kit::put_real(wmm::longitude_field, 100);
    press(wmm::dialog, wmm::load_from);
    when_current(loc::dialog, [&] {
      kit::list_select(loc::section_list, 2);
      // A field-changed message for the section list is posted after the selection, the way a
      // user's pick would reach the dialog.
      kit::post_kit_message(kit::msg_field_changed, loc::dialog, loc::section_list,
                            loc::section_list);
      when_current(loc::dialog, [&] {
        section = kit::list_item_text(loc::section_list, 2);
        press(loc::dialog, loc::ok);
        when_current(wmm::dialog, [&] {
          lon_after_ok = kit::get_real(wmm::longitude_field);
          lat_after_ok = kit::get_real(wmm::latitude_field);
          elev_after_ok = kit::get_real(wmm::elevation_field);
          // A longitude of 7 is typed before the second load, so that a cancelled load can be told
          // apart from one that filled the site in.
          kit::put_real(wmm::longitude_field, 7);
          press(wmm::dialog, wmm::load_from);
          when_current(loc::dialog, [&] {
            press(loc::dialog, loc::cancel);
            when_current(wmm::dialog, [&] {
              lon_after_cancel = kit::get_real(wmm::longitude_field);
              press(wmm::dialog, wmm::cancel);
            });
          });
        });
      });
    });
  });
  (void)dlg.show();
  EXPECT_EQ(section, "Towns");
  EXPECT_NEAR(lon_after_ok, 12.5, 1e-5);
  EXPECT_NEAR(lat_after_ok, 45.25, 1e-5);
  EXPECT_NEAR(elev_after_ok, 300, 1e-2);
  EXPECT_NEAR(lon_after_cancel, 7, 1e-5);
  // An exact float comparison works here because 12.5 can be stored exactly in binary.
  EXPECT_TRUE(dlg.site_dialog.site_longitude == 12.5f);
}

// A base day 2019-07-22 from 8:00, one reading a minute, Field = 50000 + 10 * hours, and a
// survey line of that day inside the base times.
void fill_day(trx::T_TRXDATA& data, bool with_base = true) {
  trx::test::LINE_SHAPE base;
  base.date = trx::ST_TIME{{2019, 7, 22}};
  base.time = trx::ST_TIME{{8, 0, 0}};
  base.seconds_step = 60;
  // 50080 is 50000 + 10 * 8 for the 8:00 start. A step of 10/60 per one-minute reading adds 10 per
  // hour, which gives Field = 50000 + 10 * hours.
  base.first_field = 50080;
  base.field_step = 10.0 / 60;
  if (with_base) {
    // 120 readings at one-minute steps from 8:00 make the last base reading 9:59.
    ASSERT_TRUE(
        data.add_base_line(base.date, trx::test::make_records(120, trx::LINE_KIND_BASE, base)));
  }
  // The survey line copies the base shape, so it keeps the date and the 60 s step. Its 20 readings
  // run from 8:30 to 8:49, inside the base times.
  trx::test::LINE_SHAPE survey = base;
  survey.time = trx::ST_TIME{{8, 30, 0}};
  survey.first_field = 49000;
  survey.field_step = 1;
  ASSERT_TRUE(data.add_survey_line(1, trx::test::make_records(20, trx::LINE_KIND_SURVEY, survey)));
}

// OK is pressed twice on the base mean: the second pass must leave every CorrD exactly as the
// first pass set it.
TEST_F(GeomagUi, CorrectionWithTheBaseMeanTwiceGivesTheSameValues) {
  trx::T_TRXDATA data;
  fill_day(data);
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  int passes = 0;
  // Only passes that report complete are counted, so the expected count of 2 means that both OKs
  // ran to the end.
  dlg.after_pass = [&](const trx::DiurnalResult& r, float) { passes += r.complete ? 1 : 0; };
  std::vector<double> first;
  std::string shown_mean;
  when_current(cd::dialog, [&] {
    kit::put_radio(cd::average_radio, 1);
    shown_mean = kit::get_text(cd::average_field);
    press(cd::dialog, cd::ok);
    when_current(cd::dialog, [&] {
      // The CorrD values are snapshotted after the first OK, before the second OK runs over the
      // same line.
      for (const auto& r : *data.survey_lines()[0]->records) first.push_back(r.CorrD);
      press(cd::dialog, cd::ok);
      press(cd::dialog, cd::cancel);
    });
  });
  dlg.show();
  EXPECT_EQ(passes, 2);
  const float mean = data.mean_base_field();
  // The reference is the mean shown with two decimals, so it can differ from the true mean by at
  // most 0.005; the tolerance of 0.006 covers that.
  EXPECT_NEAR(dlg.reference, mean, 0.006);
  EXPECT_EQ(dlg.reference, std::stof(shown_mean));  // as field 1031 shows it, "(f10.2)"
  const auto& recs = *data.survey_lines()[0]->records;
  ASSERT_EQ(first.size(), recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].CorrD, first[i]) << i;
    // This is the base value at the reading's time: at 8:30, 50000 + 10 * 8.5 = 50085. It must
    // equal Field - CorrD + reference.
    const double base = 50000 + 10 * trx::hms_to_hours(recs[i].Time);
    EXPECT_NEAR(recs[i].CorrD, recs[i].Field - base + dlg.reference, 0.02) << i;
  }
  EXPECT_TRUE(prompter_.boxes.empty());
}

// With the model reference never computed, OK opens the WMM dialog. Cancelling that dialog and
// then the diurnal dialog must leave every record untouched.
TEST_F(GeomagUi, ModelReferenceNeverComputedAsksAndCancelCorrectsNothing) {
  copy_cof("WMM2020.COF");
  trx::T_TRXDATA data;
  fill_day(data);
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  bool wmm_opened = false;
  when_current(cd::dialog, [&] {
    press(cd::dialog, cd::ok);  // "Calc by WMM" is preselected and its field reads 0.00
    when_current(wmm::dialog, [&] {
      wmm_opened = true;
      press(wmm::dialog, wmm::cancel);
      when_current(cd::dialog, [&] { press(cd::dialog, cd::cancel); });
    });
  });
  dlg.show();
  EXPECT_TRUE(wmm_opened);
  // Field - 20 is the CorrD that make_records gives each record, so equality means no correction
  // was written.
  for (const auto& r : *data.survey_lines()[0]->records) EXPECT_EQ(r.CorrD, r.Field - 20);
}

// With no survey reading at all the progress bar stands at its start, not full.
TEST_F(GeomagUi, WithoutReadingsTheProgressBarIsEmpty) {
  // The data holds no lines at all, so there are no survey readings to count.
  trx::T_TRXDATA data;
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  int position = -1;
  when_current(cd::dialog, [&] {
    position = kit::get_int(cd::progress);
    press(cd::dialog, cd::cancel);
  });
  dlg.show();
  EXPECT_EQ(position, 0);
}

TEST_F(GeomagUi, WithoutBaseLinesOnlyTheModelRadioIsEnabled) {
  trx::T_TRXDATA data;
  // Only the survey line is added, so the data has no base line.
  fill_day(data, false);
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  int ok = -1, average = -1, user = -1, user_field = -1, model = -1, points = -1;
  when_current(cd::dialog, [&] {
    ok = kit::get_state(cd::ok);
    average = kit::get_state(cd::average_radio);
    user = kit::get_state(cd::user_radio);
    user_field = kit::get_state(cd::user_field);
    model = kit::get_state(cd::model_radio);
    points = kit::get_int(cd::points_field);
    press(cd::dialog, cd::cancel);
  });
  dlg.show();
  EXPECT_EQ(ok, kit::state_disabled);
  EXPECT_EQ(average, kit::state_disabled);
  EXPECT_EQ(user, kit::state_disabled);
  EXPECT_EQ(user_field, kit::state_disabled);
  EXPECT_EQ(model, kit::state_enabled);
  // 20 is the number of readings on fill_day's survey line.
  EXPECT_EQ(points, 20);
}

TEST_F(GeomagUi, MissingBaseDayAndReadingsOutsideAreReported) {
  trx::T_TRXDATA data;
  fill_day(data);
  // make_records starts from the default shape; the date, time and line number are then
  // overwritten for each record.
  auto late = trx::test::make_records(3, trx::LINE_KIND_SURVEY);
  for (auto& r : late) {
    r.Line = 2;
    r.Date = trx::ST_TIME{{2019, 7, 22}};
    r.Time = trx::ST_TIME{{11, 0, 0}};  // after the last base reading (9:59)
  }
  ASSERT_TRUE(data.add_survey_line(2, late));
  // A copy of the late readings, moved to 2019-07-23, a day that has no base line.
  auto missing = late;
  for (auto& r : missing) {
    r.Line = 3;
    r.Date = trx::ST_TIME{{2019, 7, 23}};
  }
  ASSERT_TRUE(data.add_survey_line(3, missing));
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  when_current(cd::dialog, [&] {
    kit::put_radio(cd::average_radio, 2);
    kit::put_real(cd::user_field, 48000);
    press(cd::dialog, cd::ok);
    press(cd::dialog, cd::cancel);
  });
  dlg.show();
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[0].text, "You have no basis data at :2019/7/23!");
  EXPECT_EQ(prompter_.boxes[0].title, "Error");
  EXPECT_EQ(prompter_.boxes[0].icon, kit::icon_error);
  EXPECT_EQ(prompter_.boxes[1].text,
            "3 reading(s) lie outside the base-station times; the nearest base value was used.");
  // The value of the last base reading, at 9:59 (index 119): 50080 + 10 * 119 / 60 ≈ 50099.83. It
  // is held for readings after the base times.
  const double held = 50080 + 10 * (119.0 / 60);
  for (const auto& r : *data.survey_lines()[1]->records)
    EXPECT_NEAR(r.CorrD, r.Field - held + 48000, 0.02);
  // The readings on the day without a base line keep make_records' CorrD of Field - 20.
  for (const auto& r : *data.survey_lines()[2]->records) EXPECT_EQ(r.CorrD, r.Field - 20);
}

// Base readings that are not numbers are left out of the mean and the splines and named in
// one message; the mean reference stays a number, so every CorrD does.
TEST_F(GeomagUi, BaseReadingsThatAreNotNumbersAreLeftOutAndNamed) {
  trx::T_TRXDATA data;
  fill_day(data);
  auto& base = *data.base_lines()[0]->records;
  // One NaN and one infinity among the base readings, so the count in the message is 2.
  base[3].Field = std::numeric_limits<double>::quiet_NaN();
  base[4].Field = std::numeric_limits<double>::infinity();
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  when_current(cd::dialog, [&] {
    kit::put_radio(cd::average_radio, 1);
    press(cd::dialog, cd::ok);
    press(cd::dialog, cd::cancel);
  });
  dlg.show();
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text,
            "2 base reading(s) that are not numbers were left out of the "
            "base field (base days 2019/7/22).");
  // The mean is taken without the two bad readings, so the reference stays finite.
  EXPECT_TRUE(std::isfinite(dlg.reference));
  for (const auto& r : *data.survey_lines()[0]->records) {
    const double base_field = 50000 + 10 * trx::hms_to_hours(r.Time);
    EXPECT_NEAR(r.CorrD, r.Field - base_field + dlg.reference, 0.02);
  }
}

// A typed "User define" reference that is no number or lies outside 0..100000 is refused at
// OK with a message naming the field and its range, and nothing is corrected.
TEST_F(GeomagUi, UserReferenceThatIsNoNumberOrOutOfRangeIsRefused) {
  // Each text is typed into "User define" and OK is pressed; every one must be refused, with no
  // pass run and no record changed.
  trx::T_TRXDATA data;
  fill_day(data);
  trx::T_WMMDLG wmm_dialog;
  trx::T_CORRECTDDLG dlg(data, wmm_dialog);
  int passes = 0;
  dlg.after_pass = [&](const trx::DiurnalResult&, float) { ++passes; };
  // "abc", "nan" and "12,5" (which has a comma) count as no number. "-5" and "1e9" parse as
  // numbers but lie outside 0..100000, so they get the other wording.
  for (const std::string text : {"abc", "nan", "12,5", "-5", "1e9"}) {
    prompter_.boxes.clear();
    when_current(cd::dialog, [&] {
      kit::put_radio(cd::average_radio, 2);
      // The user field is enabled directly before the text is typed into it.
      kit::set_state(cd::user_field, kit::state_enabled);
      kit::put_text(cd::user_field, text);
      press(cd::dialog, cd::ok);
      press(cd::dialog, cd::cancel);
    });
    dlg.show();
    ASSERT_EQ(prompter_.boxes.size(), 1u) << text;
    const bool number = text == "-5" || text == "1e9";
    EXPECT_EQ(prompter_.boxes[0].text,
              "\"User define\" needs a number from 0 to 100000" +
                  (number ? "; \"" + text + "\" lies outside that range."
                          : " (with a decimal point); \"" + text + "\" is not one."));
  }
  // after_pass counts every pass, complete or not, so 0 means that no pass started for any of the
  // five texts.
  EXPECT_EQ(passes, 0);
  for (const auto& r : *data.survey_lines()[0]->records) EXPECT_EQ(r.CorrD, r.Field - 20);
}

}  // namespace
