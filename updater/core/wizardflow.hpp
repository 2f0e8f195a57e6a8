#pragma once
// The page rules of the update wizard without any window: which buttons each page enables for a
// state, when Next moves on, what the empty welcome list says, the tool-tip cut of list cells,
// the wizard picture files tried, and the one finish routine (reboot question, else start the
// application) that the wizard and the single windows share.
// Thread rule: pure functions, any thread; RunFinishRoutine on the thread that may ask questions.
// Ownership: FinishActions borrows its prompter and language.
// Failure: none reported; a missing seam counts as "did not start".

#include "updater/core/language.hpp"
#include "updater/core/seams.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frelvane {

// Button flags of the wizard sheet.
inline constexpr int kButtonsNone = 0;
inline constexpr int kButtonBack = 1;
inline constexpr int kButtonNext = 2;
inline constexpr int kButtonFinish = 4;
inline constexpr int kButtonDisabledFinish = 8;  // Finish shown grey

// Welcome page: Back|Next in the offline-package mode, Next with entries, nothing while the check
// runs, Finish once it failed or found nothing.
int WelcomeButtons(int state, int entryCount, bool offlinePackage);
// Next leaves the welcome page once the check succeeded (state 3 or above).
bool WelcomeCanGoNext(int state);
// The language key of the red line shown where the welcome list is hidden.
std::string WelcomeEmptyListKey(bool elevatedRestart, int state);

// Local-file page: Back|Next while administrator rights are needed; otherwise nothing before the
// check started (state 7), Back|Next after.
int LocalFileButtons(int state, bool adminNeeded);
enum class LocalFileNextAction { RestartElevated, Go, AskCheckAgain };
LocalFileNextAction LocalFileNext(int state, bool adminNeeded);

// Finish page (the last: never Next): a grey Finish while the upgrade runs, Back|Finish once it
// succeeded (state 12), Finish alone once it failed (state 11: nothing was changed, the next run
// retries).
int FinishButtons(int state);
// The upgrade's end notices (Run box, automatic finish) count only after a successful upgrade:
// a failed one must neither finish by itself nor offer to start the program.
bool FinishTakesUpgradeEnd(int state);

// The tool tip of a list cell: none for an empty text; longer than 79 characters cut to the first
// 75 and "... ".
std::optional<std::string> ListToolTip(const std::string& text);

// The files tried for a wizard picture, in order: <appDir><base>.bmp, .jpg, .gif, .png.
std::vector<std::string> WizardImageCandidates(const std::string& appDir, const std::string& base);

// What the finish routine may do; every seam is faked in tests.
struct FinishActions {
  IPrompter* prompter = nullptr;        // the reboot question (null: answered No)
  const CLanguage* language = nullptr;  // null: English
  bool rebootNeeded = false;            // an entry asked for a restart of the computer
  std::function<bool()> restartComputer;
  std::function<bool()> runMainApplication;
};
enum class FinishOutcome { RebootRequested, RebootDeclined, ApplicationStarted, Nothing };

// With rebootNeeded: asks, and on Yes restarts the computer (the application is not started);
// otherwise starts the application when runApplication.
FinishOutcome RunFinishRoutine(const FinishActions& actions, bool runApplication);

}  // namespace frelvane
