#pragma once
// The update wizard: the sheet "AutoUpdate" with the welcome, download, local-file and finish
// pages, the Auto Next box and the settings menu in its button row, and the wizard pictures
// (files of the program folder, else built-in ones).
// Thread rule: GUI thread; workers read Auto Next through IsAutoNextChecked from any thread.
// Cancel, Escape and closing the window by its frame ask the run's workers to stop (the download
// ends within about a second; an upgrade under way ends or rolls back) before the pages join them.
// Ownership: the sheet owns its services and pages, and destroys the pages (joining their
// workers) before the services.
// Failure: settings that cannot be written are reported by Config; pictures that do not load
// fall back to the built-in ones.

#include "updater/core/settingsmenu.hpp"
#include "updater/ui/updatedownload.hpp"
#include "updater/ui/wizardpages.hpp"
#include "updater/ui/wizardsheet.hpp"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QToolButton;

namespace frelvane {

struct UpdateSheetServices {
  WizardServices pages;
  DownloadPageServices download;                    // its autoNext is set by the sheet
  std::function<void(QWidget* owner)> makePackage;  // the offline update package dialog
};

// Appends the settings items to menu: popups for items with children, checkable actions that
// call chosen with their id.
void AddSettingsItems(QMenu* menu, const std::vector<SettingsMenuItem>& items,
                      const std::function<void(int)>& chosen);
// The actions of a menu and its popups, without separators and popup items.
std::vector<QAction*> MenuActions(const QMenu* menu);

// Loads <appDir><base>.bmp, .jpg, .gif or .png, the first that loads; none: a null image.
QImage LoadWizardImage(const std::string& appDir, const std::string& base);

class CUpdateSheet final : public WizardSheet {
public:
  explicit CUpdateSheet(UpdateSheetServices services, QWidget* parent = nullptr);
  ~CUpdateSheet() override;

  bool IsAutoNextChecked() const { return autoNext_.load(); }
  // A settings command of the menu (40090 to 40400).
  void OnSysCommand(int id);
  // Puts the settings items into the settings menu (again: never twice).
  void RebuildSettingsMenu();

  QCheckBox* autoNextBox() const { return autoNextBox_; }
  QToolButton* settingsButton() const { return settingsButton_; }
  QMenu* settingsMenu() const { return menu_; }
  // The package page of an offline package's wizard (null otherwise); that wizard has no welcome
  // and no download page (null).
  CUpdatePackage1* package() const { return package_; }
  CUpdateWelcom* welcome() const { return welcome_; }
  CUpdateDownload* download() const { return download_; }
  CUpdateLocalFile* localFile() const { return localFile_; }
  CUpdateFinish* finish() const { return finish_; }
  const QImage& watermark() const { return services_.pages.watermark; }
  const QImage& headerPicture() const { return header_; }

private:
  void reject() override;
  void OnAutoNextClicked(bool ticked);
  // The Auto Next box and the menu's ticks show the stored settings.
  void ShowStoredAutoNext();
  void UpdateChecks();
  std::string Tr(const std::string& key) const;

  UpdateSheetServices services_;
  std::unique_ptr<SettingsMenu> settings_;
  std::atomic<bool> autoNext_{false};
  QImage header_;
  QCheckBox* autoNextBox_ = nullptr;
  QToolButton* settingsButton_ = nullptr;
  QMenu* menu_ = nullptr;
  CUpdatePackage1* package_ = nullptr;
  CUpdateWelcom* welcome_ = nullptr;
  CUpdateDownload* download_ = nullptr;
  CUpdateLocalFile* localFile_ = nullptr;
  CUpdateFinish* finish_ = nullptr;
};

}  // namespace frelvane
