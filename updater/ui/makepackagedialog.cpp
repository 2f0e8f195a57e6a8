/*
 * Builds and runs the dialog that writes an offline update package, either with the changed files
 * only or with all files. The constructor only lays out the widgets and wires Ok and Exit.
 * OnInitDialog must run before the modal loop: it translates the texts, fills both path fields,
 * and sets the message, the kind buttons and Ok from the update list's state and count. OnOK
 * gathers the fields and config values into a map, has the package maker write the file under a
 * wait cursor, and ShowResult puts the outcome in the message label while the dialog stays open.
 */
#include "updater/ui/makepackagedialog.hpp"

#include "updater/core/textutil.hpp"
#include "updater/ui/translatedialog.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace frelvane {
namespace {

// The language sections TranslateDialog reads for this dialog's texts, in this order.
const std::vector<std::string> kDialogSections = {"PATCH", "MAIN"};
// The path fields show this many average characters: a whole path, not only its end.
constexpr int kPathFieldCharacters = 52;

// Converts std::string to QString for the Qt setters below.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Restores the cursor however the package writer returns.
class WaitCursor final {
public:
  // Setting the override cursor in the constructor and restoring it in the destructor keeps each
  // set paired with exactly one restore; copying is deleted so that no second destructor can
  // restore it again.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Uses the desktop folder when it is set and is an existing directory, otherwise HOME. For
// example, "/home/u/Desktop" gives "/home/u/Desktop/mypatch". With no usable desktop and HOME
// unset, the folder stays empty, no slash is added and the result is the relative "mypatch".
std::string DefaultPackageOutPath(const MacroFolders& folders) {
  std::string folder = folders.desktop;
  std::error_code ec;
  // The error_code overload keeps is_directory from throwing; an error counts as "not a
  // directory".
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    const char* home = std::getenv("HOME");
    folder = home ? home : "";
  }
  // Adds a separator only when one is missing, so "/home/u/" and "/home/u" both give
  // "/home/u/mypatch".
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "mypatch";
}

CDialogMakeUpdatePackeg::CDialogMakeUpdatePackeg(MakePackageServices services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
  Build();
}

// Widgets are parented to the dialog, so Qt deletes them with it; the grid puts the labels, fields
// and browse buttons in rows 0 and 1.
void CDialogMakeUpdatePackeg::Build() {
  setWindowTitle("Make offline update package");
  auto* layout = new QVBoxLayout(this);
  changed_ = new QRadioButton("Make update package with difference", this);
  all_ = new QRadioButton("Make update package with all file", this);
  layout->addWidget(changed_);
  layout->addWidget(all_);

  auto* grid = new QGridLayout;
  outFile_ = new QLineEdit(this);
  defaultPath_ = new QLineEdit(this);
  browseOut_ = new QPushButton("...", this);
  browseDefault_ = new QPushButton("...", this);
  grid->addWidget(new QLabel("out file:", this), 0, 0);
  grid->addWidget(outFile_, 0, 1);
  grid->addWidget(browseOut_, 0, 2);
  grid->addWidget(new QLabel("default path:", this), 1, 0);
  grid->addWidget(defaultPath_, 1, 1);
  grid->addWidget(browseDefault_, 1, 2);
  layout->addLayout(grid);
  for (QLineEdit* field : {outFile_, defaultPath_}) {
    // A width of roughly 52 average characters: at 7 pixels each, the minimum is 364 pixels.
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * kPathFieldCharacters);
  }

  // It stays empty until OnInitDialog sets the state's message.
  message_ = new QLabel(this);  // the state's message, set when the dialog opens
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  ok_ = new QPushButton("Ok", this);
  exit_ = new QPushButton("Exit", this);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(exit_);
  layout->addLayout(buttons);

  // Return in a field presses Ok; the "..." buttons take no part in it.
  browseOut_->setAutoDefault(false);
  browseDefault_->setAutoDefault(false);
  // Ok is the default button, so Return inside either path field triggers OnOK.
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
}

// Maps each MakePackageControl value to its widget; a value outside the enum falls past the switch
// and gets nullptr.
QWidget* CDialogMakeUpdatePackeg::Control(MakePackageControl id) const {
  switch (id) {
    case MakePackageControl::Ok:
      return ok_;
    case MakePackageControl::Exit:
      return exit_;
    case MakePackageControl::DefaultPath:
      return defaultPath_;
    case MakePackageControl::ChangedFiles:
      return changed_;
    case MakePackageControl::AllFiles:
      return all_;
    case MakePackageControl::BrowseOutFile:
      return browseOut_;
    case MakePackageControl::Message:
      return message_;
    case MakePackageControl::BrowseDefaultPath:
      return browseDefault_;
    case MakePackageControl::OutFile:
      return outFile_;
  }
  return nullptr;
}

const CLanguage& CDialogMakeUpdatePackeg::Language() const {
  // Falls back to the built-in English table when no language was supplied.
  return s_.language ? *s_.language : EnglishLanguage();
}

void CDialogMakeUpdatePackeg::OnInitDialog() {
  TranslateDialog(this, Language(), kDialogSections);
  outFile_->setText(Q(DefaultPackageOutPath(s_.folders)));
  // Without a config, the default path field is left empty.
  defaultPath_->setText(Q(s_.config ? s_.config->GetAppDirectory() : std::string()));

  // Without a list, the state is taken as 0 with a count of 0, and PackageDialogStateFor chooses
  // the message and enabled flags from that.
  const int state = s_.list ? s_.list->GetState() : 0;
  const int count = s_.list ? s_.list->GetCount() : 0;
  const PackageDialogState d = PackageDialogStateFor(state, count);
  // The message key comes from PackageDialogStateFor and is formatted with the entry count as its
  // one argument.
  message_->setText(Q(Language().Format("PATCH", d.message, {int64_t{count}})));
  ok_->setEnabled(d.okEnabled);
  changed_->setEnabled(d.changedEnabled);
  (d.allSelected ? all_ : changed_)->setChecked(true);
}

void CDialogMakeUpdatePackeg::OnOK() {
  // Without a package maker or a config it returns silently: nothing is written and the message is
  // left as it was.
  if (!s_.package || !s_.config) return;
  // The wait cursor lasts until OnOK returns, covering both the write and ShowResult.
  WaitCursor wait;
  const std::map<std::string, std::string> values = {
      {"defaultpackagepath", defaultPath_->text().toStdString()},
      {"myfilename", s_.config->GetBaseName()},
      {"myappname", s_.config->GetIniValue("APPLICATION", "Name")},
      {"myappfile", s_.config->GetIniValue("APPLICATION", "Application")},
  };
  // The out path is passed exactly as typed; ShowResult makes it absolute only for display.
  const std::string outPath = outFile_->text().toStdString();
  // The last argument selects the all-files package when the "all file" button is checked.
  ShowResult(s_.package->MakeOfflinePackage(outPath, values, all_->isChecked()), outPath);
}

// On success it shows and logs the absolute path. If absolute() fails, it shows the path as typed.
// The log line replaces the newline with a space so the entry stays on one line.
void CDialogMakeUpdatePackeg::ShowResult(const Status& made, const std::string& outPath) {
  std::string text;
  if (made) {
    std::error_code ec;
    const std::filesystem::path written = std::filesystem::absolute(outPath, ec);
    text = Language().Translate("MAIN", "The offline update package was written:") + "\n" +
           (ec ? outPath : written.string());
    // Only a successful write is logged here.
    s_.config->WriteLog(ReplaceAll(text, "\n", " "));
  } else {
    // The maker has shown and logged the reason already; the dialog keeps it in sight.
    text = Language().Translate("MAIN", "The offline update package was not written:") + "\n" +
           ReplaceAll(made.message, "\r\n", "\n");
  }
  message_->setText(Q(text));
}

void OnMakeOfflinePackage(const MakePackageServices& services, QWidget* parent) {
  CDialogMakeUpdatePackeg dialog(services, parent);
  // OnInitDialog must come before exec(); the constructor leaves the fields and message empty.
  dialog.OnInitDialog();
  dialog.exec();
}

}  // namespace frelvane
