/*
 * Turns the updater's arguments into a CommandLine. The arguments are joined, their quotes and the
 * program's own path are removed, and the result is lower-cased and trimmed; that text is then
 * searched for the elevated-restart marker and a .NET word. The text is split on '-', '/', ' ' and
 * ',' into words: each mode word overrides the ini mode, and a decimal word the caller's isHost
 * accepts becomes the host. ownCopy follows from the elevated marker or the list-prefetch mode.
 */
#include "updater/core/commandline.hpp"

#include "updater/core/config.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <algorithm>
#include <charconv>

namespace frelvane {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The mode a command-line word selects; empty when it is no mode word.
std::string ModeOfToken(const std::string& token) {
  // Two extra spellings map to stored modes; any other word must equal a stored mode word exactly.
  if (token == "showwhenhaveupdate") return runmode::kShowWhenUpdate;
  if (token == "icon") return runmode::kTrayIcon;
  for (const char* m :
       {runmode::kCheckForUpdates, runmode::kShowWhenUpdate, runmode::kTrayIcon, runmode::kSilence,
        runmode::kAppEnter, runmode::kAppEnterNoPrompt, runmode::kUninstall, runmode::kEmptyTemp,
        runmode::kListPrefetch, runmode::kMostSimple}) {
    if (token == m) return m;
  }
  return {};
}

std::optional<uint64_t> DecimalToken(const std::string& token) {
  // At most 19 digits are accepted; from_chars then rejects signs, overflow and trailing
  // characters.
  if (token.empty() || token.size() > 19) return std::nullopt;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& iniMode,
                             const std::string& ownProgram,
                             const std::function<bool(uint64_t token)>& isHost) {
  CommandLine c;
  std::string text;
  for (const auto& a : arguments) text += (text.empty() ? "" : " ") + a;
  // Quotes are removed and the text lower-cased before the own path is removed, so that match
  // ignores case.
  text = Lower(ReplaceAll(text, "\"", ""));
  const std::string own = Lower(ownProgram);
  // Every occurrence of the path is removed, not only a leading one.
  if (!own.empty()) text = ReplaceAll(text, own, "");
  c.commandText = Trim(text);
  c.elevatedRestart = c.commandText.find(kRunAsAdminArgument) != std::string::npos;

  static constexpr const char* kDotNetWords[][2] = {{"dotnet10", "1.0"}, {"dotnet11", "1.1"},
                                                    {"dotnet20", "2.0"}, {"dotnet30", "3.0"},
                                                    {"dotnet35", "3.5"}, {"dotnet40", "4.0"}};
  // The table order settles ties: with both dotnet20 and dotnet40 present the version is 2.0.
  for (const auto& w : kDotNetWords) {
    if (c.commandText.find(w[0]) != std::string::npos) {
      c.dotNetVersion = w[1];
      break;
    }
  }

  std::string working = c.commandText;
  std::replace_if(
      working.begin(), working.end(), [](char ch) { return ch == '-' || ch == '/' || ch == ' '; },
      ',');
  std::string mode = iniMode;
  std::vector<std::string> tokens;
  SplitString(working, ',', tokens);
  // Each mode word overwrites mode, so the last one wins; a later accepted host word likewise
  // replaces an earlier one.
  for (const auto& token : tokens) {
    const std::string t = Lower(Trim(token));
    if (const std::string m = ModeOfToken(t); !m.empty()) {
      mode = m;
    } else if (const auto value = DecimalToken(t); value && isHost && isHost(*value)) {
      c.host = value;
    }
  }
  // When no word replaced it, the ini mode is trimmed and lower-cased here as well.
  c.mode = Lower(Trim(mode));
  c.ownCopy = c.elevatedRestart || c.mode == runmode::kListPrefetch;
  return c;
}

}  // namespace frelvane
