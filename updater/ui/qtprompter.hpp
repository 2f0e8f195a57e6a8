#pragma once
// The windowed prompter: message boxes for the questions and messages of the updater. The Qt
// application is made on first use (so roads that ask nothing never start Qt); a call from another
// thread is carried to the GUI thread and waits for the answer there.
// Thread rule: any thread once the application exists; before that, the main thread only (other
// threads get the windowless answer: the default, and a log line).
// Ownership: the log function outlives the prompter. Failure: none.

#include "updater/core/seams.hpp"
#include "updater/core/windowentry.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class QDialog;

namespace frelvane {

// Runs an update window modally; a restart request meanwhile (the user agreed to continue in an
// elevated copy, from any thread) closes it as its Cancel does, so the elevated copy takes over.
void ExecUntilRestart(QDialog& window);

// Makes the one QApplication of the process when none exists (main thread only), with Qt's own
// texts in the language of the process's language table (read then: it is filled before).
void EnsureApplication();
// Ends the QApplication EnsureApplication made, if any (main thread, no window open). The program
// calls it before main returns; nothing else ends it, since among the exit handlers it would end
// after Qt's globals (Qt itself calls exit() from its event loop when the display goes away).
void EndApplication();

// Waits on the GUI thread until running turns false, serving events meanwhile, so that a question
// the worker asks through the windowed prompter (a blocking call to this thread) is shown and
// answered instead of leaving both threads waiting on each other. Elsewhere it returns at once.
void WaitServingEvents(const std::atomic<bool>& running);

class QtPrompter final : public IPrompter {
public:
  explicit QtPrompter(std::function<void(const std::string&)> log);
  Answer Ask(const std::string& text, const std::string& title, Buttons buttons,
             Answer defaultAnswer) override;
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override;

private:
  bool Ready() const;  // the application exists, or was made now on the main thread

  WindowlessPrompter fallback_;
  std::thread::id mainThread_;
};

}  // namespace frelvane
