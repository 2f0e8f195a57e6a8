// The main routine, the line view and the command dispatcher.
#include "app/ui/mainprog.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "app/ui/appenv.hpp"
#include "app/ui/commands.hpp"
#include "frame/format.hpp"
#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/trxextpar.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/graphics.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "survey/datafile.hpp"
#include "platform/single_instance.hpp"
#include "resources/main/artwork/artwork.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog106.hpp"
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/menus/menus.hpp"
#include "resources/main/strings/strings.hpp"

namespace trx {

namespace {
constexpr int tree_dialog = tree_ids::dialog;
constexpr int tree_control = tree_ids::tree;
constexpr int show_button = tree_ids::show_button;
// Column mask used when no field_to_show setting is stored.
constexpr std::int32_t default_mask = static_cast<std::int32_t>(0xFFFE9FFFU);
// Wakes the main loop so that it sees exit_requested; handled as nothing.
constexpr int msg_end_loop = kit::msg_first_free + 90;
}  // namespace

// Trailing spaces are cut first, so "a.trn  " opens as "a.trn"; a name empty after that is
// skipped. The tail test needs no dot and ignores case: "x.Trn" and "surveyTRN" both go to
// open_trn, while "ab", shorter than three characters, compares an empty tail and goes to
// read_data. An empty opener skips its file.
void open_command_line_files(const std::vector<std::string>& args,
                             const std::function<void(const std::string&)>& open_trn,
                             const std::function<void(const std::string&)>& read_data) {
  for (const std::string& arg : args) {
    std::string name = arg;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // With an error code is_regular_file does not throw; a failed check counts as not a file.
    std::error_code ec;
    // Only files: a folder of that name is skipped without a message like a missing file.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) continue;
    std::string tail = name.size() >= 3 ? name.substr(name.size() - 3) : std::string();
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == "TRN") {
      if (open_trn) open_trn(name);
    } else if (read_data) {
      read_data(name);
    }
  }
}

// Makes the tree pane current, when its id is known, then the tree dialog, so the tree calls that
// follow act on tree 1014.
void TreeView1014::select() const {
  if (pane >= 0) kit::select_window(pane);
  kit::dialog_select(tree_dialog);
}

// Each sink operation saves the current dialog, works on the tree and selects the saved one again;
// 0 means none was current, and the tree dialog then stays selected.
void TreeView1014::insert_item(std::int32_t root_id, std::int32_t item_id, std::string_view label) {
  const int keep = kit::current_dialog();
  select();
  kit::tree_insert(tree_control, root_id, item_id, label);
  kit::tree_set_state(tree_control, root_id, 2);
  if (keep != 0) kit::dialog_select(keep);
}

void TreeView1014::set_item_label(std::int32_t item_id, std::string_view label) {
  const int keep = kit::current_dialog();
  select();
  kit::tree_set_label(tree_control, item_id, label);
  if (keep != 0) kit::dialog_select(keep);
}

int TreeView1014::delete_item(std::int32_t item_id) {
  const int keep = kit::current_dialog();
  select();
  const bool ok = kit::tree_delete(tree_control, item_id);
  // The saved dialog is restored unless it is the tree dialog, which select() already made
  // current.
  if (keep != 0 && keep != tree_dialog) kit::dialog_select(keep);
  return ok ? 1 : 0;
}

MainProgram::MainProgram() : MainProgram(default_program_entries) {}

// data receives the tree sink, so model changes reach the line tree; tree is declared before data
// and is therefore built first.
MainProgram::MainProgram(const std::function<ProgramEntries(MainProgram&)>& make_entries)
    : data(&tree) {
  plot.sheet = &sheet;
  // open_trn copies the SD-card entry out of the entries before register_program_commands moves
  // them into the table.
  ProgramEntries entries = make_entries(*this);
  open_trn = [this, open = entries.instrument.tarn_card](const std::string& name) {
    open(data, name);
  };
  register_program_commands(commands, *this, std::move(entries));
  // Set after registration; rows that report a change call it through the table.
  commands.refresh_views = [this] { refresh_line_views(); };
  read_data = [this](const std::string& name) {
    (void)show_status_box(read_data_file(name, data));
  };
}

std::optional<std::span<ST_TRX_RECORD>> MainProgram::working_records() {
  if (!line_on_show()) return std::nullopt;
  return process.records();
}

void MainProgram::start(const std::vector<std::string>& args) {
  kit::start_kit();
  kit::set_number_format(&format_field_number);  // the dialogs' format texts are the frame's
  register_main_dialogs();
  kit::open_main_window(main_window_decl());
  // The main window splits into the tree pane and a right pane, which splits again into the sheet
  // pane and the plot window; the ids are handed to tree, sheet and plot so that each draws in its
  // own window.
  const auto lr = kit::window_split(kit::main_window_id, kit::split_side_by_side, tree_dialog);
  tree_pane = lr.first;
  right_pane = lr.second;
  kit::select_window(right_pane);
  const auto tb = kit::window_split(right_pane, kit::split_stacked, sheet_dialog_id);
  sheet_pane = tb.first;
  plot_window_id = tb.second;
  tree.pane = tree_pane;
  sheet.pane_window = sheet_pane;
  plot.plot_window_id = plot_window_id;
  kit::select_window(sheet_pane);
  kit::dialog_select(sheet_dialog_id);
  kit::number_grid_rows(sheet_grid_id, 20);
  kit::dialog_load(dms_ids::dialog);
  // The sheet dialog is selected again after loading the dms dialog, so that later calls land on
  // the sheet whatever the load left current.
  kit::dialog_select(sheet_dialog_id);

  // The parameter set; without a stored one the built-in defaults stay.
  std::string ext;
  // A parse result is ignored. The start text is taken after parsing, so shut_down compares
  // against the formatted form and rewrites nothing unless the run changed the set.
  if (kp_setting().get_string_value(ST_KPSETTING::ext_par, ext) >= 1)
    (void)ext_par().parse_ext_params(ext);
  ext_par_at_start = ext_par().format_ext_params();
  i18n().init_language();
  i18n().build_language_menu();

  // The Field column is always shown; the forced bit is not written back.
  column_mask = app_get_int_setting(ST_KPSETTING::field_to_show, default_mask) | 0x400;
  sheet.init_sheet(column_mask);
  kit::activate_window(kit::main_window_id);

  for (const MenuBitmapRow& row : menu_bitmap_table) {
    const kit::Pixmap p = menu_bitmap(row.bitmap);
    kit::menu_set_bitmaps(row.command, p, p);
  }
  kit::menu_set_bitmaps(cmd::english, menu_bitmap(english_off_bitmap), menu_bitmap(cmd::english));
  // The rows' tips and initial greying are applied once the window and its menus exist.
  apply_command_states();

  // Command-line files are opened last, after the window, panes and sheet are set up.
  open_command_line_files(args, open_trn, read_data);
  kit::set_colour_model(24);
  kit::set_graphics_option(3, 3);
  // Cleared last, so the loop runs even if something during start-up set it.
  exit_requested = false;
}

void MainProgram::apply_command_states() {
  for (const CommandRow& row : commands.rows()) {
    if (row.tip != 0) kit::toolbar_set_tip(row.id, builtin_text(row.tip).value_or(""));
    if (grey_at_start(row.enabled)) kit::menu_set_state(row.id, kit::menu_enabled, 0);
  }
}

// The flag is checked only between messages; answer_session_end posts msg_end_loop so that a
// waiting loop wakes and sees it.
void MainProgram::run_loop() {
  while (!exit_requested) handle_message(kit::next_kit_message());
}

void MainProgram::shut_down() {
  // Only the parameter set is stored at exit, and only when this run changed it: a run that
  // left it alone does not put back over what another copy of the program stored meanwhile.
  const std::string ext = ext_par().format_ext_params();
  if (ext != ext_par_at_start) kp_setting().put_string_value(ST_KPSETTING::ext_par, ext);
  clear_line_views();
  kit::close_main_window();
}

void MainProgram::handle_message(const kit::Message& m) {
  // Sheet and plot get their own window's messages first; the switch below then handles the same
  // message too.
  if (m.window() == sheet_dialog_id) sheet.sheet_message(m.type, m);
  // Until start the plot id is -1, which must not match a message's window.
  if (m.window() == plot_window_id && plot_window_id >= 0) plot.plot_mouse(m.type, m);
  switch (m.type) {
    case kit::msg_command:
      dispatch_menu_command(m.value(1));
      break;
    case kit::msg_expose:
    case kit::msg_resize:
      // The plot's own handler above has redrawn it; the loop only makes the window current.
      kit::select_window(m.window());
      break;
    case kit::msg_push_button: {
      // Ids from 100 up are dialogs, lower ones windows; whichever sent the push is made current.
      if (m.window() >= 100) {
        kit::dialog_select(m.window());
      } else {
        kit::select_window(m.window());
      }
      if (m.value(1) != show_button) break;
      kit::select_window(tree_pane);
      kit::dialog_select(tree_dialog);
      const int item = kit::tree_selected(tree_control);
      // Nothing is shown for no selection or for either root item.
      if (item == 0 || item == TREE_ROOT_SURVEY || item == TREE_ROOT_BASE) break;
      ST_TRX_LINE* line = nullptr;
      if (data.line_by_tree_item(item, FIND_BY_ID, line) != 0 && line != nullptr) show_line(*line);
      break;
    }
    case kit::msg_close_request:
      confirm_exit();
      break;
    default:
      break;
  }
}

void MainProgram::confirm_exit() {
  kit::message_box(kit::buttons_yes_no, kit::icon_question, 2, app_text(9003), app_text(9004));
  // A last result of 1 sets exit_requested; any other answer leaves it as it was.
  if (kit::kit_info(kit::info_last_result) == 1) exit_requested = true;
}

bool MainProgram::answer_session_end(bool may_ask) {
  if (may_ask) {
    confirm_exit();
  } else {
    exit_requested = true;
  }
  // The loop ends after the next message it takes; this one has nothing else to do.
  if (exit_requested) kit::post_kit_message(msg_end_loop, kit::main_window_id);
  return exit_requested;
}

void MainProgram::show_line(ST_TRX_LINE& line) {
  // A failed load clears the views and the working copy, so no earlier line stays half on show.
  if (!process.load_line(line)) {
    clear_line_views();
    kit::message_box(kit::buttons_ok, kit::icon_error, 1, "Not enough memory to show the line.",
                     "TRX-Flux");
    return;
  }
  refresh_line_views();
  sheet.show_top();  // another line starts at its first reading
  kit::menu_set_state(cmd::menu_data_sheet, kit::menu_enabled, 1);
  kit::menu_set_state(cmd::menu_plot, kit::menu_enabled, 1);
  // Flags 3 updates both groups: bit 1 the base-line items, bit 2 the repeated-positions items;
  // flags 1 would leave the second group as it was.
  update_line_menus(3);
}

void MainProgram::refresh_line_views() {
  const auto recs = working_records().value_or(std::span<ST_TRX_RECORD>());
  sheet.fill_sheet(recs);
  plot.set_plot_data(recs);
  plot.redraw_plot();
}

void MainProgram::update_line_menus(int flags) {
  const ST_TRX_LINE* w = process.working_line();
  const bool base = w != nullptr && w->kind == LINE_KIND_BASE;
  for (const CommandRow& row : commands.rows()) {
    if (row.enabled == Enabled::base_line_on_show && (flags & 1) != 0)
      kit::menu_set_state(row.id, kit::menu_enabled, base ? 1 : 0);
    if (row.enabled == Enabled::repeated_positions && (flags & 2) != 0)
      kit::menu_set_state(row.id, kit::menu_enabled, process.has_repeated_positions() ? 1 : 0);
  }
}

void MainProgram::clear_line_views() {
  plot.set_plot_data(std::nullopt);
  plot.redraw_plot();
  sheet.clear_sheet();
  // The working copy is cleared after the views, which makes line_on_show false.
  process.clear_process();
  kit::menu_set_state(cmd::menu_data_sheet, kit::menu_enabled, 0);
  kit::menu_set_state(cmd::menu_plot, kit::menu_enabled, 0);
}

void MainProgram::delete_selected_line() {
  kit::select_window(tree_pane);
  kit::dialog_select(tree_dialog);
  const int item = kit::tree_selected(tree_control);
  if (item == 0 || item == TREE_ROOT_SURVEY || item == TREE_ROOT_BASE) return;
  // The views are cleared before the model deletes the line, so the working copy never refers to a
  // deleted line.
  if (process.source_line() != nullptr && process.source_line()->tree_id == item)
    clear_line_views();
  data.delete_line(item);
}

// The current channel's item is unticked first; an id missing from plot_channel_table leaves the
// channel unchanged but is still ticked.
void MainProgram::set_plot_channel(int command) {
  for (const auto& c : plot_channel_table) {
    if (c.channel == plot.channel) kit::menu_set_state(c.command, kit::menu_ticked, 0);
  }
  for (const auto& c : plot_channel_table) {
    if (c.command == command) plot.channel = c.channel;
  }
  kit::menu_set_state(command, kit::menu_ticked, 1);
  plot.set_plot_data(working_records());
  plot.redraw_plot();
}

// The dispatch result is ignored; the table runs any refresh itself.
void MainProgram::dispatch_menu_command(int id) { (void)commands.dispatch(id); }

}  // namespace trx
