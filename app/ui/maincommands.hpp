// The rows of the program's own commands (exit, check update, delete line, About and the
// language items), with the entries they call replaceable (the dispatcher table test records
// the calls).
//
// GUI thread only. The rows refer to the program, which must outlive the table. Nothing fails.
#pragma once

#include <functional>

#include "app/ui/commandtable.hpp"

namespace trx {

class MainProgram;

// The entries the rows call: the exit question; the exit question and then the updater; the
// deletion of the line selected in the tree; the About box over dialog `parent` (0: the main
// window); the language item `id`.
struct MainEntries {
  std::function<void()> confirm_exit;
  std::function<void()> check_update;
  std::function<void()> delete_line;
  std::function<void(int parent)> about;
  std::function<void(int id)> switch_language;
};

// The program's entries; the About box lives as long as the rows.
MainEntries default_main_entries(MainProgram& program);

// The rows over the given entries; none of them refreshes the line views.
void register_main_commands(CommandTable& table, MainProgram& program, MainEntries entries);

}  // namespace trx
