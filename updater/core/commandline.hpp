#pragma once
// The updater's command line: the stored command text, the run mode (from [Frelvane] Mode and the
// mode words of the command line, later words winning), the host token, the elevated-restart
// marker and the .NET words.
// Thread rule: a pure function of its arguments (the host test is the caller's).
// Failure: none; unknown words are ignored, a numeric word that names no listening host is no
// host.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frelvane {

// Run-mode words as stored under "runmode".
namespace runmode {
inline constexpr const char* kCheckForUpdates = "checkforupdates";
inline constexpr const char* kShowWhenUpdate = "showwhenupdate";
inline constexpr const char* kTrayIcon = "tryicon";
inline constexpr const char* kSilence = "silence";
inline constexpr const char* kAppEnter = "appenter";
inline constexpr const char* kAppEnterNoPrompt = "appenternoprompt";
inline constexpr const char* kUninstall = "uninstall";
inline constexpr const char* kEmptyTemp = "emptytemp";
inline constexpr const char* kListPrefetch = "downparam0";
inline constexpr const char* kMostSimple = "mostsimple";
}  // namespace runmode

struct CommandLine {
  std::string commandText;  // lower-cased, quotes removed, own program path removed, trimmed
  std::string mode;         // the run mode word; empty: the default road
  bool elevatedRestart = false;
  // A copy Frelvane started itself (the elevated copy, the hidden list prefetch): it asks the user
  // nothing at start, as the run that started it already did.
  bool ownCopy = false;
  std::string dotNetVersion;     // "1.0" ... "4.0" when a .NET word is present, else empty
  std::optional<uint64_t> host;  // the host token that answered
};

// arguments: argv[1..] with the private-folder options already taken out. iniMode: [Frelvane]
// Mode. ownProgram: the program's path (removed from the text). isHost: whether a decimal token
// names a listening host of this user.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& iniMode,
                             const std::string& ownProgram,
                             const std::function<bool(uint64_t token)>& isHost);

}  // namespace frelvane
