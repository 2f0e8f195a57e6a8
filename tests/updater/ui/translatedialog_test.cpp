// Translating a window: title, buttons, labels and group boxes at any depth; sections in order.
#include "updater/ui/translatedialog.hpp"

#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace frelvane {
namespace {

TEST(TranslateDialog, WalksEveryTextAndPrefersTheFirstSection) {
  CLanguage language;
  language.Parse(
      "[MAIN]\nTitle=Titel\nOk=Gut\nInner=Innen\nBox=Kasten\nExit=Ende\nLabel=\n"
      "[PATCH]\nOk=Patch-Gut\n");
  QDialog dialog;
  dialog.setWindowTitle("Title");
  auto* layout = new QVBoxLayout(&dialog);
  auto* ok = new QPushButton("Ok", &dialog);
  auto* box = new QGroupBox("Box", &dialog);
  auto* inner = new QRadioButton("Inner", box);
  auto* deeper = new QLabel("Exit", box);
  auto* empty = new QLabel("Label", &dialog);  // an empty translation keeps the key
  auto* edit = new QLineEdit("Ok", &dialog);   // edits are not translated
  auto* unknown = new QPushButton("Unknown", &dialog);
  for (QWidget* w : std::initializer_list<QWidget*>{ok, box, empty, edit, unknown}) {
    layout->addWidget(w);
  }

  TranslateDialog(&dialog, language, {"PATCH", "MAIN"});
  EXPECT_EQ(dialog.windowTitle(), "Titel");
  EXPECT_EQ(ok->text(), "Patch-Gut");
  EXPECT_EQ(box->title(), "Kasten");
  EXPECT_EQ(inner->text(), "Innen");
  EXPECT_EQ(deeper->text(), "Ende");
  EXPECT_EQ(empty->text(), "Label");
  EXPECT_EQ(edit->text(), "Ok");
  EXPECT_EQ(unknown->text(), "Unknown");

  TranslateDialog(&dialog, language, {"MAIN"});  // a second pass finds no keys any more
  EXPECT_EQ(ok->text(), "Patch-Gut");
}

}  // namespace
}  // namespace frelvane
