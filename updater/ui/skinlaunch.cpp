#include "updater/ui/skinlaunch.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/package.hpp"
#include "updater/core/singleworker.hpp"
#include "updater/core/updateapp.hpp"
#include "updater/ui/makepackagedialog.hpp"
#include "updater/ui/skinwindow.hpp"

namespace frelvane {

bool ShowUpdateSkinWindow(const WizardWindowServices& w, const std::string& folder) {
  CUpdateApp& app = *w.app;
  SkinWindowServices s;
  s.config = w.config;
  s.list = w.list;
  s.notifier = w.notifier;
  s.language = w.language;
  s.prompter = w.prompter;
  s.elevatedRestart = w.config->IsElevatedCopy();
  s.folders = w.folders;
  s.steps = SingleWorkerStepsOf(app, *w.list);
  s.adminNeeded = [&app] { return app.localCheck().AdminNeeded(); };
  s.clearAdminNeeded = [&app] { app.localCheck().ClearAdminNeeded(); };
  s.restartElevated = [&app] { return app.upgrade().RestartAsAdministrator(true); };
  s.restartComputer = [&app] { return app.upgrade().RestartWindows(); };
  s.runMainApplication = [&app] { return app.dotNet().RunMainApplication(true); };
  s.makePackage = [w](QWidget* owner) {
    MakePackageServices m;
    m.config = w.config;
    m.updateList = w.list;
    m.language = w.language;
    m.folders = w.folders;
    m.package = w.package;
    CDialogMakeUpdatePackeg dialog(m, owner);
    dialog.OnInitDialog();
    dialog.exec();
  };
  return ShowSkinWindow(std::move(s), folder);
}

}  // namespace frelvane
