/*
 * Decides whether the .NET Framework version the ini asks for is present, by looking for folders
 * named "v" plus a version under a configured root, and acts on the answer. RequiredDotNetVersion
 * reads the version (a dotnetfxNN key overriding DotNetFix/DotNetFx), DotNetVersionIndex maps its
 * text to a slot, and RequirementMet compares that slot with the folders found. When the version
 * is missing, PromptDotNetInstall hands an installer address to the showInstaller callback or
 * shows and logs a warning. StartDotNetInstaller runs a downloaded installer elevated only after
 * its SHA-256 matches the configured one.
 */
#include "updater/core/dotnet.hpp"

#include "updater/core/commands.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/textutil.hpp"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#ifndef FRELVANE_DOTNET_DOWNLOAD_BASE
#define FRELVANE_DOTNET_DOWNLOAD_BASE ""
#endif

namespace frelvane {
namespace {

constexpr std::array<const char*, 6> kOverrideDigits = {"10", "11", "20", "30", "35", "40"};
constexpr std::array<const char*, 7> kDefaultDigits = {"10", "11", "20", "30", "35", "40", "45"};

// Casts to unsigned char first, since tolower on a negative char is undefined.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

DotNetInstalled GetInstalledDotNetVersions(const std::string& root) {
  DotNetInstalled installed{};
  if (root.empty()) return installed;
  std::error_code ec;
  // An unreadable root or a failed step ends the scan quietly; an empty root returns all false
  // without touching the disk.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    for (std::size_t i = 0; i < kDotNetVersions.size(); ++i) {
      // A prefix match, so any folder whose name starts with "v" and the version text counts,
      // whatever follows.
      if (name.rfind(std::string("v") + kDotNetVersions[i], 0) == 0) installed[i] = true;
    }
  }
  return installed;
}

std::string RequiredDotNetVersion(Config& config) {
  // The ini compares keys without case, so DotNetFix/dotnetfix and DotNetFx/dotnetfx are one each.
  std::string required = config.GetIniValue("Frelvane", "DotNetFix");
  if (required.empty()) required = config.GetIniValue("Frelvane", "DotNetFx");
  // Any non-empty dotnetfxNN key in this list replaces both, the first in list order winning: with
  // dotnetfx20 and dotnetfx35 both set, "2.0" is required.
  for (const char* nn : kOverrideDigits) {
    if (!config.GetIniValue("Frelvane", std::string("dotnetfx") + nn).empty()) {
      return DotNetVersionText(nn);
    }
  }
  return required;
}

std::optional<std::size_t> DotNetVersionIndex(const std::string& required) {
  struct Form {
    const char* text;
    std::size_t index;
  };
  // Only these exact spellings are known; "2" and "2.0" share a slot, and any other text gives
  // nullopt, which RequirementMet treats as met.
  static constexpr Form kForms[] = {{"1.0", 0}, {"1.1", 1}, {"2", 2},   {"2.0", 2}, {"3.0", 3},
                                    {"3", 3},   {"3.5", 4}, {"4.0", 5}, {"4", 5},   {"4.5", 6}};
  for (const auto& f : kForms) {
    if (required == f.text) return f.index;
  }
  return std::nullopt;
}

std::string DotNetTwoDigits(const std::string& version) {
  std::string digits;
  for (char c : version) {
    if (c != '.') digits += c;
  }
  // Example: "3.5" gives "35", "4" gives "40", "4.5.2" gives "45"; the zeros pad texts shorter
  // than two digits.
  return (digits + "0000").substr(0, 2);
}

std::string DotNetVersionText(const std::string& twoDigits) {
  if (twoDigits.empty()) return twoDigits;
  return twoDigits.substr(0, 1) + "." + twoDigits.substr(1);
}

std::string DotNetInstallerAddress(Config& config, const std::string& twoDigits) {
  // An explicit APPLICATION address wins for any digits; a built address is offered only for the
  // default versions.
  std::string address = config.GetIniValue("APPLICATION", "dotnetfx" + twoDigits);
  if (!address.empty()) return address;
  if (std::find_if(kDefaultDigits.begin(), kDefaultDigits.end(),
                   [&](const char* d) { return twoDigits == d; }) == kDefaultDigits.end()) {
    return {};
  }
  std::string base = Trim(config.GetIniValue("Frelvane", "DotNetDownloadBase"));
  if (base.empty()) base = FRELVANE_DOTNET_DOWNLOAD_BASE;
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/dotnetfx/dotnetfx" + twoDigits + ".exe";
}

std::string DotNetInstallerFileName(const std::string& address, const std::string& twoDigits) {
  std::string path = ReplaceAll(address, "\\", "/");
  // Backslashes count as separators and the query or fragment is cut: "a\b\setup.exe?x=1" gives
  // "setup.exe"; a last segment that is empty, "." or ".." falls back to "dotnetfxNN.exe".
  path = path.substr(0, path.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  if (segment.empty() || segment == "." || segment == "..") {
    return "dotnetfx" + twoDigits + ".exe";
  }
  return segment;
}

std::string WithDotNetVersion(const std::string& text, const std::string& versionText) {
  // Replaces every "2.0" in the text, not just the first.
  return ReplaceAll(text, "2.0", versionText);
}

DotNetRequirement::DotNetRequirement(DotNetServices services) : s_(std::move(services)) {}

bool DotNetRequirement::RequirementMet() {
  const std::string root = Trim(s_.config->GetIniValue("Frelvane", "DotNetRoot"));
  // Without a DotNetRoot there is nothing to look in, so the requirement counts as met; an unknown
  // version text is treated alike.
  if (root.empty()) return true;
  const auto index = DotNetVersionIndex(RequiredDotNetVersion(*s_.config));
  if (!index) return true;
  return GetInstalledDotNetVersions(root)[*index];
}

bool DotNetRequirement::CheckDotNetRequirement() {
  if (RequirementMet()) return true;
  PromptDotNetInstall(RequiredDotNetVersion(*s_.config));
  return false;
}

void DotNetRequirement::PromptDotNetInstall(const std::string& version) {
  const std::string title = s_.config->GetIniValue("APPLICATION", "Name");
  const std::string text = ReplaceAll(
      Language().Translate("MAIN", "You must install .Net Framework 1.0 to run main application."),
      "1.0", version);
  const std::string nn = DotNetTwoDigits(version);
  const std::string address = DotNetInstallerAddress(*s_.config, nn);
  // The installer is offered whenever an address exists and a callback was given; then no warning
  // is shown or logged.
  if (!address.empty() && s_.showInstaller) {
    s_.showInstaller(address, DotNetVersionText(nn));
    return;
  }
  if (s_.prompter) s_.prompter->ShowMessage(text, title, MessageKind::Warning);
  s_.config->WriteLog(text);
}

bool DotNetRequirement::RunMainApplication(bool showMissing) {
  const std::string path = s_.config->GetMainApplicationPath();
  if (path.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (showMissing && s_.prompter) {
      s_.prompter->ShowMessage(
          Language().Translate(
              "MAIN", "Can't find the file that you set Application in frelvane.ini file.") +
              "\r\n" + path,
          s_.config->GetIniValue("APPLICATION", "Name"), MessageKind::Warning);
    }
    return false;
  }
  // Checked in order: the file must exist, the requirement hold and a command runner be present;
  // each failure returns false without starting anything.
  if (!RequirementMet()) {
    PromptDotNetInstall(RequiredDotNetVersion(*s_.config));
    return false;
  }
  if (!s_.commands) return false;
  if (!s_.config->IsElevatedCopy()) {
    return s_.commands->RunCommand(path, s_.config->GetAppDirectory(), "", nullptr, false);
  }
  // The elevated copy starts the application for the user who asked for it, never as root.
  IElevation* elevation = s_.elevation ? s_.elevation : s_.config->elevation();
  const auto user = elevation ? elevation->AskingUser() : std::nullopt;
  if (user) return s_.commands->RunCommandAs(path, s_.config->GetAppDirectory(), *user);
  // With no known asking user, the process starts the application as itself only when it is not
  // root.
  if (::geteuid() == 0) {
    s_.config->WriteLog(
        "The application is not started: the user who asked for the elevated "
        "copy is not known, and it never runs as root");
    return false;
  }
  return s_.commands->RunCommand(path, s_.config->GetAppDirectory(), "", nullptr, false);
}

Status StartDotNetInstaller(Config& config, IElevation& elevation, const std::string& path,
                            const std::string& twoDigits, const CLanguage* language) {
  const std::string expected =
      Lower(Trim(config.GetIniValue("APPLICATION", "dotnetfx" + twoDigits + "sha256")));
  // Without a configured hash the installer is refused rather than run unverified.
  if (expected.empty()) {
    return Status::Error(StatusCode::Refused, path,
                         "no SHA-256 configured for the installer " + path);
  }
  // Both digests are lowered so the hex case written in the ini does not matter.
  const std::string actual = Lower(FileDigestHex(path, "sha256"));
  if (actual != expected)
    return Status::Error(StatusCode::Damaged, path,
                         "the installer " + path + " does not match its SHA-256");
  if (::chmod(path.c_str(), 0700) != 0)
    return Status::Error(StatusCode::Io, path, "cannot make " + path + " executable");
  Status started = elevation.RunElevated({path});
  if (started) return started;
  // NotFound means no elevation program exists; the message is translated when a language is
  // given, else English, and carries the status subject.
  if (started.code == StatusCode::NotFound) {
    const CLanguage& texts = language ? *language : EnglishLanguage();
    started.message = texts.Format(
        "MAIN", "cannot start %s: no program on this computer grants administrator rights (%s)",
        {path, started.subject});
    return started;
  }
  started.message = "cannot start " + path + ": " + started.message;
  return started;
}

bool InstallerVerified(const Status& started) {
  // True only for a failed Status whose code is neither Refused nor Damaged, the two codes the
  // hash check in StartDotNetInstaller fails with.
  return !started.ok && started.code != StatusCode::Refused &&
         started.code != StatusCode::Damaged;
}

}  // namespace frelvane
