#pragma once
// The .NET Framework requirement of the served application: the required version from the ini,
// the installed versions found in the folder named by [Frelvane] DotNetRoot (none configured:
// the requirement counts as met), the installer address and file, and starting the main
// application once the requirement holds.
// Thread rule: main or GUI thread; the installer download runs on the dialog's worker.
// Ownership: the services outlive the calls.
// Failure: a required text that is not a known form is no requirement; a missing address gives
// the warning message only; an installer whose SHA-256 does not match the configured one is never
// started (the caller shows the failure text).

#include "updater/core/config.hpp"
#include "updater/core/language.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/status.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace frelvane {

class CommandRunner;

// The framework versions looked for, in order.
inline constexpr std::array<const char*, 7> kDotNetVersions = {"1.0", "1.1", "2.0", "3.0",
                                                               "3.5", "4.0", "4.5"};
using DotNetInstalled = std::array<bool, kDotNetVersions.size()>;

// Scans the folder root: a directory whose name begins with "v1.0" ... "v4.5" sets that version.
DotNetInstalled GetInstalledDotNetVersions(const std::string& root);

// The required version text: the first non-empty of [Frelvane] DotNetFix, DotNetFx; then the first
// non-empty [Frelvane] dotnetfx10 ... dotnetfx40 replaces it by its version. Empty: none.
std::string RequiredDotNetVersion(Config& config);

// The index in kDotNetVersions of an exact compare form ("2" and "2.0" alike); nullopt for any
// other text (no requirement).
std::optional<std::size_t> DotNetVersionIndex(const std::string& required);

// "4.0" -> "40", "2" -> "20", "4.5" -> "45": the dots removed, "0000" appended, two characters.
std::string DotNetTwoDigits(const std::string& version);
// "40" -> "4.0".
std::string DotNetVersionText(const std::string& twoDigits);

// [APPLICATION] dotnetfxNN, else the configured default for NN 10, 11, 20, 30, 35, 40, 45
// ("<[Frelvane] DotNetDownloadBase, else the build's default>/dotnetfx/dotnetfxNN.exe").
std::string DotNetInstallerAddress(Config& config, const std::string& twoDigits);

// The installer's file name: the address's last path segment without query or fragment; an
// empty, "." or ".." segment gives "dotnetfxNN.exe".
std::string DotNetInstallerFileName(const std::string& address, const std::string& twoDigits);

// Replaces "2.0" in a text of the installer dialog by the version text.
std::string WithDotNetVersion(const std::string& text, const std::string& versionText);

// Of the context: config, prompter and language (null: English).
struct DotNetServices : ServiceContext {
  CommandRunner* commands = nullptr;  // starts the main application
  IElevation* elevation = nullptr;    // the asking user of an elevated copy; default: Config's
  // Shows the installer dialog modally (address, version text); none: the warning message.
  std::function<void(const std::string& address, const std::string& versionText)> showInstaller;
};

class DotNetRequirement final {
public:
  explicit DotNetRequirement(DotNetServices services);

  // True when the required version is installed (or none is required or no root configured).
  bool RequirementMet();
  // On a missing version, PromptDotNetInstall with it. Returns RequirementMet().
  bool CheckDotNetRequirement();
  // The installer dialog when an address exists, else the warning naming the version.
  void PromptDotNetInstall(const std::string& version);
  // Starts the application (RunCommand, working folder the application folder, not waited); an
  // elevated copy starts it as the user who asked for the copy, and not at all as root when that
  // user is unknown. False when nothing was started.
  bool RunMainApplication(bool showMissing);

private:
  const CLanguage& Language() const { return s_.language ? *s_.language : EnglishLanguage(); }
  DotNetServices s_;
};

// Starts a downloaded installer with administrator rights, only when its SHA-256 equals
// [APPLICATION] dotnetfxNNsha256; the file is made 0700 first. Fails (nothing started) when the
// hash is not configured (Refused) or differs (Damaged): the file is not the installer. Any other
// failure concerns a verified installer that did not start (NotFound when no program on this
// computer grants administrator rights; the texts of the language, null: English).
Status StartDotNetInstaller(Config& config, IElevation& elevation, const std::string& path,
                            const std::string& twoDigits, const CLanguage* language = nullptr);
// Whether a failure of StartDotNetInstaller leaves a verified installer (one to start again rather
// than download again).
bool InstallerVerified(const Status& started);

}  // namespace frelvane
