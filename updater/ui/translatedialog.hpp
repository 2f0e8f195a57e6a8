#pragma once
// Translates a window's texts through the language table: the window title and the texts of
// every button, label and group box below it (walked recursively, in child order).
// Thread rule: GUI thread only. Ownership: borrows the widget and the table for the call.
// Failure: none; a text without a translation in any of the sections stays as it is.

#include "updater/core/language.hpp"

#include <string>
#include <vector>

class QWidget;

namespace frelvane {

// Each text is looked up in the sections in the order given; the first section that holds a
// non-empty translation of the text wins.
void TranslateDialog(QWidget* window, const CLanguage& language,
                     const std::vector<std::string>& sections);

}  // namespace frelvane
