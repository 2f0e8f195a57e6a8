// The main routine, the line view and the command dispatcher.
#include "app/mainprog.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/appenv.hpp"
#include "frame/ui/kp_setting.hpp"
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
#include "resources/main/dialogs/dialogs.hpp"
#include "resources/main/menus/menus.hpp"

namespace trx {

namespace {
// Ids of the tree dialog and its tree control. Every TreeView1014 method and the Show button path
// address the tree through these two ids.
constexpr int tree_dialog = 105;
constexpr int tree_control = 1014;
// Push-button id that handle_message treats as the request to show the line of the selected tree
// item.
constexpr int show_button = 1015;
// Column mask used when setting 6 holds no stored value; start ORs 0x400 into whichever mask it
// gets.
constexpr std::int32_t default_mask = static_cast<std::int32_t>(0xFFFE9FFFU);
}  // namespace

// Trailing blanks are trimmed, then the last three characters choose the route without regard to
// case. For example, " a.trn " becomes "a.trn" with tail "TRN" and goes to open_trn, while "b.trx"
// goes to read_data. An empty callback drops the file rather than handing it to the other
// callback.
void open_command_line_files(const std::vector<std::string>& args,
                             const std::function<void(const std::string&)>& open_trn,
                             const std::function<void(const std::string&)>& read_data) {
  for (const std::string& arg : args) {
    std::string name = arg;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::error_code ec;
    // Only files: a folder of that name is skipped without a message like a missing file.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) continue;
    // A name shorter than three characters gets an empty tail and so goes to read_data.
    std::string tail = name.size() >= 3 ? name.substr(name.size() - 3) : std::string();
    for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tail == "TRN") {
      if (open_trn) open_trn(name);
    } else if (read_data) {
      read_data(name);
    }
  }
}

// Makes the tree pane's window current when its id is set (pane >= 0), then the tree dialog,
// because the kit tree calls act on the current dialog.
void TreeView1014::select() const {
  if (pane >= 0) kit::select_window(pane);
  kit::dialog_select(tree_dialog);
}

void TreeView1014::insert_item(std::int32_t root_id, std::int32_t item_id, std::string_view label) {
  // The caller's current dialog is kept and selected again afterwards, so inserting does not leave
  // the tree dialog current for the caller's next kit calls; 0 means no dialog was current and
  // nothing is restored.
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
  // When the caller was already on the tree dialog, select() has left it current, so it is not
  // selected again.
  if (keep != 0 && keep != tree_dialog) kit::dialog_select(keep);
  return ok ? 1 : 0;
}

// read_data captures this, so the callback refers to this object and is valid only while the
// object lives. A failed read is reported in a message box, not on stderr.
MainProgram::MainProgram() : data(&tree) {
  plot.sheet = &sheet;
  read_data = [this](const std::string& name) {
    const Status st = read_data_file(name, data);
    if (!st.ok()) kit::message_box(kit::buttons_ok, kit::icon_error, 1, st.message(), "TRX-Flux");
  };
}

// Gives an empty optional when no line is on show. set_plot_channel passes that straight to the
// plot, and refresh_line_views turns it into an empty span.
std::optional<std::span<ST_TRX_RECORD>> MainProgram::working_records() {
  if (!line_on_show()) return std::nullopt;
  return process.records();
}

void MainProgram::start(const std::vector<std::string>& args) {
  kit::start_kit();
  register_main_dialogs();
  kit::open_main_window(main_window_decl());
  // Order matters here. The main window is split into the tree dialog (first) and a right pane,
  // and the right pane is split again into the sheet dialog and the plot window. Every id reaches
  // tree, sheet and plot before anything draws.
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
  kit::dialog_load(106);
  kit::dialog_select(sheet_dialog_id);

  // The parameter set; without a stored one the built-in defaults stay.
  std::string ext;
  // A result below 1 means nothing is stored; the result of the parse is not checked.
  if (kp_setting().get_string_value(ST_KPSETTING::ext_par, ext) >= 1)
    (void)ext_par().parse_ext_params(ext);
  i18n().init_language();
  i18n().build_language_menu();

  // The Field column is always shown; the forced bit is not written back.
  column_mask = app_get_int_setting(6, default_mask) | 0x400;
  // The default 0xFFFE9FFF already has bit 0x400 set, so the OR changes only stored masks: a
  // stored 0 becomes 0x400.
  sheet.init_sheet(column_mask);
  kit::activate_window(kit::main_window_id);

  for (const MenuBitmapRow& row : menu_bitmap_table) {
    const kit::Pixmap p = menu_bitmap(row.bitmap);
    kit::menu_set_bitmaps(row.command, p, p);
  }
  // Command 40033 is the only one here given two different bitmaps, 40133 and 40033; each table
  // row uses one bitmap for both.
  kit::menu_set_bitmaps(40033, menu_bitmap(40133), menu_bitmap(40033));
  // Each listed id is looked up in tips and gets the text of its matching entry; every listed id
  // has one, so all nine get a tip.
  for (int id : {40038, 40005, 40004, 40036, 40006, 40102, 40021, 40035, 40032}) {
    static const std::pair<int, const char*> tips[] = {
        {40038, "Import Tarn binary file *.trn from SD card"},
        {40005, "Open .TRX file(s)"},
        {40004, "Import from other text file"},
        {40036, "Import DVX instrument *.fpc files"},
        {40006, "Save to .TRX"},
        {40102, "Delete select line"},
        {40021, "Correction for the diurnal variations of the Earth main magnetic field."},
        {40035, "Calc Magnetic susceptibility"},
        {40032, "about TRX-Flux"}};
    for (const auto& t : tips) {
      if (t.first == id) kit::toolbar_set_tip(id, t.second);
    }
  }
  // Commands whose tools are not part of this program yet stay grey.
  for (int id : {40038, 40045, 40034, 40005, 40004, 40036, 40006, 40015, 40027, 40013, 40028, 40014,
                 40046, 40039, 40021, 40035}) {
    // 40039 and 40012 are in this list, but update_line_menus enables them again once a line is
    // shown and its condition holds.
    kit::menu_set_state(id, kit::menu_enabled, 0);
  }

  // Files are read only after the views and menus exist, so a failed read shows its message box
  // over the open main window.
  open_command_line_files(args, open_trn, read_data);
  kit::set_colour_model(24);
  kit::set_graphics_option(3, 3);
  // run_loop runs only while this is false; confirm_exit or the updater command sets it.
  exit_requested = false;
}

void MainProgram::run_loop() {
  while (!exit_requested) handle_message(kit::next_kit_message());
}

// clear_line_views redraws the plot, so it runs before the main window is closed.
void MainProgram::shut_down() {
  // Only the parameter set is stored at exit.
  kp_setting().put_string_value(ST_KPSETTING::ext_par, ext_par().format_ext_params());
  clear_line_views();
  kit::close_main_window();
}

void MainProgram::handle_message(const kit::Message& m) {
  // The sheet and plot handlers see their window's messages first, and the switch below still runs
  // for every message. The plot handler runs only once the plot window has an id (>= 0).
  if (m.window() == sheet_dialog_id) sheet.sheet_message(m.type, m);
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
      // Ids of 100 and above are made current as dialogs, lower ones as plain windows.
      if (m.window() >= 100) {
        kit::dialog_select(m.window());
      } else {
        kit::select_window(m.window());
      }
      if (m.value(1) != show_button) break;
      kit::select_window(tree_pane);
      kit::dialog_select(tree_dialog);
      const int item = kit::tree_selected(tree_control);
      // 0 means no selection, and the two roots hold no line, so nothing is shown.
      if (item == 0 || item == TREE_ROOT_SURVEY || item == TREE_ROOT_BASE) break;
      ST_TRX_LINE* line = nullptr;
      // A line is shown only when the lookup reports success and also returns a line.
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
  // Only a last result of 1 sets the flag; any other answer leaves it unchanged, so 40037 reads
  // the flag after the call to learn the choice.
  if (kit::kit_info(kit::info_last_result) == 1) exit_requested = true;
}

void MainProgram::show_line(ST_TRX_LINE& line) {
  // On a failed load the views are cleared too, so no earlier line stays on show behind the error
  // box.
  if (!process.load_line(line)) {
    clear_line_views();
    kit::message_box(kit::buttons_ok, kit::icon_error, 1, "Not enough memory to show the line.",
                     "TRX-Flux");
    return;
  }
  refresh_line_views();
  kit::menu_set_state(40003, kit::menu_enabled, 1);
  kit::menu_set_state(40016, kit::menu_enabled, 1);
  // 3 sets both flag bits, so both 40039 and 40012 are worked out again for the new line.
  update_line_menus(3);
}

void MainProgram::refresh_line_views() {
  // With no line on show, the sheet and plot get an empty span and show nothing.
  const auto recs = working_records().value_or(std::span<ST_TRX_RECORD>());
  sheet.fill_sheet(recs);
  plot.set_plot_data(recs);
  plot.redraw_plot();
}

void MainProgram::update_line_menus(int flags) {
  const ST_TRX_LINE* w = process.working_line();
  // Bit 1 enables 40039 only for a working line of base kind; with no working line it is disabled.
  // Bit 2 makes 40012 follow whether the records repeat a position.
  if ((flags & 1) != 0)
    kit::menu_set_state(40039, kit::menu_enabled,
                        w != nullptr && w->kind == LINE_KIND_BASE ? 1 : 0);
  if ((flags & 2) != 0)
    kit::menu_set_state(40012, kit::menu_enabled, process.has_repeated_positions() ? 1 : 0);
}

void MainProgram::clear_line_views() {
  // The plot and sheet drop their view of the records before clear_process releases them.
  plot.set_plot_data(std::nullopt);
  plot.redraw_plot();
  sheet.clear_sheet();
  process.clear_process();
  kit::menu_set_state(40003, kit::menu_enabled, 0);
  kit::menu_set_state(40016, kit::menu_enabled, 0);
}

void MainProgram::delete_selected_line() {
  kit::select_window(tree_pane);
  kit::dialog_select(tree_dialog);
  const int item = kit::tree_selected(tree_control);
  if (item == 0 || item == TREE_ROOT_SURVEY || item == TREE_ROOT_BASE) return;
  // When the deleted item is the line on show, the views are cleared first, so the process no
  // longer works on a line that is about to go.
  if (process.source_line() != nullptr && process.source_line()->tree_id == item)
    clear_line_views();
  data.delete_line(item);
}

void MainProgram::set_plot_channel(int command) {
  // Every table entry on the old channel is unticked, then the entry whose command matches sets
  // the channel. The chosen command is ticked even when no entry matches.
  for (const auto& c : plot_channel_table) {
    if (c.channel == plot.channel) kit::menu_set_state(c.command, kit::menu_ticked, 0);
  }
  for (const auto& c : plot_channel_table) {
    if (c.command == command) plot.channel = c.channel;
  }
  kit::menu_set_state(command, kit::menu_ticked, 1);
  // working_records gives an empty optional when no line is on show, so the plot then gets no
  // data.
  plot.set_plot_data(working_records());
  plot.redraw_plot();
}

void MainProgram::dispatch_menu_command(int id) {
  switch (id) {
    case 40019: {
      // Commits the sheet edits: they are read into the working copy, saved to the source line,
      // then redrawn and relabelled. Views and label are refreshed even after a failed save.
      if (!line_on_show()) break;
      sheet.read_sheet_edits();
      if (!process.save_to_line()) {
        kit::message_box(kit::buttons_ok, kit::icon_error, 1,
                         "Not enough memory to save the change.", "TRX-Flux");
      }
      refresh_line_views();
      if (process.source_line() != nullptr) data.update_line_label(*process.source_line());
      break;
    }
    case 40026: {
      kit::select_window(right_pane);
      kit::select_window(sheet_pane);
      kit::dialog_select(sheet_dialog_id);
      std::int32_t first = kit::grid_info(sheet_grid_id, kit::grid_first_sel_row);
      std::int32_t last = kit::grid_info(sheet_grid_id, kit::grid_last_sel_row);
      // Grid rows are 1-based; 0 for both ends means no rows are selected.
      if (first == 0 && last == 0) {
        // No selected rows: the row of the cell cursor, when the user made one current.
        first = last = kit::grid_info(sheet_grid_id, kit::grid_current_row);
      }
      const std::int32_t rows = kit::grid_info(sheet_grid_id, kit::grid_row_count);
      // Rows outside 1..row count, or a reversed pair, remove nothing, but the views are still
      // refreshed. For example, rows 3..5 remove records row_to_index(3)..row_to_index(5).
      if (first >= 1 && first <= last && last <= rows) {
        std::int32_t to = sheet.row_to_index(last);
        process.remove_range(sheet.row_to_index(first), to);
      }
      refresh_line_views();
      break;
    }
    case 40022:
    case 40023:
    case 40025:
    case 40024: {
      // 40022 sorts by position, 40023 by field, 40025 by gradient, and 40024, the remaining case,
      // by time.
      const T_RECORD_COMPARATOR cmp = id == 40022   ? compare_position
                                      : id == 40023 ? compare_field
                                      : id == 40025 ? compare_gradient
                                                    : compare_time;
      process.sort_records(cmp);
      // Only the 40012 state is worked out again after sorting.
      update_line_menus(2);
      refresh_line_views();
      break;
    }
    case 40012:
      process.average_same_points();
      refresh_line_views();
      break;
    case 40044: {
      const std::int32_t mask = column_dialog.show(tree_dialog, sheet);
      // The sheet is rebuilt only when the dialog reports a change; the returned mask is not
      // stored in column_mask.
      if (column_dialog.changed) sheet.init_sheet(mask);
      break;
    }
    case 40043:
    case 40040:
    case 40047:
    case 40041:
    case 40042:
      set_plot_channel(id);
      break;
    case 40017:
      // 40017 and 40018 form a ticked pair: choosing one unticks the other and sets zoom style 1
      // or 2.
      kit::menu_set_state(40018, kit::menu_ticked, 0);
      kit::menu_set_state(40017, kit::menu_ticked, 1);
      plot.zoom.style = 1;
      plot.redraw_plot();
      break;
    case 40018:
      kit::menu_set_state(40018, kit::menu_ticked, 1);
      kit::menu_set_state(40017, kit::menu_ticked, 0);
      plot.zoom.style = 2;
      plot.redraw_plot();
      break;
    case 40048:
      plot.interpolate_selected();
      break;
    case 40029:
      plot.export_plot(1);
      break;
    case 40030:
      plot.export_plot(0);
      break;
    case 40032:
      about.show(0);
      break;
    case 40007:
      confirm_exit();
      break;
    case 40037: {
      // confirm_exit only ever sets the flag, so a declined exit leaves it false and nothing is
      // launched.
      confirm_exit();
      if (!exit_requested) break;
      const std::string path = program_file_path("Frelvane/frelvane");
      std::string error;
      // An injected launcher is used when set, otherwise the system one.
      ProcessLauncher& l = launcher != nullptr ? *launcher : system_launcher();
      if (!l.start_detached(path, {}, {}, &error)) {
        // A missing or unstartable updater must not end the program as if it had started.
        kit::message_box(kit::buttons_ok, kit::icon_error, 1,
                         "The updater could not be started: " + path + "\n" + error,
                         "Check Update");
        exit_requested = false;
      }
      break;
    }
    case 40102:
      delete_selected_line();
      break;
    default:
      // Any other id counts as a language command when it equals the English command or is at or
      // above the first language command; all other ids are ignored.
      if (id == T_I18N::english_command || id >= T_I18N::first_language_command)
        i18n().switch_language(id);
      break;
  }
}

}  // namespace trx
