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
#include "updater/core/packageinstall.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/privatefolders.hpp"
#include "updater/core/processtable.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/skinlayout.hpp"
#include "updater/core/state.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/updateapp.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/core/windowentry.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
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

// Writes a message on stderr as one line.
void SayOnStderr(const std::string& text) {
  std::string line = ReplaceAll(ReplaceAll(text, "\r\n", " "), "\n", " ");
  std::fprintf(stderr, "frelvane: %s\n", line.c_str());
  std::fflush(stderr);
}

// The window library's entry, or an error exit when it is missing or broken: a road that needs a
// window cannot go on without one. Ends at once (no static destructors) since workers may run.
const WindowEntry& WindowsOrExit(WindowLibrary& windows,
                                 const std::function<void(const std::string&)>& log) {
  if (const WindowEntry* entry = windows.Entry()) return *entry;
  const std::string message = windows.error();
  log(message);
  SayOnStderr(message);
  std::_Exit(EXIT_FAILURE);
}

// The program's messages and questions. With a display, the boxes come from the window library,
// opened by the first question or message on the main thread; before that, other threads get the
// windowless answer (the default and a log line), as the windowed prompter itself does before its
// application exists. Without the window library a box ends the program (see WindowsOrExit),
// except in a package's run, whose messages are echoed on stderr: a package carried alone has no
// window library beside it, and its messages are then logged and said there only.
class ProgramPrompter final : public IPrompter {
public:
  // windows: the window library where a display is there, else null.
  ProgramPrompter(WindowLibrary* windows, std::function<void(const std::string&)> log)
      : windows_(windows),
        log_(std::move(log)),
        fallback_(log_),
        mainThread_(std::this_thread::get_id()) {}

  // Makes the message boxes now (main thread, when a window opens), so the questions of the
  // window's workers are shown from then on instead of getting the windowless answer.
  void MakeNow() { Boxes(true); }
  // Every message also goes to stderr, and a box only where the window library is at hand (main
  // thread, before any worker starts).
  void EchoMessages() { echo_ = true; }

  Answer Ask(const std::string& text, const std::string& title, Buttons buttons,
             Answer defaultAnswer) override {
    IPrompter* boxes = Boxes(true);
    return (boxes ? *boxes : fallback_).Ask(text, TitleOf(title), buttons, defaultAnswer);
  }
  void ShowMessage(const std::string& text, const std::string& title, MessageKind kind) override {
    if (echo_) SayOnStderr(text);
    IPrompter* boxes = Boxes(!echo_);
    (boxes ? *boxes : fallback_).ShowMessage(text, TitleOf(title), kind);
  }

private:
  // A box asked for without a title (the application's name may be unset) carries the program's
  // own title, in the language in use.
  static std::string TitleOf(const std::string& title) {
    return title.empty() ? CLanguage::Instance().Translate("MAIN", "Frelvane") : title;
  }

  // The boxes; null without a display, on another thread before they were made, or when the
  // window library cannot be loaded and they are not required (required: the program ends).
  IPrompter* Boxes(bool required) {
    if (IPrompter* made = made_.load()) return made;
    if (!windows_ || std::this_thread::get_id() != mainThread_) return nullptr;
    if (!required && !windows_->Entry()) return nullptr;
    owned_ = WindowsOrExit(*windows_, log_).makePrompter(log_);
    made_.store(owned_.get());
    return owned_.get();
  }

  WindowLibrary* windows_;
  std::function<void(const std::string&)> log_;
  WindowlessPrompter fallback_;
  std::thread::id mainThread_;
  std::unique_ptr<IPrompter> owned_;  // written once, on the main thread
  std::atomic<IPrompter*> made_{nullptr};
  bool echo_ = false;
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
  std::unique_ptr<ProgramPrompter> prompter;
  std::unique_ptr<Config> config;
  DownLoadList list;
  std::unique_ptr<Notifier> notifier;
  std::shared_ptr<HostConnection> host;
  StopRequest stop;  // set when the user cancels or closes the update window
  std::unique_ptr<StopOnSignals> stopOnSignals;  // SIGTERM, SIGINT, SIGHUP: the same stop
  ServiceContext context;                        // what every part shares (MakeContext)
  std::unique_ptr<Fetcher> fetcher;              // the downloader on that context
  CUpdateApp* app = nullptr;                     // the application object, once made

  // The log stops reaching the notifier before the notifier ends.
  ~Program() {
    if (config) config->SetHooks({});
  }
};

std::function<void(const std::string&)> LogOf(const Program& p) {
  return [cfg = p.config.get()](const std::string& line) { cfg->WriteLog(line); };
}

// The elevated copy gives what it made in the user's private folders back to the user.
void HandOverToUser(const Program& p) {
  if (!p.elevated) return;
  if (const Status s = HandPrivateFoldersToUser(p.folders); !s.ok) p.config->WriteLog(s.message);
}

// Message boxes where a display is there; the log and the default answer elsewhere. Made before
// the configuration, which asks its questions (an ini that cannot be written) through it; its log
// lines go to the configuration's log once that exists.
void MakePrompter(Program& p) {
  p.windows = std::make_unique<WindowLibrary>(p.appDir);
  const auto log = [&p](const std::string& line) {
    if (p.config) p.config->WriteLog(line);
  };
  p.prompter =
      std::make_unique<ProgramPrompter>(DisplayAvailable() ? p.windows.get() : nullptr, log);
}

// The window library for a road that opens a window (main thread). The message boxes are made
// with it, as the window's workers ask their questions from other threads.
const WindowEntry& OpenWindows(Program& p, const std::function<void(const std::string&)>& log) {
  const WindowEntry& windows = WindowsOrExit(*p.windows, log);
  p.prompter->MakeNow();
  return windows;
}

// target: the installation an offline package is for; none: the program's own folder and name.
bool PrepareConfig(Program& p, std::vector<std::string>& args,
                   const std::optional<PackageTarget>& target) {
  p.folders = DefaultPrivateFolders();
  TakePrivateFolderOptions(args, p.folders);
  for (const auto& folder : {p.folders.tempBase, p.folders.runtime}) {
    if (const Status s = EnsurePrivateFolder(folder); !s.ok) {
      std::fprintf(stderr, "frelvane: %s\n", s.message.c_str());
      return false;
    }
  }
  SetNamedLockFolder(p.folders.runtime);
  if (target) {
    p.appDir = target->appDir;
  } else if (const Status s = AppDirectoryFromExe(p.appDir); !s.ok) {
    std::fprintf(stderr, "frelvane: %s\n", s.message.c_str());
    return false;
  }
  p.programPath = OwnProgramPath();
  MakePrompter(p);
  p.elevation = std::make_unique<PkexecElevation>(p.launcher);
  p.power = std::make_unique<LogindPower>(p.launcher);
  for (const auto& a : args) p.elevated = p.elevated || a == kRunAsAdminArgument;
  ConfigParams params;
  params.appDir = p.appDir;
  params.baseName = target ? target->baseName : ProgramBaseName(p.programPath);
  params.folders = p.folders;
  params.elevatedCopy = p.elevated;
  params.clock = &p.clock;
  params.elevation = p.elevation.get();
  params.prompter = p.prompter.get();
  p.config = std::make_unique<Config>(params);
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

// The context every part shares, and the downloader made on it. Its notifier is set once made.
void MakeContext(Program& p) {
  ServiceContext& c = p.context;
  c.config = p.config.get();
  c.list = &p.list;
  c.folders = MacroFolders::FromEnvironment(p.appDir);
  c.language = &CLanguage::Instance();
  c.prompter = p.prompter.get();
  c.clock = &p.clock;
  c.stop = &p.stop;
  p.stopOnSignals = std::make_unique<StopOnSignals>(p.stop, [cfg = p.config.get()](int signal) {
    cfg->WriteLog("Signal " + std::to_string(signal) + ": the update stops");
  });
  p.fetcher = std::make_unique<Fetcher>(WithContext<FetchServices>(c));
}

// The start-up steps before the command line: the offline package (opened with password, else
// with the configuration's), the old files, the language (the package's own table where the
// installation has none).
std::optional<PackageArchive> PrepareFiles(
    Program& p, const std::optional<std::string>& password = std::nullopt) {
  auto package =
      OfflinePackage(WithContext<PackageServices>(p.context)).LoadOfflinePackage(password);
  DeleteOldFiles(p.context.folders, LogOf(p), p.config->fileSystem());
  LoadLanguage(p);
  if (package && CLanguage::Instance().table().empty()) {
    PackageInstall(WithContext<PackageServices>(p.context), *package)
        .LoadLanguage(CLanguage::Instance());
  }
  return package;
}

// Whether the program carries a package, sound or not. A package that could not be read (the
// reason was shown) ends the program: it is no updater of the folder it lies in, and no network
// may be used in its place.
bool CarriesPackage(Program& p) {
  return OfflinePackage(WithContext<PackageServices>(p.context)).CarriesPackage();
}

// A program without its ini has no list address, so the update roads could do nothing: they say
// so and end, except where a window can offer to make a sample ini (a display and the window
// library at hand). The .NET words, uninstall and emptytemp need no list address.
bool EndsWithoutConfiguration(Program& p, const CommandLine& cl) {
  const std::string& mode = cl.mode;
  if (!cl.dotNetVersion.empty() || mode == runmode::kUninstall || mode == runmode::kEmptyTemp) {
    return false;
  }
  const std::string ini = p.config->GetMainIniPath();
  if (::access(ini.c_str(), F_OK) == 0) return false;
  const bool windowless = mode == runmode::kSilence || mode == runmode::kShowWhenUpdate ||
                          mode == runmode::kListPrefetch;
  if (!windowless && DisplayAvailable() && p.windows->Entry()) return false;
  const std::string text = CLanguage::Instance().Format(
      "MAIN", "Found no configuration %s beside the program; nothing was done.", {ini});
  p.config->WriteLog(text);
  SayOnStderr(text);
  return true;
}

// A program that carries an offline package runs as the updater of the installation the package
// names; nullopt (the refusal shown) when that installation is not there.
std::optional<PackageTarget> PackageTargetOrRefuse(Program& p, const PackageArchive& package) {
  auto target = PackageTargetOf(p.list);
  if (!target) {
    const std::string text = PackageTargetMissingText(CLanguage::Instance(), package.path, p.list);
    p.config->WriteLog(text);
    p.prompter->ShowMessage(text, CLanguage::Instance().Translate("MAIN", "Frelvane"),
                            MessageKind::Error);
  }
  return target;
}

// The command line, with the host it names connected.
CommandLine ReadCommandLine(Program& p, const std::vector<std::string>& args) {
  const CommandLine cl = ParseCommandLine(args, p.config->GetIniValue("Frelvane", "Mode"),
                                          p.programPath, [&p](uint64_t token) {
                                            auto host = ConnectHost(p, token);
                                            if (host) p.host = host;
                                            return host != nullptr;
                                          });
  p.config->dictionary().SetAt("commandline", cl.commandText);
  return cl;
}

// Fetches a list or its signature (the prefetch's, the package's): bounded like every list.
std::function<bool(const std::string&, const std::string&)> ListFetchOf(Program& p) {
  return [&fetcher = *p.fetcher, &config = *p.config](const std::string& url,
                                                      const std::string& target) {
    return fetcher.FetchUpdateFile(nullptr, -1, url, target, false, config.GetListByteCap()).ok;
  };
}

// The application object's services: the context with the notifier, the program's own seams and
// the downloader's roads.
AppServices MakeAppServices(Program& p) {
  p.notifier = std::make_unique<Notifier>(p.appDir);
  // Every log line also goes to the registered windows (the skinned window's log area) and to
  // the host windows (message 1975).
  p.config->SetHooks({[n = p.notifier.get()](const std::string& line) { n->NotifyLog(line); }, {}});
  p.context.notifier = p.notifier.get();
  auto s = WithContext<AppServices>(p.context);
  s.launcher = &p.launcher;
  s.elevation = p.elevation.get();
  s.power = p.power.get();
  s.programPath = p.programPath;
  Fetcher& fetcher = *p.fetcher;
  s.listFetch = fetcher.ListFetcher(nullptr);
  s.download = MakeFetcherDownload(fetcher);
  s.fetchFile = ListFetchOf(p);
  return s;
}

// The services of a package road: nothing is fetched.
AppServices PackageAppServices(Program& p, const PackageArchive& package) {
  AppServices s = MakeAppServices(p);
  s.listFetch = {};
  s.download = {};
  s.fetchFile = {};
  s.package = package;
  return s;
}

MostSimpleWindowServices MostSimpleServicesOf(const Program& p, INotifyTarget* host) {
  auto m = WithContext<MostSimpleWindowServices>(p.context);
  m.app = p.app;
  m.host = host;
  return m;
}

void ShowInstaller(Program& p, const std::string& address, const std::string& version) {
  const WindowEntry& windows = OpenWindows(p, LogOf(p));
  auto d = WithContext<DotNetDialogServices>(p.context);
  d.elevation = p.elevation.get();
  d.download = [&fetcher = *p.fetcher](INotifyTarget* window, const std::string& url,
                                       const std::string& target) {
    return fetcher.FetchFile(window, -1, url, target);
  };
  windows.showInstaller(d, address, version);
}

// The minimal window, the skinned window or the wizard, as "updateskin" says.
void ShowUpdateUI(Program& p, INotifyTarget* host) {
  const WindowEntry& windows = OpenWindows(p, LogOf(p));
  Config& config = *p.config;
  if (config.dictionary().Get("updateskin") == runmode::kMostSimple) {
    windows.showMostSimple(MostSimpleServicesOf(p, host), 0);
    return;
  }
  auto package = WithContext<PackageServices>(p.context);
  package.fetch = ListFetchOf(p);  // the remote list, when the check's copy is gone
  OfflinePackage writer(package);
  auto w = WithContext<WizardWindowServices>(p.context);
  w.app = p.app;
  w.package = &writer;
  // A skin folder named by "updateskin" shows the skinned window; a skin that cannot be
  // loaded falls back to the wizard.
  std::string skin;
  config.dictionary().Lookup("updateskin", skin);
  const std::string folder = SkinFolderPath(p.appDir, skin);
  if (!folder.empty() && IsSkinFolder(folder) && windows.showSkinWindow(w, folder)) return;
  windows.showWizard(w);
}

void RunTrayIcon(Program& p) {
  const WindowEntry& windows = OpenWindows(p, LogOf(p));
  auto t = WithContext<TrayWindowServices>(p.context);
  t.app = p.app;
  t.host = p.host.get();
  windows.runTrayNotifier(t);
}

// The windows of the windowed roads, opened through the window library on first use.
AppWindows MakeWindowEntries(Program& p) {
  AppWindows w;
  w.showInstaller = [&p](const std::string& address, const std::string& version) {
    ShowInstaller(p, address, version);
  };
  w.showUpdateUI = [&p](INotifyTarget* host) { ShowUpdateUI(p, host); };
  w.showMostSimple = [&p](INotifyTarget* host, int mode) {
    OpenWindows(p, LogOf(p)).showMostSimple(MostSimpleServicesOf(p, host), mode);
  };
  w.showTrayIcon = [&p] { RunTrayIcon(p); };
  return w;
}

// The wizard of an offline package: its package page first; nothing is fetched, so no package
// can be made from it either.
void ShowPackageWizard(Program& p) {
  const WindowEntry& windows = OpenWindows(p, LogOf(p));
  auto w = WithContext<WizardWindowServices>(p.context);
  w.app = p.app;
  w.offlinePackage = true;
  windows.showWizard(w);
}

HostSignals HostSignalsOf(const std::shared_ptr<HostConnection>& host) {
  HostSignals signals;
  if (!host) return signals;
  signals.exitWhenGone = [host] {
    return host->HostProperty(hostproto::kPropExitWhenKilled) == hostproto::kNeedMsgValue &&
           !host->connected();
  };
  signals.paused = [host] {
    return host->HostProperty(hostproto::kPropPaused) == hostproto::kNeedMsgValue;
  };
  return signals;
}

// The .NET requirement, the host's registration and the road of the command line.
int RunApp(Program& p, CUpdateApp& app, const CommandLine& cl) {
  p.notifier->AttachTo(p.list, p.config.get(), app.commands().EventRunner());
  if (!cl.dotNetVersion.empty()) {
    app.dotNet().PromptDotNetInstall(cl.dotNetVersion);
    HandOverToUser(p);
    return 0;
  }
  if (!cl.ownCopy) app.dotNet().CheckDotNetRequirement();
  if (p.host) p.notifier->RegisterHostWindow(p.host);
  const int code = app.Run(cl, p.host.get(), HostSignalsOf(p.host));
  p.notifier->Clear();
  HandOverToUser(p);
  return code;
}

// The program made once more as the updater of the installation the package is for, opening the
// package with the password that opened it (that installation's ini may hold none). The package
// again, or nullopt (the reason was shown) when the run ends.
std::optional<PackageArchive> AsUpdaterOfTarget(std::unique_ptr<Program>& p,
                                                std::vector<std::string>& args,
                                                const std::vector<std::string>& given,
                                                const PackageArchive& package) {
  const auto target = PackageTargetOrRefuse(*p, package);
  if (!target) return std::nullopt;
  const std::optional<std::string> password = package.password;
  p = std::make_unique<Program>();
  CLanguage::Instance().Clear();  // the installation's own table, or the package's again
  args = given;
  if (!PrepareConfig(*p, args, target)) return std::nullopt;
  MakeContext(*p);
  p->prompter->EchoMessages();
  return PrepareFiles(*p, password);
}

int RunProgram(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  auto p = std::make_unique<Program>();
  if (!PrepareConfig(*p, args, std::nullopt)) return 0;
  MakeContext(*p);
  // What is wrong with a package is also said on stderr: without the installation it is for, a
  // package often has neither log nor window library beside it, and the one who started it may
  // not know where that installation's log is.
  const bool carriesPackage = CarriesPackage(*p);
  if (carriesPackage) p->prompter->EchoMessages();
  std::optional<PackageArchive> package = PrepareFiles(*p);
  if (!package && carriesPackage) return 0;
  if (package) {
    package = AsUpdaterOfTarget(p, args, given, *package);
    if (!package) return 0;  // the reason was shown
  }
  const CommandLine cl = ReadCommandLine(*p, args);
  if (!package && EndsWithoutConfiguration(*p, cl)) return 0;
  AppServices s = package ? PackageAppServices(*p, *package) : MakeAppServices(*p);
  if (DisplayAvailable()) {
    s.windows = MakeWindowEntries(*p);
    if (package) s.windows.showPackage = [&p = *p](INotifyTarget*) { ShowPackageWizard(p); };
  }
  CUpdateApp app(s);
  p->app = &app;
  return RunApp(*p, app, cl);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunProgram(args);
}
