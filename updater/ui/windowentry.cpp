// The window library's entry: what the program may ask of its windows (see
// updater/core/windowentry.hpp). Built into libfrelvane_ui.so beside the program.
#include "updater/core/windowentry.hpp"

#include "updater/ui/dlgdowndotnet.hpp"
#include "updater/ui/dlgmostsimple.hpp"
#include "updater/ui/dlgupdatericon.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/skinlaunch.hpp"
#include "updater/ui/wizardlaunch.hpp"

#include <memory>

namespace frelvane {
namespace {

// Returns a QtPrompter that owns the given log callback.
std::unique_ptr<IPrompter> MakePrompter(std::function<void(const std::string&)> log) {
  return std::make_unique<QtPrompter>(std::move(log));
}

void ShowInstaller(const DotNetDialogServices& services, const std::string& address,
                   const std::string& versionText) {
  // The Qt application must exist before any widget is built; OnInitDialog fills the dialog before
  // exec runs it modally, so this call blocks until the dialog closes.
  EnsureApplication();
  CDlgDownDotnet dialog(services, address, versionText);
  dialog.OnInitDialog();
  dialog.exec();
}

// Filled once during static initialisation, and it carries kWindowEntryVersion beside the function
// pointers.
const WindowEntry kEntry = [] {
  WindowEntry e;
  e.version = kWindowEntryVersion;
  e.makePrompter = &MakePrompter;
  e.showInstaller = &ShowInstaller;
  e.showWizard = &ShowUpdateWizard;
  e.showSkinWindow = &ShowUpdateSkinWindow;
  e.showMostSimple = &ShowMostSimpleWindow;
  e.runTrayNotifier = &RunTrayNotifier;
  e.endApplication = &EndApplication;
  return e;
}();

}  // namespace
}  // namespace frelvane

// C linkage and default visibility keep this name unmangled and exported from the shared library,
// so it can be found by name; the table it points to lives as long as the library is loaded.
extern "C" __attribute__((visibility("default"))) const frelvane::WindowEntry*
frelvane_window_entry() {
  return &frelvane::kEntry;
}
