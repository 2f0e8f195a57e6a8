#include "updater/ui/elidedlabel.hpp"

#include <QFontMetrics>

#include <algorithm>

namespace frelvane {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  SetFullText(text);
}

void ElidedLabel::SetFullText(const QString& text) {
  full_ = text;
  setToolTip(full_);
  Elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void ElidedLabel::Elide() {
  // One line: the line breaks of a longer text become blanks, the tip keeps them.
  QString line = full_;
  line.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const int width = contentsRect().width() - 2 * margin() - 2 * std::max(indent(), 0);
  setText(width > 0 ? fontMetrics().elidedText(line, Qt::ElideRight, width) : line);
}

}  // namespace frelvane
