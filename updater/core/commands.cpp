// Update commands and command files.
#include "updater/core/commands.hpp"

#include "updater/core/filetree.hpp"
#include "updater/core/ini.hpp"
#include "updater/core/shortcut.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/valuestore.hpp"

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

using Kind = CommandStep::Kind;

// Both "ren" and "rename" give Rename; names are compared exactly, so any other name or spelling
// is no step.
std::optional<Kind> StepKind(std::string_view name) {
  if (name == "run") return Kind::Run;
  if (name == "ren" || name == "rename") return Kind::Rename;
  if (name == "kill") return Kind::Kill;
  if (name == "path") return Kind::Path;
  if (name == "del") return Kind::Del;
  if (name == "shortcut") return Kind::Shortcut;
  if (name == "ini") return Kind::Ini;
  return std::nullopt;
}

// The descendant text of an element, as GetNodeText gives it, or empty when it grows past the cap
// (walked without recursion, at most a bounded number of nodes).
std::string BoundedNodeText(const pugi::xml_node& node) {
  std::string text;
  std::size_t visited = 0;
  std::vector<pugi::xml_node> stack{node};
  while (!stack.empty()) {
    const pugi::xml_node n = stack.back();
    stack.pop_back();
    // The node cap bounds work on trees of many empty nodes, which the text-size cap alone would
    // not stop.
    if (++visited > 4 * kMaxStepTextBytes) return {};
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      text += n.value();
      if (text.size() > kMaxStepTextBytes) return {};
    }
    // Children pushed last first, so they come off in document order.
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
  // After trimming, each literal backslash-n pair in the text becomes a CRLF line break.
  return ReplaceAll(Trim(text), "\\n", "\r\n");
}

// Copies only the attributes the kind uses and leaves the other fields default; a Path step with
// no name attribute takes the element's text instead.
CommandStep ReadStep(Kind kind, const pugi::xml_node& node) {
  auto attr = [&node](const char* name) { return GetAttributeText(node, name); };
  CommandStep s;
  s.kind = kind;
  switch (kind) {
    case Kind::Run:
      s.file = attr("file");
      s.param = attr("param");
      s.workpath = attr("workpath");
      s.waitclose = attr("waitclose");
      break;
    case Kind::Rename:
      s.source = attr("source");
      s.target = attr("target");
      break;
    case Kind::Kill:
      s.file = attr("file");
      break;
    case Kind::Path:
      s.path = attr("name");
      if (s.path.empty()) s.path = BoundedNodeText(node);
      break;
    case Kind::Del:
      s.file = attr("file");
      s.path = attr("path");
      break;
    case Kind::Shortcut:
      s.file = attr("file");
      s.shortcut = attr("shortcut");
      s.shortcuticon = attr("shortcuticon");
      s.iconindex = attr("iconindex");
      break;
    case Kind::Ini:
      s.file = attr("file");
      s.app = attr("app");
      s.key = attr("key");
      s.value = attr("value");
      break;
  }
  return s;
}

std::string LastComponent(const std::string& path) {
  // Either separator counts, so "a\\b/c" gives "c"; a path ending in a separator gives an empty
  // string.
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Hex of the first 8 digest bytes, 16 characters in all, giving a fixed-length lock name for any
// path.
std::string Sha256Hex16(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < 8 && i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // True only for a regular file this process may execute; a directory with its execute bit set
  // gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The command files running on this thread, outermost first, by canonical path. A command file's
// steps run on the thread that started it, so a run step that names a running file is a cycle.
thread_local std::vector<std::string> t_runningFiles;

// Holds a command file's place in the running chain while its steps run.
class RunningFile final {
public:
  // Pushed on construction and popped on destruction, so the chain also shrinks when the steps
  // exit early or throw.
  explicit RunningFile(std::string path) { t_runningFiles.push_back(std::move(path)); }
  ~RunningFile() { t_runningFiles.pop_back(); }
  RunningFile(const RunningFile&) = delete;
  RunningFile& operator=(const RunningFile&) = delete;
};

// The user the programs started on this thread run as (RunCommandAs); null: this process's.
thread_local const UserIdentity* t_launchAs = nullptr;

// Why a command file may not start now; empty when it may.
std::string CommandFileRefusal(const std::string& canonical) {
  // The cycle test comes before the depth test, so a file that runs itself reports the cycle.
  for (const auto& running : t_runningFiles) {
    if (running == canonical) return "it is already running (a command file that runs itself)";
  }
  if (t_runningFiles.size() >= kMaxCommandFileDepth) {
    return "command files are nested more than " + std::to_string(kMaxCommandFileDepth) + " deep";
  }
  return {};
}

}  // namespace

bool CommandWaitText(std::string_view text) {
  const std::string lower = ToLowerAscii(Trim(text));
  // A leading 'n' means no; otherwise any '1', 'y' or 't' means yes. "Yes" and "true" wait, while
  // "no", "0" and an empty text do not.
  if (!lower.empty() && lower.front() == 'n') return false;
  return lower.find_first_of("1yt") != std::string::npos;
}

std::optional<std::vector<CommandStep>> ParseCommandFile(std::string_view bytes) {
  pugi::xml_document doc;
  // Malformed XML gives nullopt; a well-formed file with no step elements gives an empty list.
  if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default)) return std::nullopt;
  std::vector<CommandStep> steps;
  // Depth first without recursion: a node's own step, then its children in order.
  std::vector<pugi::xml_node> stack;
  // Top-level nodes are pushed in reverse, so the first comes off the stack first.
  for (pugi::xml_node c = doc.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  while (!stack.empty()) {
    const pugi::xml_node node = stack.back();
    stack.pop_back();
    if (node.type() == pugi::node_element) {
      if (const auto kind = StepKind(node.name())) {
        CommandStep step = ReadStep(*kind, node);
        // A rename missing either name is dropped while parsing, so it never reaches RunStep.
        if (*kind == Kind::Rename && (step.source.empty() || step.target.empty())) continue;
        steps.push_back(std::move(step));
      }
    }
    // Children are walked even below a step element, so a step nested inside another runs right
    // after it.
    for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling()) stack.push_back(c);
  }
  return steps;
}

CommandRunner::CommandRunner(CommandServices services) : s_(std::move(services)) {
  // A null process table is replaced by the real one, so the kill step can dereference it.
  if (!s_.processes) s_.processes = &RealProcessTable();
}

std::string CommandRunner::Tr(const std::string& key) const {
  // Without a language the key itself is the shown text.
  return s_.language ? s_.language->Translate("MAIN", key) : key;
}

std::string CommandRunner::Fmt(const std::string& key, const std::vector<FormatArg>& args) const {
  static const CLanguage english;
  // The default-constructed fallback is a function-local static, shared by every runner.
  return (s_.language ? *s_.language : english).Format("MAIN", key, args);
}

// A set notifier takes the text instead of the window; either way the text is also logged when a
// config exists.
void CommandRunner::Status(INotifyTarget* window, const std::string& text, int64_t image) {
  if (s_.notifier) {
    s_.notifier->SendStatusText(window, text, image);
  } else if (window) {
    window->OnStatusText(text, image);
  }
  if (s_.config) s_.config->WriteLog(text);
}

std::optional<std::string> CommandRunner::Contained(const CommandStep& step,
                                                    const std::string& path) {
  // Read by the integer value of the step's kind to name it in the log.
  static const char* names[] = {"run", "ren", "kill", "path", "del", "shortcut", "ini"};
  auto resolved = ResolveContainedPath(path, s_.folders);
  if (!resolved && s_.config) {
    s_.config->WriteLog(std::string("refused[") + names[static_cast<int>(step.kind)] + "][" + path +
                        "] outside the application folders");
  }
  return resolved;
}

bool CommandRunner::RunCommand(const std::string& file, const std::string& workingFolder,
                               const std::string& parameters, INotifyTarget* window, bool wait,
                               bool confined) {
  // Macros are expanded against the app folder; a confined run replaces that with the path the
  // containment check gives for the raw name.
  std::string path = ExpandPathMacros(s_.folders.appDir, file, s_.folders);
  if (confined) {
    CommandStep run;
    const auto resolved = Contained(run, file);
    if (!resolved) return false;
    path = *resolved;
  }
  // A file named as XML is run as a command file; its parameters, the wait flag and the working
  // folder are not used.
  if (IsXmlFileName(path)) return RunCommandFile(path, window);
  std::vector<std::string> args = SplitCommandLine(parameters);
  return Launch(path, workingFolder, args, parameters, window, wait);
}

bool CommandRunner::RunCommandAs(const std::string& file, const std::string& workingFolder,
                                 const UserIdentity& user) {
  // The previous identity is restored afterwards, so nested calls unwind to the outer user; this
  // run has no window and does not wait.
  const UserIdentity* outer = t_launchAs;
  t_launchAs = &user;
  const bool started = RunCommand(file, workingFolder, "", nullptr, false);
  t_launchAs = outer;
  return started;
}

bool CommandRunner::Launch(const std::string& file, const std::string& workingFolder,
                           const std::vector<std::string>& args, const std::string& parameters,
                           INotifyTarget* window, bool wait) {
  if (!Exists(file)) return false;  // a missing program is skipped silently
  std::string text = Tr("Run file") + "[" + LastComponent(file) + "]";
  if (!parameters.empty()) text += "[" + parameters + "]";
  Status(window, text);
  LaunchRequest request;
  // An empty working folder means the program's own folder.
  request.workDir = workingFolder.empty() ? GetParentFolder(file) : workingFolder;
  request.wait = wait;
  if (t_launchAs) request.asUser = *t_launchAs;
  // Only an executable regular file runs directly with its arguments; anything else goes to
  // xdg-open with just the file, so its arguments are not passed.
  if (IsExecutableFile(file)) {
    request.argv.push_back(file);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
  } else {
    // A document: opened with the desktop's handler, never run as a program.
    request.argv = {"xdg-open", file};
  }
  // By this point the status line has already been sent.
  if (!s_.launcher) return false;
  const LaunchResult result = s_.launcher->Launch(request);
  if (!result.started && s_.config) {
    s_.config->WriteLog("Run file failed[" + file + "] " + result.error);
  }
  return result.started;
}

bool CommandRunner::RunCommandFile(const std::string& path, INotifyTarget* window) {
  std::error_code ec;
  // The canonical path is the cycle key, so two spellings of one file count as the same running
  // file.
  std::string canonical = std::filesystem::canonical(path, ec).string();
  if (ec) canonical = path;  // unreadable: the read below fails and logs it
  if (const std::string why = CommandFileRefusal(canonical); !why.empty()) {
    if (s_.config) s_.config->WriteLog("Command file not run[" + path + "]: " + why);
    return false;
  }
  // Registered before the read, so any command file these steps reach on this thread sees it until
  // this function returns.
  const RunningFile running(canonical);
  // The read is given a cap of 16 << 20 bytes, 16 MiB.
  const auto bytes = ReadWholeFile(path, 16u << 20);
  if (!bytes) {
    if (s_.config) s_.config->WriteLog("Command file not read[" + path + "]");
    return false;
  }
  const auto steps = ParseCommandFile(*bytes);
  if (!steps) {
    if (s_.config) s_.config->WriteLog("Command file not well-formed[" + path + "]");
    return false;
  }
  RunSteps(*steps, window);
  // True once the file parses, whatever the single steps did.
  return true;
}

void CommandRunner::RunSteps(const std::vector<CommandStep>& steps, INotifyTarget* window) {
  for (const auto& step : steps) RunStep(step, window);
}

void CommandRunner::WriteIni(const std::string& file, const std::string& app,
                             const std::string& key, const std::string& value) {
  // Without a config the real file system is used.
  FileSystem& fs = s_.config ? s_.config->fileSystem() : FileSystem::Real();
  // The same lock Config takes for this file, so the two writers never interleave.
  NamedLock lock = AcquireFileLock("ini-" + Sha256Hex16(file));
  // A linked ini keeps its link, as Config writes it.
  std::string target;
  // On success, target holds the path the write lands on.
  if (const auto linked = ResolveReplaceTarget(file, target); !linked) {
    if (s_.config) s_.config->WriteLog("Write ini failed[" + file + "] " + linked.message);
    return;
  }
  const auto bytes = ReadWholeFile(target, 16u << 20);
  int err = 0;
  if (!bytes && Exists(target)) {
    err = EIO;  // present but unreadable: never replaced by a truncated copy
  } else {
    // A missing file starts from an empty document; an empty value is passed to Set as null.
    IniDocument doc = IniDocument::Parse(bytes ? *bytes : std::string());
    doc.Set(app, key, value.empty() ? nullptr : &value);
    err = fs.ReplaceFile(target, doc.Text());
  }
  if (err && s_.config) {
    s_.config->WriteLog("Write ini failed[" + file + "] " + std::strerror(err));
  }
}

void CommandRunner::RunStep(const CommandStep& step, INotifyTarget* window) {
  Config* config = s_.config;
  FileSystem& fs = config ? config->fileSystem() : FileSystem::Real();
  // Logs only when a config exists and err is non-zero, so a zero result, such as a successful
  // Unlink, writes nothing.
  auto fail = [config](const std::string& what, int err) {
    if (config && err) config->WriteLog(what + " " + std::strerror(err));
  };
  switch (step.kind) {
    case Kind::Run: {
      const auto file = Contained(step, step.file);
      if (file)
        RunCommand(*file, step.workpath, step.param, window, CommandWaitText(step.waitclose));
      break;
    }
    case Kind::Rename: {
      const auto source = Contained(step, step.source);
      // The target is checked only after the source passes, so a refused source writes a single
      // refusal.
      const auto target = source ? Contained(step, step.target) : std::nullopt;
      if (!source || !target) break;
      SystemClock clock;
      // Without a config a local SystemClock serves the retries.
      if (!MoveFileWithRetry(*source, *target, fs, config ? config->clock() : clock)) {
        fail("Move file failed[" + *source + "->" + *target + "]", errno ? errno : ENOENT);
      }
      // The status is sent whether or not the move succeeded.
      Status(window, Tr("Move file:") + "[" + *source + "->" + *target + "]");
      break;
    }
    case Kind::Kill: {
      if (step.file.empty()) break;
      const auto file = Contained(step, step.file);
      if (!file) break;
      // s_.processes is never null here, as the constructor filled it.
      KillProcessByPath(*s_.processes, *file, s_.killGrace);
      Status(window, Tr("Kill process") + "[" + *file + "]");
      break;
    }
    case Kind::Path: {
      if (step.path.empty()) break;
      const auto folder = Contained(step, step.path);
      if (!folder) break;
      Status(window, Tr("Create directory") + "[" + *folder + "]");
      // The chain is built for a file path inside the folder; whether the folder exists afterwards
      // decides the log.
      CreateDirectoryChain(*folder + "/1.txt");
      if (!IsDirectory(*folder)) fail("Create directory failed[" + *folder + "]", EACCES);
      break;
    }
    case Kind::Del: {
      if (!step.file.empty()) {
        if (const auto file = Contained(step, step.file)) {
          Status(window, Tr("Remove file") + "[" + *file + "]");
          // Unlink's error number goes straight to fail, which stays silent on zero.
          fail("Remove file failed[" + *file + "]", fs.Unlink(*file));
        }
      }
      if (!step.path.empty()) {
        if (const auto folder = Contained(step, step.path)) {
          // Only a folder strictly below the allowed folders; never the temp base or $HOME.
          TreeGuard guard =
              MakeTreeGuard(s_.folders.appDir, config ? config->GetPrivateFolders().tempBase : "");
          // Every non-empty root of the allowed folders is added as protected as well.
          for (const auto& root : s_.folders.Roots()) {
            if (!root.empty()) guard.protectedFolders.push_back(root);
          }
          Status(window, Tr("Remove path") + "[" + *folder + "]");
          if (!RemoveDirectoryTree(*folder, guard) && config) {
            config->WriteLog("refused[del][" + step.path + "] or not wholly removed");
          }
        }
      }
      break;
    }
    case Kind::Shortcut: {
      if (step.file.empty() || step.shortcut.empty()) break;
      const auto file = Contained(step, step.file);
      const auto link = file ? Contained(step, step.shortcut) : std::nullopt;
      if (!file || !link) break;
      std::string icon;
      // A refused icon path turns into an empty icon, and the shortcut is still made.
      if (!step.shortcuticon.empty()) icon = Contained(step, step.shortcuticon).value_or("");
      int index = 0;
      // An empty or non-numeric iconindex leaves index at 0, since from_chars does not write on
      // failure.
      std::from_chars(step.iconindex.data(), step.iconindex.data() + step.iconindex.size(), index);
      if (!CreateShortcut(*file, GetParentFolder(*file), *link, icon, index, fs) && config) {
        config->WriteLog("Create shortcut failed[" + *link + "]");
      }
      Status(window, Fmt("Create shortcut[%s]...", {*link}));
      break;
    }
    case Kind::Ini: {
      const auto file = Contained(step, step.file);
      if (!file) break;
      WriteIni(*file, step.app, step.key, step.value);
      const std::string name = LastComponent(*file);
      // An empty value is reported as an emptied key, matching the null that WriteIni passes to
      // Set.
      Status(window, step.value.empty()
                         ? Fmt("Empty ini[%s][%s]", {name, step.key})
                         : Fmt("Write ini[%s][%s][%s]", {name, step.key, step.value}));
      break;
    }
  }
}

RunCommandFn CommandRunner::EventRunner() {
  // The function captures this, so it must not be called after the runner is gone.
  return [this](const std::string& command, INotifyTarget* owner, bool wait) {
    const std::vector<std::string> words = SplitCommandLine(command);
    if (words.empty()) return;
    // The first word names the program after macro expansion; the remaining words become its
    // arguments.
    const std::string file = ExpandPathMacros(s_.folders.appDir, words[0], s_.folders);
    if (IsXmlFileName(file)) {
      RunCommandFile(file, owner);
      return;
    }
    const std::vector<std::string> args(words.begin() + 1, words.end());
    std::string parameters;
    for (const auto& a : args) parameters += (parameters.empty() ? "" : " ") + a;
    // The not-found line is written only when the launch failed and the file is missing, because
    // Launch skips a missing file without logging.
    if (!Launch(file, {}, args, parameters, owner, wait) && !Exists(file) && s_.config) {
      s_.config->WriteLog("error[" + command + "] program not found");
    }
  };
}

}  // namespace frelvane
