/*
 * Maps the ordered update states to wizard button flags and page decisions using plain
 * comparisons, so each rule depends on the order of the state constants. RunFinishRoutine is the
 * only function with effects: it asks the reboot question through the prompter and calls the
 * restart or run seams.
 */
#include "updater/core/wizardflow.hpp"

#include "updater/core/state.hpp"

namespace frelvane {

int WelcomeButtons(int state, int entryCount, bool offlinePackage) {
  // The offline-package mode wins over everything else, even an empty list or a failed check.
  if (offlinePackage) return kButtonBack | kButtonNext;
  if (entryCount > 0) return kButtonNext;
  // States below UpdateCheckRemoteError mean the check is still running; from there on, an empty
  // list offers only Finish.
  if (state < UpdateCheckRemoteError) return kButtonsNone;
  return kButtonFinish;
}

bool WelcomeCanGoNext(int state) { return state >= UpdateCheckRemoteOk; }

std::string WelcomeEmptyListKey(bool elevatedRestart, int state) {
  if (elevatedRestart) return LanguageKey("continue update as administrator");
  // Any other state, including a check that is still running, selects the download-error text.
  if (state == UpdateCheckRemoteOk) return LanguageKey("Find no file need to upgraded.");
  return LanguageKey("error when download the list file.");
}

int LocalFileButtons(int state, bool adminNeeded) {
  if (adminNeeded) return kButtonBack | kButtonNext;
  return state < UpdateCheckLocal ? kButtonsNone : kButtonBack | kButtonNext;
}

LocalFileNextAction LocalFileNext(int state, bool adminNeeded) {
  if (adminNeeded) return LocalFileNextAction::RestartElevated;
  if (state >= UpdateCheckLocalOk) return LocalFileNextAction::Go;
  return LocalFileNextAction::AskCheckAgain;
}

int FinishButtons(int state) {
  // This test comes before the ordered comparison so that a failed copy gets a usable Finish
  // rather than the grey one given to states below UpdateCopyOk.
  if (state == UpdateCopyError) return kButtonFinish;
  return state < UpdateCopyOk ? kButtonDisabledFinish : kButtonBack | kButtonFinish;
}

bool FinishTakesUpgradeEnd(int state) { return state == UpdateCopyOk; }

std::optional<std::string> ListToolTip(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Example: a 100-character text gives its first 75 characters plus "... ", 79 in all, while a
  // text of exactly 79 stays whole. Sizes are counted in bytes, so a multi-byte character may be
  // cut.
  if (text.size() > 79) return text.substr(0, 75) + "... ";
  return text;
}

std::vector<std::string> WizardImageCandidates(const std::string& appDir, const std::string& base) {
  std::string dir = appDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::vector<std::string> paths;
  for (const char* ext : {".bmp", ".jpg", ".gif", ".png"}) paths.push_back(dir + base + ext);
  return paths;
}

FinishOutcome RunFinishRoutine(const FinishActions& actions, bool runApplication) {
  const CLanguage& language = actions.language ? *actions.language : EnglishLanguage();
  if (actions.rebootNeeded) {
    const std::string text = language.Translate(
        "MAIN",
        "Upgrade task is completed, this upgrade need to restart your computer, \nAre you sure?");
    const bool yes =
        actions.prompter && actions.prompter->AskYesNo(text, language.Translate("MAIN", "Frelvane"),
                                                       Answer::No) == Answer::Yes;
    if (!yes) return FinishOutcome::RebootDeclined;
    // A Yes returns RebootRequested even without a restartComputer seam, and its bool result is
    // ignored. On this path the application is never started.
    if (actions.restartComputer) actions.restartComputer();
    return FinishOutcome::RebootRequested;
  }
  // A missing runMainApplication, or one that returns false, gives Nothing.
  if (runApplication && actions.runMainApplication && actions.runMainApplication()) {
    return FinishOutcome::ApplicationStarted;
  }
  return FinishOutcome::Nothing;
}

}  // namespace frelvane
