#pragma once
// Update states, the registry of notification targets (hosts and the updater's own single
// windows), state changes with their event commands, log lines, progress, description and
// status texts.
// Thread rule: every member is safe from any thread; targets are called outside the registry's
// lock in registration order; a target's own calls are serialised by the target.
// Ownership: targets are held by shared_ptr; the Config and launcher outlive the Notifier.
// Failure: a command that cannot start is logged; the state change always completes.

#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace frelvane {

class Config;
class DownLoadList;

enum UpdateState : int {
  UpdateNone = 0,
  UpdateCheckRemote = 1,
  UpdateCheckRemoteError = 2,
  UpdateCheckRemoteOk = 3,
  UpdateDownload = 4,
  UpdateDownloadError = 5,
  UpdateDownloadOk = 6,
  UpdateCheckLocal = 7,
  UpdateCheckLocalError = 8,
  UpdateCheckLocalOk = 9,
  UpdateCopy = 10,
  UpdateCopyError = 11,
  UpdateCopyOk = 12,
  UpdateEnd = 13,
};

// The state's name (also its key in [UpdateEvent] and [UpdateEventWaitClose]); nullptr outside 0..13.
const char* UpdateStateName(int state);

// Texts to registered targets are cut to this many UTF-16 units, at a code-point boundary.
inline constexpr std::size_t kHostTextUnits = 1023;

// Runs an event command (a configured command text), waiting for its end when wait is true.
using RunCommandFn =
    std::function<void(const std::string& command, INotifyTarget* owner, bool wait)>;

// Splits a command text into an argument vector: blanks separate, double quotes group (a quote
// inside is written twice or with a backslash). No shell is involved.
std::vector<std::string> SplitCommandLine(const std::string& command);

// The argv launcher as event-command runner; failures go to log.
RunCommandFn MakeLauncherRunCommand(IProcessLauncher& launcher,
                                    std::function<void(const std::string&)> log);

class Notifier final {
public:
  explicit Notifier(std::string appDir) : appDir_(std::move(appDir)) {}

  // Registered targets receive texts with the application folder removed and cut to 1023 units.
  void RegisterHostWindow(std::shared_ptr<INotifyTarget> target);
  // Every occurrence of the target leaves the registry.
  void UnregisterHostWindow(const INotifyTarget* target);
  bool IsRegistered(const INotifyTarget* target) const;
  std::vector<std::shared_ptr<INotifyTarget>> Targets() const;
  void Clear();

  // Installs the state hook on the list: each SetState sets the properties on every target, sends
  // the state to targets wanting state messages, then runs [UpdateEvent] and
  // [UpdateEventWaitClose] commands of the state (config may be null: no commands).
  void AttachTo(DownLoadList& list, Config* config, RunCommandFn runCommand);
  void OnStateChanged(DownLoadList& list, int state, INotifyTarget* owner);

  // Log line to every target (1975).
  void NotifyLog(const std::string& text);
  // Download progress to targets wanting state messages (1976).
  void SendProgress(int finished, int entryCount);
  // The whole description to targets wanting state messages, when not empty (1977).
  void SendDescriptionToHosts(const std::string& text);
  // Status text (1040) to one target: "{zip}{process}" removed; a registered target gets the text
  // without the application folder and cut, an unregistered one the whole text.
  void SendStatusText(INotifyTarget* target, const std::string& text, int64_t image);

  // The text as a registered target receives it.
  std::string ForRegistered(const std::string& text) const;

private:
  std::string appDir_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<INotifyTarget>> targets_;
  Config* config_ = nullptr;
  RunCommandFn runCommand_;
};

}  // namespace frelvane
