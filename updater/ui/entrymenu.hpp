#pragma once
// The entry menu of the updater's entry lists ("File info", "Download info", "Ver"), shared by the
// wizard's welcome page, its download page and the skinned window: its items, their ids, and what
// each shows through the prompter.
// Thread rule: GUI thread. Ownership: borrows what it is given for the call.
// Failure: a command with nothing to show (no row, no text, no prompter) shows nothing.

#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/settingsmenu.hpp"

#include <functional>
#include <optional>
#include <string>

class QPoint;
class QWidget;

namespace frelvane {

// Commands of the entry menu; "Ver" is the settings menu's command.
enum class EntryMenuCommand : int {
  FileInfo = 1048,
  DownloadInfo = 1049,
  Version = kSettingsVersion
};

// Where the menu's texts of one row come from; nullopt: nothing to show.
struct EntryMenuTexts {
  std::function<std::optional<std::string>(int row)> fileInfo;
  // None: the menu has no "Download info" item.
  std::function<std::optional<std::string>(int row)> downloadInfo;
};

// Both texts from the update list: the file information of the entry's targets and its download
// information.
EntryMenuTexts ListEntryTexts(const DownLoadList& list, const MacroFolders& folders,
                              const CLanguage& language);

// Shows the menu at global for row (-1: none selected) and runs the chosen command.
void ShowEntryMenu(QWidget* owner, const QPoint& global, int row, const EntryMenuTexts& texts,
                   const CLanguage& language, IPrompter* prompter);
void RunEntryMenuCommand(EntryMenuCommand command, int row, const EntryMenuTexts& texts,
                         const CLanguage& language, IPrompter* prompter);

}  // namespace frelvane
