// The main routine: command-line files, the loop's routing, the line view, the exit question,
// the updater start and a screenshot of the main window with the sample survey.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>

#include "app/ui/mainprog.hpp"
#include "kit/dialog.hpp"
#include "kit/graphics.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "frame/trxextpar.hpp"
#include "kit/registry.hpp"
#include "kit/user_input.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "tests/app/dialog_steps.hpp"
#include "tests/app/mainwin_fixture.hpp"
#include "tools/sample_survey.hpp"

namespace trx {
namespace {

namespace fs = std::filesystem;

// Each path that names an existing regular file reaches one of the two callbacks, in the order
// given. A file whose last three characters are TRN, in either case, goes to the first callback,
// and any other file goes to the second. A missing path and a folder reach neither.
TEST(CommandLine, FilesOpenInOrderByTheirLastThreeCharacters) {
  const fs::path dir = fs::temp_directory_path() / ("trx-args-" + std::to_string(::getpid()));
  // The name's pid part keeps the folder apart from other processes.
  fs::remove_all(dir);  // a crashed run with the same process id may have left it
  fs::create_directories(dir);
  auto touch = [&](const std::string& name) {
    std::ofstream(dir / name) << "x";
    return (dir / name).string();
  };
  // The name "ab" has fewer than three characters, and the reader is expected to get it.
  const std::string a = touch("a.TRN"), b = touch("b.trn"), c = touch("c.trx"), ab = touch("ab");
  const std::string pattern = touch("PATTRN");  // no extension: the last three characters count
  // Three 200-character folder levels push the full path past 600 characters, so a long path must
  // still be opened.
  const fs::path long_dir =
      dir / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'f');
  fs::create_directories(long_dir);
  std::ofstream(long_dir / "long.trx") << "x";
  const std::string long_path = (long_dir / "long.trx").string();
  // 3 × 200 characters plus separators, the temp folder and "long.trx" exceed 600. This guards the
  // premise of the long-path case.
  ASSERT_GT(long_path.size(), 600U);
  std::vector<std::string> calls;
  fs::create_directories(dir / "folder.trx");  // a folder is skipped like a missing file
  open_command_line_files(
      {a, b, c, (dir / "missing.trx").string(), (dir / "folder.trx").string(), ab, pattern,
       long_path},
      [&](const std::string& n) { calls.push_back("trn " + n); },
      [&](const std::string& n) { calls.push_back("read " + n); });
  // The missing file and the folder leave no entry, and the other calls keep the argument order.
  const std::vector<std::string> want = {"trn " + a,   "trn " + b,       "read " + c,
                                         "read " + ab, "trn " + pattern, "read " + long_path};
  EXPECT_EQ(calls, want);
  fs::remove_all(dir);
}

// A *.TRN file named on the command line opens the SD-card import with that file listed.
TEST(CommandLine, TrnFileOpensTheSdCardImportWithItListed) {
  // The files sit in a fresh temporary folder, which is removed when `dir` goes out of scope.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string program_dir = dir.filePath("program").toStdString();
  fs::create_directories(program_dir);
  // The import dialog needs this ellipsoid list in the program folder before it can open.
  std::ofstream(program_dir + "/Ellipsoid.ini") << "[Ellipsoid]\nWGS-84=6378137,298.257223563\n";
  const std::string card = dir.filePath("X.TRN").toStdString();
  // The copy's name ends in uppercase TRN, so start routes it to the SD-card import.
  fs::copy_file(std::string(TRX_TEST_DATA_DIR) + "/tarn_two_readings.trn", card);
  ::setenv("TRXFLUX_PROGRAM_DIR", program_dir.c_str(), 1);
  test::ScriptedPrompter prompter;
  kit::set_prompter(&prompter);
  std::vector<std::string> listed;
  // Once the import dialog is current, the callback reads every row of its file list (rows start
  // at 1). It then posts a click on Close so the dialog ends.
  test::when_current(tarn_import_ids::dialog, [&] {
    for (int i = 1; i <= kit::list_count(tarn_import_ids::file_list); ++i)
      listed.push_back(kit::list_item_text(tarn_import_ids::file_list, i));
    kit::post_kit_message(kit::msg_push_button, tarn_import_ids::dialog, tarn_import_ids::close);
  });
  {
    // The block destroys the program before the checks, so the list is read only after a full
    // start and shut-down.
    MainProgram program;
    program.start({card});
    program.shut_down();
  }
  EXPECT_EQ(listed, std::vector<std::string>{"2 @ X.TRN"});
  // No message box came up during start or shut-down.
  EXPECT_TRUE(prompter.boxes.empty());
  // The global prompter, queued messages and environment are reset so later tests start clean.
  kit::set_prompter(nullptr);
  kit::clear_kit_messages();
  ::unsetenv("TRXFLUX_PROGRAM_DIR");
}

// Records each program it is asked to start instead of starting it. With `succeed` false it
// returns false and sets the error text.
class RecordingLauncher final : public ProcessLauncher {
public:
  bool succeed = true;
  std::vector<std::string> started;
  bool start_detached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string&, std::string* error) override {
    started.push_back(program);
    // The updater is always started with no arguments.
    EXPECT_TRUE(arguments.empty());
    if (!succeed && error != nullptr) *error = "not found";
    return succeed;
  }
};

// Each test gets a started program with no command-line files. The program uses the recording
// launcher, so the updater command never starts a real process.
class MainTest : public ::testing::Test {
protected:
  void SetUp() override {
    kit::set_prompter(&prompter);
    program = std::make_unique<MainProgram>();
    // The launcher is set before start so every start request goes through it.
    program->launcher = &launcher;
    program->start({});
    // Empties the queue that start filled, so tests see only the messages they cause.
    test::drain();
  }
  void TearDown() override {
    // The program shuts down before it is destroyed. The prompter is unset because it is a member
    // that dies with the fixture.
    program->shut_down();
    program.reset();
    kit::clear_kit_messages();
    kit::set_prompter(nullptr);
  }
  void add_sample() { ASSERT_TRUE(program->data.add_records(make_sample_survey())); }
  // The tree pane's window and its dialog are made current before the item is picked in the tree
  // control.
  void select_item(int item) {
    kit::select_window(program->tree_pane);
    kit::dialog_select(105);
    kit::tree_select(1014, item);
  }
  void press_show() {
    // The button click goes straight to handle_message rather than through the queue, so its
    // effect is visible at once.
    kit::Message m{kit::msg_push_button, {105, 1015}};
    program->handle_message(m);
  }
  test::ScriptedPrompter prompter;
  RecordingLauncher launcher;
  std::unique_ptr<MainProgram> program;
};

// At 1024 x 768 the tree's pane widens to show a line's label whole, but to half the window at
// most; each label, however long, is its item's tip.
TEST_F(MainTest, TreeWidensToItsLabelsUpToHalfTheWindowWithTheFullLabelAsTip) {
  kit::user::resize_main_window(1024, 768);
  test::drain();
  // 10001 readings from make_readings form one line numbered 10, which gives the label checked
  // below.
  ASSERT_TRUE(program->data.add_records(test::make_readings(10001)));
  test::drain();
  const ST_TRX_LINE* line = program->data.line_at(LIST_SURVEY, 1);
  kit::select_window(program->tree_pane);
  kit::dialog_select(105);
  EXPECT_TRUE(kit::user::tree_label_whole(1014, line->tree_id));
  EXPECT_EQ(kit::user::tree_item_tip(1014, line->tree_id), "L: 00010  - 10001 Points");

  // 400 wide characters cannot fit in half of a 1024-pixel window, so the label is cut. Its tip
  // still holds the full text.
  const std::string long_label(400, 'W');
  ASSERT_TRUE(
      kit::tree_insert(trx::tree_ids::tree, trx::tree_root::single_data, 99999, long_label));
  test::drain();
  EXPECT_FALSE(kit::user::tree_label_whole(1014, 99999));
  EXPECT_EQ(kit::user::tree_item_tip(1014, 99999), long_label);
}

TEST_F(MainTest, ShowFollowsTheTreeAndDeletingTheLineOnShowEmptiesTheViews) {
  add_sample();
  // A root item does nothing.
  select_item(TREE_ROOT_SURVEY);
  // Show on a root item changes nothing, and the sheet menu stays grey.
  press_show();
  EXPECT_FALSE(program->line_on_show());
  EXPECT_EQ(kit::menu_get_state(cmd::menu_data_sheet, kit::menu_enabled), 0);

  ST_TRX_LINE* first = program->data.line_at(LIST_SURVEY, 1);
  ST_TRX_LINE* second = program->data.line_at(LIST_SURVEY, 2);
  select_item(first->tree_id);
  press_show();
  ASSERT_TRUE(program->line_on_show());
  EXPECT_EQ(program->process.source_line(), first);
  // The plot and the sheet both hold one value per record of the line shown.
  EXPECT_EQ(program->plot.y_values.size(), first->records->size());
  EXPECT_EQ(program->sheet.records->size(), first->records->size());
  EXPECT_EQ(kit::menu_get_state(cmd::menu_data_sheet, kit::menu_enabled), 1);
  EXPECT_EQ(kit::menu_get_state(cmd::menu_plot, kit::menu_enabled), 1);

  // Deleting another line leaves the view; deleting the line on show empties it.
  select_item(second->tree_id);
  // Delete acts on the tree's selection. Removing a line that is not on show leaves the view
  // alone.
  program->dispatch_menu_command(cmd::delete_line);
  EXPECT_EQ(program->process.source_line(), first);
  select_item(first->tree_id);
  program->dispatch_menu_command(cmd::delete_line);
  EXPECT_FALSE(program->line_on_show());
  // The sheet drops its records and the plot its values, so both menus go grey.
  EXPECT_FALSE(program->sheet.records.has_value());
  EXPECT_FALSE(program->plot.has_values);
  EXPECT_EQ(kit::menu_get_state(cmd::menu_data_sheet, kit::menu_enabled), 0);
  EXPECT_EQ(kit::menu_get_state(cmd::menu_plot, kit::menu_enabled), 0);
}

TEST_F(MainTest, PlotChannelAndStyleTicks) {
  add_sample();
  select_item(program->data.line_at(LIST_SURVEY, 1)->tree_id);
  press_show();
  // A range is set so the style change can be seen to keep it.
  program->plot.zoom.range_start = 3;
  program->dispatch_menu_command(cmd::plot_spline);
  EXPECT_EQ(program->plot.zoom.range_start, 3);  // the style keeps the range
  EXPECT_EQ(kit::menu_get_state(cmd::plot_spline, kit::menu_ticked), 1);
  EXPECT_EQ(kit::menu_get_state(cmd::plot_polyline, kit::menu_ticked), 0);
  program->dispatch_menu_command(cmd::plot_gradient);
  EXPECT_EQ(program->plot.channel, 16);
  EXPECT_EQ(kit::menu_get_state(cmd::plot_field, kit::menu_ticked), 0);
  EXPECT_EQ(kit::menu_get_state(cmd::plot_gradient, kit::menu_ticked), 1);
  EXPECT_EQ(program->plot.zoom.range_start, -1);  // a channel change clears it
  // Picking the ticked channel again must not leave two ticks. The loop below sums the ticks over
  // every channel command.
  program->dispatch_menu_command(cmd::plot_gradient);
  int ticks = 0;
  for (const auto& c : plot_channel_table)
    ticks += kit::menu_get_state(c.command, kit::menu_ticked);
  EXPECT_EQ(ticks, 1);
  program->dispatch_menu_command(cmd::plot_field);
}

TEST_F(MainTest, ExitQuestionAndUpdater) {
  // Close request answered No, then Yes.
  prompter.box_answers = {0};
  program->handle_message(kit::Message{kit::msg_close_request, {0}});
  EXPECT_FALSE(program->exit_requested);
  ASSERT_EQ(prompter.boxes.size(), 1U);
  EXPECT_EQ(prompter.boxes[0].text, "Confirm Exit TRX-Flux?");
  EXPECT_EQ(prompter.boxes[0].default_button, 2);
  prompter.box_answers = {1};
  program->handle_message(kit::Message{kit::msg_close_request, {0}});
  EXPECT_TRUE(program->exit_requested);
  // The flag is reset so the updater part starts with no exit pending.
  program->exit_requested = false;

  // "Check Update": No starts nothing; Yes starts the updater once and ends the loop.
  prompter.box_answers = {0};
  program->dispatch_menu_command(cmd::check_update);
  EXPECT_TRUE(launcher.started.empty());
  prompter.box_answers = {1};
  program->dispatch_menu_command(cmd::check_update);
  ASSERT_EQ(launcher.started.size(), 1U);
  // The started program is checked by part of its path only, which keeps the test independent of
  // the install folder.
  EXPECT_NE(launcher.started[0].find("Frelvane/frelvane"), std::string::npos);
  EXPECT_TRUE(program->exit_requested);
  program->exit_requested = false;
  // A failing start: a message naming the path, and the program runs on.
  launcher.succeed = false;
  prompter.box_answers = {1};
  const auto boxes = prompter.boxes.size();
  program->dispatch_menu_command(cmd::check_update);
  EXPECT_FALSE(program->exit_requested);
  // Two new boxes appear: the confirmation, then the failure message naming the program path.
  ASSERT_EQ(prompter.boxes.size(), boxes + 2);
  EXPECT_NE(prompter.boxes.back().text.find("Frelvane/frelvane"), std::string::npos);
  // Unknown ids do nothing.
  program->dispatch_menu_command(cmd::first_language - 1);
  EXPECT_FALSE(program->exit_requested);
}

TEST_F(MainTest, LoopRoutesPlotMessagesAndKeys) {
  add_sample();
  select_item(program->data.line_at(LIST_SURVEY, 1)->tree_id);
  press_show();
  // A grey popup blocks its accelerator; an enabled one posts the command.
  test::drain();
  // With the plot popup greyed, its accelerator posts nothing.
  kit::menu_set_state(cmd::menu_plot, kit::menu_enabled, 0);
  kit::trigger_accelerator("Ctrl+D");
  EXPECT_TRUE(test::drain().empty());
  kit::menu_set_state(cmd::menu_plot, kit::menu_enabled, 1);
  EXPECT_TRUE(kit::trigger_accelerator("Ctrl+D"));
  const auto msgs = test::drain();
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back().type, kit::msg_command);
  // Value 1 of a command message holds the command id.
  EXPECT_EQ(msgs.back().value(1), cmd::interpolate_selected);
  kit::trigger_accelerator("F5");
  const auto f5 = test::drain();
  ASSERT_EQ(f5.size(), 1U);
  EXPECT_EQ(f5[0].type, kit::msg_command);
  EXPECT_EQ(f5[0].value(1), cmd::save_sheet_change);
  // F5 belongs to the data-sheet menu, so greying that popup blocks it.
  kit::menu_set_state(cmd::menu_data_sheet, kit::menu_enabled, 0);
  kit::trigger_accelerator("F5");
  EXPECT_TRUE(test::drain().empty());
  kit::menu_set_state(cmd::menu_data_sheet, kit::menu_enabled, 1);
  // A triggered command travels the same queue as a menu pick.
  EXPECT_TRUE(kit::trigger_command(cmd::delete_line));
  const auto tool = test::drain();
  ASSERT_FALSE(tool.empty());
  EXPECT_EQ(tool.back().value(1), cmd::delete_line);
  // A Ctrl click on the plot reaches the plot through the loop.
  kit::Record r{};
  r[0] = program->plot_window_id;
  r[1] = 1;
  r[2] = 1;
  r[3] = std::bit_cast<std::int32_t>(5.0F);
  r[4] = std::bit_cast<std::int32_t>((program->plot.zoom.view_ymin + program->plot.zoom.view_ymax) /
                                     2);
  program->handle_message(kit::Message{kit::msg_mouse_down, r});
  EXPECT_EQ(program->plot.selected_point, 5);
}

TEST_F(MainTest, ScreenshotWithTheSampleSurvey) {
  add_sample();
  select_item(program->data.line_at(LIST_SURVEY, 2)->tree_id);
  press_show();
  // Records 20 to 60 are zoomed and redrawn before the picture is taken.
  program->plot.zoom.range_start = 20;
  program->plot.zoom.range_end = 60;
  program->plot.redraw_plot();
  test::drain();
  const char* env = std::getenv("TRX_TEST_OUTPUT_DIR");
  // A non-empty TRX_TEST_OUTPUT_DIR takes precedence over the build's default folder.
  const fs::path dir = env != nullptr && *env != 0 ? fs::path(env) : fs::path(TRX_TEST_OUTPUT_DIR);
  fs::create_directories(dir);
  const fs::path shot = dir / "main_window_sample_survey.png";
  kit::select_window(program->plot_window_id);
  ASSERT_TRUE(kit::save_main_window_picture(shot.string()));
  // More than 1000 bytes shows that a real picture was written, not an empty file.
  EXPECT_GT(fs::file_size(shot), 1000U);
  std::printf("screenshot: %s\n", shot.c_str());
}

}  // namespace
}  // namespace trx

namespace trx {
namespace {

TEST(StartUp, FieldColumnIsForcedOnAndNotWrittenBack) {
  struct Case {
    bool stored;
    std::int32_t value;
    std::uint32_t want_mask;
  };
  // One case stores a value and one stores nothing. Each has its expected column mask, and in both
  // cases the field column must be present.
  const Case cases[] = {{true, 0x00000002, 0x00000402U}, {false, 0, 0xFFFE9FFFU}};
  for (const Case& c : cases) {
    std::string file = kit::registry_file_path();
    // Removing the settings file makes each case start with no stored values.
    std::filesystem::remove(file);
    if (c.stored) kit::registry_put_int("HKLM", "FieldToShow", c.value);
    {
      MainProgram program;
      program.start({});
      EXPECT_EQ(static_cast<std::uint32_t>(program.sheet.column_mask), c.want_mask);
      EXPECT_NE(program.sheet.grid_column_of(CH_FIELD), 0);
      program.shut_down();
    }
    std::int32_t stored = 0;
    // Shut-down leaves the stored value as it was, and it adds none when there was none.
    EXPECT_EQ(kit::registry_get_int("HKLM", "FieldToShow", stored), c.stored);
    if (c.stored) {
      EXPECT_EQ(stored, c.value);
    }
    kit::clear_kit_messages();
  }
}

TEST(StartUp, OnlyTheParameterSetIsWrittenAtExit) {
  std::filesystem::remove(kit::registry_file_path());
  // The stored parameter text names the ellipsoid and the zone width that start must read back.
  kit::registry_put_text("HKLM", "ExtPar", "1,\"Krassowsky\",3,123,5,111,31");
  {
    MainProgram program;
    program.start({});
    EXPECT_EQ(ext_par().ellipsoid_name, "Krassowsky");
    EXPECT_EQ(ext_par().zone_width, 3);
    // Changing the elevation makes the saved text differ from what was stored, so a write at exit
    // can be seen.
    ext_par().elevation = 42.0F;
    program.shut_down();
  }
  std::string stored;
  ASSERT_TRUE(kit::registry_get_text("HKLM", "ExtPar", stored));
  EXPECT_EQ(stored, ext_par().format_ext_params());
  std::int32_t mask = 0;
  // The column mask is not written at exit.
  EXPECT_FALSE(kit::registry_get_int("HKLM", "FieldToShow", mask));
  // The parameter set is global, so it is reset for later tests.
  ext_par() = T_TRXEXTPAR{};
  kit::clear_kit_messages();
}

// The build lays out the program folder as the program expects it: the ellipsoid list, and the
// folder where the text import looks for saved formats.
TEST(StartUp, TheBuiltProgramFolderHoldsTheEllipsoidListAndTheFormatFolder) {
  const fs::path folder = fs::path(TRX_FLUX_BINARY).parent_path();
  EXPECT_TRUE(fs::is_regular_file(folder / "Ellipsoid.ini"));
  EXPECT_TRUE(fs::is_directory(folder / "trxfmt"));
}

TEST(StartUp, ASecondStartEndsAtOnceAndLeavesTheFirstRunning) {
  const QString program = QStringLiteral(TRX_FLUX_BINARY);
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // The runtime folder, where the lock file appears, and the settings folder both belong to this
  // test, so no running copy elsewhere interferes.
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("TRXFLUX_CONFIG_DIR", runtime.path());
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  QProcess first;
  first.setProcessEnvironment(env);
  first.start(program, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // Wait until the first holds its lock; its start under the sanitizers on a busy machine may
  // take a while.
  bool locked = false;
  QElapsedTimer waited;
  waited.start();
  // Polls every 50 ms, up to 60 s, for a *.lock file in the runtime folder.
  while (!locked && waited.elapsed() < 60000) {
    locked = !QDir(runtime.path()).entryList({"*.lock"}, QDir::Files).isEmpty();
    if (!locked) QThread::msleep(50);
  }
  ASSERT_TRUE(locked);
  QProcess second;
  second.setProcessEnvironment(env);
  second.start(program, {});
  // The second process must end by itself within 20 s with code 0, while the first is still
  // running.
  ASSERT_TRUE(second.waitForFinished(20000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  first.waitForFinished(10000);
}

}  // namespace
}  // namespace trx

namespace trx {
namespace {

class LineViewTest : public MainTest {
protected:
  // Adds a survey line of n readings and shows it.
  ST_TRX_LINE* show_generated(std::int32_t n) {
    const auto recs = test::make_readings(n);
    EXPECT_TRUE(program->data.add_records(recs));
    // The newly added line is expected to be the last in the survey list.
    ST_TRX_LINE* line = program->data.line_at(LIST_SURVEY, program->data.survey_count());
    select_item(line->tree_id);
    press_show();
    return line;
  }
};

TEST_F(LineViewTest, SaveChangeAfterSortingWritesTheNewOrderAndLabel) {
  ST_TRX_LINE* line = show_generated(50);
  // Reverse the times, then sort by time and remove one row: F5 writes both back.
  auto recs = program->process.records();
  for (std::size_t i = 0; i < recs.size(); ++i)
    recs[i].Time = ST_TIME{{9, 0, static_cast<std::int16_t>(59 - i)}};
  program->dispatch_menu_command(cmd::sort_by_time);
  EXPECT_EQ(program->process.records()[0].Pos, 50);
  kit::select_window(program->sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  // Row 3 after sorting holds Pos 48. Removing it leaves Pos 50, 49, 47, …, so index 2 holds Pos
  // 47.
  kit::grid_select_row(sheet_grid_id, 3);
  program->dispatch_menu_command(cmd::remove_selected);
  ASSERT_EQ(program->process.count(), 49);
  // F5 writes the working copy, order and removal included, back to the line and relabels it from
  // 49 records.
  program->dispatch_menu_command(cmd::save_sheet_change);
  ASSERT_EQ(line->records->size(), 49U);
  EXPECT_EQ((*line->records)[0].Pos, 50);
  EXPECT_EQ((*line->records)[2].Pos, 47);
  EXPECT_EQ(line_label(*line), "L: 00010  - 49 Points");
}

TEST_F(LineViewTest, RemovingSelectedRowsOrTheCursorRow) {
  // Row r of page 2 holds index 100000 + r − 1, so rows 5 to 9 are Pos 100005 to 100009. After
  // they go, index 100003 holds Pos 100004 and index 100004 holds Pos 100010.
  show_generated(200010);
  // Rows 5 to 9 of page 2.
  program->sheet.show_page(2, true);
  kit::select_window(program->sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  kit::grid_select_range(sheet_grid_id, 1, 5, 3, 9);
  program->dispatch_menu_command(cmd::remove_selected);
  auto recs = program->process.records();
  ASSERT_EQ(recs.size(), 200005U);
  EXPECT_EQ(recs[100003].Pos, 100004);
  EXPECT_EQ(recs[100004].Pos, 100010);
  // No selection, the cell cursor on row 7 of page 2: that record.
  kit::select_window(program->sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  kit::grid_clear_selection(sheet_grid_id);
  kit::grid_set_current(sheet_grid_id, 2, 7);
  // The selection is cleared again after the cursor moves, so only the cursor row decides what
  // goes.
  kit::grid_clear_selection(sheet_grid_id);
  program->dispatch_menu_command(cmd::remove_selected);
  recs = program->process.records();
  ASSERT_EQ(recs.size(), 200004U);
  // Page 2 row 7 is index 100006, which held Pos 100012 after the first removal (index i ≥ 100004
  // held Pos i + 6).
  EXPECT_EQ(recs[100006].Pos, 100013);  // record 100 007 (Pos 100012) is gone
  // Nothing current after a refill: nothing removed.
  program->refresh_line_views();
  kit::select_window(program->sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  kit::grid_clear_selection(sheet_grid_id);
  program->dispatch_menu_command(cmd::remove_selected);
  EXPECT_EQ(program->process.count(), 200004);
}

TEST_F(LineViewTest, ShowEnablesTheLineMenusByKindAndPositions) {
  show_generated(20);
  // A plain survey line of distinct positions enables neither conversion nor averaging.
  EXPECT_EQ(kit::menu_get_state(cmd::convert_single, kit::menu_enabled), 0);
  EXPECT_EQ(kit::menu_get_state(cmd::average_same_points, kit::menu_enabled), 0);
  // A survey line with a repeated position.
  auto recs = test::make_readings(6);
  for (auto& r : recs) r.Line = 77;
  recs[3].Pos = recs[2].Pos;
  ASSERT_TRUE(program->data.add_records(recs));
  ST_TRX_LINE* line = program->data.line_at(LIST_SURVEY, program->data.survey_count());
  select_item(line->tree_id);
  press_show();
  EXPECT_EQ(kit::menu_get_state(cmd::average_same_points, kit::menu_enabled), 1);
  // A base-station line.
  auto base = test::make_readings(5);
  // Marking the readings 'A' is expected to place them in the base-station list, checked through
  // LIST_BASE below.
  for (auto& r : base) r.M = 'A';
  ASSERT_TRUE(program->data.add_records(base));
  select_item(program->data.line_at(LIST_BASE, 1)->tree_id);
  press_show();
  EXPECT_EQ(kit::menu_get_state(cmd::convert_single, kit::menu_enabled), 1);
}

}  // namespace
}  // namespace trx
