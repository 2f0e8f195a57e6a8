/*
 * Connects the skinned window to the application object. Its steps and callbacks are lambdas that
 * capture the application by reference, so the application must outlive the modal run.
 */
#include "updater/ui/skinlaunch.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/singleworker.hpp"
#include "updater/core/updateapp.hpp"
#include "updater/ui/skinwindow.hpp"
#include "updater/ui/wizardlaunch.hpp"

namespace frelvane {

bool ShowUpdateSkinWindow(const WizardWindowServices& w, const std::string& folder) {
  CUpdateApp& app = *w.app;
  // The context services are copied from the wizard services, and the skin-specific callbacks are
  // added below.
  auto s = WithContext<SkinWindowServices>(w);
  s.elevatedRestart = w.config->IsElevatedCopy();
  s.steps = SingleWorkerStepsOf(app, *w.list);
  s.adminNeeded = [&app] { return app.localCheck().AdminNeeded(); };
  s.clearAdminNeeded = [&app] { app.localCheck().ClearAdminNeeded(); };
  s.restartElevated = [&app] { return app.upgrade().RestartAsAdministrator(true); };
  s.restartComputer = [&app] { return app.upgrade().RestartWindows(); };
  // Unlike the minimal window, this passes true to RunMainApplication.
  s.runMainApplication = [&app] { return app.dotNet().RunMainApplication(true); };
  // Captures the services by value, so the settings command can open the package dialog over the
  // window later.
  s.makePackage = [w](QWidget* owner) { RunMakePackageDialog(w, owner); };
  // Returns false, with nothing shown, when the skin folder fails to load.
  return ShowSkinWindow(std::move(s), folder);
}

}  // namespace frelvane
