/*
 * Builds the description dialog in the constructor and fills it in two steps. SetDescription
 * stores the text, and OnInitDialog translates the widgets and copies the text into the edit, so
 * the text must be set first. ShowDescriptionDialog runs this order and then blocks in exec.
 */
#include "updater/ui/dlgdescription.hpp"

#include "updater/ui/translatedialog.hpp"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace frelvane {

CDlgDescription::CDlgDescription(const CLanguage& language, QWidget* parent)
    : QDialog(parent), language_(language) {
  setWindowTitle("Renewal description");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  edit_ = new QPlainTextEdit(this);
  edit_->setReadOnly(true);  // typing changes nothing; selecting and copying still work
  layout->addWidget(edit_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  exit_ = new QPushButton("Exit", this);
  exit_->setDefault(true);
  row->addWidget(exit_);
  row->addSpacing(50);
  layout->addLayout(row);
  // Exit accepts, and Escape rejects; ShowDescriptionDialog ignores the result either way.
  connect(exit_, &QPushButton::clicked, this, &QDialog::accept);
  resize(346, 283);  // 231 x 174 dialog units
}

void CDlgDescription::OnInitDialog() {
  TranslateDialog(this, language_, {"MAIN"});
  edit_->setPlainText(QString::fromStdString(description_));
}

void ShowDescriptionDialog(QWidget* owner, const CLanguage& language, const std::string& text) {
  // The dialog lives on the stack and is destroyed when exec returns.
  CDlgDescription dialog(language, owner);
  dialog.SetDescription(text);
  dialog.OnInitDialog();
  dialog.exec();
}

}  // namespace frelvane
