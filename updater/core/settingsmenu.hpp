#pragma once
// The settings menu of the updater's windows as a plain model: "Ver", "Auto Next", "Auto Finish"
// and, when the program folder holds skin folders (folders with a skin.ini), a "Skin" popup with
// the wizard interface and one item per skin. The windows turn the model into their menu and pass
// the chosen id back to HandleCommand.
// Thread rule: GUI thread (it reads and writes the main ini through Config).
// Ownership: borrows the Config and the language, which outlive it.
// Failure: a failed ini write is reported by Config itself; unknown ids do nothing.

#include "updater/core/config.hpp"
#include "updater/core/language.hpp"

#include <string>
#include <vector>

namespace frelvane {

enum SettingsCommand : int {
  kSettingsFirst = 40090,
  kSettingsMakePackage = 40096,  // the offline update package dialog
  kSettingsVersion = 40101,
  kSettingsAutoNext = 40102,
  kSettingsAutoFinish = 40103,
  kSettingsWizardStyle = 40104,
  kSettingsFirstSkin = 40105,
  kSettingsLastSkin = 40154,
  kSettingsLast = 40400,
};

// The program's version text, shown by "Ver" in the settings menu and in the entry menu.
inline constexpr const char* kUpdaterVersionText = "1.00";
// The message of "Ver": "Current version is:" in language, then the version text.
std::string VersionMessage(const CLanguage& language);

struct SettingsMenuItem {
  int id = 0;  // 0 for separators and popups
  std::string text;
  bool separator = false;
  bool checked = false;
  std::vector<SettingsMenuItem> children;  // a popup's items
};

// What a command asks the window to do besides writing the ini.
struct SettingsOutcome {
  std::string message;       // shown in a box with an OK button when not empty
  bool makePackage = false;  // open the offline update package dialog
};

class SettingsMenu final {
public:
  SettingsMenu(Config& config, const CLanguage& language);

  // The skin folders of the program folder, sorted without regard to case; scanned once.
  void ScanSkins();
  const std::vector<std::string>& skins() const { return skins_; }
  // The skin folder a skin item names; "" for another item or one past the list.
  std::string SkinOf(int id) const;

  // The items appended to a window's menu, with their ticks.
  std::vector<SettingsMenuItem> Build();
  void UpdateChecks(std::vector<SettingsMenuItem>& items);
  SettingsOutcome HandleCommand(int id);

private:
  bool ItemChecked(int id);
  std::string Tr(const std::string& key) const;

  Config& config_;
  const CLanguage& language_;
  std::vector<std::string> skins_;
  bool scanned_ = false;
};

}  // namespace frelvane
