// The dispatcher table: over recording entries registered in place of the program's own, each
// command id reaches the entry it must with the arguments it must, and the dispatcher refreshes
// the line views by the row's rule; every row of the program has a row of that table; ids
// without a row do nothing; the tool-bar tips come from the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/ui/commands.hpp"
#include "app/ui/linetoolcommands.hpp"
#include "app/ui/mainprog.hpp"
#include "app/ui/rangecommands.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/strings/strings.hpp"
#include "tests/app/line_builder.hpp"
#include "tests/app/mainwin_fixture.hpp"

namespace trx {
namespace {

TEST(CommandTable, AddReplacesTheRowOfTheSameIdAndRangesCoverTheirIds) {
  CommandTable table;
  int refreshes = 0;
  table.refresh_views = [&] { ++refreshes; };
  std::vector<std::string> calls;
  const auto record = [&](std::string name, bool changed) {
    return [&calls, name, changed](int id) {
      calls.push_back(name + " " + std::to_string(id));
      return changed;
    };
  };
  table.add({.id = 7, .enabled = Enabled::pending});
  table.add({.id = 100, .last_id = 200, .handler = record("range", false)});
  table.add({.id = 150, .handler = record("single", true), .refresh = Refresh::if_changed});
  table.add({.id = 7, .handler = record("seven", false), .refresh = Refresh::always});
  ASSERT_EQ(table.rows().size(), 3U);
  EXPECT_EQ(table.rows()[0].id, 7);  // replaced in place
  EXPECT_EQ(table.rows()[0].enabled, Enabled::always);

  EXPECT_TRUE(table.dispatch(7));
  EXPECT_TRUE(table.dispatch(150));  // the single row wins over the range
  EXPECT_TRUE(table.dispatch(100));
  EXPECT_TRUE(table.dispatch(200));
  EXPECT_FALSE(table.dispatch(201));
  EXPECT_FALSE(table.dispatch(99));
  const std::vector<std::string> want = {"seven 7", "single 150", "range 100", "range 200"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(refreshes, 2);  // "seven" always, "single" because it changed the line
}

class DispatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    program->start({});
    test::drain();
    program->commands.refresh_views = [this] { ++refreshes; };
  }
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  test::ScriptedPrompter prompter;
  std::unique_ptr<MainProgram> program;
  int refreshes = 0;
};

// What the recording entries saw: which entry ran and its arguments in words.
struct Call {
  std::string entry;
  std::string args;
  bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Call& c) {
  return out << c.entry << "(" << c.args << ")";
}

// Entries that record their calls in place of the program's dialogs and actions. Objects of the
// program are named by what they are (a wrong one reads "other ..."); entries that report a
// change return `changed`.
class Recorder {
public:
  std::vector<Call> calls;
  bool changed = false;
  const MainProgram* program = nullptr;

  template <typename R, typename... A>
  void set(std::function<R(A...)>& entry, std::string name) {
    entry = [this, name](A... args) -> R {
      std::string words;
      ((words += (words.empty() ? "" : " ") + word(args)), ...);
      calls.push_back({name, words});
      if constexpr (std::is_same_v<R, bool>) {
        return changed;
      } else if constexpr (std::is_same_v<R, std::int32_t>) {
        return changed ? 1 : 0;
      } else if constexpr (!std::is_void_v<R>) {
        return R{};
      }
    };
  }

private:
  static std::string word(int v) { return std::to_string(v); }
  static std::string word(const std::string& s) { return '"' + s + '"'; }
  static std::string word(std::optional<std::string_view> s) {
    return s ? '"' + std::string(*s) + '"' : "none";
  }
  static std::string word(const AfterDiurnalPass& f) { return f ? "after pass" : "none"; }
  static std::string word(T_RECORD_COMPARATOR c) {
    if (c == compare_position) return "by position";
    if (c == compare_field) return "by field";
    if (c == compare_gradient) return "by gradient";
    return c == compare_time ? "by time" : "other order";
  }
  std::string word(const T_TRXDATA& d) const {
    return &d == &program->data ? "data" : "other data";
  }
  std::string word(const ST_PROCESS& p) const {
    return &p == &program->process ? "process" : "other process";
  }
  std::string word(const ST_DATASHEET& s) const {
    return &s == &program->sheet ? "sheet" : "other sheet";
  }
  std::string word(const ST_TRX_LINE& l) const {
    return &l == program->process.working_line() ? "working line" : "other line";
  }
};

// Every entry of the program recorded under its name.
ProgramEntries recording_entries(Recorder& r) {
  ProgramEntries e;
  r.set(e.main.confirm_exit, "confirm exit");
  r.set(e.main.check_update, "check update");
  r.set(e.main.delete_line, "delete line");
  r.set(e.main.about, "about");
  r.set(e.main.switch_language, "switch language");
  r.set(e.file.open_data, "open data");
  r.set(e.file.save_as, "save as");
  r.set(e.sheet.save_change, "save change");
  r.set(e.sheet.select_columns, "select columns");
  r.set(e.sheet.remove_selected, "remove selected");
  r.set(e.sheet.sort, "sort");
  r.set(e.sheet.average_same_points, "average same points");
  r.set(e.plot.set_channel, "plot channel");
  r.set(e.plot.set_style, "plot style");
  r.set(e.plot.interpolate_selected, "interpolate selected");
  r.set(e.plot.export_plot, "export plot");
  r.set(e.range.statistics, "statistics");
  r.set(e.range.moving_average, "moving average");
  r.set(e.range.spike_removal, "spike removal");
  r.set(e.range.fill_range, "fill range");
  r.set(e.text_import.import_ascii, "text import");
  r.set(e.instrument.dvx, "DVX import");
  r.set(e.instrument.tarn_card, "SD-card import");
  r.set(e.instrument.tarn_stream, "stream import");
  r.set(e.diurnal.correct, "diurnal correction");
  r.set(e.linetool.remove_condition, "remove condition");
  r.set(e.linetool.convert_single, "convert single");
  r.set(e.transfer.transfer, "transfer");
  r.set(e.magsusc.susceptibility, "susceptibility");
  return e;
}

// One row per command: the entry it must reach with which arguments while a base-station line
// is on show (range 3..7 marked on the plot), its refresh and enabled rules and its tool-bar
// tip. Every row of the program's command table must have one; a new command adds its row.
struct Expected {
  int id;
  std::string entry;
  std::string args;
  Refresh refresh = Refresh::none;
  Enabled enabled = Enabled::always;
  std::string tip{};
};
const std::string parent = std::to_string(tree_ids::dialog);
const std::string range_args = "3 7 process " + parent;
const Expected expected[] = {
    {cmd::open_data, "open data", "", Refresh::none, Enabled::always, "Open .TRX file(s)"},
    {cmd::save_as, "save as", "data " + parent, Refresh::none, Enabled::always, "Save to .TRX"},
    {cmd::save_sheet_change, "save change", "", Refresh::if_changed},
    {cmd::select_columns, "select columns", parent + " sheet"},
    {cmd::remove_selected, "remove selected", "", Refresh::always},
    {cmd::sort_by_position, "sort", "by position", Refresh::always},
    {cmd::sort_by_field, "sort", "by field", Refresh::always},
    {cmd::sort_by_gradient, "sort", "by gradient", Refresh::always},
    {cmd::sort_by_time, "sort", "by time", Refresh::always},
    {cmd::average_same_points, "average same points", "", Refresh::always,
     Enabled::repeated_positions},
    {cmd::plot_field, "plot channel", std::to_string(cmd::plot_field)},
    {cmd::plot_gradient, "plot channel", std::to_string(cmd::plot_gradient)},
    {cmd::plot_diurnal, "plot channel", std::to_string(cmd::plot_diurnal)},
    {cmd::plot_error, "plot channel", std::to_string(cmd::plot_error)},
    {cmd::plot_gps_z, "plot channel", std::to_string(cmd::plot_gps_z)},
    {cmd::plot_polyline, "plot style", std::to_string(plot_style_polyline)},
    {cmd::plot_spline, "plot style", std::to_string(plot_style_spline)},
    {cmd::interpolate_selected, "interpolate selected", ""},
    {cmd::plot_save_image, "export plot", std::to_string(plot_export_image_file)},
    {cmd::plot_copy, "export plot", std::to_string(plot_export_clipboard)},
    {cmd::statistics, "statistics", range_args},
    {cmd::moving_average, "moving average", range_args, Refresh::if_changed},
    {cmd::spike_remove, "spike removal", range_args, Refresh::if_changed},
    {cmd::fill_range, "fill range", range_args, Refresh::if_changed},
    {cmd::about, "about", "0", Refresh::none, Enabled::always, "about TRX-Flux"},
    {cmd::exit, "confirm exit", ""},
    {cmd::check_update, "check update", ""},
    {cmd::delete_line, "delete line", "", Refresh::none, Enabled::always, "Delete select line"},
    {cmd::english, "switch language", std::to_string(cmd::english)},
    {cmd::first_language, "switch language", std::to_string(cmd::first_language)},
    {cmd::first_language + 7, "switch language", std::to_string(cmd::first_language + 7)},
    {cmd::import_ascii, "text import", "data", Refresh::none, Enabled::always,
     "Import from other text file"},
    {cmd::import_fpc, "DVX import", "data", Refresh::none, Enabled::always,
     "Import DVX instrument *.fpc files"},
    {cmd::import_tarn, "SD-card import", "data \"\"", Refresh::none, Enabled::always,
     "Import Tarn binary file *.trn from SD card"},
    {cmd::import_tarn_cs, "stream import", "data"},
    {cmd::diurnal_correction, "diurnal correction", "after pass", Refresh::none, Enabled::always,
     "Correction for the diurnal variations of the Earth main magnetic field."},
    {cmd::condition_deletion, "remove condition", "none " + parent, Refresh::if_changed},
    {cmd::decimate, "remove condition", "\"mod(ID,2)==0\" " + parent, Refresh::if_changed},
    {cmd::convert_single, "convert single", "working line data " + parent, Refresh::none,
     Enabled::base_line_on_show},
    {cmd::transfer, "transfer", "data"},
    {cmd::susceptibility, "susceptibility", "", Refresh::none, Enabled::always,
     "Calc Magnetic susceptibility"},
};

TEST_F(DispatcherTest, EveryRowOfTheProgramHasATableRowWithItsRulesAndTip) {
  for (const CommandRow& row : program->commands.rows()) {
    const bool listed = std::any_of(std::begin(expected), std::end(expected),
                                    [&](const Expected& e) { return e.id == row.id; });
    EXPECT_TRUE(listed) << "command " << row.id << " has no row in the dispatcher table";
  }
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    const CommandRow* row = program->commands.find(e.id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->handler);
    EXPECT_EQ(row->refresh, e.refresh);
    EXPECT_EQ(row->enabled, e.enabled);
    EXPECT_EQ(builtin_text(row->tip).value_or(""), e.tip);
  }
}

// The program built over recording entries in place of its own, started, with a base-station
// line on show and the range 3..7 marked on the plot.
class RecordedDispatchTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>([this](MainProgram& p) {
      recorder.program = &p;
      return recording_entries(recorder);
    });
    program->start({});
    test::drain();
    program->commands.refresh_views = [this] { ++refreshes; };
    ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_BASE)));
    program->show_line(*program->data.base_lines().front());
    program->plot.zoom.range_start = 3;
    program->plot.zoom.range_end = 7;
  }
  void TearDown() override {
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  test::ScriptedPrompter prompter;
  Recorder recorder;
  std::unique_ptr<MainProgram> program;
  int refreshes = 0;
};

TEST_F(RecordedDispatchTest, EachIdReachesItsEntryWithItsArgumentsAndRefreshesByItsRule) {
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    for (const bool changed : {false, true}) {
      recorder.calls.clear();
      recorder.changed = changed;
      refreshes = 0;
      program->dispatch_menu_command(e.id);
      EXPECT_EQ(recorder.calls, (std::vector<Call>{{e.entry, e.args}}));
      const bool refresh =
          e.refresh == Refresh::always || (e.refresh == Refresh::if_changed && changed);
      EXPECT_EQ(refreshes, refresh ? 1 : 0) << "changed " << changed;
    }
  }
  // A *.trn file named on the command line goes to the SD-card import's entry.
  recorder.calls.clear();
  program->open_trn("card.trn");
  EXPECT_EQ(recorder.calls, (std::vector<Call>{{"SD-card import", "data \"card.trn\""}}));
  EXPECT_FALSE(program->exit_requested);
  EXPECT_TRUE(prompter.boxes.empty());
}

// The line tools' rows: which dialog entry each id reaches, with which preset, parent and line,
// and that only a removal refreshes the views.
TEST_F(DispatcherTest, LineToolRowsPassPresetParentAndLineAndRefreshAfterARemoval) {
  std::vector<std::pair<std::optional<std::string>, int>> conditions;
  std::vector<std::pair<const ST_TRX_LINE*, int>> conversions;
  std::int32_t removed = 0;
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
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_BASE)));
  ASSERT_TRUE(program->data.add_records(test::make_records(10, LINE_KIND_SURVEY, survey_shape)));
  program->show_line(*program->data.base_lines().front());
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
    EXPECT_EQ(refreshes, change ? 3 : 0);
  }
}

TEST_F(DispatcherTest, IdsWithoutARowDoNothing) {
  for (int id : {0, cmd::menu_file, cmd::menu_data_sheet, cmd::first_language - 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(program->commands.find(id), nullptr);
    program->dispatch_menu_command(id);
  }
  EXPECT_EQ(refreshes, 0);
  EXPECT_FALSE(program->exit_requested);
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
      {cmd::delete_line, "Delete select line"},
      {cmd::about, "about TRX-Flux"}};
  for (const auto& [id, text] : tips) EXPECT_EQ(kit::toolbar_tip(id), text) << id;
}

}  // namespace
}  // namespace trx
