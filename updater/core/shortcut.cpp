// Desktop-entry shortcuts.
#include "updater/core/shortcut.hpp"

#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <sys/stat.h>

namespace frelvane {

namespace {

// True for any byte below 0x20 or equal to 0x7f, so tabs and line breaks count. Bytes of
// multi-byte UTF-8 sequences are 0x80 or above and pass.
bool HasControl(const std::string& text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Backslash escapes of a desktop-entry string value.
std::string EscapeValue(const std::string& text) { return ReplaceAll(text, "\\", "\\\\"); }

// An empty path is false without calling stat. stat follows symbolic links, so a link whose target
// is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The suffix test ignores case, but ".lnk" is cut as exactly four characters: "Menu/App.LNK" gives
// "Menu/App.desktop", "App.Desktop" stays as it is, and "App" gives "App.desktop".
std::string DesktopFileName(const std::string& linkPath) {
  const std::string lower = ToLowerAscii(linkPath);
  if (EndsWith(lower, ".lnk")) return linkPath.substr(0, linkPath.size() - 4) + ".desktop";
  if (EndsWith(lower, ".desktop")) return linkPath;
  return linkPath + ".desktop";
}

// Example: a"b%c gives "a\"b%c" after quoting, then "a\"b%%c", then every backslash doubled for
// the string value. EscapeValue must run last so the quoting backslashes themselves survive the
// value unescaping.
std::string QuoteExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // Field codes start with "%": a literal one is written twice.
  return EscapeValue(ReplaceAll(quoted, "%", "%%"));
}

std::optional<std::string> DesktopEntryText(const std::string& target,
                                            const std::string& workingFolder,
                                            const std::string& name, const std::string& icon,
                                            int iconIndex) {
  // One control character in any of the four texts rejects the whole entry, because a line break
  // would start a new key in the file.
  for (const auto* t : {&target, &workingFolder, &name, &icon}) {
    if (HasControl(*t)) return std::nullopt;
  }
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + EscapeValue(name) + "\n";
  text += "Exec=" + QuoteExecArgument(target) + "\n";
  if (!workingFolder.empty()) text += "Path=" + EscapeValue(workingFolder) + "\n";
  if (!icon.empty()) {
    text += "Icon=" + EscapeValue(icon) + "\n";
    // The index is written only together with an icon, and only when it is nonzero.
    if (iconIndex != 0) text += "X-Frelvane-IconIndex=" + std::to_string(iconIndex) + "\n";
  }
  text += "Terminal=false\n";
  return text;
}

bool CreateShortcut(const std::string& target, const std::string& workingFolder,
                    const std::string& linkPath, const std::string& icon, int iconIndex,
                    FileSystem& fs) {
  if (!Exists(target)) return false;
  const std::string file = DesktopFileName(linkPath);
  const auto slash = file.rfind('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  // DesktopFileName always yields a name ending in ".desktop" in some case, so cutting eight
  // characters leaves the bare name, e.g. "App.desktop" gives "App".
  name = name.substr(0, name.size() - std::string(".desktop").size());
  const auto text =
      DesktopEntryText(target, workingFolder, name, Exists(icon) ? icon : std::string(), iconIndex);
  if (!text) return false;
  CreateDirectoryChain(file);
  return fs.ReplaceFile(file, *text) == 0;
}

}  // namespace frelvane
