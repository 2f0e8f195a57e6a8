// The program's own commands: exit, check update, delete line, About and the language items.
#include "app/ui/maincommands.hpp"

#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "app/ui/aboutdlg.hpp"
#include "app/ui/mainprog.hpp"
#include "frame/ui/trxlang.hpp"
#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {
namespace {

// Asks the exit question; on Yes starts the updater. A missing or unstartable updater must not
// end the program as if it had started: the failure is shown and the program keeps running.
void check_update(MainProgram& p) {
  p.confirm_exit();
  if (!p.exit_requested) return;
  const std::string path = program_file_path("Frelvane/frelvane");
  std::string error;
  ProcessLauncher& l = p.launcher != nullptr ? *p.launcher : system_launcher();
  if (!l.start_detached(path, {}, {}, &error)) {
    kit::message_box(kit::buttons_ok, kit::icon_error, 1,
                     "The updater could not be started: " + path + "\n" + error, "Check Update");
    p.exit_requested = false;
  }
}

}  // namespace

MainEntries default_main_entries(MainProgram& p) {
  auto about = std::make_shared<T_ABOUTDLG>();
  return {.confirm_exit = [&p] { p.confirm_exit(); },
          .check_update = [&p] { check_update(p); },
          .delete_line = [&p] { p.delete_selected_line(); },
          .about = [about](int parent) { about->show(parent); },
          .switch_language = [](int id) { i18n().switch_language(id); }};
}

void register_main_commands(CommandTable& table, MainProgram&, MainEntries e) {
  table.add({.id = cmd::exit, .handler = without_change(std::move(e.confirm_exit))});
  table.add({.id = cmd::check_update, .handler = without_change(std::move(e.check_update))});
  table.add({.id = cmd::delete_line,
             .handler = without_change(std::move(e.delete_line)),
             .tip = cmd::delete_line});
  table.add({.id = cmd::about,
             .handler = without_change([run = std::move(e.about)] { run(0); }),
             .tip = cmd::about});
  const auto language = [run = std::move(e.switch_language)](int id) {
    run(id);
    return false;
  };
  table.add({.id = cmd::english, .handler = language});
  table.add({.id = cmd::first_language, .last_id = INT_MAX, .handler = language});
}

}  // namespace trx
