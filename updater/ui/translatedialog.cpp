/*
 * Translates a window's texts in place by walking its widget tree. TranslateDialog does the title
 * and then calls TranslateChildren, which recurses depth-first. TranslateText keeps the first
 * lookup that comes back different from the text itself.
 */
#include "updater/ui/translatedialog.hpp"

#include "updater/ui/elidedlabel.hpp"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace frelvane {
namespace {

QString TranslateText(const QString& text, const CLanguage& language,
                      const std::vector<std::string>& sections) {
  const std::string key = text.toStdString();
  for (const auto& section : sections) {
    const std::string value = language.Translate(section, key);
    // A lookup that returns the key unchanged counts as no translation, so the search moves on to
    // the next section; with no sections at all, the text is kept.
    if (value != key) return QString::fromStdString(value);
  }
  return text;
}

void TranslateChildren(QWidget* parent, const CLanguage& language,
                       const std::vector<std::string>& sections) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    // Tested before the button and label kinds, so that this widget's full text is what gets
    // translated and stored back through SetFullText.
    if (auto* elided = dynamic_cast<ElidedLabel*>(widget)) {
      elided->SetFullText(TranslateText(elided->fullText(), language, sections));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(TranslateText(button->text(), language, sections));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(TranslateText(label->text(), language, sections));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(TranslateText(group->title(), language, sections));
    }
    // Every widget child is descended into, whatever its kind; children that are not widgets are
    // skipped together with their subtrees.
    TranslateChildren(widget, language, sections);
  }
}

}  // namespace

void TranslateDialog(QWidget* window, const CLanguage& language,
                     const std::vector<std::string>& sections) {
  if (!window) return;
  window->setWindowTitle(TranslateText(window->windowTitle(), language, sections));
  TranslateChildren(window, language, sections);
}

}  // namespace frelvane
