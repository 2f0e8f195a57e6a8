#pragma once
// Dialog 166 "Make offline update package": chooses the kind of package (changed files or all
// files), the output file and the default path the package shows, and writes the package.
// Thread rule: GUI thread only; the package is written on the GUI thread under a wait cursor.
// Ownership: the services (config, list, language, package maker) outlive the dialog.
// Failure: the package maker reports its failures through the prompter; the dialog stays open and
// its information line keeps the reason.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/package.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/servicecontext.hpp"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace frelvane {

// The controls of dialog 166 by name (their ids in the dialog declaration).
enum class MakePackageControl : int {
  Ok = 1,
  Exit = 2,
  DefaultPath = 152,
  ChangedFiles = 156,
  AllFiles = 157,
  BrowseOutFile = 158,
  Message = 159,
  BrowseDefaultPath = 160,
  OutFile = 161,
};

// Of the context: config, list (the update list, read only), language and folders (desktop: where
// the package goes by default; home when unset).
struct MakePackageServices : ServiceContext {
  OfflinePackage* package = nullptr;
};

class CDialogMakeUpdatePackeg final : public QDialog {
public:
  explicit CDialogMakeUpdatePackeg(MakePackageServices services, QWidget* parent = nullptr);

  // Translates the texts, fills the paths and sets the kinds and OK by the update state.
  void OnInitDialog();
  // Writes the package of the chosen kind; the dialog stays open and its information line says
  // where the package was written, or why it was not.
  void OnOK();

  // The control with that id (for tests and the command handler).
  QWidget* Control(MakePackageControl id) const;

private:
  void Build();
  const CLanguage& Language() const;
  void ShowResult(const Status& made, const std::string& outPath);

  MakePackageServices s_;
  QRadioButton* changed_ = nullptr;
  QRadioButton* all_ = nullptr;
  QLineEdit* outFile_ = nullptr;
  QLineEdit* defaultPath_ = nullptr;
  QPushButton* browseOut_ = nullptr;
  QPushButton* browseDefault_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// The wizard's settings command kSettingsMakePackage: shows dialog 166 modally over parent.
void OnMakeOfflinePackage(const MakePackageServices& services, QWidget* parent);

// The default output file: "<desktop>/mypatch", the home folder when no desktop folder exists.
std::string DefaultPackageOutPath(const MacroFolders& folders);

}  // namespace frelvane
