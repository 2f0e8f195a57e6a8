// Update states and the notification registry.
#include "updater/core/state.hpp"

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/textutil.hpp"

#include <algorithm>

namespace frelvane {

// Null outside 0 to 13. OnStateChanged uses null to skip the event commands.
const char* UpdateStateName(int state) {
  static const char* const names[] = {
      "UpdateNone",          "UpdateCheckRemote", "UpdateCheckRemoteError",
      "UpdateCheckRemoteOk", "UpdateDownload",    "UpdateDownloadError",
      "UpdateDownloadOk",    "UpdateCheckLocal",  "UpdateCheckLocalError",
      "UpdateCheckLocalOk",  "UpdateCopy",        "UpdateCopyError",
      "UpdateCopyOk",        "UpdateEnd"};
  return state >= 0 && state <= 13 ? names[state] : nullptr;
}

// Splits on blanks with double quotes grouping: a "b c" "" gives a, b c and an empty argument.
// Inside quotes, \" and "" each give one literal quote. Outside quotes a backslash is plain, and
// an unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> argv;
  std::string current;
  bool inQuotes = false;
  bool have = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (inQuotes) {
      if (c == '\\' && i + 1 < command.size() && command[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"' && i + 1 < command.size() && command[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      inQuotes = true;
      have = true;
    } else if (IsBlank(c)) {
      // have separates an empty quoted argument, which is kept, from runs of blanks, which give
      // nothing.
      if (have) argv.push_back(std::move(current));
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have) argv.push_back(std::move(current));
  return argv;
}

RunCommandFn MakeLauncherRunCommand(IProcessLauncher& launcher,
                                    std::function<void(const std::string&)> log) {
  // The launcher is captured by reference and must outlive the returned function. The target
  // argument is ignored, and only a failure to start is logged.
  return [&launcher, log = std::move(log)](const std::string& command, INotifyTarget*, bool wait) {
    LaunchRequest request;
    request.argv = SplitCommandLine(command);
    request.wait = wait;
    const LaunchResult result = launcher.Launch(request);
    if (!result.started && log) log("error[" + command + "] " + result.error);
  };
}

// Duplicates are not checked: a target registered twice gets every call twice until
// UnregisterHostWindow removes all copies of it.
void Notifier::RegisterHostWindow(std::shared_ptr<INotifyTarget> target) {
  if (!target) return;
  std::lock_guard lock(mutex_);
  targets_.push_back(std::move(target));
}

void Notifier::UnregisterHostWindow(const INotifyTarget* target) {
  std::lock_guard lock(mutex_);
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(),
                                [&](const auto& t) { return t.get() == target; }),
                 targets_.end());
}

bool Notifier::IsRegistered(const INotifyTarget* target) const {
  std::lock_guard lock(mutex_);
  return std::any_of(targets_.begin(), targets_.end(),
                     [&](const auto& t) { return t.get() == target; });
}

std::vector<std::shared_ptr<INotifyTarget>> Notifier::Targets() const {
  std::lock_guard lock(mutex_);
  // Callers get a copy, so target callbacks run without the mutex held and may register or
  // unregister targets themselves.
  return targets_;
}

void Notifier::Clear() {
  std::lock_guard lock(mutex_);
  targets_.clear();
}

void Notifier::AttachTo(DownLoadList& list, Config* config, RunCommandFn runCommand) {
  {
    std::lock_guard lock(mutex_);
    // These are set under the mutex because OnStateChanged reads them on whatever thread changes
    // the list's state.
    config_ = config;
    runCommand_ = std::move(runCommand);
  }
  // The hook captures this, so the Notifier must outlive the list's use of the hook.
  list.SetStateHook([this](DownLoadList& l, int state, INotifyTarget* owner) {
    OnStateChanged(l, state, owner);
  });
}

void Notifier::OnStateChanged(DownLoadList& list, int state, INotifyTarget* owner) {
  // The state is already stored: a target reading it, or the properties, while handling the
  // state message sees the new value.
  const int count = list.GetCount();
  const auto targets = Targets();
  // Every target gets the properties before any target gets the state message. Only targets that
  // want state messages get OnState.
  for (const auto& t : targets) t->OnProperties(state, count);
  for (const auto& t : targets) {
    if (t->WantsStateMessages()) t->OnState(state, count);
  }
  const char* name = UpdateStateName(state);
  if (!name) return;
  Config* config;
  RunCommandFn run;
  {
    std::lock_guard lock(mutex_);
    config = config_;
    run = runCommand_;
  }
  if (!config || !run) return;
  // The ini keys are the state names, e.g. "UpdateCopyOk". The UpdateEvent command runs without
  // waiting, then the UpdateEventWaitClose command runs and is waited for; both may run for one
  // state.
  const std::string command = config->GetIniValue("UpdateEvent", name);
  if (!command.empty()) run(command, owner, false);
  const std::string waited = config->GetIniValue("UpdateEventWaitClose", name);
  if (!waited.empty()) run(waited, owner, true);
}

std::string Notifier::ForRegistered(const std::string& text) const {
  // Every occurrence of the program folder is removed, then the text is cut to kHostTextUnits
  // UTF-16 units.
  const std::string without = appDir_.empty() ? text : ReplaceAll(text, appDir_, "");
  return CutToUtf16Units(without, kHostTextUnits);
}

void Notifier::NotifyLog(const std::string& text) {
  // URL userinfo is scrubbed before the folder is stripped and the text cut.
  const std::string scrubbed = ForRegistered(ScrubUrlUserinfo(text));
  for (const auto& t : Targets()) t->OnLog(scrubbed);
}

void Notifier::SendProgress(int finished, int entryCount) {
  for (const auto& t : Targets()) {
    if (t->WantsStateMessages()) t->OnDownloadProgress(finished, entryCount);
  }
}

void Notifier::SendDescriptionToHosts(const std::string& text) {
  if (text.empty()) return;
  for (const auto& t : Targets()) {
    if (t->WantsStateMessages()) t->OnDescription(text);
  }
}

void Notifier::SendStatusText(INotifyTarget* target, const std::string& text, int64_t image) {
  // The marker is removed and userinfo scrubbed for every target. Only registered targets also get
  // the folder stripped and the length cut.
  const std::string cleaned = ScrubUrlUserinfo(ReplaceAll(text, "{zip}{process}", ""));
  if (!target) return;
  target->OnStatusText(IsRegistered(target) ? ForRegistered(cleaned) : cleaned, image);
}

}  // namespace frelvane
