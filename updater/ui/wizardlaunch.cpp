/*
 * Builds and runs the update wizard and the offline package dialog from the services handed over
 * through the window entry. ShowUpdateWizard copies the shared context into the sheet's page and
 * download services. It then binds each page action to a task of the borrowed application object
 * and runs the sheet until restart. The package dialog gets the same context plus the package
 * maker.
 */
#include "updater/ui/wizardlaunch.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/package.hpp"
#include "updater/core/updateapp.hpp"
#include "updater/ui/makepackagedialog.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/updatesheet.hpp"

namespace frelvane {

void RunMakePackageDialog(const WizardWindowServices& w, QWidget* owner) {
  auto m = WithContext<MakePackageServices>(w);
  m.package = w.package;
  CDialogMakeUpdatePackeg dialog(m, owner);
  dialog.OnInitDialog();
  dialog.exec();
}

void ShowUpdateWizard(const WizardWindowServices& w) {
  EnsureApplication();
  CUpdateApp& app = *w.app;
  UpdateSheetServices s;
  s.pages = WithContext<WizardServices>(w);
  s.download = WithContext<DownloadPageServices>(w);
  WizardServices& p = s.pages;
  p.elevatedRestart = w.config->IsElevatedCopy();
  p.offlinePackage = w.offlinePackage;
  // These lambdas hold app by reference; that holds up because the sheet is built, run and
  // destroyed inside this call.
  p.check = [&app](INotifyTarget* page) { app.check().CheckThreadProc(page, true); };
  p.localCheck = [&app](INotifyTarget* page) { app.localCheck().LocalCheckThreadProc(page, true); };
  p.upgrade = [&app](INotifyTarget* page) { app.upgrade().FinishThreadProc(page, true); };
  p.adminNeeded = [&app] { return app.localCheck().AdminNeeded(); };
  p.clearAdminNeeded = [&app] { app.localCheck().ClearAdminNeeded(); };
  p.restartElevated = [&app] { return app.upgrade().RestartAsAdministrator(true); };
  p.restartComputer = [&app] { return app.upgrade().RestartWindows(); };
  p.runMainApplication = [&app] { return app.dotNet().RunMainApplication(true); };
  // Captures w by copy, so the callback keeps its own pointers; a failed BuildEntryInfo gives an
  // empty string, which the welcome page's menu treats as no information.
  p.entryInfo = [w](int row) {
    std::string info;
    if (!BuildEntryInfo(*w.list, row, w.folders, info, *w.language)) info.clear();
    return info;
  };
  s.download.scheduler = &app.scheduler();
  s.makePackage = [w](QWidget* owner) { RunMakePackageDialog(w, owner); };
  CUpdateSheet sheet(std::move(s));
  // The first page gets its OnInitDialog and OnSetActive before the sheet is run.
  sheet.SetActivePage(0);
  ExecUntilRestart(sheet);
}

}  // namespace frelvane
