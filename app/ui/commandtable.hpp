// The command table: one row per menu, accelerator or tool-bar command of the main window, with
// its handler, when it is enabled, its tool-bar tip and what the dispatcher refreshes after it.
//
// How to add a command:
//   1. Give it a named id in resources/main/commands/command_ids.hpp (menus.cpp places it in a
//      menu, an accelerator or the tool bar by that name).
//   2. Write `void register_<feature>_commands(CommandTable&, MainProgram&)` in a file of the
//      feature's own (see app/commands.hpp) that adds one row per command:
//        table.add({.id = cmd::decimate,
//                   .handler = [&p](int) { return p.decimate_dialog.show(...) > 0; },
//                   .refresh = Refresh::if_changed});
//      and call it from register_program_commands (app/commands.cpp). A row replaces an earlier
//      row of the same id; a command whose work is still to come is a row with
//      Enabled::pending and no handler, grey from the start.
//   3. Add a row for the command to the dispatcher table test (tests/app/commands_test.cpp).
// How to add a dialog:
//   1. resources/main/dialogs/dialogNNN.hpp: its named ids (namespace trx::<name>_ids); list it
//      in trx_dialog_ids. dialogNNN.cpp: its declaration, built from those names; list it in
//      trx_dialogs and in register_main_dialogs (dialogs.cpp).
//   2. The dialog class derives from GWINTERDLG (frame/ui/gwinterdlg.hpp), sets dialog_id, fills
//      the fields in init() and answers messages in handler(); a failed Status is shown with
//      show_status_box (frame/ui/statusbox.hpp).
//
// GUI thread only. The table owns its rows; handlers capture what they work on by reference and
// must not outlive it. Nothing fails: an id without a row does nothing.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace trx {

// When a command is enabled. The program greys and enables items only by these rules.
enum class Enabled {
  always,              // never greyed by the program
  pending,             // its work is still to come: grey from the start
  base_line_on_show,   // only while a base-station line is on show (grey at start)
  repeated_positions,  // re-evaluated on show and after sorting: the working line repeats a position
};

// What the dispatcher refreshes after the handler (the line views: sheet and plot).
enum class Refresh {
  none,        // the handler redraws what it changed itself
  always,      // refresh the line views after the handler
  if_changed,  // refresh only when the handler returns true
};

// A command's work: gets the command id; returns true when it changed the line on show.
using CommandHandler = std::function<bool(int id)>;

struct CommandRow {
  int id = 0;
  int last_id = 0;           // > id: the row covers every id from id to last_id (language items)
  CommandHandler handler{};  // empty: the command does nothing (pending rows)
  Enabled enabled = Enabled::always;
  std::string_view tip{};  // tool-bar tip set at start; empty: none
  Refresh refresh = Refresh::none;
};

class CommandTable final {
public:
  // Refreshes the line views; called by dispatch after a handler as its row's rule says.
  std::function<void()> refresh_views;

  // Adds a row; an earlier row with the same id is replaced in place.
  void add(CommandRow row);
  // The row of `id`: a row of that single id first, else a row whose range covers it.
  [[nodiscard]] CommandRow* find(int id);
  [[nodiscard]] const CommandRow* find(int id) const;
  [[nodiscard]] std::span<const CommandRow> rows() const { return rows_; }

  // Runs the handler of id's row, then refreshes by the row's rule. False when no row has id.
  bool dispatch(int id) const;

private:
  std::vector<CommandRow> rows_;
};

// True for the rules whose items are grey before any line is shown.
[[nodiscard]] constexpr bool grey_at_start(Enabled e) {
  return e == Enabled::pending || e == Enabled::base_line_on_show;
}

}  // namespace trx
