// The program's own commands: exit, check update, delete line, About and the language items.
#include <climits>
#include <string>

#include "app/ui/commands.hpp"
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
bool check_update(MainProgram& p) {
  p.confirm_exit();
  if (!p.exit_requested) return false;
  const std::string path = program_file_path("Frelvane/frelvane");
  std::string error;
  ProcessLauncher& l = p.launcher != nullptr ? *p.launcher : system_launcher();
  if (!l.start_detached(path, {}, {}, &error)) {
    kit::message_box(kit::buttons_ok, kit::icon_error, 1,
                     "The updater could not be started: " + path + "\n" + error, "Check Update");
    p.exit_requested = false;
  }
  return false;
}

}  // namespace

void register_main_commands(CommandTable& table, MainProgram& p) {
  table.add({.id = cmd::exit, .handler = [&p](int) {
               p.confirm_exit();
               return false;
             }});
  table.add({.id = cmd::check_update, .handler = [&p](int) { return check_update(p); }});
  table.add({.id = cmd::delete_line, .handler = [&p](int) {
               p.delete_selected_line();
               return false;
             }});
  table.add({.id = cmd::about,
             .handler =
                 [&p](int) {
                   p.about.show(0);
                   return false;
                 },
             .tip = "about TRX-Flux"});
  const auto language = [](int id) {
    i18n().switch_language(id);
    return false;
  };
  table.add({.id = cmd::english, .handler = language});
  table.add({.id = cmd::first_language, .last_id = INT_MAX, .handler = language});
}

}  // namespace trx
