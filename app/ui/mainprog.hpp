// The main routine: single instance, the main window with line tree, data sheet and plot, the
// files named on the command line, the one message loop and the line view (which line is on
// show), and the command dispatcher of the menus, accelerators and tool bar.
//
// GUI thread only; one MainProgram for the run. It owns the data model, the sheet, the plot
// and the working copy of the line on show. Openers and the updater launcher are replaceable
// (tests). Failures of commands are shown by the dialogs that run them; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/commandtable.hpp"
#include "app/ui/datasheet.hpp"
#include "app/trxprocess.hpp"
#include "app/ui/trxplot.hpp"
#include "app/ui/wmm.hpp"
#include "kit/message.hpp"
#include "platform/launcher.hpp"
#include "survey/trxdata.hpp"

namespace trx {

// Opens the files named on the command line, in order: a missing file is skipped silently; a
// name whose last three characters, upper-cased, are "TRN" goes to open_trn; any other to
// read_data. The whole argument is used, however long.
void open_command_line_files(const std::vector<std::string>& args,
                             const std::function<void(const std::string&)>& open_trn,
                             const std::function<void(const std::string&)>& read_data);

// The tree sink over tree 1014 of the tree pane (dialog 105).
class TreeView1014 final : public TreeSink {
public:
  int pane = -1;
  void insert_item(std::int32_t root_id, std::int32_t item_id, std::string_view label) override;
  void set_item_label(std::int32_t item_id, std::string_view label) override;
  int delete_item(std::int32_t item_id) override;

private:
  void select() const;
};

struct ProgramEntries;

class MainProgram final {
public:
  // The program over its own command entries (default_program_entries, app/ui/commands.hpp).
  MainProgram();
  // The program over the entries `make_entries` gives for it (tests record the calls).
  explicit MainProgram(const std::function<ProgramEntries(MainProgram&)>& make_entries);
  MainProgram(const MainProgram&) = delete;
  MainProgram& operator=(const MainProgram&) = delete;

  // Replaceable services.
  std::function<void(const std::string&)> open_trn;  // SD-card import with a file name (default:
                                                     // its command's entry with that file listed)
  std::function<void(const std::string&)>
      read_data;  // native data file into the model (default: the native readers, a failure shown)
  ProcessLauncher* launcher = nullptr;  // nullptr: the system's

  // Start-up: the main window, panes, settings, sheet columns, pictures, command-line files.
  // `args` are the arguments after the program name.
  void start(const std::vector<std::string>& args);
  // The message loop until exit_requested; then "ExtPar" is written when this run changed the
  // parameter set, and the window closed.
  void run_loop();
  // Handles one message as the loop does.
  void handle_message(const kit::Message& m);
  void shut_down();

  // Runs the command's row of `commands` (nothing for an id without a row).
  void dispatch_menu_command(int id);
  void confirm_exit();
  // The session manager's request to end the session: the exit question when the program may
  // ask, else an exit without it; true when the program ends (the loop then ends as after Exit).
  bool answer_session_end(bool may_ask);
  void show_line(ST_TRX_LINE& line);
  void refresh_line_views();
  void update_line_menus(int flags);
  void delete_selected_line();
  void clear_line_views();

  bool exit_requested = false;
  int tree_pane = -1, right_pane = -1, sheet_pane = -1, plot_window_id = -1;
  std::int32_t column_mask = 0;
  TreeView1014 tree;
  T_TRXDATA data;
  ST_DATASHEET sheet;
  ST_PLOT plot;
  // The geomagnetic model dialog, one for every caller (the diurnal correction and the
  // susceptibility dialogs).
  T_WMMDLG wmm_dialog;

  // The working copy of the line on show.
  ST_PROCESS process;
  bool line_on_show() const { return process.source_line() != nullptr; }

  // Every command of the menus, accelerators and tool bar (app/ui/commands.hpp registers them);
  // its entries own the commands' dialogs. Last, so that they go before what they refer to.
  CommandTable commands;

  // Ticks the plot channel item `command` alone and redraws the plot with its channel.
  void set_plot_channel(int command);
  // The working copy's records; nothing when no line is on show.
  std::optional<std::span<ST_TRX_RECORD>> working_records();

private:
  // The tool-bar tips and the items grey at start, from the command table.
  void apply_command_states();

  // The parameter set's text form as the start left it.
  std::string ext_par_at_start;
};

}  // namespace trx
