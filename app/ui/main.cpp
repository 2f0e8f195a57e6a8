// TRX-Flux entry point: one running copy per user; the main window until the user ends it.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "app/ui/mainprog.hpp"
#include "kit/end_requests.hpp"
#include "kit/kit.hpp"
#include "platform/single_instance.hpp"

int main(int argc, char** argv) {
  // A second start ends at once, without a window or a message.
  if (trx::single_instance_guard("TRX-Flux_Mutex")) return 0;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  kit::start_kit();
  {
    trx::MainProgram program;
    {
      // A kill, a closed terminal, Ctrl+C and a logout ask the exit question as the close
      // button does, and an exit then stores the settings as any exit does. In force before the
      // window shows, so that no signal finds the program without it.
      kit::EndRequests end_requests(
          [&program](bool may_ask) { return program.answer_session_end(may_ask); });
      program.start(args);
      program.run_loop();
    }
    program.shut_down();
  }
  kit::stop_kit();
  trx::single_instance_guard(std::nullopt);
  return 0;
}
