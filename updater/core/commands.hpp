#pragma once
// Update commands: the one way a program is started on behalf of an update (RunCommand), and
// command files, XML documents whose elements are steps (run, ren/rename, kill, path, del,
// shortcut, ini) run depth first, a node's own step before its children.
// Reading a command file is a pure function of bytes (ParseCommandFile); running its steps reaches
// programs only through the launcher, processes through the process table and windows through
// the notifier. Every path a command file names must resolve inside the application folder or a
// macro folder (ResolveContainedPath); a refused step does nothing and logs "refused[...]".
// Programs start with an argument vector, never through a shell.
// Thread rule: a CommandRunner may be used from several threads at once; steps of one command
// file run in order on the calling thread.
// Ownership: the services outlive the runner.
// Failure: steps report no failure but a log line with the errno text; a command file that does
// not parse runs nothing; RunCommand returns false when nothing was started. A command file that
// is already running on this thread (same canonical path), or one started from command files
// nested kMaxCommandFileDepth deep, is not started: one log line names it and the caller goes on.

#include "updater/core/config.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/processtable.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

// Wait rule of a command file's waitclose: a text beginning with "n" never waits; otherwise it
// waits when the lower-cased text contains "1", "y" or "t".
bool CommandWaitText(std::string_view text);

// One step of a command file, with the attributes it uses (missing ones are empty).
struct CommandStep {
  enum class Kind { Run, Rename, Kill, Path, Del, Shortcut, Ini };
  Kind kind = Kind::Run;
  std::string file, param, workpath, waitclose;  // run; file also kill, del, shortcut, ini
  std::string source, target;                    // ren, rename
  std::string path;                              // path (name, else the element's text), del
  std::string shortcut, shortcuticon, iconindex;
  std::string app, key, value;
  bool operator==(const CommandStep&) const = default;
};

// How many command files may run inside one another (a command file started from a command file
// started from ...); the elements nested inside one file are not limited.
inline constexpr std::size_t kMaxCommandFileDepth = 8;

// A path element's text longer than this names no folder (the step is skipped).
inline constexpr std::size_t kMaxStepTextBytes = 4096;

// The steps of a command file in the order they run; nullopt when the bytes are no well-formed XML.
// Element and attribute names compare case-sensitively; a ren or rename element with an empty
// source or target is no step and its children are skipped.
std::optional<std::vector<CommandStep>> ParseCommandFile(std::string_view bytes);

// Of the context: config, folders, notifier (status texts go through it when set) and language
// (null: texts stay in English).
struct CommandServices : ServiceContext {
  IProcessLauncher* launcher = nullptr;
  IProcessTable* processes = nullptr;  // default: the real /proc table
  std::chrono::milliseconds killGrace = kCloseGrace;
};

class CommandRunner final {
public:
  explicit CommandRunner(CommandServices services);

  // Starts file with parameters (split into words, never through a shell) in workingFolder (empty:
  // the file's folder); file may hold folder macros and be relative to the application folder.
  // An ".xml" file runs as a command file instead. A missing file is skipped silently; a file that
  // is not executable is opened with xdg-open. With wait, returns after the program ended.
  // confined: file must resolve inside the allowed folders (callers whose path comes from a list
  // or command file); local ini callers pass false. True when a program started or a command file
  // was read.
  bool RunCommand(const std::string& file, const std::string& workingFolder,
                  const std::string& parameters, INotifyTarget* window, bool wait,
                  bool confined = false);

  // RunCommand (not confined, not waited) with every program it starts, a command file's run steps
  // included, running as user.
  bool RunCommandAs(const std::string& file, const std::string& workingFolder,
                    const UserIdentity& user);

  // Reads the command file at path and runs its steps; false when it cannot be read or parsed.
  bool RunCommandFile(const std::string& path, INotifyTarget* window);
  // Runs parsed steps.
  void RunSteps(const std::vector<CommandStep>& steps, INotifyTarget* window);

  // The event-command runner for Notifier::AttachTo: the command text split into words, the first
  // being the program (a local ini text: not confined), through RunCommand.
  RunCommandFn EventRunner();

private:
  void RunStep(const CommandStep& step, INotifyTarget* window);
  std::optional<std::string> Contained(const CommandStep& step, const std::string& path);
  bool Launch(const std::string& file, const std::string& workingFolder,
              const std::vector<std::string>& args, const std::string& parameters,
              INotifyTarget* window, bool wait);
  void WriteIni(const std::string& file, const std::string& app, const std::string& key,
                const std::string& value);
  void Status(INotifyTarget* window, const std::string& text, int64_t image = 1);
  std::string Tr(const std::string& key) const;
  std::string Fmt(const std::string& key, const std::vector<FormatArg>& args) const;

  CommandServices s_;
};

}  // namespace frelvane
