/*
 * Builds the entry menu's per-row texts from the update list, shows the menu, and runs the chosen
 * command. ShowEntryMenu stores each command's id in its action's data, then hands the picked id
 * to RunEntryMenuCommand, which shows the result through the prompter.
 */
#include "updater/ui/entrymenu.hpp"

#include "updater/core/entrytexts.hpp"

#include <QMenu>

namespace frelvane {

EntryMenuTexts ListEntryTexts(const DownLoadList& list, const MacroFolders& folders,
                              const CLanguage& language) {
  EntryMenuTexts texts;
  // The list and language are captured by reference, so they must outlive the returned texts;
  // folders is copied.
  texts.fileInfo = [&list, folders, &language](int row) -> std::optional<std::string> {
    std::string info;
    if (!BuildEntryInfo(list, row, folders, info, language)) return std::nullopt;
    return info;
  };
  texts.downloadInfo = [&list, &language](int row) {
    return GetDownloadInfoText(list, row, language);
  };
  return texts;
}

void ShowEntryMenu(QWidget* owner, const QPoint& global, int row, const EntryMenuTexts& texts,
                   const CLanguage& language, IPrompter* prompter) {
  QMenu menu(owner);
  const auto add = [&](const char* key, EntryMenuCommand command) {
    QAction* action = menu.addAction(QString::fromStdString(language.Translate("MAIN", key)));
    action->setData(static_cast<int>(command));
  };
  add("&File info", EntryMenuCommand::FileInfo);
  // Without a downloadInfo function the menu has no "Download info" item.
  if (texts.downloadInfo) add("&Download info", EntryMenuCommand::DownloadInfo);
  menu.addSeparator();
  add("Ver", EntryMenuCommand::Version);
  if (QAction* chosen = menu.exec(global)) {
    // Casts the action's int data back to the command it was stored from.
    RunEntryMenuCommand(static_cast<EntryMenuCommand>(chosen->data().toInt()), row, texts, language,
                        prompter);
  }
}

void RunEntryMenuCommand(EntryMenuCommand command, int row, const EntryMenuTexts& texts,
                         const CLanguage& language, IPrompter* prompter) {
  if (!prompter) return;
  // "Ver" does not depend on a row, so it runs before the row check.
  if (command == EntryMenuCommand::Version) {
    prompter->ShowMessage(VersionMessage(language), "", MessageKind::Information);
    return;
  }
  const auto& text = command == EntryMenuCommand::FileInfo ? texts.fileInfo : texts.downloadInfo;
  // A row of -1 (nothing selected) or an unset text source shows nothing.
  if (row < 0 || !text) return;
  if (const auto shown = text(row)) prompter->ShowMessage(*shown, "", MessageKind::Information);
}

}  // namespace frelvane
