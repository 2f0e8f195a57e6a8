// The range tool dialogs on the offscreen kit with the real engine: the range and channel they
// read, the odd width, the spike report, the fill's marked-range check, statistics runs that
// keep the dialog open, and a filter run cancelled on its worker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/trxprocess_movingavgfilterdlg.hpp"
#include "app/ui/trxprocess_rangefilldlg.hpp"
#include "app/ui/trxprocess_removespikedlg.hpp"
#include "app/ui/trxprocess_statisticdlg.hpp"
#include "frame/format.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "kit/user_input.hpp"
#include "resources/main/dialogs/dialog122.hpp"
#include "resources/main/dialogs/dialog124.hpp"
#include "resources/main/dialogs/dialog125.hpp"
#include "resources/main/dialogs/dialog126.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/kit/test_support.hpp"
#include "tests/app/dialog_steps.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;
namespace rg = range_ids;
namespace st = statistic_ids;
namespace ma = moving_average_ids;
namespace sp = spike_ids;
namespace fl = fill_ids;

// Channel numbers the dialogs report: FIELD is what channel_of_radio gives for the first radio and
// for an out-of-range one, GRADIENT for the second radio.
constexpr std::int32_t FIELD = 11;
constexpr std::int32_t GRADIENT = 16;

// Started once for the whole test program: both settings variables point at a fresh temporary
// folder, so anything the program reads or writes through them stays there and is deleted after
// the last test.
class KitEnvironment final : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array, not a literal;
    // if it fails, folder_ stays empty and TearDown deletes nothing.
    char folder[] = "/tmp/trx-rangetool-ui-XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      folder_ = folder;
      ::setenv("TRXFLUX_CONFIG_DIR", folder, 1);
      ::setenv("TRXFLUX_PROGRAM_DIR", folder, 1);
    }
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    // Registers the dialog resources with the running kit, so each show below can load its dialog
    // by id.
    register_main_dialogs();
  }
  void TearDown() override {
    kit::stop_kit();
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }

private:
  std::string folder_;
};

// Registering from a namespace-scope initializer puts the environment in place before the tests
// run; gtest owns and deletes it.
[[maybe_unused]] ::testing::Environment* const kit_environment =
    ::testing::AddGlobalTestEnvironment(new KitEnvironment);

using trx::test::when;
using trx::test::when_current;

// Posts the button message rather than calling a handler, so the dialog acts on it only when its
// own loop reads it; that is why each check after a press waits with when().
void press(int dialog, int button) { kit::post_kit_message(kit::msg_push_button, dialog, button); }

// A noisy field with three spikes, on a survey line of n records.
ST_TRX_LINE spiky_line(std::int32_t n) {
  test::LINE_SHAPE shape;
  for (std::int32_t i = 1; i <= n; ++i) {
    // The wobble is (2i mod 13) quarters, 0 to 3 nT: for i = 3, 3*7919 % 13 = 6, giving 48001.5.
    // The +60 spikes at 40, 120 and 200 stand well above that, which the spike tests rely on.
    const double wobble = (i * 7919 % 13) * 0.25;
    const bool spike = i == 40 || i == 120 || i == 200;
    shape.fields.push_back(48000.0 + wobble + (spike ? 60.0 : 0.0));
  }
  return test::make_line(n, LINE_KIND_SURVEY, shape);
}

// Sizes are compared first so memcmp never reads past the shorter array; equal bytes show the
// dialog left the records exactly as the engine run on the twin did.
bool same_records(const ST_PROCESS& a, const ST_PROCESS& b) {
  const auto ra = a.records();
  const auto rb = b.records();
  return ra.size() == rb.size() &&
         std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(ST_TRX_RECORD)) == 0;
}

// The tool's working copy and a twin on which the engine runs in place for comparison.
class RangeToolUi : public ::testing::Test {
protected:
  // With the scripted prompter installed, message boxes are recorded in prompter.boxes instead of
  // being shown; both copies are loaded from one line so they start equal.
  void SetUp() override {
    kit::set_prompter(&prompter);
    ASSERT_TRUE(process.load_line(line));
    ASSERT_TRUE(twin.load_line(line));
  }
  void TearDown() override {
    // Presses a test posted but never consumed must not reach the next test's dialog.
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  kit_test::ScriptedPrompter prompter;
  ST_TRX_LINE line = spiky_line(300);
  ST_PROCESS process, twin;
};

// ------------------------------------------------------------------ range and channel

TEST_F(RangeToolUi, StatisticsReadsTheTypedRangeSwappedAndClamped) {
  struct Case {
    std::int32_t typed_from, typed_to;
    std::int32_t from, to;
  };
  // Typed 50..10 is read as 10..50; 1..9999999 is cut to the line's 300 records.
  const Case cases[] = {{50, 10, 10, 50}, {1, 9999999, 1, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed_from);
    T_PROCESSSTATISTICDLG dlg;
    std::string min_cell;
    // Runs once the statistics dialog is current inside show; the inner wait treats a filled first
    // cell as the end of the run.
    when_current(st::dialog, [&] {
      kit::put_int(rg::from_field, c.typed_from);
      kit::put_int(rg::to_field, c.typed_to);
      press(st::dialog, rg::run);
      when([] { return !kit::grid_get_cell(st::result_grid, 1, 1).empty(); },
           [&] {
             min_cell = kit::grid_get_cell(st::result_grid, 1, 1);
             press(st::dialog, rg::cancel);
           });
    });
    // A statistics dialog closed with Cancel returns false even after a run.
    EXPECT_FALSE(dlg.show(-1, -1, process));
    EXPECT_EQ(dlg.from, c.from);
    EXPECT_EQ(dlg.to, c.to);
    EXPECT_EQ(dlg.channel, FIELD);
    ST_STATISTICS s;
    ASSERT_TRUE(twin.compute_statistics(c.from, c.to, FIELD, s));
    // Every field is 48000 plus whole quarters, so the three-decimal cell parses back to exactly
    // the engine's minimum and EXPECT_EQ can compare doubles.
    EXPECT_EQ(std::stod(min_cell), s.minimum);
  }
  EXPECT_TRUE(same_records(process, twin));
}

// show(120, -1) means a marked start with no end, so the fields read 120..300 as preset_fields
// gives.
TEST_F(RangeToolUi, FieldsArePresetFromTheMarkedRangeAndAllGreysThem) {
  T_PROCESSSTATISTICDLG dlg;
  std::vector<int> seen;
  when_current(st::dialog, [&] {
    seen = {kit::get_int(rg::from_field), kit::get_int(rg::to_field),
            kit::get_radio(rg::all_radio)};
    kit::user::click(rg::all_radio);
    // Each click is handled by the dialog's loop, so the state is read only after the waited-for
    // change appears.
    when([] { return kit::get_state(rg::from_field) == kit::state_disabled; },
         [&] {
           seen.push_back(kit::get_state(rg::to_field));
           kit::user::click(rg::range_radio);
           when([] { return kit::get_state(rg::from_field) == kit::state_enabled; },
                [&] {
                  seen.push_back(kit::get_state(rg::to_field));
                  press(st::dialog, rg::cancel);
                });
         });
  });
  (void)dlg.show(120, -1, process);
  // 2 is the radio group's reading before All is clicked; the to field follows the from field when
  // All greys them and when Range enables them again.
  const std::vector<int> want = {120, 300, 2, kit::state_disabled, kit::state_enabled};
  EXPECT_EQ(seen, want);
}

TEST_F(RangeToolUi, StatisticsRunsTwiceWithOtherChannelsAndStaysOpen) {
  T_PROCESSSTATISTICDLG dlg;
  std::vector<std::string> labels;
  std::vector<double> field_run, gradient_run;
  // Reads column 1 of every result row as a number; a cell that does not parse fails the row.
  const auto read_column = [] {
    std::vector<double> v;
    for (int row = 1; row <= st::result_rows; ++row) {
      double x = 0;
      EXPECT_TRUE(kit::grid_get_cell_real(st::result_grid, 1, row, x)) << row;
      v.push_back(x);
    }
    return v;
  };
  when_current(st::dialog, [&] {
    for (int row = 1; row <= st::result_rows; ++row)
      labels.push_back(kit::grid_row_label(st::result_grid, row));
    press(st::dialog, rg::run);
    when([] { return !kit::grid_get_cell(st::result_grid, 1, 1).empty(); },
         [&] {
           field_run = read_column();
           kit::put_radio(rg::field_radio, 2);  // Gradient
           press(st::dialog, rg::run);
           // The grid still holds the field run's numbers when the second run starts, so a
           // non-empty check would pass at once; waiting for Max to differ from the field run's
           // Max marks the gradient run as done.
           when(
               [&] {
                 double x = 0;
                 return kit::grid_get_cell_real(st::result_grid, 1, 2, x) && x != field_run[1];
               },
               [&] {
                 gradient_run = read_column();
                 // Run is enabled again after a finished run, so the dialog can be run repeatedly
                 // without closing.
                 EXPECT_EQ(kit::get_state(rg::run), kit::state_enabled);
                 EXPECT_TRUE(kit::save_dialog_picture(TRX_TEST_OUTPUT_DIR "/dialog122.png"));
                 press(st::dialog, rg::cancel);
               });
         });
  });
  EXPECT_FALSE(dlg.show(-1, -1, process));
  const std::vector<std::string> want_labels = {
      "Min value", "Max value", "Sum", "Mean", "Median", "Peak-Peak", "Standard error. of Mean"};
  EXPECT_EQ(labels, want_labels);
  EXPECT_EQ(dlg.channel, GRADIENT);
  for (const auto& [channel, run] : {std::pair{FIELD, field_run}, {GRADIENT, gradient_run}}) {
    SCOPED_TRACE(channel);
    ST_STATISTICS s;
    ASSERT_TRUE(twin.compute_statistics(1, 300, channel, s));
    const double want[] = {s.minimum, s.maximum, s.sum, s.mean, s.median, s.peak_peak, s.std_error};
    ASSERT_EQ(run.size(), 7U);
    // The grid shows three decimals.
    for (std::size_t k = 0; k < 7; ++k) EXPECT_NEAR(run[k], want[k], 0.0005) << k;
  }
  EXPECT_TRUE(same_records(process, twin));
}

// ------------------------------------------------------------------ moving average

TEST_F(RangeToolUi, AnEvenWidthFiltersWithTheNextOddOneAndIsKeptForTheNextShowing) {
  T_PROCESSMOVINGAVGFILTERDLG dlg;
  when_current(ma::dialog, [] {
    kit::put_int(ma::width, 6);
    kit::put_int(ma::passes, 2);
    kit::put_check(ma::boundary, 0);
    press(ma::dialog, rg::run);
  });
  // The filter run closes the dialog with true; width 6 is run as 7, as odd_width gives, and the
  // twin reproduces it with width 7 and 2 passes.
  EXPECT_TRUE(dlg.show(-1, -1, process));
  EXPECT_TRUE(dlg.changed);
  EXPECT_EQ(dlg.width, 7);
  ASSERT_TRUE(twin.moving_average(1, 300, FIELD, 7, 2, false));
  EXPECT_TRUE(same_records(process, twin));  // the worker's result is the engine's

  // On the second showing the corrected width and the passes and boundary choices come back, and
  // the GPS X and Y radios stay greyed for this tool.
  std::vector<int> shown;
  when_current(ma::dialog, [&] {
    shown = {kit::get_int(ma::width), kit::get_int(ma::passes), kit::get_check(ma::boundary),
             kit::get_state(rg::gpsx_radio), kit::get_state(rg::gpsy_radio)};
    press(ma::dialog, rg::cancel);
  });
  EXPECT_FALSE(dlg.show(-1, -1, process));
  EXPECT_FALSE(dlg.changed);
  const std::vector<int> want = {7, 2, 0, kit::state_disabled, kit::state_disabled};
  EXPECT_EQ(shown, want);
}

// Records 10..14 are five, fewer than the corrected width 7, so the run is refused silently: the
// dialog stays open with Run enabled, no box, and no record changed.
TEST_F(RangeToolUi, AFilterLongerThanTheRangeLeavesTheDialogOpenWithoutAMessage) {
  T_PROCESSMOVINGAVGFILTERDLG dlg;
  int shown_width = 0;
  when_current(ma::dialog, [&] {
    kit::put_int(rg::from_field, 10);
    kit::put_int(rg::to_field, 14);
    kit::put_int(ma::width, 6);
    press(ma::dialog, rg::run);
    when(
        [] {
          return kit::get_int(ma::width) == 7 && kit::get_state(rg::run) == kit::state_enabled;
        },
        [&] {
          shown_width = kit::get_int(ma::width);
          press(ma::dialog, rg::cancel);
        });
  });
  EXPECT_FALSE(dlg.show(-1, -1, process));
  EXPECT_EQ(shown_width, 7);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_TRUE(same_records(process, twin));
}

// The work line and an untouched copy start equal, so any record the stopped run altered would
// show in same_records.
TEST_F(RangeToolUi, CancelDuringARunStopsItAndLeavesEveryRecordAsItWas) {
  // 20000 records, width 9999, 9999 passes: hours of work without the Cancel.
  ST_TRX_LINE long_line = spiky_line(20000);
  ST_PROCESS work, untouched;
  ASSERT_TRUE(work.load_line(long_line));
  ASSERT_TRUE(untouched.load_line(long_line));
  T_PROCESSMOVINGAVGFILTERDLG dlg;
  std::vector<int> after_cancel;
  when_current(ma::dialog, [&] {
    kit::put_int(ma::width, 9999);
    kit::put_int(ma::passes, 9999);
    press(ma::dialog, rg::run);
    // Run and Cancel are posted back to back so Cancel arrives while the worker is busy.
    press(ma::dialog, rg::cancel);  // stops the run; the dialog stays open
    when([] { return kit::get_state(rg::run) == kit::state_enabled; },
         [&] {
           after_cancel = {kit::current_dialog(), kit::get_int(ma::progress)};
           press(ma::dialog, rg::cancel);  // now closes it
         });
  });
  EXPECT_FALSE(dlg.show(-1, -1, work));
  // After the stop the dialog is still current and its progress reads 0.
  const std::vector<int> want = {ma::dialog, 0};
  EXPECT_EQ(after_cancel, want);
  EXPECT_TRUE(same_records(work, untouched));
  EXPECT_TRUE(prompter.boxes.empty());
}

// ------------------------------------------------------------------ spike removal

TEST_F(RangeToolUi, ReplacedSpikesAreReportedAndCloseTheDialog) {
  T_PROCESSREMOVESPIKEDLG dlg;
  // Run closes the dialog with true once spikes are replaced.
  when_current(sp::dialog, [] { press(sp::dialog, rg::run); });  // width 15, threshold 8.0
  EXPECT_TRUE(dlg.show(-1, -1, process));
  // The engine on the twin finds exactly the three planted spikes with the same settings.
  EXPECT_EQ(twin.remove_spikes(1, 300, FIELD, 15, 8.0), 3);
  EXPECT_TRUE(same_records(process, twin));
  EXPECT_EQ(dlg.replaced, 3);
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].text, "3 Spike(s) has been removed!");
  EXPECT_EQ(prompter.boxes[0].title, "OK");
  EXPECT_EQ(prompter.boxes[0].icon, kit::icon_information);
}

// A threshold of 500 is far above the 60 nT spikes, so nothing is replaced and the dialog stays
// open.
TEST_F(RangeToolUi, NothingReplacedLeavesTheDialogOpenAndTheUnitFollowsTheChannel) {
  T_PROCESSREMOVESPIKEDLG dlg;
  std::vector<std::string> units;
  int run_state = -1;
  when_current(sp::dialog, [&] {
    units.push_back(kit::get_text(sp::unit_label));
    kit::user::click(rg::gpsz_radio);
    // "m " with its trailing blank is what unit_of_channel gives for channel 10; the label updates
    // only after the click is handled.
    when([] { return kit::get_text(sp::unit_label) == "m "; },
         [&] {
           units.push_back(kit::get_text(sp::unit_label));
           EXPECT_TRUE(kit::save_dialog_picture(TRX_TEST_OUTPUT_DIR "/dialog125.png"));
           kit::user::click(rg::field_radio);
           when([] { return kit::get_text(sp::unit_label) == "nT"; },
                [&] {
                  units.push_back(kit::get_text(sp::unit_label));
                  kit::put_real(sp::threshold, 500.0);
                  press(sp::dialog, rg::run);
                  when(
                      [] {
                        return kit::get_real(sp::threshold) == 500.0 &&
                               kit::get_state(rg::run) == kit::state_enabled;
                      },
                      [&] {
                        run_state = kit::get_state(rg::run);
                        press(sp::dialog, rg::cancel);
                      });
                });
         });
  });
  EXPECT_FALSE(dlg.show(-1, -1, process));
  const std::vector<std::string> want = {"nT", "m ", "nT"};
  EXPECT_EQ(units, want);
  EXPECT_EQ(run_state, kit::state_enabled);
  // The typed threshold is kept in the dialog after a run that replaced nothing.
  EXPECT_EQ(dlg.threshold, 500.0);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_TRUE(same_records(process, twin));
}

// ------------------------------------------------------------------ range fill

TEST_F(RangeToolUi, FillWithoutAnInnerMarkedPointAsksForARangeAndOpensNothing) {
  T_PROCESSRANGEFILLDLG dlg;
  // These are the pairs fill_range_marked rejects: adjacent points, and either side unmarked.
  for (const auto& [start, end] : {std::pair{4, 5}, {-1, 7}, {7, -1}}) {
    SCOPED_TRACE(start);
    prompter.boxes.clear();
    // show refuses before loading the dialog and leaves one error box whose text begins with the
    // range request; rfind at 0 checks that prefix.
    EXPECT_FALSE(dlg.show(start, end, process));
    EXPECT_FALSE(kit::dialog_loaded(fl::dialog));
    ASSERT_EQ(prompter.boxes.size(), 1U);
    EXPECT_EQ(prompter.boxes[0].title, "Error");
    EXPECT_EQ(prompter.boxes[0].icon, kit::icon_exclamation);
    EXPECT_EQ(
        prompter.boxes[0].text.rfind("This tool requires you to select a range on the Plot.", 0),
        0U);
  }
  EXPECT_TRUE(same_records(process, twin));
}

TEST_F(RangeToolUi, FillRefillsTheInnerPointsOfTheMarkedRangeAndKeepsItsMode) {
  T_PROCESSRANGEFILLDLG dlg;
  std::vector<int> shown;
  when_current(fl::dialog, [&] {
    shown = {kit::get_int(rg::from_field),   kit::get_int(rg::to_field),
             kit::get_state(rg::all_radio),  kit::get_state(rg::gpsx_radio),
             kit::get_state(rg::gpsy_radio), kit::get_radio(fl::linear_radio)};
    press(fl::dialog, rg::run);
  });
  // Marked 3..7 gives three inner records; the fields show the marked range, All and the GPS X and
  // Y radios are greyed, and Linear (1) is selected.
  EXPECT_TRUE(dlg.show(3, 7, process));
  const std::vector<int> want = {
      3, 7, kit::state_disabled, kit::state_disabled, kit::state_disabled, 1};
  EXPECT_EQ(shown, want);
  ASSERT_TRUE(twin.fill_range(3, 7, FIELD, 1));
  EXPECT_TRUE(same_records(process, twin));
  const auto fields = test::fields_of(process.records());
  for (int k = 1; k <= 3; ++k) {
    // fields is 0-based, so fields[2] is record 3 (48001.5) and fields[6] record 7 (48000.25);
    // record 5 becomes 48001.5 + 2 * (-1.25) / 4 = 48000.875.
    EXPECT_DOUBLE_EQ(fields[2 + k], fields[2] + k * (fields[6] - fields[2]) / 4) << k;
  }

  // Cosine chosen once is kept for the next showing.
  when_current(fl::dialog, [] {
    kit::put_radio(fl::linear_radio, 2);
    press(fl::dialog, rg::run);
  });
  // A run that fills closes with true, and the dialog records the chosen mode as 2.
  EXPECT_TRUE(dlg.show(10, 20, process));
  EXPECT_EQ(dlg.mode, 2);
  int mode_shown = 0;
  when_current(fl::dialog, [&] {
    mode_shown = kit::get_radio(fl::linear_radio);
    press(fl::dialog, rg::cancel);
  });
  // The third showing is cancelled, returning false, after reading that mode 2 is still selected.
  EXPECT_FALSE(dlg.show(10, 20, process));
  EXPECT_EQ(mode_shown, 2);
}

}  // namespace
}  // namespace trx
