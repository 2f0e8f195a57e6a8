#pragma once
// The updater's application object: the start-up steps after the configuration (offline package,
// old files, the saved list of an elevated restart) and the run modes, each a complete road. The
// windowless roads (check, silent, appenter without window, uninstall, temp clean-up, list
// prefetch) run here on the calling thread; the roads that show a window call the windows the
// program hands in (none: the road logs that it needs a display and ends). The roads that change
// the installation or its temp area (the update window, the silent road, the offline package,
// uninstall, temp clean-up) hold the installation guard and the temp-area guard while they run
// (see updateguard.hpp), so a second updater of the installation, of any session or user, never
// writes the same files: it says so and ends.
// Thread rule: the main thread only; the roads join every worker they start.
// Ownership: the services outlive the object; the object owns the check, scheduler, local check,
// upgrade tasks, commands and .NET requirement it builds from them.
// Failure: the single steps report their own failures; every road ends, and the exit code is the
// number of entries left in the update list, clamped to 255.

#include "updater/core/commandline.hpp"
#include "updater/core/commands.hpp"
#include "updater/core/config.hpp"
#include "updater/core/dotnet.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/language.hpp"
#include "updater/core/listfetch.hpp"
#include "updater/core/localcheck.hpp"
#include "updater/core/package.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/updateguard.hpp"
#include "updater/core/upgrade.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace frelvane {

class HostConnection;

// The windows of the windowed roads.
struct AppWindows {
  // The wizard, the skinned or the minimal window, as [Frelvane] Skin chooses.
  std::function<void(INotifyTarget* host)> showUpdateUI;
  // The minimal window in mode 1 (check) or 2 (appenter).
  std::function<void(INotifyTarget* host, int mode)> showMostSimple;
  std::function<void()> showTrayIcon;
  // The wizard of an offline package: its package page first, then the local-file check and the
  // upgrade tasks.
  std::function<void(INotifyTarget* host)> showPackage;
  // The .NET installer dialog (address, version text).
  std::function<void(const std::string& address, const std::string& versionText)> showInstaller;
};

// What the host's window says about the run, read between the steps of the silent road.
struct HostSignals {
  std::function<bool()> exitWhenGone;  // the host asked to end when it is gone, and it is gone
  std::function<bool()> paused;        // the host asks to wait
};

// The context, handed on whole to every part the object builds, and the program's own seams.
struct AppServices : ServiceContext {
  IProcessLauncher* launcher = nullptr;
  IElevation* elevation = nullptr;
  IPower* power = nullptr;
  IProcessTable* processes = nullptr;  // default: the real /proc table
  // The local check's folder rights (see LocalCheckServices); default: the effective ids.
  std::function<int(const std::string& folder)> folderAccess;
  std::string programPath;  // the updater's own program
  ListFetch listFetch;      // lists and signatures of the check
  FileDownload download;    // files of the scheduler
  // Fetches url into target (the prefetch's list and the upgrade's missing sub-lists).
  std::function<bool(const std::string& url, const std::string& target)> fetchFile;
  AppWindows windows;
  std::chrono::milliseconds pausePoll{100};
  // The offline package this program carries: every mode then takes the package road, and no
  // list, file or sub-list is fetched.
  std::optional<PackageArchive> package;
};

inline constexpr int kMaxExitCode = 255;
// How long an elevated copy waits for the guards of the run that started it, which ends once the
// copy has begun.
inline constexpr std::chrono::seconds kElevatedGuardWait{30};

class CUpdateApp final {
public:
  explicit CUpdateApp(AppServices services);
  ~CUpdateApp();

  // Steps 10 to 12 of the start: state 0, the saved list of an elevated restart, the dispatch.
  // Returns the exit code.
  int Run(const CommandLine& commandLine, INotifyTarget* host, HostSignals signals = {});

  int RunCheckForUpdates(INotifyTarget* host);
  int RunSilentMode(INotifyTarget* host);
  int RunAppEnterMode(const std::string& mode, INotifyTarget* host);
  int PromptAfterCheck(const std::string& mode, INotifyTarget* host);
  void RunUninstall();
  void RunListPrefetch();
  // Installs the offline package: with a display through its wizard, else windowless as the
  // silent road ends (state 13, the application started).
  int RunPackageRoad(INotifyTarget* host);
  void DeleteTemporaryFiles();
  void EmptyTemp();
  // The update window ([Frelvane] Skin chooses which), under the installation and temp-area
  // guards; its stop request is cleared once it has closed. False (no window) when another process
  // updates the installation or uses its temp area: a box says so.
  bool ShowUpdateUI(INotifyTarget* host);

  // Resolves a copy phase an earlier process left unfinished (updater/core/copyjournal.hpp), so
  // the installation is wholly old or wholly new before anything else runs; where this process
  // lacks the rights, through the elevated copy. False when the road must not run: the elevated
  // copy resolves it, or it could not be resolved (said in the log and a box) and the application
  // is not started on a mix of old and new files.
  bool RecoverInterruptedCopy();

  int ExitCode() const;
  // Loads and deletes the saved list when this is an elevated restart; an ordinary start (never
  // the list prefetch) deletes one saved before this run began, unless a run that holds the
  // temp-area guard may still hand it to its elevated copy.
  void TakeSavedList(bool elevatedRestart);

  UpdateCheck& check() { return *check_; }
  DownloadScheduler& scheduler() { return *scheduler_; }
  DotNetRequirement& dotNet() { return *dotNet_; }
  CommandRunner& commands() { return *commands_; }
  UpgradeTasks& upgrade() { return *upgrade_; }
  LocalCheck& localCheck() { return *localCheck_; }
  // The run's stop request, which the update windows set when they are cancelled or closed.
  StopRequest* stop() const { return s_.stop; }

private:
  // The guards a road that changes the installation or its temp area holds while it runs.
  struct RoadGuards {
    UpdateGuard installation;
    UpdateGuard tempArea;
  };
  // Both guards; nullopt when another process holds one (said in a box when tell, and in the log).
  // An elevated copy waits for the run that started it.
  std::optional<RoadGuards> TakeRoadGuards(bool tell);
  // The temp-area guard; holder names the installation of another process that holds it.
  std::optional<UpdateGuard> TakeTempAreaGuard(std::chrono::milliseconds wait, std::string& holder);
  void SayUpdateRunning(const std::string& holder, bool tell);
  bool StopRoad(INotifyTarget* host);
  void Status(INotifyTarget* host, const std::string& text);
  enum class AdminRestart { NotNeeded, Started, Refused };
  // Starts the elevated copy when the local check found files that need administrator rights.
  AdminRestart RestartAsAdminWhenNeeded(INotifyTarget* host);
  void EndRoad(bool runApplication, bool showMissing);
  // The silent road from the completed download on (unless end): local-file check, elevated
  // copy, upgrade tasks, then the end of the road with the application started.
  int InstallDownloaded(INotifyTarget* host, bool end);
  void RemoveEntryFiles(const updatefileinfo& entry);
  void RemoveEmptyFolders(const std::string& deletedPath);
  bool DeleteInsideAllowed(const std::string& path);
  std::string Tr(const std::string& key) const;

  AppServices s_;
  bool elevatedRestart_ = false;
  std::string mode_;
  std::filesystem::file_time_type runStart_;
  HostSignals signals_;
  std::unique_ptr<CommandRunner> commands_;
  std::unique_ptr<UpdateCheck> check_;
  std::unique_ptr<DownloadScheduler> scheduler_;
  std::unique_ptr<LocalCheck> localCheck_;
  std::unique_ptr<UpgradeTasks> upgrade_;
  std::unique_ptr<DotNetRequirement> dotNet_;
};

}  // namespace frelvane
