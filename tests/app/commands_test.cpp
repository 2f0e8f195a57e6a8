// The dispatcher table: each wired command id reaches its own row's handler with its id, and the
// dispatcher refreshes the line views by the row's rule; rows still to come are grey and do
// nothing; ids without a row do nothing; the tool-bar tips come from the rows.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/commands.hpp"
#include "app/ui/linetoolcommands.hpp"
#include "app/ui/mainprog.hpp"
#include "app/ui/rangecommands.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

TEST(CommandTable, AddReplacesTheRowOfTheSameIdAndRangesCoverTheirIds) {
  CommandTable table;
  int refreshes = 0;
  table.refresh_views = [&] { ++refreshes; };
  std::vector<std::string> calls;
  // Makes a handler that logs its name and the id it got and returns `changed`.
  const auto record = [&](std::string name, bool changed) {
    return [&calls, name, changed](int id) {
      calls.push_back(name + " " + std::to_string(id));
      return changed;
    };
  };
  // A pending row with no handler, replaced below.
  table.add({.id = 7, .enabled = Enabled::pending});
  table.add({.id = 100, .last_id = 200, .handler = record("range", false)});
  table.add({.id = 150, .handler = record("single", true), .refresh = Refresh::if_changed});
  // Adding id 7 again replaces that row where it stood, so three rows remain, and the new row's
  // unset enabled gives Enabled::always.
  table.add({.id = 7, .handler = record("seven", false), .refresh = Refresh::always});
  ASSERT_EQ(table.rows().size(), 3U);
  EXPECT_EQ(table.rows()[0].id, 7);  // replaced in place
  EXPECT_EQ(table.rows()[0].enabled, Enabled::always);

  EXPECT_TRUE(table.dispatch(7));
  // 150 lies in the range 100 to 200, but the single row for it is chosen.
  EXPECT_TRUE(table.dispatch(150));  // the single row wins over the range
  EXPECT_TRUE(table.dispatch(100));
  EXPECT_TRUE(table.dispatch(200));
  // Ids just outside the range and ids with no row are not dispatched.
  EXPECT_FALSE(table.dispatch(201));
  EXPECT_FALSE(table.dispatch(99));
  const std::vector<std::string> want = {"seven 7", "single 150", "range 100", "range 200"};
  EXPECT_EQ(calls, want);
  // The range row returned false and never refreshes here, so only two refreshes are counted.
  EXPECT_EQ(refreshes, 2);  // "seven" always, "single" because it changed the line
}

class DispatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The scripted prompter is set before start so any message box goes to it rather than to the
    // screen.
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    // Handles what start() posted before the refresh counter is set.
    test::drain();
    // Replaced after start so only refreshes made by dispatches are counted.
    program->commands.refresh_views = [this] { ++refreshes; };
  }
  void TearDown() override {
    // Shuts down before the program is destroyed, and leftover kit messages are cleared so none
    // reach the next test.
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
  int refreshes = 0;
};

// The commands already wired, with their refresh rule and when they are enabled. Every later
// command adds its row here.
struct Wired {
  // Command id of a row the program must have.
  int id;
  Refresh refresh;
  // When the row's command is enabled; most rows are always enabled.
  Enabled enabled = Enabled::always;
};
// cmd::first_language + 7 checks that language ids after the first have rows too.
const Wired wired[] = {
    {cmd::open_data, Refresh::none},
    {cmd::save_as, Refresh::none},
    {cmd::save_sheet_change, Refresh::if_changed},
    {cmd::select_columns, Refresh::none},
    {cmd::remove_selected, Refresh::always},
    {cmd::sort_by_position, Refresh::always},
    {cmd::sort_by_field, Refresh::always},
    {cmd::sort_by_gradient, Refresh::always},
    {cmd::sort_by_time, Refresh::always},
    {cmd::average_same_points, Refresh::always, Enabled::repeated_positions},
    {cmd::plot_field, Refresh::none},
    {cmd::plot_gradient, Refresh::none},
    {cmd::plot_diurnal, Refresh::none},
    {cmd::plot_error, Refresh::none},
    {cmd::plot_gps_z, Refresh::none},
    {cmd::plot_polyline, Refresh::none},
    {cmd::plot_spline, Refresh::none},
    {cmd::interpolate_selected, Refresh::none},
    {cmd::plot_save_image, Refresh::none},
    {cmd::plot_copy, Refresh::none},
    {cmd::statistics, Refresh::none},
    {cmd::moving_average, Refresh::if_changed},
    {cmd::spike_remove, Refresh::if_changed},
    {cmd::fill_range, Refresh::if_changed},
    {cmd::about, Refresh::none},
    {cmd::exit, Refresh::none},
    {cmd::check_update, Refresh::none},
    {cmd::delete_line, Refresh::none},
    {cmd::english, Refresh::none},
    {cmd::first_language, Refresh::none},
    {cmd::first_language + 7, Refresh::none},
    {cmd::import_ascii, Refresh::none},
    {cmd::import_fpc, Refresh::none},
    {cmd::import_tarn, Refresh::none},
    {cmd::import_tarn_cs, Refresh::none},
    {cmd::diurnal_correction, Refresh::none},
    {cmd::condition_deletion, Refresh::if_changed},
    {cmd::convert_single, Refresh::none, Enabled::base_line_on_show},
    {cmd::decimate, Refresh::if_changed},
    {cmd::transfer, Refresh::none},
    {cmd::susceptibility, Refresh::none},
};

// Each row's handler is replaced by a recorder, so the check covers the dispatcher and not the
// real commands.
TEST_F(DispatcherTest, EachWiredIdReachesItsHandlerWithItsIdAndRefreshesByItsRule) {
  for (const Wired& w : wired) {
    SCOPED_TRACE(w.id);
    CommandRow* row = program->commands.find(w.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->refresh, w.refresh);
    EXPECT_EQ(row->enabled, w.enabled);
    ASSERT_TRUE(row->handler);
    for (const bool changed : {false, true}) {
      std::vector<int> calls;
      row->handler = [&calls, changed](int id) {
        calls.push_back(id);
        return changed;
      };
      refreshes = 0;
      program->dispatch_menu_command(w.id);
      EXPECT_EQ(calls, std::vector<int>{w.id});
      const bool refresh =
          w.refresh == Refresh::always || (w.refresh == Refresh::if_changed && changed);
      EXPECT_EQ(refreshes, refresh ? 1 : 0) << "changed " << changed;
    }
  }
  // The exit row's real handler was replaced too, so exit is never requested.
  EXPECT_FALSE(program->exit_requested);
}

// The line tools' rows: which dialog entry each id reaches, with which preset, parent and line,
// and that only a removal refreshes the views.
TEST_F(DispatcherTest, LineToolRowsPassPresetParentAndLineAndRefreshAfterARemoval) {
  std::vector<std::pair<std::optional<std::string>, int>> conditions;
  std::vector<std::pair<const ST_TRX_LINE*, int>> conversions;
  std::int32_t removed = 0;
  // Re-registering replaces these three rows with handlers that call the given entries instead of
  // dialogs.
  register_linetool_commands(program->commands, *program,
                             {.remove_condition =
                                  [&](std::optional<std::string_view> preset, int parent) {
                                    conditions.emplace_back(
                                        preset ? std::optional<std::string>(*preset) : std::nullopt,
                                        parent);
                                    return removed;
                                  },
                              .convert_single =
                                  [&](const ST_TRX_LINE& working, T_TRXDATA& model, int parent) {
                                    EXPECT_EQ(&model, &program->data);
                                    conversions.emplace_back(&working, parent);
                                  }});
  // Nothing on show: no dialog.
  for (int id : {cmd::condition_deletion, cmd::decimate, cmd::convert_single})
    program->dispatch_menu_command(id);
  EXPECT_TRUE(conditions.empty());
  EXPECT_TRUE(conversions.empty());

  test::LINE_SHAPE survey_shape;
  survey_shape.line_number = 4;
  // One base line and one survey line with line number 4; the base line is shown so the conversion
  // is allowed.
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_BASE)));
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_SURVEY, survey_shape)));
  program->show_line(*program->data.base_lines().front());
  // With 0 records removed no refresh may follow; with 3, both commands refresh.
  for (const std::int32_t n : {0, 3}) {
    SCOPED_TRACE(n);
    removed = n;
    conditions.clear();
    refreshes = 0;
    program->dispatch_menu_command(cmd::condition_deletion);
    program->dispatch_menu_command(cmd::decimate);
    const std::vector<std::pair<std::optional<std::string>, int>> want = {
        {std::nullopt, tree_ids::dialog}, {"mod(ID,2)==0", tree_ids::dialog}};
    EXPECT_EQ(conditions, want);
    EXPECT_EQ(refreshes, n > 0 ? 2 : 0);
  }
  refreshes = 0;
  program->dispatch_menu_command(cmd::convert_single);
  ASSERT_EQ(conversions.size(), 1U);
  // The conversion gets the engine's working line, not the line in the data model.
  EXPECT_EQ(conversions[0].first, program->process.working_line());
  EXPECT_EQ(conversions[0].second, tree_ids::dialog);
  EXPECT_EQ(refreshes, 0);
  // A survey line on show: no conversion.
  program->show_line(*program->data.survey_lines().front());
  program->dispatch_menu_command(cmd::convert_single);
  EXPECT_EQ(conversions.size(), 1U);
}

// The range tools' rows: which dialog entry each id reaches, with the marked range, the engine
// and the parent, and that only a change refreshes the views (never after statistics).
TEST_F(DispatcherTest, RangeToolRowsPassTheMarkedRangeEngineAndParentAndRefreshAfterAChange) {
  struct Call {
    int entry;
    std::int32_t start, end;
    const ST_PROCESS* process;
    int parent;
    // The defaulted comparison lets whole call lists be compared.
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  bool changed = false;
  const auto entry = [&](int which) {
    return [&, which](std::int32_t start, std::int32_t end, ST_PROCESS& process, int parent) {
      calls.push_back({which, start, end, &process, parent});
      return changed;
    };
  };
  register_range_commands(program->commands, *program,
                          {.statistics = entry(1),
                           .moving_average = entry(2),
                           .spike_removal = entry(3),
                           .fill_range = entry(4)});
  const int ids[] = {cmd::statistics, cmd::moving_average, cmd::spike_remove, cmd::fill_range};
  // Nothing on show: no dialog.
  for (int id : ids) program->dispatch_menu_command(id);
  EXPECT_TRUE(calls.empty());

  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_SURVEY)));
  program->show_line(*program->data.survey_lines().front());
  // Marks records 3 to 7, which every range entry must receive.
  program->plot.zoom.range_start = 3;
  program->plot.zoom.range_end = 7;
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change);
    changed = change;
    calls.clear();
    refreshes = 0;
    for (int id : ids) program->dispatch_menu_command(id);
    std::vector<Call> want;
    for (int which = 1; which <= 4; ++which)
      want.push_back({which, 3, 7, &program->process, tree_ids::dialog});
    EXPECT_TRUE(calls == want);
    // Four entries run but statistics never refreshes, so a change gives three refreshes.
    EXPECT_EQ(refreshes, change ? 3 : 0);
  }
}

TEST_F(DispatcherTest, IdsWithoutARowDoNothing) {
  // Zero, two menu headers and the id just below the first language have no row.
  for (int id : {0, cmd::menu_file, cmd::menu_data_sheet, cmd::first_language - 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(program->commands.find(id), nullptr);
    program->dispatch_menu_command(id);
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(program->exit_requested);
  // Unknown ids show no message box either.
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(DispatcherTest, ToolBarTipsComeFromTheRows) {
  const std::pair<int, const char*> tips[] = {
      {cmd::import_tarn, "Import Tarn binary file *.trn from SD card"},
      {cmd::open_data, "Open .TRX file(s)"},
      {cmd::import_ascii, "Import from other text file"},
      {cmd::import_fpc, "Import DVX instrument *.fpc files"},
      {cmd::save_as, "Save to .TRX"},
      {cmd::diurnal_correction,
       "Correction for the diurnal variations of the Earth main magnetic field."},
      {cmd::susceptibility, "Calc Magnetic susceptibility"},
      {cmd::about, "about TRX-Flux"}};
  // Each tool-bar tip is the tip text of its command's row.
  for (const auto& [id, text] : tips) EXPECT_EQ(kit::toolbar_tip(id), text) << id;
}

}  // namespace
}  // namespace trx
