// Frelvane's program: prepares the configuration, the language and the command line, registers
// the host that started it, and runs one road of the application object. Windowless roads run
// without a display; the exit code is the number of entries left in the update list (at most 255).
#include "updater/core/commandline.hpp"
#include "updater/core/config.hpp"
#include "updater/core/curlfetcher.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/hostchannel.hpp"
#include "updater/core/language.hpp"
#include "updater/core/package.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/privatefolders.hpp"
#include "updater/core/processtable.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/skinlayout.hpp"
#include "updater/core/state.hpp"
#include "updater/core/updateapp.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/core/windowentry.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace frelvane;

std::string OwnProgramPath() {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  return self;
}

// The window library's entry, or an error exit when it is missing or broken: a road that needs a
// window cannot go on without one. Ends at once (no static destructors) since workers may run.
const WindowEntry& WindowsOrExit(WindowLibrary& windows,
                                 const std::function<void(const std::string&)>& log) {
  if (const WindowEntry* entry = windows.Entry()) return *entry;
  const std::string message = windows.error();
  log(message);
  std::fprintf(stderr, "frelvane: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

// The message boxes of a process with a display: the window library is opened by the first
// question on the main thread. Before that, other threads get the windowless answer (the default
// and a log line), as the windowed prompter itself does before its application exists.
class DeferredWindowPrompter final : public IPrompter {
public:
  DeferredWindowPrompter(WindowLibrary& windows, std::function<void(const std::string&)> log)
      : windows_(windows),
        log_(std::move(log)),
        fallback_(log_),
        mainThread_(std::this_thread::get_id()) {}

  // Makes the message boxes now (main thread, when a window opens), so the questions of the
  // window's workers are shown from then on instead of getting the windowless answer.
  void MakeNow() { Prompter(); }

  Answer AskYesNo(const std::string& text, const std::string& title,
                  Answer defaultAnswer) override {
    return Prompter().AskYesNo(text, title, defaultAnswer);
  }
  void ShowMessage(const std::string& text, const std::string& title) override {
    Prompter().ShowMessage(text, title);
  }

private:
  IPrompter& Prompter() {
    if (IPrompter* made = made_.load()) return *made;
    if (std::this_thread::get_id() != mainThread_) return fallback_;
    owned_ = WindowsOrExit(windows_, log_).makePrompter(log_);
    made_.store(owned_.get());
    return *owned_;
  }

  WindowLibrary& windows_;
  std::function<void(const std::string&)> log_;
  WindowlessPrompter fallback_;
  std::thread::id mainThread_;
  std::unique_ptr<IPrompter> owned_;  // written once, on the main thread
  std::atomic<IPrompter*> made_{nullptr};
};

// The parts of the process every road shares, in the order they are made.
struct Program {
  PrivateFolders folders;
  std::string appDir, programPath;
  bool elevated = false;  // the elevated copy of another run
  std::unique_ptr<WindowLibrary> windows;
  SystemClock clock;
  PosixProcessLauncher launcher;
  std::unique_ptr<PkexecElevation> elevation;
  std::unique_ptr<LogindPower> power;
  std::unique_ptr<IPrompter> prompter;
  DeferredWindowPrompter* windowPrompter = nullptr;  // the prompter above, where a display is
  std::unique_ptr<Config> config;
  DownLoadList list;
  std::unique_ptr<Notifier> notifier;
  std::shared_ptr<HostConnection> host;

  // The log stops reaching the notifier before the notifier ends.
  ~Program() {
    if (config) config->SetHooks({});
  }
};

// The elevated copy gives what it made in the user's private folders back to the user.
void HandOverToUser(const Program& p) {
  if (!p.elevated) return;
  if (const Status s = HandPrivateFoldersToUser(p.folders); !s.ok) p.config->WriteLog(s.message);
}

// Message boxes where a display is there; the log and the default answer elsewhere.
void MakePrompter(Program& p) {
  const auto log = [cfg = p.config.get()](const std::string& line) { cfg->WriteLog(line); };
  p.windows = std::make_unique<WindowLibrary>(p.appDir);
  if (DisplayAvailable()) {
    auto deferred = std::make_unique<DeferredWindowPrompter>(*p.windows, log);
    p.windowPrompter = deferred.get();
    p.prompter = std::move(deferred);
  } else {
    p.prompter = std::make_unique<WindowlessPrompter>(log);
  }
}

// The window library for a road that opens a window (main thread). The message boxes are made
// with it, as the window's workers ask their questions from other threads.
const WindowEntry& OpenWindows(Program& p, const std::function<void(const std::string&)>& log) {
  const WindowEntry& windows = WindowsOrExit(*p.windows, log);
  if (p.windowPrompter) p.windowPrompter->MakeNow();
  return windows;
}

bool PrepareConfig(Program& p, std::vector<std::string>& args) {
  p.folders = DefaultPrivateFolders();
  TakePrivateFolderOptions(args, p.folders);
  for (const auto& folder : {p.folders.tempBase, p.folders.runtime}) {
    if (const Status s = EnsurePrivateFolder(folder); !s.ok) {
      std::fprintf(stderr, "frelvane: %s\n", s.message.c_str());
      return false;
    }
  }
  SetNamedLockFolder(p.folders.runtime);
  if (const Status s = AppDirectoryFromExe(p.appDir); !s.ok) {
    std::fprintf(stderr, "frelvane: %s\n", s.message.c_str());
    return false;
  }
  p.programPath = OwnProgramPath();
  p.elevation = std::make_unique<PkexecElevation>(p.launcher);
  p.power = std::make_unique<LogindPower>(p.launcher);
  for (const auto& a : args) p.elevated = p.elevated || a == kRunAsAdminArgument;
  ConfigParams params;
  params.appDir = p.appDir;
  params.baseName = ProgramBaseName(p.programPath);
  params.folders = p.folders;
  params.elevatedCopy = p.elevated;
  params.clock = &p.clock;
  params.elevation = p.elevation.get();
  p.config = std::make_unique<Config>(params);
  MakePrompter(p);
  if (const Status s = p.config->status(); !s.ok) {
    std::fprintf(stderr, "frelvane: %s\n", s.message.c_str());
    return false;
  }
  return true;
}

void LoadLanguage(Program& p) {
  std::string chosen = p.config->GetIniValue("Frelvane", "Langage");
  if (chosen.empty()) chosen = p.config->GetIniValue("Frelvane", "Language");
  LoadConfiguredLanguage(CLanguage::Instance(), chosen, p.appDir, p.config->GetBaseName());
}

std::shared_ptr<HostConnection> ConnectHost(Program& p, uint64_t token) {
  std::string error;
  auto host = HostConnection::Connect(
      p.folders.runtime, token, kHostAckTimeout,
      [cfg = p.config.get()](const std::string& line) { cfg->WriteLog(line); }, error);
  return host;
}

int RunProgram(std::vector<std::string> args) {
  Program p;
  if (!PrepareConfig(p, args)) return 0;
  Config& config = *p.config;
  MacroFolders macros = MacroFolders::FromEnvironment(p.appDir);
  const auto log = [&config](const std::string& line) { config.WriteLog(line); };

  FetchServices fetch;
  fetch.config = &config;
  fetch.list = &p.list;
  fetch.prompter = p.prompter.get();
  fetch.language = &CLanguage::Instance();
  Fetcher fetcher(fetch);

  PackageServices package;
  package.config = &config;
  package.updateList = &p.list;
  package.folders = macros;
  package.language = &CLanguage::Instance();
  package.prompter = p.prompter.get();
  OfflinePackage(package).LoadOfflinePackage();
  DeleteOldFiles(macros, log, config.fileSystem());
  LoadLanguage(p);

  const CommandLine cl = ParseCommandLine(args, config.GetIniValue("Frelvane", "Mode"),
                                          p.programPath, [&p](uint64_t token) {
                                            auto host = ConnectHost(p, token);
                                            if (host) p.host = host;
                                            return host != nullptr;
                                          });
  config.dictionary().SetAt("commandline", cl.commandText);

  p.notifier = std::make_unique<Notifier>(p.appDir);
  // Every log line also goes to the registered windows (the skinned window's log area) and to
  // the host windows (message 1975).
  config.SetHooks({[n = p.notifier.get()](const std::string& line) { n->NotifyLog(line); }, {}});
  AppServices s;
  s.config = &config;
  s.list = &p.list;
  s.notifier = p.notifier.get();
  s.language = &CLanguage::Instance();
  s.prompter = p.prompter.get();
  s.launcher = &p.launcher;
  s.elevation = p.elevation.get();
  s.power = p.power.get();
  s.clock = &p.clock;
  s.folders = macros;
  s.programPath = p.programPath;
  s.listFetch = fetcher.ListFetcher(nullptr);
  s.download = MakeFetcherDownload(fetcher);
  // The prefetch brings lists and their signatures: bounded like every list.
  s.fetchFile = [&fetcher, &config](const std::string& url, const std::string& target) {
    return fetcher.FetchUpdateFile(nullptr, -1, url, target, false, config.GetListByteCap()) == 0;
  };
  if (DisplayAvailable()) {
    s.windows.showInstaller = [&](const std::string& address, const std::string& version) {
      const WindowEntry& windows = OpenWindows(p, log);
      DotNetDialogServices d;
      d.config = &config;
      d.language = &CLanguage::Instance();
      d.elevation = p.elevation.get();
      d.download = [&fetcher](INotifyTarget* window, const std::string& url,
                              const std::string& target) {
        return fetcher.FetchFile(window, -1, url, target) == 0;
      };
      windows.showInstaller(d, address, version);
    };
  }
  CUpdateApp* running = nullptr;  // the application object, once made
  const auto mostSimple = [&](INotifyTarget* host) {
    MostSimpleWindowServices m;
    m.config = &config;
    m.list = &p.list;
    m.language = &CLanguage::Instance();
    m.prompter = p.prompter.get();
    m.notifier = p.notifier.get();
    m.app = running;
    m.host = host;
    return m;
  };
  if (DisplayAvailable()) {
    s.windows.showUpdateUI = [&](INotifyTarget* host) {
      const WindowEntry& windows = OpenWindows(p, log);
      if (config.dictionary().Get("updateskin") == runmode::kMostSimple) {
        windows.showMostSimple(mostSimple(host), 0);
        return;
      }
      OfflinePackage writer(package);
      WizardWindowServices w;
      w.config = &config;
      w.list = &p.list;
      w.language = &CLanguage::Instance();
      w.prompter = p.prompter.get();
      w.app = running;
      w.folders = macros;
      w.package = &writer;
      w.notifier = p.notifier.get();
      // A skin folder named by "updateskin" shows the skinned window; a skin that cannot be
      // loaded falls back to the wizard.
      std::string skin;
      config.dictionary().Lookup("updateskin", skin);
      const std::string folder = SkinFolderPath(p.appDir, skin);
      if (!folder.empty() && IsSkinFolder(folder) && windows.showSkinWindow(w, folder)) return;
      windows.showWizard(w);
    };
  }
  if (DisplayAvailable()) {
    s.windows.showMostSimple = [&](INotifyTarget* host, int mode) {
      OpenWindows(p, log).showMostSimple(mostSimple(host), mode);
    };
    s.windows.showTrayIcon = [&] {
      const WindowEntry& windows = OpenWindows(p, log);
      TrayWindowServices t;
      t.config = &config;
      t.list = &p.list;
      t.language = &CLanguage::Instance();
      t.notifier = p.notifier.get();
      t.clock = &p.clock;
      t.app = running;
      t.host = p.host.get();
      windows.runTrayNotifier(t);
    };
  }
  CUpdateApp app(s);
  running = &app;
  p.notifier->AttachTo(p.list, &config, app.commands().EventRunner());

  if (!cl.dotNetVersion.empty()) {
    app.dotNet().PromptDotNetInstall(cl.dotNetVersion);
    HandOverToUser(p);
    return 0;
  }
  app.dotNet().CheckDotNetRequirement();
  if (p.host) p.notifier->RegisterHostWindow(p.host);
  HostSignals hostSignals;
  if (p.host) {
    hostSignals.exitWhenGone = [h = p.host] {
      return h->HostProperty(hostproto::kPropExitWhenKilled) == hostproto::kNeedMsgValue &&
             !h->connected();
    };
    hostSignals.paused = [h = p.host] {
      return h->HostProperty(hostproto::kPropPaused) == hostproto::kNeedMsgValue;
    };
  }
  const int code = app.Run(cl, p.host.get(), hostSignals);
  p.notifier->Clear();
  HandOverToUser(p);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunProgram(std::move(args));
}
