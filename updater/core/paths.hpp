#pragma once
// Path, file and text helpers of the updater: making configured paths absolute, folder macros,
// keeping outside paths inside the application folder and the macro folders, robust delete and
// move, folder chains, the old-files list, splitting texts, reading text lines, XML node texts.
// Paths are UTF-8 with "/" separators; a "\" in a configured or list path counts as "/".
// A path is absolute when it begins with "/".
// Thread rule: free functions without shared state; the old-files list is touched by one thread at
// a time (upgrade thread appends, start-up deletes before any worker runs).
// Failure: bool or empty results as each function says; nothing throws.

#include "updater/core/seams.hpp"

#include <functional>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_node;
class xml_document;
}  // namespace pugi

namespace frelvane {

// The folders the macros stand for. Folders have no trailing "/", except appDir.
struct MacroFolders {
  std::string appDir;  // ends in "/"
  std::string programFiles = "/opt";
  std::string documents;
  std::string desktop;
  std::string userMenus;  // $XDG_DATA_HOME/applications
  std::string commonMenus = "/usr/local/share/applications";
  std::string userStartup;  // $XDG_CONFIG_HOME/autostart
  std::string commonStartup = "/etc/xdg/autostart";

  // From XDG_* variables, user-dirs.dirs and HOME. A user folder that is the home folder itself
  // or "/" is left empty (unset).
  static MacroFolders FromEnvironment(const std::string& appDir);
  // Every folder an outside path may resolve into: appDir and the macro folders.
  std::vector<std::string> Roots() const;
};

std::string MakeAbsolutePath(const std::string& base, const std::string& path);
std::string ReplacePathMacros(const std::string& path, const MacroFolders& folders);
std::string ExpandPathMacros(const std::string& base, const std::string& path,
                             const MacroFolders& folders);

// "." and ".." resolved on an absolute path without touching the file system; nullopt when ".."
// climbs above the root.
std::optional<std::string> LexicalPath(const std::string& path);

// The macros of path expanded and the result made absolute against appDir (ExpandPathMacros), or
// nullopt when path names a folder that has no counterpart here ({win}, {sys}, {syswow64}, or a
// macro whose folder is unset).
std::optional<std::string> ExpandAllowedMacros(const std::string& path,
                                               const MacroFolders& folders);

// Symbolic links in the longest existing prefix of an absolute, lexically resolved path resolved;
// the part that does not exist yet is kept as it is. nullopt when a dangling link is on the way.
std::optional<std::string> RealPrefix(const std::string& lexical);

// Gives the resolved form of an absolute, lexically resolved folder path (RealPrefix or a memo of it).
using RealPathFunction = std::function<std::optional<std::string>(const std::string&)>;
// True when resolved (a RealPrefix result) lies strictly below appDir or a macro folder, each
// folder taken in the form realOf gives. A folder itself is not inside, and "/" is never a root.
bool InsideAllowedFolders(const std::string& resolved, const MacroFolders& folders,
                          const RealPathFunction& realOf);

// The absolute, lexically resolved and symlink-resolved form of path (relative paths are taken
// against folders.appDir after macro expansion), or nullopt when it leads outside appDir and the
// macro folders or names an unsupported macro ({win}, {sys}, {syswow64}, one whose folder is unset).
std::optional<std::string> ResolveContainedPath(const std::string& path,
                                                const MacroFolders& folders);

std::string NormalizeUrl(const std::string& base, const std::string& relative);

// A list name (a relative file path, "\\" or "/" between folders) as the path of an address:
// backslashes become slashes, and every byte but letters, digits, "/" and "-._~!$'()*,:@" is
// percent-encoded ("%" too: a name is never already encoded), so "a b/#1%.txt" becomes
// "a%20b/%231%25.txt". The address's other parts (the list's own folder) are not touched.
std::string EncodeUrlPath(std::string_view name);

bool ForceDeleteFile(const std::string& appDir, const std::string& path,
                     FileSystem& fs = FileSystem::Real());

// Replaces target by source with rename(2) (never deleting the target first); on EXDEV copies to a
// temporary name in the target folder, fsyncs and renames. Up to 20 tries 800 ms apart.
inline constexpr int kMoveTries = 20;
inline constexpr std::chrono::milliseconds kMoveRetryDelay{800};
bool MoveFileWithRetry(const std::string& source, const std::string& target, FileSystem& fs,
                       IClock& clock);

// Replaces target by a copy of source so that target is always either the old file or the new
// one: the bytes go to a new file under an unpredictable name in target's folder (O_CREAT|O_EXCL),
// every write checked, fsynced, renamed over target (through fs). The new file takes mode and
// owner from like when given, else from a present target, else 0755 for a program (ELF magic or
// "#!") and 0644 for anything else. source stays. Returns 0 or an errno value.
int CopyFileReplacing(const std::string& source, const std::string& target, FileSystem& fs,
                      const struct stat* like = nullptr);

// The first half of CopyFileReplacing: writes the copy under its unpredictable name in target's
// folder and stores that name in staged, without the rename (the caller renames it into place or
// unlinks it). Returns 0 or an errno value (nothing is left behind then).
int StageFileCopy(const std::string& source, const std::string& target, std::string& staged,
                  const struct stat* like = nullptr);

void CreateDirectoryChain(const std::string& path);
std::string GetParentFolder(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsXmlFileName(const std::string& path);
inline bool IsVistaOrLater() { return true; }
// dlopen of an absolute path only, then the export "DllRegisterServer" is called.
bool RegisterDll(const std::string& path);

// Cuts at every separator; pieces trimmed, empty pieces kept; returns the count.
int SplitString(std::string_view text, char separator, std::vector<std::string>& pieces);

// Reads lines from bytes held in memory. A line ends at LF or NUL; a CR right before the end is
// dropped (a lone CR elsewhere stays). Lines are returned whole; a line over 64 KiB is skipped.
class LineReader final {
public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
  bool ReadAnsiLine(std::string& line);

private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;
inline bool ReadAnsiLine(LineReader& reader, std::string& line) {
  return reader.ReadAnsiLine(line);
}

// Reads a whole file (at most maxBytes); nullopt when it cannot be opened or is larger.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes = 64u << 20);

// XML node helpers over pugixml.
bool LoadXmlDocument(const std::string& path, pugi::xml_document& document);
std::string GetNodeName(const pugi::xml_node& node);
// All descendant text, trimmed at both ends, with every literal "\n" turned into CR LF.
std::string GetNodeText(const pugi::xml_node& node);
std::string GetAttributeText(const pugi::xml_node& node, const char* name);

// The absolute path name gives (macros expanded, "." and ".." resolved, the links of its folder
// resolved but never its own last component, so a link is handled as a link), or nullopt unless
// that folder lies inside appDir or a macro folder.
std::optional<std::string> ContainedLeafPath(const std::string& name, const MacroFolders& folders);

// Old-files list "<appdir>__oldfiles.lst": names of replaced files deleted at the next start.
inline constexpr const char* kOldFilesList = "__oldfiles.lst";
void AddOldFile(const std::string& appDir, const std::string& path,
                FileSystem& fs = FileSystem::Real());
// Deletes the listed files that end in ".__old" or ".__old0" ... ".__old9" and lie inside appDir
// or a macro folder (other lines are skipped and logged); a listed name that is a symbolic link
// is deleted as a link, its target is left alone; deletes the list when every delete
// succeeded, else keeps the whole list for the next start.
void DeleteOldFiles(const MacroFolders& folders, const std::function<void(const std::string&)>& log,
                    FileSystem& fs = FileSystem::Real());

}  // namespace frelvane
