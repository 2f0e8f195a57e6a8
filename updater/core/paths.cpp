// Path, file and text helpers of the updater.
#include "updater/core/paths.hpp"

#include "updater/core/textutil.hpp"

#include <pugixml.hpp>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace frelvane {

namespace {

std::string ReduceDoubleSlashes(std::string s) {
  while (s.find("//") != std::string::npos) s = ReplaceAll(s, "//", "/");
  return s;
}

// Backslashes become forward slashes so paths written in either form can be compared.
std::string Slashes(const std::string& s) { return ReplaceAll(s, "\\", "/"); }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both give "".
  return v && *v ? std::string(v) : std::string();
}

// XDG_<NAME>_DIR from the environment, else from user-dirs.dirs, else $HOME/<fallback>.
std::string UserDir(const std::string& name, const std::string& home, const std::string& configHome,
                    const char* fallback) {
  std::string v = Env(("XDG_" + name + "_DIR").c_str());
  if (!v.empty()) return v;
  // user-dirs.dirs is read up to 1 MiB; lines look like XDG_DESKTOP_DIR="$HOME/Desktop".
  if (auto text = ReadWholeFile(configHome + "/user-dirs.dirs", 1 << 20)) {
    LineReader reader(*text);
    std::string line;
    const std::string key = "XDG_" + name + "_DIR=";
    while (reader.ReadAnsiLine(line)) {
      std::string t = Trim(line);
      if (!StartsWith(t, key)) continue;
      t = t.substr(key.size());
      if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
      // With home "/home/u", "$HOME/Desktop" becomes "/home/u/Desktop".
      if (StartsWith(t, "$HOME")) t = home + t.substr(5);
      // Only an absolute value is accepted; a relative one is skipped and later lines are still
      // tried.
      if (!t.empty() && t.front() == '/') return t;
    }
  }
  return home + "/" + fallback;
}

using FolderMacroTable = std::array<std::pair<const char*, const std::string*>, 14>;

// The folder macros in the order they are replaced, each with its folder.
FolderMacroTable FolderMacros(const MacroFolders& folders) {
  // Several macros share a folder, e.g. both "{startmenu}" and "{programs}" give the user menu
  // folder.
  return {{
      {"{programfiles}", &folders.programFiles},
      {"{pf}", &folders.programFiles},
      {"{document}", &folders.documents},
      {"{commondesktop}", &folders.desktop},
      {"{desktop}", &folders.desktop},
      {"{startmenu}", &folders.userMenus},
      {"{startupmenu}", &folders.userMenus},
      {"{commonstartmenu}", &folders.commonMenus},
      {"{commonstartupmenu}", &folders.commonMenus},
      {"{commonstartup}", &folders.commonStartup},
      {"{startup}", &folders.userStartup},
      {"{commonprograms}", &folders.commonMenus},
      {"{startupprograms}", &folders.commonMenus},
      {"{programs}", &folders.userMenus},
  }};
}

// Strictly below root: a root itself is never inside, and "/" is never a root (an unknown
// application folder must not switch containment off).
bool InsideRoot(const std::string& path, const std::string& root) {
  std::string r = root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r.empty() || r == "/") return false;
  // Appending "/" keeps "/opt/apps/x" out of root "/opt/app"; the size check refuses "/opt/app/"
  // itself.
  return StartsWith(path, r + "/") && path.size() > r.size() + 1;
}

bool EndsWithOldSuffix(const std::string& name) {
  if (EndsWith(name, ".__old")) return true;
  // Also accepts one trailing digit: "a.exe.__old3" matches, "a.exe.__old12" does not; size > 7
  // requires at least one character before ".__old".
  return name.size() > 7 && EndsWith(name.substr(0, name.size() - 1), ".__old") &&
         name.back() >= '0' && name.back() <= '9';
}

}  // namespace

// Expects an absolute path with no "." or ".." (LexicalPath output). Resolves it one component at
// a time with realpath, so every existing prefix has its links followed. Example: if "/a" resolves
// to "/b" and "/a/c" does not exist, "/a/c/d" gives "/b/c/d".
std::optional<std::string> RealPrefix(const std::string& lexical) {
  std::string resolved = "/";
  std::size_t pos = 1;
  while (pos < lexical.size()) {
    auto slash = lexical.find('/', pos);
    if (slash == std::string::npos) slash = lexical.size();
    const std::string next =
        (resolved == "/" ? "" : resolved) + "/" + lexical.substr(pos, slash - pos);
    char buffer[PATH_MAX];
    if (::realpath(next.c_str(), buffer)) {
      resolved = buffer;
    } else {
      struct stat st {};
      // A link whose target is missing would be followed when the path is later created; such a
      // path gives nullopt.
      if (::lstat(next.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return std::nullopt;
      // The rest does not exist yet; it holds no "." or ".." any more.
      return next + lexical.substr(slash);
    }
    pos = slash + 1;
  }
  return resolved;
}

bool InsideAllowedFolders(const std::string& resolved, const MacroFolders& folders,
                          const RealPathFunction& realOf) {
  // realOf is passed in so the root resolution can be replaced; ResolveContainedPath and
  // ContainedLeafPath pass RealPrefix.
  for (const auto& root : folders.Roots()) {
    // Empty or relative roots, such as an unset user folder, never contain anything.
    if (root.empty() || root.front() != '/') continue;
    const auto lexRoot = LexicalPath(root);
    if (!lexRoot) continue;
    const auto realRoot = realOf(*lexRoot);
    // Roots are resolved the same way as the path, so a root reached through a link still matches
    // its resolved children.
    if (realRoot && InsideRoot(resolved, *realRoot)) return true;
  }
  return false;
}

std::optional<std::string> ExpandAllowedMacros(const std::string& path,
                                               const MacroFolders& folders) {
  // A macro whose folder is unset names no place at all (it would expand to nothing).
  for (const auto& [macro, folder] : FolderMacros(folders)) {
    // Checked before expansion, while the macro text is still in the path.
    if (folder->empty() && path.find(macro) != std::string::npos) return std::nullopt;
  }
  std::string expanded = ExpandPathMacros(folders.appDir, path, folders);
  // System-folder macros stay in the path after expansion; their presence refuses it.
  for (const char* macro : {"{win}", "{sys}", "{syswow64}"}) {
    if (expanded.find(macro) != std::string::npos) return std::nullopt;
  }
  return expanded;
}

// Lexical resolution of "." and ".." on an absolute path; nullopt when ".." leaves the root.
std::optional<std::string> LexicalPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  // Running to pos == size handles the last component, including a trailing empty one.
  while (pos <= path.size()) {
    auto slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? std::string("/") : out;
}

// Only the desktop, documents, menu and autostart folders are set here, plus appDir; programFiles,
// commonMenus and commonStartup are not assigned.
MacroFolders MacroFolders::FromEnvironment(const std::string& appDir) {
  MacroFolders f;
  f.appDir = appDir;
  std::string home = Env("HOME");
  if (home.empty()) home.push_back('/');  // push_back: GCC 12 at -O3 warns wrongly about = "/"
  std::string configHome = Env("XDG_CONFIG_HOME");
  if (configHome.empty()) configHome = home + "/.config";
  std::string dataHome = Env("XDG_DATA_HOME");
  if (dataHome.empty()) dataHome = home + "/.local/share";
  // The environment variable wins over user-dirs.dirs, which wins over the fallback under home.
  f.desktop = UserDir("DESKTOP", home, configHome, "Desktop");
  f.documents = UserDir("DOCUMENTS", home, configHome, "Documents");
  f.userMenus = dataHome + "/applications";
  f.userStartup = configHome + "/autostart";
  // A user folder that is the home folder itself or "/" (xdg-user-dirs sets a removed Desktop to
  // "$HOME/") would let every file below it through: such a folder counts as unset.
  std::vector<std::string> tooWide{"/"};
  if (const auto lexHome = LexicalPath(Slashes(home))) {
    tooWide.push_back(*lexHome);
    // The real home is added too, so a user folder reaching home through a link is still
    // recognized.
    if (const auto realHome = RealPrefix(*lexHome)) tooWide.push_back(*realHome);
  }
  for (std::string* folder : {&f.desktop, &f.documents, &f.userMenus, &f.userStartup}) {
    // A relative user folder is left as it is; InsideAllowedFolders ignores non-absolute roots
    // anyway.
    if (folder->empty() || folder->front() != '/') continue;
    const auto lexical = LexicalPath(Slashes(*folder));
    const auto real = lexical ? RealPrefix(*lexical) : std::nullopt;
    for (const auto& wide : tooWide) {
      // A folder whose lexical form fails (".." above "/") is cleared as well.
      if (!lexical || *lexical == wide || (real && *real == wide)) folder->clear();
    }
  }
  return f;
}

std::vector<std::string> MacroFolders::Roots() const {
  // These eight folders are all the roots InsideAllowedFolders accepts.
  return {appDir,    programFiles, documents,   desktop,
          userMenus, commonMenus,  userStartup, commonStartup};
}

std::string MakeAbsolutePath(const std::string& base, const std::string& path) {
  // An absolute path only has its backslashes converted; double slashes are reduced only for a
  // relative one.
  if (!path.empty() && path.front() == '/') return Slashes(path);
  // Example: base "/opt/app/", path "bin\\x" gives "/opt/app/bin/x".
  return ReduceDoubleSlashes(Slashes(base + "/" + path));
}

std::string ReplacePathMacros(const std::string& path, const MacroFolders& folders) {
  std::string out = path;
  for (const auto& [macro, folder] : FolderMacros(folders)) {
    out = ReplaceAll(out, macro, *folder);
    out = ReplaceAll(out, macro, *folder);
  }
  // At most one of these, the first the path holds. The system folders have no counterpart here:
  // their macros stay in the path, and ResolveContainedPath refuses such a path.
  for (const char* macro : {"{win}", "{syswow64}", "{sys}", "{target}", "{path}", "{app}"}) {
    if (out.find(macro) == std::string::npos) continue;
    if (std::string_view(macro) == "{target}" || std::string_view(macro) == "{path}" ||
        std::string_view(macro) == "{app}") {
      out = ReplaceAll(out, macro, folders.appDir);
    }
    break;
  }
  // Slash cleanup only when something was replaced, so an unchanged path comes back byte for byte.
  if (out != path) out = ReduceDoubleSlashes(Slashes(out));
  return out;
}

std::string ExpandPathMacros(const std::string& base, const std::string& path,
                             const MacroFolders& folders) {
  return MakeAbsolutePath(base, ReplacePathMacros(path, folders));
}

std::optional<std::string> ResolveContainedPath(const std::string& path,
                                                const MacroFolders& folders) {
  // A path passing every step names a place whose existing part has links followed and lies
  // strictly inside an allowed folder.
  const auto expanded = ExpandAllowedMacros(path, folders);
  if (!expanded) return std::nullopt;
  const auto lexical = LexicalPath(*expanded);
  if (!lexical) return std::nullopt;
  const auto resolved = RealPrefix(*lexical);
  if (!resolved || !InsideAllowedFolders(*resolved, folders, RealPrefix)) return std::nullopt;
  return resolved;
}

std::string NormalizeUrl(const std::string& base, const std::string& relative) {
  std::string s = relative.empty() ? base : base + "//" + relative;
  // Only the part before the query or fragment is normalised.
  const auto queryAt = s.find_first_of("?#");
  std::string head = s.substr(0, queryAt);
  const std::string tail = queryAt == std::string::npos ? std::string() : s.substr(queryAt);
  head = Slashes(head);
  std::size_t schemeEnd = 0;
  const auto sep = head.find("://");
  // A scheme is a letter followed by letters, digits, "+", "-" or "."; only then is the "//" after
  // it protected. Without one, "://" would be reduced to ":/".
  if (sep != std::string::npos && sep > 0) {
    bool scheme = true;
    for (std::size_t i = 0; i < sep; ++i) {
      const char c = head[i];
      const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
        scheme = false;
    }
    if (scheme) schemeEnd = sep + 3;
  }
  return head.substr(0, schemeEnd) + ReduceDoubleSlashes(head.substr(schemeEnd)) + tail;
}

std::string EncodeUrlPath(std::string_view name) {
  static constexpr std::string_view kept = "/-._~!$'()*,:@";
  static constexpr const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    // Backslashes become path separators before encoding.
    const auto c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      // Each byte outside the kept set is written as "%" and two upper-case hex digits, e.g. space
      // as "%20"; multi-byte UTF-8 gives one escape per byte.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A relative path is taken from appDir; true only when the unlink returned 0.
bool ForceDeleteFile(const std::string& appDir, const std::string& path, FileSystem& fs) {
  const std::string full = !path.empty() && path.front() == '/'
                               ? path
                               : ReduceDoubleSlashes(appDir + "/" + Slashes(path));
  return fs.Unlink(full) == 0;
}

namespace {

// The mode a new file gets: 0755 for a program (ELF magic or "#!"), else 0644.
mode_t NewFileMode(int fd) {
  char head[4] = {};
  // pread leaves the file offset unchanged, so StageFileCopy's read loop still starts at byte 0.
  const ssize_t n = ::pread(fd, head, sizeof head, 0);
  const bool elf = n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return elf || script ? 0755 : 0644;
}

}  // namespace

// Copies source into a new temporary file beside target and returns 0 or an errno value. On
// success staged names that file and the caller must rename or remove it; on failure the file is
// removed and staged stays empty.
int StageFileCopy(const std::string& source, const std::string& target, std::string& staged,
                  const struct stat* like) {
  staged.clear();
  // O_NOFOLLOW makes a link as the source fail instead of copying what it points to.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return errno;
  struct stat old {};
  // Without like, an existing target's mode is kept; only a new file gets a mode from its content.
  if (!like && ::stat(target.c_str(), &old) == 0) like = &old;
  const mode_t mode = like ? (like->st_mode & 07777) : NewFileMode(in);
  // mkostemp opens O_CREAT|O_EXCL under an unpredictable name: a planted link is never followed.
  std::string temp = target + ".XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int err = 0;
  char buffer[1 << 16];
  while (!err) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      // An interrupted read is retried; any other error ends the copy.
      if (errno != EINTR) err = errno;
      continue;
    }
    if (n == 0) break;
    // write may store fewer bytes than asked, so this loops until the whole chunk is written.
    for (ssize_t done = 0; done < n && !err;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno != EINTR) err = errno;
      } else {
        done += w;
      }
    }
  }
  if (!err && ::fchmod(out, mode) != 0) err = errno;
  // An elevated copy keeps the owner of the file it replaces, so the user can still write it.
  if (!err && like && ::geteuid() == 0 && (like->st_uid != 0 || like->st_gid != 0)) {
    if (::fchown(out, like->st_uid, like->st_gid) != 0) err = errno;
  }
  // Data reaches the disk before the rename makes it visible under target's name.
  if (!err && ::fsync(out) != 0) err = errno;
  if (::close(out) != 0 && !err) err = errno;
  ::close(in);
  if (err) {
    ::unlink(temp.c_str());
    return err;
  }
  staged = std::move(temp);
  return 0;
}

int CopyFileReplacing(const std::string& source, const std::string& target, FileSystem& fs,
                      const struct stat* like) {
  std::string staged;
  int err = StageFileCopy(source, target, staged, like);
  // rename replaces target in one step, so readers see the old file or the whole new one.
  if (!err) err = fs.Rename(staged, target);
  if (err && !staged.empty()) ::unlink(staged.c_str());
  return err;
}

bool MoveFileWithRetry(const std::string& source, const std::string& target, FileSystem& fs,
                       IClock& clock) {
  struct stat st {};
  // The source's mode is taken before moving, for the cross-device copy; a missing source gives
  // false without any attempt.
  if (::stat(source.c_str(), &st) != 0) return false;
  for (int attempt = 0; attempt < kMoveTries; ++attempt) {
    int err = fs.Rename(source, target);
    if (err == EXDEV) {
      // Across file systems: a copy that keeps the source's mode, as the rename would have.
      err = CopyFileReplacing(source, target, fs, &st);
      // The source is removed only after the copy has replaced the target.
      if (err == 0) fs.Unlink(source);
    }
    if (err == 0) return true;
    // No delay after the last attempt.
    if (attempt + 1 < kMoveTries) clock.Sleep(kMoveRetryDelay);
  }
  return false;
}

void CreateDirectoryChain(const std::string& path) {
  const std::string p = Slashes(path);
  // Starting at index 1 skips the root. Every prefix ending before a slash is created and errors
  // such as EEXIST are ignored: "/t/a/b.txt" creates "/t" and "/t/a", and the last part only with
  // a trailing slash.
  for (auto slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
    ::mkdir(p.substr(0, slash).c_str(), 0755);
  }
}

std::string GetParentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  // "/a" and "a" have no parent here and give "".
  if (slash == std::string::npos || slash == 0) return {};
  // A path ending in "/" is returned unchanged, taken to be a folder already.
  if (slash + 1 == path.size()) return path;
  return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsXmlFileName(const std::string& path) {
  // Case-insensitive; the size check refuses the bare name ".xml".
  return path.size() > 4 && EndsWith(ToLowerAscii(path), ".xml");
}

bool RegisterDll(const std::string& path) {
  // An absolute path keeps dlopen from searching library folders.
  if (path.empty() || path.front() != '/') return false;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  void* symbol = ::dlsym(handle, "DllRegisterServer");
  if (symbol) {
    using RegisterFn = long (*)();
    // The function's return value is ignored; the result only says whether the symbol exists.
    reinterpret_cast<RegisterFn>(symbol)();
  }
  ::dlclose(handle);
  return symbol != nullptr;
}

int SplitString(std::string_view text, char separator, std::vector<std::string>& pieces) {
  pieces.clear();
  // Empty text gives no pieces; otherwise every separator adds one, so "a,,b" gives "a", "", "b"
  // and "a," gives "a", "".
  if (text.empty()) return 0;
  std::size_t pos = 0;
  while (true) {
    const auto at = text.find(separator, pos);
    pieces.push_back(
        Trim(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos)));
    if (at == std::string_view::npos) break;
    pos = at + 1;
  }
  return static_cast<int>(pieces.size());
}

bool LineReader::ReadAnsiLine(std::string& line) {
  while (pos_ < bytes_.size()) {
    std::size_t end = pos_;
    while (end < bytes_.size() && bytes_[end] != '\n' && bytes_[end] != '\0') ++end;
    std::string_view l = bytes_.substr(pos_, end - pos_);
    pos_ = end < bytes_.size() ? end + 1 : end;
    // A trailing "\r" is removed only when a terminator followed it.
    if (end < bytes_.size() && !l.empty() && l.back() == '\r') l.remove_suffix(1);
    // Over-long lines are skipped, not truncated, and reading goes on with the next line.
    if (l.size() > kMaxLineBytes) continue;
    line.assign(l);
    return true;
  }
  return false;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  // A file over maxBytes gives nullopt rather than a truncated prefix; an empty file gives "".
  if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) return std::nullopt;
  in.seekg(0, std::ios::beg);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

bool LoadXmlDocument(const std::string& path, pugi::xml_document& document) {
  return static_cast<bool>(document.load_file(path.c_str()));
}

std::string GetNodeName(const pugi::xml_node& node) { return node ? node.name() : ""; }

std::string GetNodeText(const pugi::xml_node& node) {
  if (!node) return {};
  std::string text;
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
    text = node.value();
  } else {
    // For an element, all descendant text is joined in document order.
    for (const auto& d : node.select_nodes(".//text()")) text += d.node().value();
  }
  // The two characters backslash and "n" become CRLF, after trimming.
  return ReplaceAll(Trim(text), "\\n", "\r\n");
}

std::string GetAttributeText(const pugi::xml_node& node, const char* name) {
  if (!node || !name) return {};
  // A missing attribute yields "", as pugixml's empty attribute value.
  return node.attribute(name).value();
}

void AddOldFile(const std::string& appDir, const std::string& path, FileSystem& fs) {
  // Each entry is preceded by CRLF, so the file starts with a blank line that DeleteOldFiles
  // skips.
  fs.Append(ReduceDoubleSlashes(appDir + "/" + kOldFilesList), "\r\n" + path);
}

// Unlike ResolveContainedPath, only the folder has its links resolved; the last component is kept
// as named, so a link there refers to the link itself and not its target.
std::optional<std::string> ContainedLeafPath(const std::string& name, const MacroFolders& folders) {
  const auto expanded = ExpandAllowedMacros(name, folders);
  if (!expanded) return std::nullopt;
  const auto lexical = LexicalPath(*expanded);
  if (!lexical) return std::nullopt;
  const auto slash = lexical->rfind('/');
  const std::string leaf = lexical->substr(slash + 1);
  // Empty for "/" and for anything LexicalPath reduces to the root.
  if (leaf.empty()) return std::nullopt;
  const auto folder = RealPrefix(slash == 0 ? std::string("/") : lexical->substr(0, slash));
  if (!folder) return std::nullopt;
  // Avoids a double slash when the folder resolves to "/".
  const std::string path = (*folder == "/" ? std::string() : *folder) + "/" + leaf;
  if (!InsideAllowedFolders(path, folders, RealPrefix)) return std::nullopt;
  return path;
}

namespace {

// The file an old-files line names (ContainedLeafPath), when its name ends in an old-file ending.
std::optional<std::string> OldFileToDelete(const std::string& name, const MacroFolders& folders) {
  auto path = ContainedLeafPath(name, folders);
  // path is absolute here, so rfind('/') always finds a slash.
  if (!path || !EndsWithOldSuffix(path->substr(path->rfind('/') + 1))) return std::nullopt;
  return path;
}

}  // namespace

void DeleteOldFiles(const MacroFolders& folders, const std::function<void(const std::string&)>& log,
                    FileSystem& fs) {
  // Both AddOldFile and this use appDir plus kOldFilesList, so they name the same list file.
  const std::string listPath = ReduceDoubleSlashes(folders.appDir + "/" + kOldFilesList);
  const auto text = ReadWholeFile(listPath);
  if (!text) return;
  LineReader reader(*text);
  std::string line;
  bool allDeleted = true;
  while (reader.ReadAnsiLine(line)) {
    const std::string name = Trim(line);
    if (name.empty()) continue;
    const auto target = OldFileToDelete(name, folders);
    if (!target) {
      if (log)
        log("old-files list: not a replaced file inside the application folders, kept: " + name);
      continue;
    }
    struct stat st {};
    // lstat does not follow links, so an entry already gone is skipped and does not keep the list.
    if (::lstat(target->c_str(), &st) != 0) continue;
    if (!ForceDeleteFile(folders.appDir, *target, fs)) allDeleted = false;
  }
  // The list is removed only when every deletion succeeded; lines refused above do not keep it.
  if (allDeleted) fs.Unlink(listPath);
}

}  // namespace frelvane
