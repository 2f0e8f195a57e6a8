// Opens the minimal window and the tray notifier of the program with the application object's
// workers. The application object's header comes before any Qt header (its `signals` name).
#include "updater/core/updateapp.hpp"
#include "updater/core/singleworker.hpp"
#include "updater/ui/dlgmostsimple.hpp"
#include "updater/ui/dlgupdatericon.hpp"
#include "updater/ui/qtprompter.hpp"

#include <QApplication>

namespace frelvane {

void ShowMostSimpleWindow(const MostSimpleWindowServices& w, int mode) {
  EnsureApplication();
  CUpdateApp& app = *w.app;
  auto s = WithContext<MostSimpleServices>(w);
  s.elevatedRestart = w.config->IsElevatedCopy();
  s.check = [&app](INotifyTarget* window) { app.check().CheckThreadProc(window); };
  s.updateWorker = [steps = SingleWorkerStepsOf(app, *w.list)](INotifyTarget* window) {
    SingleWindowWorkerThread(steps, window);
  };
  s.adminNeeded = [&app] { return app.localCheck().AdminNeeded(); };
  s.clearAdminNeeded = [&app] { app.localCheck().ClearAdminNeeded(); };
  s.restartElevated = [&app] { return app.upgrade().RestartAsAdministrator(true); };
  s.runMainApplication = [&app] { return app.dotNet().RunMainApplication(false); };
  s.appEnterContinue = [&app, w] {
    if (IsRestartRequested()) return;
    app.PromptAfterCheck(w.config->dictionary().Get("runmode"), w.host);
  };
  CDlgMostSimple dialog(std::move(s), mode);
  dialog.OnInitDialog();
  dialog.exec();
}

void RunTrayNotifier(const TrayWindowServices& w) {
  EnsureApplication();
  QApplication::setQuitOnLastWindowClosed(false);  // the notifier lives on while hidden
  CUpdateApp& app = *w.app;
  auto s = WithContext<TrayServices>(w);
  s.check = [&app] { app.check().CheckThreadProc(nullptr); };
  s.afterCheck = [&app] { app.DeleteTemporaryFiles(); };
  s.showUpdateUI = [&app, host = w.host] { app.ShowUpdateUI(host); };
  s.resetScheduler = [&app] { app.scheduler().Reset(); };
  CDlgUpdaterIcon window(std::move(s));
  window.OnInitDialog();
  window.RunUntilEnded();
}

}  // namespace frelvane
