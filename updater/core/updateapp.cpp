/*
 * Builds the updater's parts from one shared service context and runs the road that the command
 * line's mode chooses, all on the calling thread. The constructor gives each part (commands,
 * scheduler, check, local check, upgrade tasks, .NET requirement) a copy of the context plus its
 * own seams, so every part works on the same list and config. Run first resolves an interrupted
 * copy, then takes either the offline package road or, after handling a saved list, the road for
 * mode_. Roads that change files hold the installation and temp-area guards from TakeRoadGuards
 * for as long as they run. Every road returns ExitCode: the list's entry count, clamped to
 * kMaxExitCode.
 */
#include "updater/core/updateapp.hpp"

#include "updater/core/copyjournal.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/filetree.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/packageinstall.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Renaming the prefetched list is tried up to 10 times, 50 ms apart, so it waits about half a
// second at most.
constexpr int kPrefetchMoveTries = 10;
constexpr std::chrono::milliseconds kPrefetchMoveDelay{50};
// File times may lag the clock by a tick: a list saved this close to the start counts as new.
constexpr std::chrono::seconds kSavedListTolerance{2};

// symlink_status makes a dangling symlink count as existing; an error gives a "not found" status
// and so false.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

// Order matters: commands_ is built before upgrade_ and dotNet_ take its raw pointer, and
// scheduler_ before check_'s callback can reach it.
CUpdateApp::CUpdateApp(AppServices services) : s_(std::move(services)) {
  auto c = WithContext<CommandServices>(s_);
  c.launcher = s_.launcher;
  c.processes = s_.processes;
  commands_ = std::make_unique<CommandRunner>(c);

  auto d = WithContext<SchedulerServices>(s_);
  d.tempArea = s_.config->GetListTempDirectory();
  d.download = s_.download;
  scheduler_ = std::make_unique<DownloadScheduler>(d);

  auto k = WithContext<CheckServices>(s_);
  k.launcher = s_.launcher;
  k.fetch = s_.listFetch;
  k.programPath = s_.programPath;
  // A replaced list makes the scheduler's counters meaningless. The lambda captures this, which
  // holds because the app owns check_.
  k.onListReplaced = [this] { scheduler_->Reset(); };
  if (s_.notifier) {
    // Descriptions reach the hosts only when there is a notifier; otherwise deliverDescription
    // stays empty.
    k.deliverDescription = [n = s_.notifier](const std::string& t) {
      n->SendDescriptionToHosts(t);
    };
  }
  check_ = std::make_unique<UpdateCheck>(k);

  auto l = WithContext<LocalCheckServices>(s_);
  l.processes = s_.processes;
  l.folderAccess = s_.folderAccess;
  localCheck_ = std::make_unique<LocalCheck>(l);

  auto u = WithContext<UpgradeServices>(s_);
  u.commands = commands_.get();
  u.elevation = s_.elevation;
  u.power = s_.power;
  u.fetch = s_.fetchFile;
  upgrade_ = std::make_unique<UpgradeTasks>(u);
  // Config keeps a callback that captures this; the destructor clears it.
  s_.config->SetAdminRestart([this] { return upgrade_->RestartAsAdministrator(false); });

  auto n = WithContext<DotNetServices>(s_);
  n.commands = commands_.get();
  n.showInstaller = s_.windows.showInstaller;
  dotNet_ = std::make_unique<DotNetRequirement>(n);
}

// Clearing the callback stops Config, which outlives the app, from calling into a destroyed
// UpgradeTasks.
CUpdateApp::~CUpdateApp() { s_.config->SetAdminRestart({}); }

std::string CUpdateApp::Tr(const std::string& key) const {
  // A null language falls back to English, and every key is looked up in the MAIN section.
  return (s_.language ? *s_.language : EnglishLanguage()).Translate("MAIN", key);
}

// For example, 300 entries give 255 and 3 entries give 3.
int CUpdateApp::ExitCode() const { return std::min(s_.list->GetCount(), kMaxExitCode); }

void CUpdateApp::TakeSavedList(bool elevatedRestart) {
  const std::string saved = s_.config->GetListTempListPath();
  if (!Exists(saved)) return;
  if (elevatedRestart) {
    // An elevated restart resumes at UpdateDownloadOk only when the list loads with entries. The
    // file is deleted either way, so a later start never takes it again.
    if (s_.list->Load(saved) && s_.list->GetCount() > 0) {
      s_.list->SetState(UpdateDownloadOk, nullptr);
    }
    s_.config->fileSystem().Unlink(saved);
    return;
  }
  // The prefetch never uses the list; an ordinary road removes only one left behind by an earlier
  // run, never one saved since this run began (an elevated copy is being started for it).
  if (mode_ == runmode::kListPrefetch) return;
  std::error_code ec;
  const auto saveTime = fs::last_write_time(saved, ec);
  // The list is kept when its time can't be read, or when it was written within 2 s of this run's
  // start or later. Example: saved 1 s before start is kept; saved 5 s before start may be
  // deleted.
  if (ec || saveTime >= runStart_ - kSavedListTolerance) return;
  // A run that holds the temp-area guard may have saved it for an elevated copy that has not
  // taken it yet (its password may still be asked for): it stays.
  std::string holder;
  // With a zero wait, deletion happens only when no other run holds the temp-area guard right now;
  // the guard stays held while the file is unlinked.
  if (TakeTempAreaGuard(std::chrono::milliseconds(0), holder))
    s_.config->fileSystem().Unlink(saved);
}

int CUpdateApp::Run(const CommandLine& commandLine, INotifyTarget* host, HostSignals signals) {
  // This must be set before TakeSavedList, which compares file times against it.
  runStart_ = fs::file_time_type::clock::now();
  elevatedRestart_ = commandLine.elevatedRestart;
  mode_ = commandLine.mode;
  check_->SetRunMode(mode_);
  signals_ = std::move(signals);
  s_.config->dictionary().SetAt("runmode", mode_);
  // Every road starts from UpdateNone, whatever the list held before.
  s_.list->SetState(UpdateNone, nullptr);
  // An unresolved or handed-off copy phase stops every road before any guard is taken.
  if (!RecoverInterruptedCopy()) return ExitCode();
  if (s_.package) {
    // The "update running" box is shown only when the package has a window; the guards are held
    // until the package road returns.
    const auto guards = TakeRoadGuards(static_cast<bool>(s_.windows.showPackage));
    if (!guards) return ExitCode();
    // The package's own list is the update list; a list saved for an elevated copy is not
    // added to it (the elevated copy prepares the package again).
    s_.config->fileSystem().Unlink(s_.config->GetListTempListPath());
    RunPackageRoad(host);
    return ExitCode();
  }
  TakeSavedList(elevatedRestart_);
  // After an elevated restart whose saved list loaded, the appenter modes skip their own check and
  // fall to the final branch, which opens the update window.
  const bool restarted = elevatedRestart_ && s_.list->GetState() == UpdateDownloadOk;
  using namespace runmode;
  if (mode_ == kListPrefetch) {
    RunListPrefetch();
  } else if (mode_ == kCheckForUpdates) {
    RunCheckForUpdates(host);
    s_.list->SetState(UpdateEnd, nullptr);
    DeleteTemporaryFiles();
  } else if (mode_ == kShowWhenUpdate) {
    // The check runs without a window; the window opens only when the check ended with entries and
    // no restart is requested.
    check_->CheckThreadProc(nullptr);
    if (s_.list->GetCount() > 0 && s_.list->GetState() == UpdateCheckRemoteOk &&
        !IsRestartRequested() && ShowUpdateUI(host)) {
      s_.list->SetState(UpdateEnd, nullptr);
    }
  } else if (mode_ == kTrayIcon) {
    // Tray mode only shows the icon; with no tray window handed in, nothing runs.
    if (s_.windows.showTrayIcon) s_.windows.showTrayIcon();
  } else if (mode_ == kSilence) {
    RunSilentMode(host);
  } else if ((mode_ == kAppEnter || mode_ == kAppEnterNoPrompt) && !restarted) {
    RunAppEnterMode(mode_, host);
  } else if (mode_ == kUninstall) {
    if (const auto guards = TakeRoadGuards(false)) {
      RunUninstall();
      // When a restart is requested, the temp area is left in place.
      if (!IsRestartRequested()) EmptyTemp();
    }
  } else if (mode_ == kEmptyTemp) {
    if (const auto guards = TakeRoadGuards(false)) EmptyTemp();
  } else if (ShowUpdateUI(host)) {
    s_.list->SetState(UpdateEnd, nullptr);
  }
  return ExitCode();
}

bool CUpdateApp::RecoverInterruptedCopy() {
  Config& config = *s_.config;
  // The prefetch changes no installed file and runs beside the update that started it.
  if (mode_ == runmode::kListPrefetch || !Exists(CopyJournalPath(config.GetAppDirectory()))) {
    // With no journal, or in the prefetch, there is nothing to recover.
    return true;
  }
  // An update of this installation in its copy phase right now owns the journal: it is left to
  // it. The guard is let go before the road takes its own (a process cannot take it twice).
  const auto wait = elevatedRestart_ ? std::chrono::milliseconds(kElevatedGuardWait)
                                     : std::chrono::milliseconds(0);
  // An elevated copy waits up to kElevatedGuardWait for the guard; any other run doesn't wait.
  std::string error;
  const auto guard = TryAcquireInstallGuard(config.GetAppDirectory(), wait, error);
  if (!error.empty()) config.WriteLog(error);
  // No guard means another process is copying right now and owns the journal, so this road goes on
  // without touching it.
  if (!guard) return true;
  const auto log = [&config](const std::string& line) { config.WriteLog(line); };
  const CopyRecovery done = ResolveInterruptedCopy(s_.folders, config.fileSystem(), log);
  // Only NoRights and Failed stop the road; every other outcome lets it run.
  if (done != CopyRecovery::NoRights && done != CopyRecovery::Failed) return true;
  // Lacking rights in a non-elevated run hands recovery to the elevated copy, and this road stops.
  // An elevated run, or a refused elevation, falls through to the error box.
  if (done == CopyRecovery::NoRights && !elevatedRestart_ &&
      upgrade_->RestartAsAdministrator(false))
    return false;
  const std::string text =
      Tr("The last update was interrupted and could not be completed or undone; the application "
         "is not started.");
  config.WriteLog(text);
  if (s_.prompter)
    s_.prompter->ShowMessage(text, config.GetIniValue("APPLICATION", "Name"), MessageKind::Error);
  return false;
}

std::optional<CUpdateApp::RoadGuards> CUpdateApp::TakeRoadGuards(bool tell) {
  Config& config = *s_.config;
  // An elevated copy was started by a run that holds the guards until it has ended.
  const auto wait = elevatedRestart_ ? std::chrono::milliseconds(kElevatedGuardWait)
                                     : std::chrono::milliseconds(0);
  // holder is filled only by the temp-area attempt; when the installation guard fails, it stays
  // empty and the message names this installation.
  std::string error, holder;
  auto installation = TryAcquireInstallGuard(config.GetAppDirectory(), wait, error);
  if (!error.empty()) config.WriteLog(error);
  if (installation) {
    // If the temp-area guard fails, the installation guard just taken is released as its optional
    // leaves scope.
    if (auto tempArea = TakeTempAreaGuard(wait, holder))
      return RoadGuards{std::move(*installation), std::move(*tempArea)};
  }
  SayUpdateRunning(holder, tell);
  return std::nullopt;
}

std::optional<UpdateGuard> CUpdateApp::TakeTempAreaGuard(std::chrono::milliseconds wait,
                                                         std::string& holder) {
  Config& config = *s_.config;
  const std::string tempBase = config.GetTempBase();
  if (tempBase.empty()) return UpdateGuard(-1);  // refused (logged by Config): nothing goes there
  std::string error;
  auto guard = TryAcquireTempAreaGuard(tempBase, config.GetListName(), config.GetAppDirectory(),
                                       wait, error, holder);
  if (!error.empty()) config.WriteLog(error);
  return guard;
}

void CUpdateApp::SayUpdateRunning(const std::string& holder, bool tell) {
  Config& config = *s_.config;
  // An empty holder, or this app's own folder, gives the "this installation" text; any other
  // folder is named in the message.
  const std::string text =
      holder.empty() || holder == config.GetAppDirectory()
          ? Tr("An update of this installation is already running.")
          : (s_.language ? *s_.language : EnglishLanguage())
                .Format("MAIN",
                        "An update of the installation in %s, which uses the same update list, is "
                        "running; try again when it has ended.",
                        {holder});
  config.WriteLog(text);
  // The message is always logged, but a box appears only when tell is set and there is a prompter.
  if (tell && s_.prompter)
    s_.prompter->ShowMessage(text, config.GetIniValue("APPLICATION", "Name"),
                             MessageKind::Information);
}

bool CUpdateApp::ShowUpdateUI(INotifyTarget* host) {
  // The guards are held for the window's whole life and released when this returns.
  const auto guards = TakeRoadGuards(true);
  if (!guards) return false;
  const std::string skin = s_.config->GetIniValue("Frelvane", "Skin");
  // Both spellings of the minimal skin map to one constant; any other value passes through
  // unchanged.
  s_.config->dictionary().SetAt("updateskin", skin == "mostsimple" || skin == "MostSimple"
                                                  ? std::string(runmode::kMostSimple)
                                                  : skin);
  if (s_.windows.showUpdateUI) {
    s_.windows.showUpdateUI(host);
  } else {
    // With no window, this still returns true, so the caller sets UpdateEnd.
    s_.config->WriteLog("This road shows a window and no display is available; it ends.");
  }
  // The window has joined its workers: a later window (the tray notifier's next update) and the
  // checks between start unstopped.
  if (s_.stop) s_.stop->Reset();
  // The window has closed, so the sub-lists' temporary copies can go.
  DeleteTemporaryFiles();
  return true;
}

int CUpdateApp::RunCheckForUpdates(INotifyTarget* host) {
  // ShowWhenCheck defaults to "1"; when no minimal window is handed in, the check runs without
  // one.
  if (s_.config->GetIniBool("Frelvane", "ShowWhenCheck", "1") && s_.windows.showMostSimple) {
    s_.windows.showMostSimple(host, 1);
  } else {
    check_->CheckThreadProc(nullptr);
  }
  return s_.list->GetCount();
}

int CUpdateApp::RunAppEnterMode(const std::string& mode, INotifyTarget* host) {
  // Without a configured Application there is nothing to start; the warning box appears only with
  // a prompter.
  if (s_.config->GetIniValue("APPLICATION", "Application").empty()) {
    if (s_.prompter) {
      s_.prompter->ShowMessage(
          Tr("At AppEnter mode,You must set Application in frelvane.ini file."),
          s_.config->GetIniValue("APPLICATION", "Name"), MessageKind::Warning);
    }
    return 0;
  }
  if (s_.config->GetIniBool("Frelvane", "ShowWhenCheck", "1") && s_.windows.showMostSimple) {
    s_.windows.showMostSimple(host, 2);
    // The window in mode 2 carries the rest of the road.
    return 1;
  }
  check_->CheckThreadProc(nullptr);
  // With a restart requested, this process leaves the road here.
  if (IsRestartRequested()) return 1;
  return PromptAfterCheck(mode, host);
}

int CUpdateApp::PromptAfterCheck(const std::string& mode, INotifyTarget* host) {
  if (s_.list->GetState() == UpdateCheckRemoteOk && s_.list->GetCount() > 0) {
    // Yes is the default, so AppEnterNoPrompt, or a run without a prompter, goes straight to the
    // update window.
    Answer answer = Answer::Yes;
    if (mode == runmode::kAppEnter && s_.prompter) {
      const std::string text =
          (s_.language ? *s_.language : EnglishLanguage())
              .Format("MAIN", "%d updates found at the website,now to upgrade?",
                      {int64_t{s_.list->GetCount()}});
      answer = s_.prompter->Ask(text, s_.config->GetIniValue("APPLICATION", "Name"),
                                Buttons::YesNoCancel, Answer::Yes);
    }
    if (answer == Answer::Yes) {
      if (ShowUpdateUI(host)) s_.list->SetState(UpdateEnd, nullptr);
      return 1;
    }
    // Cancel (or Escape) leaves the application unstarted; No starts it without updating.
    EndRoad(answer == Answer::No, true);
    return 1;
  }
  // When nothing was found or the check didn't end at UpdateCheckRemoteOk, the application starts.
  EndRoad(true, true);
  return 1;
}

void CUpdateApp::EndRoad(bool runApplication, bool showMissing) {
  s_.list->SetState(UpdateEnd, nullptr);
  DeleteTemporaryFiles();
  // Temporary files are deleted before the application starts.
  if (runApplication) dotNet_->RunMainApplication(showMissing);
}

bool CUpdateApp::StopRoad(INotifyTarget* host) {
  // Without a host, only a restart request stops the road.
  if (IsRestartRequested()) return true;
  if (!host) return false;
  if (signals_.exitWhenGone && signals_.exitWhenGone()) return true;
  // While the host asks to wait, this polls every pausePoll (100 ms by default) and ends early
  // once the host is gone.
  while (signals_.paused && signals_.paused()) {
    std::this_thread::sleep_for(s_.pausePoll);
    if (signals_.exitWhenGone && signals_.exitWhenGone()) return true;
  }
  return IsRestartRequested();
}

void CUpdateApp::Status(INotifyTarget* host, const std::string& text) {
  // Text goes to the host only when both a notifier and a host exist; it is always logged.
  if (s_.notifier && host) s_.notifier->SendStatusText(host, text, -1);
  s_.config->WriteLog(text);
}

CUpdateApp::AdminRestart CUpdateApp::RestartAsAdminWhenNeeded(INotifyTarget* host) {
  // An elevated restart forgets the files that needed rights, so it never starts yet another
  // elevated copy.
  if (elevatedRestart_) localCheck_->ClearAdminNeeded();
  if (localCheck_->AdminNeeded().empty()) return AdminRestart::NotNeeded;
  Status(host, Tr("continue update as administrator"));
  // Started ends this process's road. Refused ends it with the application started unchanged.
  if (upgrade_->RestartAsAdministrator(true)) return AdminRestart::Started;
  s_.config->WriteLog(
      "The update needs administrator rights and the elevation was refused or is not available; "
      "the application starts unchanged");
  return AdminRestart::Refused;
}

int CUpdateApp::RunPackageRoad(INotifyTarget* host) {
  const bool windowed = static_cast<bool>(s_.windows.showPackage);
  auto p = WithContext<PackageServices>(s_);
  p.programPath = s_.programPath;
  // If Prepare fails, the windowless road starts the application and the windowed road doesn't.
  if (!PackageInstall(p, *s_.package).Prepare()) {
    // Nothing was installed: a window closes as after Cancel, the windowless road ends as the
    // silent road does.
    EndRoad(!windowed, false);
    return 1;
  }
  if (windowed) {
    // The package wizard runs the local check and the upgrade itself; this road then only ends.
    s_.windows.showPackage(host);
    s_.list->SetState(UpdateEnd, nullptr);
    DeleteTemporaryFiles();
    return 1;
  }
  // Marking the package as downloaded makes InstallDownloaded begin at the local check.
  s_.list->SetState(UpdateDownloadOk, nullptr);
  return InstallDownloaded(host, false);
}

int CUpdateApp::RunSilentMode(INotifyTarget* host) {
  const auto guards = TakeRoadGuards(false);  // the log says why the road ends
  if (!guards) return 1;
  DownLoadList& list = *s_.list;
  bool end = false;
  // A list already at UpdateCheckRemoteOk or beyond, as after an elevated restart, skips the
  // check.
  if (list.GetState() < UpdateCheckRemoteOk) {
    check_->CheckThreadProc(nullptr);
    // A check that finds no entries ends the road.
    end = list.GetCount() == 0 || StopRoad(host);
  }
  if (!end && list.GetState() == UpdateCheckRemoteOk) {
    // Downloading happens only after a check that ended at UpdateCheckRemoteOk.
    scheduler_->DownloadWithRetries(nullptr);
    end = StopRoad(host);
  }
  return InstallDownloaded(host, end);
}

int CUpdateApp::InstallDownloaded(INotifyTarget* host, bool end) {
  if (!end && s_.list->GetState() == UpdateDownloadOk) {
    // The local check runs only after a complete download and can set the admin-needed files that
    // the next step reads.
    localCheck_->LocalCheckThreadProc(nullptr, false);
    end = StopRoad(host);
  }
  if (!end) {
    const AdminRestart restart = RestartAsAdminWhenNeeded(host);
    // The elevated copy carries on, so this process doesn't start the application.
    if (restart == AdminRestart::Started) return 1;
    end = restart == AdminRestart::Refused;
  }
  // Upgrade tasks run only once the local check ended at UpdateCheckLocalOk. The stop check that
  // follows lets the copy phase finish first.
  if (!end && s_.list->GetState() == UpdateCheckLocalOk) {
    upgrade_->FinishThreadProc(nullptr, false);
    StopRoad(host);
  }
  // A stop by signal ends the process once the copy phase is resolved: nothing more starts.
  if (IsRestartRequested() || StopRequested(s_.stop)) return 1;
  // Every path that wasn't stopped or restarted ends by starting the application.
  EndRoad(true, false);
  return 1;
}

void CUpdateApp::DeleteTemporaryFiles() {
  std::string marker;
  // While the dictionary holds a non-empty runasadmin value, the temp files are kept.
  if (s_.config->dictionary().Lookup("runasadmin", marker) && !marker.empty()) return;
  const std::string area = s_.config->GetListTempDirectory();
  for (const auto& include : s_.list->includeUrls()) {
    // Sub-list copies sit under "__" plus their include name; names that give no path are skipped.
    if (const auto path = DownloadTempPath(area, "__" + include)) {
      s_.config->fileSystem().Unlink(*path);
      s_.config->fileSystem().Unlink(SignaturePath(*path));  // its signature goes with it
    }
  }
}

void CUpdateApp::EmptyTemp() {
  const std::string area = s_.config->GetListTempDirectory();
  // Each ending is appended to the area path itself; for example, area "T/app" removes
  // "T/app.xml".
  if (area.empty()) return;  // a refused temp folder (logged by Config)
  // The lists' signatures go with the lists.
  for (const char* ending : {".xml.xml", ".xml", ".bin", ".ini", ".xml.sig", ".xml.xml.sig"}) {
    // Unlink results are ignored, so files that don't exist are no problem.
    s_.config->fileSystem().Unlink(area + ending);
  }
  // The tree guard limits how far removal can reach.
  RemoveDirectoryTree(
      area, MakeTreeGuard(s_.config->GetAppDirectory(), s_.config->GetPrivateFolders().tempBase));
}

void CUpdateApp::RunListPrefetch() {
  Config& config = *s_.config;
  const std::string tempBase = config.GetTempBase();
  // A refused temp folder (logged by Config) is not written to: no guard is needed then.
  const auto guard = tempBase.empty() ? std::optional<UpdateGuard>(UpdateGuard(-1))
                                      : TryAcquirePrefetchGuard(tempBase, config.GetListName());
  // When another prefetch holds the guard, nothing is fetched.
  if (!guard) return;
  check_->CheckIniOrMakeSample(nullptr, false);
  // The prefetch never checks remotely; it sets UpdateCheckRemoteOk directly.
  s_.list->SetState(UpdateCheckRemoteOk, nullptr);
  const std::string listUrl = config.GetIniValue("UPDATEINFO", "ListURL");
  // A refused temp folder gets no file written to it.
  if (tempBase.empty()) return;
  const std::string xml = MakeAbsolutePath(tempBase, config.GetListName() + ".xml");
  // Old files go first, so a failed fetch leaves no stale list or signature behind.
  config.fileSystem().Unlink(xml);
  config.fileSystem().Unlink(SignaturePath(xml));
  bool ok = !listUrl.empty() && s_.fetchFile && s_.fetchFile(listUrl, xml);
  // The signature is fetched only when a public key is configured; failing to fetch it stops the
  // step before any rename.
  if (ok && !config.GetIniValue("UPDATEINFO", "ListPublicKey").empty()) {
    ok = s_.fetchFile(listUrl + ".sig", SignaturePath(xml));
  }
  if (!ok) return;
  const std::string quick = xml + ".xml";
  // The quick name adds one more ".xml", for example "list.xml" becomes "list.xml.xml".
  config.fileSystem().Unlink(quick);
  config.fileSystem().Unlink(SignaturePath(quick));
  // The signature moves first, so a list under the quick name never lacks its signature.
  if (Exists(SignaturePath(xml)))
    config.fileSystem().Rename(SignaturePath(xml), SignaturePath(quick));
  for (int i = 0; i < kPrefetchMoveTries; ++i) {
    // Rename returns 0 on success. After 10 failures, the list stays under its plain name.
    if (config.fileSystem().Rename(xml, quick) == 0) break;
    std::this_thread::sleep_for(kPrefetchMoveDelay);
  }
}

bool CUpdateApp::DeleteInsideAllowed(const std::string& path) {
  const auto resolved = ResolveContainedPath(path, s_.folders);
  // Paths outside the allowed folders are refused and logged.
  if (!resolved) {
    s_.config->WriteLog("refused[" + path + "]");
    return false;
  }
  return s_.config->fileSystem().Unlink(*resolved) == 0;
}

void CUpdateApp::RemoveEmptyFolders(const std::string& deletedPath) {
  const auto appDir = LexicalPath(s_.config->GetAppDirectory());
  if (!appDir) return;
  // The trailing slash keeps a sibling like "/opt/app2" from counting as inside "/opt/app".
  const std::string root = EndsWith(*appDir, "/") ? *appDir : *appDir + "/";
  std::string folder = GetParentFolder(deletedPath);
  // Up to, never including, the application folder; only folders inside it.
  while (folder.size() > root.size() && StartsWith(folder, root)) {
    // rmdir fails on a non-empty folder, which stops the climb.
    if (::rmdir(folder.c_str()) != 0) break;
    folder = GetParentFolder(folder);
  }
}

void CUpdateApp::RemoveEntryFiles(const updatefileinfo& entry) {
  const auto log = [this](const std::string& line) { s_.config->WriteLog(line); };
  std::vector<std::string> paths;
  GetEntryTargets(entry, s_.folders, paths, log);
  std::vector<std::string> shortcuts;
  // Shortcuts are added only when the call reports at least one.
  if (GetEntryShortcuts(entry, s_.folders, shortcuts, log) > 0) {
    paths.insert(paths.end(), shortcuts.begin(), shortcuts.end());
  }
  for (const auto& path : paths) {
    const auto resolved = ResolveContainedPath(path, s_.folders);
    // A path outside the folders, or one that couldn't be unlinked, is skipped; folders are pruned
    // only after a successful delete.
    if (!resolved || s_.config->fileSystem().Unlink(*resolved) != 0) continue;
    RemoveEmptyFolders(*resolved);
  }
}

void CUpdateApp::RunUninstall() {
  Config& config = *s_.config;
  if (elevatedRestart_) localCheck_->ClearAdminNeeded();
  // Uninstall needs write access to the main ini. Without it, the elevated copy does the work and
  // this run stops.
  localCheck_->CheckFileWritableWithRetry(config.GetMainIniPath(), false);
  if (!localCheck_->AdminNeeded().empty()) {
    upgrade_->RestartAsAdministrator(true);
    return;
  }
  const std::string area = config.GetListTempDirectory();
  // The temp area goes first, before the local list is read.
  RemoveDirectoryTree(area,
                      MakeTreeGuard(config.GetAppDirectory(), config.GetPrivateFolders().tempBase));
  const std::string localList =
      MakeAbsolutePath(config.GetAppDirectory(), config.GetBaseName() + ".xml");
  ListXmlOptions options;
  options.folders = &s_.folders;
  options.log = [&config](const std::string& line) { config.WriteLog(line); };
  options.language = s_.language;
  std::set<std::string> taken;  // names taken across the list and its sub-lists, as in the check
  options.takenNames = &taken;
  LoadListXml(localList, *s_.list, true, *s_.list, options);
  // The files only a sub-list names belong to the installation too: its local copy is read before
  // it is deleted below.
  for (const auto& include : std::vector<std::string>(s_.list->includeUrls())) {
    // The loop iterates a copy of the include list, since loading a sub-list may change it.
    LoadListXml(LocalSubListPath(config.GetAppDirectory(), include), *s_.list, false, *s_.list,
                options);
  }
  for (const auto& entry : s_.list->Entries()) {
    if ((entry.flags & kDescriptionEntryFlags) != 0) continue;  // description and run entries
    RemoveEntryFiles(entry);
  }
  for (const auto& include : s_.list->includeUrls()) {
    if (const auto temp = DownloadTempPath(area, "__" + include)) {
      config.fileSystem().Unlink(*temp);
      config.fileSystem().Unlink(SignaturePath(*temp));
    }
    // A sub-list's local copy is deleted only after its entries were removed above.
    DeleteInsideAllowed(LocalSubListPath(config.GetAppDirectory(), include));
  }
  const std::string log = config.GetIniValue("Frelvane", "Log");
  // Backslashes in the configured log path become slashes before the path is resolved.
  if (!log.empty())
    DeleteInsideAllowed(MakeAbsolutePath(config.GetAppDirectory(), ReplaceAll(log, "\\", "/")));
  DeleteInsideAllowed(MakeAbsolutePath(config.GetAppDirectory(), kOldFilesList));
  // The local list goes last, after everything it named has been removed.
  DeleteInsideAllowed(localList);
  DeleteTemporaryFiles();
}

}  // namespace frelvane
