/*
 * Builds and runs the update wizard sheet. The constructor loads the pictures, creates the pages
 * for either an offline package or a normal run, and puts the Auto Next box and the settings
 * button in the button row. The settings menu stays disabled until the welcome page's check
 * finishes and RebuildSettingsMenu fills it from SettingsMenu. Menu commands come back through
 * OnSysCommand, and ShowStoredAutoNext then re-reads the stored Auto Next value into the atomic
 * flag, the box and the menu's ticks; workers read that flag through the autoNext callbacks.
 */
#include "updater/ui/updatesheet.hpp"

#include "updater/core/stoprequest.hpp"
#include "updater/core/wizardflow.hpp"

#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace frelvane {
namespace {

// The built-in pictures: a plain band in the program's colours at the sizes of the wizard's.
QImage BuiltInPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  // Runs vertically, from the darker blue at the top to the pale blue at the bottom.
  QLinearGradient gradient(0, 0, 0, height);
  gradient.setColorAt(0, QColor(40, 90, 160));
  gradient.setColorAt(1, QColor(200, 220, 240));
  painter.fillRect(image.rect(), gradient);
  return image;
}

void SetChecks(QMenu* menu, const std::vector<SettingsMenuItem>& items) {
  std::vector<const SettingsMenuItem*> flat;
  std::function<void(const std::vector<SettingsMenuItem>&)> walk =
      [&](const std::vector<SettingsMenuItem>& list) {
        for (const auto& i : list) {
          // Items with id 0 are left out of the matching, but their children are still walked.
          if (i.id != 0) flat.push_back(&i);
          walk(i.children);
        }
      };
  walk(items);
  for (QAction* action : MenuActions(menu)) {
    for (const auto* item : flat) {
      // Every item is compared with every action, so when an id repeats, the last matching item in
      // walk order decides the tick.
      if (action->data().toInt() == item->id) action->setChecked(item->checked);
    }
  }
}

}  // namespace

void AddSettingsItems(QMenu* menu, const std::vector<SettingsMenuItem>& items,
                      const std::function<void(int)>& chosen) {
  for (const auto& item : items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (!item.children.empty()) {
      // An item with children becomes a popup, and its own id is not used.
      AddSettingsItems(menu->addMenu(QString::fromStdString(item.text)), item.children, chosen);
    } else {
      QAction* action = menu->addAction(QString::fromStdString(item.text));
      action->setData(item.id);
      action->setCheckable(item.id != kSettingsVersion);  // "Ver" shows a box, it holds no state
      action->setChecked(item.checked);
      const int id = item.id;
      // chosen is copied into the lambda so it stays callable after this call returns; with the
      // menu as context, the connection ends when the menu is destroyed.
      QObject::connect(action, &QAction::triggered, menu, [chosen, id] { chosen(id); });
    }
  }
}

std::vector<QAction*> MenuActions(const QMenu* menu) {
  std::vector<QAction*> all;
  for (QAction* action : menu->actions()) {
    // A popup's entry is replaced by its own actions, recursively.
    if (QMenu* popup = action->menu()) {
      const auto inner = MenuActions(popup);
      all.insert(all.end(), inner.begin(), inner.end());
    } else if (!action->isSeparator()) {
      all.push_back(action);
    }
  }
  return all;
}

QImage LoadWizardImage(const std::string& appDir, const std::string& base) {
  for (const std::string& path : WizardImageCandidates(appDir, base)) {
    QImage image;
    if (image.load(QString::fromStdString(path))) return image;
  }
  return {};
}

CUpdateSheet::CUpdateSheet(UpdateSheetServices services, QWidget* parent)
    : WizardSheet("AutoUpdate", parent), services_(std::move(services)) {
  Config* config = services_.pages.config;
  const std::string appDir = config ? config->GetAppDirectory() : std::string();
  QImage mark = LoadWizardImage(appDir, "FrelvaneLog");
  // A missing picture falls back to a built-in band: 198 x 425 for the watermark, 49 x 49 for the
  // header.
  services_.pages.watermark = mark.isNull() ? BuiltInPicture(198, 425) : mark;
  header_ = LoadWizardImage(appDir, "FrelvaneIcon");
  if (header_.isNull()) header_ = BuiltInPicture(49, 49);
  SetHeaderPicture(header_);
  TranslateButtons(services_.pages.language ? *services_.pages.language : EnglishLanguage());
  autoNext_ = config && !services_.pages.offlinePackage && config->IsAutoNext();
  // Both callbacks are set before the pages are built; the download page takes its services by
  // value, so a later assignment would not reach it.
  services_.pages.autoNext = [this] { return IsAutoNextChecked(); };
  services_.download.autoNext = [this] { return IsAutoNextChecked(); };

  // An offline package brings its update with it: no check, no download.
  if (services_.pages.offlinePackage) {
    package_ = new CUpdatePackage1(services_.pages);
    AddPage(package_);
  } else {
    welcome_ = new CUpdateWelcom(services_.pages);
    // The settings menu depends on the check's result, so it is built only when the welcome page
    // reports that the check has finished.
    welcome_->onCheckFinished = [this] { RebuildSettingsMenu(); };
    download_ = new CUpdateDownload(services_.download);
    AddPage(welcome_);
    AddPage(download_);
  }
  localFile_ = new CUpdateLocalFile(services_.pages);
  finish_ = new CUpdateFinish(services_.pages);
  AddPage(localFile_);
  AddPage(finish_);

  // Without a config there is no settings menu: RebuildSettingsMenu, UpdateChecks and OnSysCommand
  // then do nothing, and the settings button stays disabled.
  if (config)
    settings_ = std::make_unique<SettingsMenu>(
        *config, services_.pages.language ? *services_.pages.language : EnglishLanguage());
  if (!services_.pages.offlinePackage) {
    autoNextBox_ = new QCheckBox(QString::fromStdString(Tr("Auto Next")), this);
    autoNextBox_->setChecked(autoNext_.load());
    // The ini switch defaults to "1", so the box is enabled unless the key says otherwise; without
    // a config it is always enabled.
    autoNextBox_->setEnabled(!config ||
                             config->GetIniBool("Frelvane", "EnableCheckBoxOfNext", "1"));
    // clicked is emitted only on user action, not by setChecked, so the sheet's own updates to the
    // box do not call back here.
    connect(autoNextBox_, &QCheckBox::clicked, this, [this](bool on) { OnAutoNextClicked(on); });
    AddButtonRowWidget(autoNextBox_);
  }
  settingsButton_ = new QToolButton(this);
  settingsButton_->setText(QString::fromStdString(Tr("Settings")));
  settingsButton_->setPopupMode(QToolButton::InstantPopup);
  menu_ = new QMenu(settingsButton_);
  settingsButton_->setMenu(menu_);
  settingsButton_->setEnabled(false);  // filled when the check found its result
  settingsButton_->setVisible(!services_.pages.offlinePackage);  // a package runs no check
  AddButtonRowWidget(settingsButton_);
}

CUpdateSheet::~CUpdateSheet() {
  // The pages' workers use the services: end them while the services still exist.
  delete package_;
  // Deleting a null pointer does nothing, so pages absent from this kind of wizard are skipped;
  // these deletes run before services_ is destroyed, because members go only after the body.
  delete welcome_;
  delete download_;
  delete localFile_;
  delete finish_;
}

void CUpdateSheet::reject() {
  // The stop request goes out before the base class closes the sheet.
  if (services_.pages.stop) services_.pages.stop->Request();
  WizardSheet::reject();
}

std::string CUpdateSheet::Tr(const std::string& key) const {
  return (services_.pages.language ? *services_.pages.language : EnglishLanguage())
      .Translate("MAIN", key);
}

void CUpdateSheet::RebuildSettingsMenu() {
  if (!settings_) return;
  // A new menu each time: the old one goes with its popups and actions.
  delete menu_;
  menu_ = new QMenu(settingsButton_);
  settingsButton_->setMenu(menu_);
  AddSettingsItems(menu_, settings_->Build(), [this](int id) { OnSysCommand(id); });
  // The offline package entry is appended after the settings items and carries its id as data, as
  // they do.
  QAction* package = menu_->addAction(QString::fromStdString(Tr("Make offline update package")));
  package->setData(static_cast<int>(kSettingsMakePackage));
  connect(package, &QAction::triggered, this, [this] { OnSysCommand(kSettingsMakePackage); });
  settingsButton_->setEnabled(true);
}

void CUpdateSheet::UpdateChecks() {
  if (!settings_) return;
  SetChecks(menu_, settings_->Build());
}

void CUpdateSheet::OnAutoNextClicked(bool ticked) {
  Config* config = services_.pages.config;
  if (!config) {
    autoNext_ = ticked;
    return;
  }
  // The box shows what is stored: the old value while the write (and a question about an ini that
  // cannot be written) goes on, the new one once it is stored.
  autoNextBox_->setChecked(autoNext_.load());
  const std::string value = ticked ? "1" : "0";
  config->WriteIniValue("Frelvane", "AutoNext", &value);
  // Reading the value back from the config, rather than using ticked, leaves the box unchanged
  // when the write did not store it.
  ShowStoredAutoNext();
}

void CUpdateSheet::ShowStoredAutoNext() {
  // Needs a config: OnAutoNextClicked reaches this only after its own check, and OnSysCommand only
  // through settings_, which is made only with a config.
  autoNext_ = !services_.pages.offlinePackage && services_.pages.config->IsAutoNext();
  if (autoNextBox_) autoNextBox_->setChecked(autoNext_.load());
  UpdateChecks();
}

void CUpdateSheet::OnSysCommand(int id) {
  // Ids outside the settings range are ignored.
  if (id < kSettingsFirst || id > kSettingsLast || !settings_) return;
  const SettingsOutcome out = settings_->HandleCommand(id);
  IPrompter* prompter = services_.pages.prompter;
  if (out.makePackage && services_.makePackage) services_.makePackage(this);
  if (!out.message.empty() && prompter)
    prompter->ShowMessage(out.message, "", MessageKind::Information);
  // Skin commands also tell the user that the change takes effect on the next run.
  if (id >= kSettingsFirstSkin && id <= kSettingsLastSkin && prompter) {
    prompter->ShowMessage(Tr("Ok,Your changes will run in next."), Tr("Frelvane"),
                          MessageKind::Information);
  }
  // A command may change the stored Auto Next value or a tick, so both are shown again from the
  // stored settings.
  ShowStoredAutoNext();
}

}  // namespace frelvane
