#pragma once
// The dialog "Renewal description": the update's description in a read-only edit and an "Exit"
// button; opened from the skinned window's description row.
// Thread rule: GUI thread only. Ownership: a plain dialog; the text is copied in.
// Failure: none.

#include "updater/core/language.hpp"

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace frelvane {

class CDlgDescription final : public QDialog {
public:
  explicit CDlgDescription(const CLanguage& language, QWidget* parent = nullptr);

  // The description shown; set before OnInitDialog.
  void SetDescription(std::string text) { description_ = std::move(text); }
  // Translates the dialog (section "MAIN") and shows the description.
  void OnInitDialog();

  QPlainTextEdit* edit() const { return edit_; }
  QPushButton* exitButton() const { return exit_; }

private:
  const CLanguage& language_;
  std::string description_;
  QPlainTextEdit* edit_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// Shows the description modally over owner.
void ShowDescriptionDialog(QWidget* owner, const CLanguage& language, const std::string& text);

}  // namespace frelvane
