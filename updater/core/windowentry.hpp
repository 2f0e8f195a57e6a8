#pragma once
// The door between the updater program and its windows. The program links only the core; the
// windows (Qt Widgets) live in a shared library of our own, `libfrelvane_ui.so`, beside the
// program, which the program opens with dlopen only when a window or a message box is needed, so
// the windowless roads and a start with nothing to show never load Qt.
//
// The library exports one C function, `frelvane_window_entry` (WindowEntryFunction), returning a
// WindowEntry whose `version` must equal kWindowEntryVersion. The library does not link the core:
// its core symbols bind to the program's copy (the program exports them), so the library shares
// the program's configuration, language, restart flag and locks.
//
// Adding a window: add a function pointer at the end of WindowEntry, raise kWindowEntryVersion,
// fill the pointer in updater/ui/windowentry.cpp, and call it from the program through
// WindowLibrary::Entry(). Types cross the door by C++ value or pointer (one compiler, one
// standard library); the program and the library are always built together.
//
// Thread rule: WindowLibrary may be asked from any thread (the first call loads, under a mutex);
// what the entry's functions allow is stated with each. Ownership: the library stays loaded until
// the process ends. Failure: Entry() answers null and error() says why (missing file, unresolved
// symbol, wrong version).

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/status.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace frelvane {

// What the .NET installer dialog works with. Of the context: config and language (null: English).
struct DotNetDialogServices : ServiceContext {
  IElevation* elevation = nullptr;
  // Downloads url into target, reporting progress to window; Ok, or why it failed.
  std::function<Status(INotifyTarget* window, const std::string& url, const std::string& target)>
      download;
};

class CUpdateApp;
class Notifier;
class OfflinePackage;

// What the update wizard works with: the context (its notifier is the registry the single windows
// register with) and the application object's workers and actions.
struct WizardWindowServices : ServiceContext {
  CUpdateApp* app = nullptr;
  OfflinePackage* package = nullptr;  // the offline update package dialog's writer
  bool offlinePackage = false;        // the run installs an offline package: its page comes first
};

// What the minimal window works with: the context (the window registers itself with its notifier
// for the state messages) and the application object.
struct MostSimpleWindowServices : ServiceContext {
  CUpdateApp* app = nullptr;
  INotifyTarget* host = nullptr;  // the host window of the run, if any
};

// What the tray notifier works with: the context and the application object.
struct TrayWindowServices : ServiceContext {
  CUpdateApp* app = nullptr;
  INotifyTarget* host = nullptr;
};

inline constexpr int kWindowEntryVersion = 5;
inline constexpr char kWindowLibraryFile[] = "libfrelvane_ui.so";
inline constexpr char kWindowEntrySymbol[] = "frelvane_window_entry";

struct WindowEntry {
  int version = 0;
  // The windowed prompter: message boxes shown on the GUI thread (the Qt application is made on
  // first use, on the main thread). log receives what a windowless answer would log.
  std::unique_ptr<IPrompter> (*makePrompter)(std::function<void(const std::string&)> log) = nullptr;
  // Shows the .NET installer dialog for address and version text, modal (main thread).
  void (*showInstaller)(const DotNetDialogServices& services, const std::string& address,
                        const std::string& versionText) = nullptr;
  // Shows the update wizard, modal, until it closes (main thread).
  void (*showWizard)(const WizardWindowServices& services) = nullptr;
  // Shows the skinned window of the skin folder, modal, until it closes (main thread); false
  // (nothing shown) when the skin cannot be loaded.
  bool (*showSkinWindow)(const WizardWindowServices& services, const std::string& folder) = nullptr;
  // Shows the minimal window in mode 0 (update), 1 (check) or 2 (appenter), modal, until its
  // worker has ended (main thread).
  void (*showMostSimple)(const MostSimpleWindowServices& services, int mode) = nullptr;
  // Runs the tray notifier until it ends (main thread).
  void (*runTrayNotifier)(const TrayWindowServices& services) = nullptr;
  // Ends the Qt application object, if one was made, once no window is open any more (main
  // thread). Qt's own globals end among the exit handlers, so the object must end before.
  void (*endApplication)() = nullptr;
};

extern "C" {
using WindowEntryFunction = const WindowEntry*();
}

// Whether a display is there to show windows on (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool DisplayAvailable();

// Opens the window library of one folder on first use. Its windows' application object ends
// with this object (made and ended on the main thread), so that it ends before the program does.
class WindowLibrary {
public:
  explicit WindowLibrary(std::string folder);  // the folder of the program
  ~WindowLibrary();
  WindowLibrary(const WindowLibrary&) = delete;
  WindowLibrary& operator=(const WindowLibrary&) = delete;

  // The entry, loading the library on the first call; null when it cannot be loaded.
  const WindowEntry* Entry();
  // Why Entry() answered null ("" before the first call or after success).
  std::string error() const;
  // The library's full path.
  std::string path() const;

private:
  void Load();

  std::string folder_;
  mutable std::mutex mutex_;
  bool tried_ = false;
  const WindowEntry* entry_ = nullptr;
  std::string error_;
};

}  // namespace frelvane
