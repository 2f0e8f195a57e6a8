/*
 * Builds the settings menu as a tree of items and applies a chosen item's command to the
 * configuration. Build scans the program folder once for subfolders holding skin.ini, lists them
 * in a Skin popup after the wizard-style entry, and sets each item's check mark from the current
 * ini values. HandleCommand maps an item id back to an action: it toggles AutoNext or AutoFinish,
 * clears or sets the Skin value, or returns a message or the package request. Skin ids index the
 * sorted skin list, so Build must run before a skin command can resolve to a skin.
 */
#include "updater/core/settingsmenu.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

// Orders byte by byte after tolower, so "alpha" comes before "Beta".
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

SettingsMenuItem Item(int id, std::string text) {
  SettingsMenuItem item;
  item.id = id;
  item.text = std::move(text);
  return item;
}

SettingsMenuItem Separator() {
  SettingsMenuItem item;
  item.separator = true;
  return item;
}

}  // namespace

SettingsMenu::SettingsMenu(Config& config, const CLanguage& language)
    : config_(config), language_(language) {}

std::string VersionMessage(const CLanguage& language) {
  return language.Translate("MAIN", "Current version is:") + kUpdaterVersionText;
}

std::string SettingsMenu::Tr(const std::string& key) const {
  return language_.Translate("MAIN", key);
}

// Scans once per object, so folders added later are not seen. An iterator error ends the scan, and
// an error on a single entry skips only that entry.
void SettingsMenu::ScanSkins() {
  if (scanned_) return;
  scanned_ = true;
  std::error_code ec;
  for (fs::directory_iterator it(config_.GetAppDirectory(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e2;
    if (!it->is_directory(e2)) continue;
    if (fs::exists(it->path() / "skin.ini", e2)) skins_.push_back(it->path().filename().string());
  }
  std::sort(skins_.begin(), skins_.end(), LessNoCase);
}

std::vector<SettingsMenuItem> SettingsMenu::Build() {
  ScanSkins();
  std::vector<SettingsMenuItem> items{Item(kSettingsVersion, Tr("Ver")), Separator(),
                                      Item(kSettingsAutoNext, Tr("Auto Next")),
                                      Item(kSettingsAutoFinish, Tr("Auto Finish"))};
  if (!skins_.empty()) {
    // Id 0 marks the popup as no command, so UpdateChecks leaves it unchecked.
    SettingsMenuItem popup = Item(0, Tr("Skin"));
    popup.children.push_back(Item(kSettingsWizardStyle, Tr("Wizard-style interface")));
    popup.children.push_back(Separator());
    for (size_t i = 0; i < skins_.size(); ++i) {
      // Skin i gets id kSettingsFirstSkin + i, so the third skin gets kSettingsFirstSkin + 2.
      popup.children.push_back(Item(kSettingsFirstSkin + static_cast<int>(i), skins_[i]));
    }
    items.push_back(Separator());
    items.push_back(std::move(popup));
  }
  UpdateChecks(items);
  return items;
}

bool SettingsMenu::ItemChecked(int id) {
  const std::string skin = config_.GetIniValue("Frelvane", "Skin");
  if (id == kSettingsAutoNext) return config_.IsAutoNext();
  if (id == kSettingsAutoFinish) return config_.IsAutoFinish();
  // Checked when Skin is neither "1", "2" nor a listed skin name, which includes an empty or
  // absent value.
  if (id == kSettingsWizardStyle) {
    return skin != "1" && skin != "2" &&
           std::find(skins_.begin(), skins_.end(), skin) == skins_.end();
  }
  const int index = id - kSettingsFirstSkin;
  if (index >= 0 && index < static_cast<int>(skins_.size())) {
    return !skins_[index].empty() && skins_[index] == skin;
  }
  return false;
}

void SettingsMenu::UpdateChecks(std::vector<SettingsMenuItem>& items) {
  // Children are visited first, so popup entries get their marks too.
  for (auto& item : items) {
    UpdateChecks(item.children);
    if (item.id != 0) item.checked = ItemChecked(item.id);
  }
}

SettingsOutcome SettingsMenu::HandleCommand(int id) {
  SettingsOutcome out;
  if (id == kSettingsMakePackage) {
    out.makePackage = true;
  } else if (id == kSettingsVersion) {
    out.message = VersionMessage(language_);
  } else if (id == kSettingsAutoNext || id == kSettingsAutoFinish) {
    // Writes the opposite of the current state as the text "true" or "false".
    const bool on = id == kSettingsAutoNext ? config_.IsAutoNext() : config_.IsAutoFinish();
    const std::string value = on ? "false" : "true";
    config_.WriteIniValue("Frelvane", id == kSettingsAutoNext ? "AutoNext" : "AutoFinish", &value);
  } else if (id == kSettingsWizardStyle) {
    config_.WriteIniValue("Frelvane", "Skin", nullptr);
    out.message = Tr("Ok,Your changes will run in next.");
  } else if (const std::string skin = SkinOf(id); !skin.empty()) {
    config_.WriteIniValue("Frelvane", "Skin", &skin);
  }
  return out;
}

std::string SettingsMenu::SkinOf(int id) const {
  const int index = id - kSettingsFirstSkin;
  // Ids above kSettingsLastSkin resolve to no skin, even when the list holds more entries.
  if (id > kSettingsLastSkin || index < 0 || index >= static_cast<int>(skins_.size())) return {};
  return skins_[index];
}

}  // namespace frelvane
