/*
 * Runs the .NET installer dialog around one two-state button. First, button 1 starts a download on
 * a worker thread; after a success it reads Install and starts the installer through the elevation
 * seam. Progress callbacks come from the worker and are queued to the GUI thread, where the block
 * view is updated. At the end of the download, the worker is joined on the GUI thread, the result
 * goes to the view, and the view's command handler, set in the constructor, calls Downloaded.
 * OnInitDialog must run before button 1 is pressed, because it sets target_.
 */
#include "updater/ui/dlgdowndotnet.hpp"

#include "updater/core/dotnet.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/ui/downloadblockview.hpp"
#include "updater/ui/translatedialog.hpp"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace frelvane {

CDlgDownDotnet::CDlgDownDotnet(DotNetDialogServices services, std::string address,
                               std::string versionText, QWidget* parent)
    : QDialog(parent),
      s_(std::move(services)),
      address_(std::move(address)),
      version_(std::move(versionText)),
      twoDigits_(DotNetTwoDigits(version_)) {
  setWindowTitle("Install .net framework");
  auto* layout = new QVBoxLayout(this);
  auto* placeholder = new QTextEdit(this);  // the view takes its place
  placeholder->setMinimumSize(470, 250);
  layout->addWidget(placeholder);
  auto* buttons = new QHBoxLayout;
  button1_ = new QPushButton("Download", this);
  button2_ = new QPushButton("Exit", this);
  button1_->setDefault(true);
  // Return presses button 1 only, as the dialog's default: while button 1 is disabled during the
  // download the focus passes to "Exit", which would otherwise take Return for itself.
  button2_->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  layout->addLayout(buttons);
  view_ = CMyDownloadBlockView::CreateInPlaceOfItem(placeholder);
  view_->setMinimumSize(470, 250);
  view_->SetCommandHandler(
      [this](BlockViewCommand c) { Downloaded(c == BlockViewCommand::DownloadSucceeded); });
  connect(button1_, &QPushButton::clicked, this, [this] { OnButton1(); });
  connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
}

// The destructor joins the worker, so closing the dialog during a download waits until the
// download ends.
CDlgDownDotnet::~CDlgDownDotnet() { JoinWorker(); }

void CDlgDownDotnet::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

std::string CDlgDownDotnet::Text(const std::string& key) const {
  const CLanguage& language = s_.language ? *s_.language : EnglishLanguage();
  return WithDotNetVersion(language.Translate("MAIN", key), version_);
}

void CDlgDownDotnet::OnInitDialog() {
  const std::string name = s_.config->GetIniValue("APPLICATION", "Name");
  setWindowTitle(QString::fromStdString(name.empty() ? Text("Install NET Framework 2.0") : name));
  // No temp area (a refused private folder): no target, so the download fails.
  const std::string area = s_.config->GetListTempDirectory();
  // The target is the temp area, a slash, and a file name derived from the address and the
  // two-digit version; an empty area leaves target_ empty.
  target_ =
      area.empty() ? std::string() : area + "/" + DotNetInstallerFileName(address_, twoDigits_);
  if (!target_.empty()) CreateDirectoryChain(target_);  // the folders on the way to the file
  view_->SetTexts(
      QString::fromStdString(Text("Install NET Framework 2.0")),
      QString::fromStdString(Text("Your software will need to install NET Framework 2.0,\nPlease "
                                  "download it and install.")),
      QString::fromStdString(Text("NET Framework 2.0 download is complete,\nPlease install it.")),
      QString::fromStdString(Text("NET Framework 2.0 download failed,\nPlease download again.")));
  TranslateDialog(this, s_.language ? *s_.language : EnglishLanguage(), {"MAIN"});
  // The title is set again after TranslateDialog, so the configured name, or the translated
  // default, is the one that stays.
  setWindowTitle(QString::fromStdString(name.empty() ? Text("Install NET Framework 2.0") : name));
}

void CDlgDownDotnet::OnButton1() {
  // In the Downloaded state the button starts the installer; in any other state it downloads.
  if (state_ == State::Downloaded) {
    const Status started =
        s_.elevation
            ? StartDotNetInstaller(*s_.config, *s_.elevation, target_, twoDigits_, s_.language)
            : Status::Error("no elevation available");
    if (started.ok) {
      accept();
      return;
    }
    // Not a download failure: say that the installer did not start, and why.
    const std::string text =
        Text("NET Framework 2.0 installer could not be started:") + "\n" + started.message + ".";
    // The log gets the message on one line; the view keeps the line breaks.
    s_.config->WriteLog(ReplaceAll(text, "\n", " "));
    view_->OnFailure(QString::fromStdString(text));
    // A file that is not the installer is downloaded again; the verified installer stays, and the
    // button ("Install") starts it again once the reason is mended.
    if (!InstallerVerified(started)) Downloaded(false);
    return;
  }
  // Assigning to a std::thread that is still joinable ends the program, so any earlier worker is
  // joined first.
  JoinWorker();
  // Button 1 stays disabled until Downloaded runs after the view's success or failure command.
  button1_->setEnabled(false);
  worker_ = std::thread([this] {
    // With no target or no download function, the worker ends at once with an Invalid status,
    // which reaches the view as a failure.
    OnDownloadEnded(!target_.empty() && s_.download ? s_.download(this, address_, target_)
                                                    : Status::Error(StatusCode::Invalid, address_,
                                                                    "No place for the installer"));
  });
}

void CDlgDownDotnet::Downloaded(bool succeeded) {
  button1_->setEnabled(true);
  const CLanguage& language = s_.language ? *s_.language : EnglishLanguage();
  button1_->setText(
      QString::fromStdString(language.Translate("MAIN", succeeded ? "Install" : "Download")));
  state_ = succeeded ? State::Downloaded : State::DownloadFailed;
}

void CDlgDownDotnet::OnFileSize(int row, int64_t bytes) {
  // These callbacks run on the worker thread; the view is touched only on the GUI thread, through
  // the queued call.
  QMetaObject::invokeMethod(
      this, [this, row, bytes] { view_->OnFileSize(row, bytes); }, Qt::QueuedConnection);
}

// The part number is dropped, because the view's OnPartSize takes only the row and the bytes.
void CDlgDownDotnet::OnPartSize(int row, int, int64_t bytes) {
  QMetaObject::invokeMethod(
      this, [this, row, bytes] { view_->OnPartSize(row, bytes); }, Qt::QueuedConnection);
}

void CDlgDownDotnet::OnPartBytes(int row, int part, int64_t bytes) {
  QMetaObject::invokeMethod(
      this, [this, row, part, bytes] { view_->OnPartBytes(row, part, bytes); },
      Qt::QueuedConnection);
}

void CDlgDownDotnet::OnDownloadEnded(const Status& result) {
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        // A thread cannot join itself, so the join happens here on the GUI thread. The worker does
        // nothing after posting this call, so the join returns once its thread exits.
        JoinWorker();
        downloadResult_ = result;
        view_->OnCommand(result ? BlockViewCommand::DownloadSucceeded
                                : BlockViewCommand::DownloadFailed);
      },
      Qt::QueuedConnection);
}

}  // namespace frelvane
