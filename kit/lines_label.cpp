/*
 * A label showing at most a set number of lines of its text, wrapped at its current width, with an
 * ellipsis and the whole text as tooltip where lines are cut. set_full_text and every resize both
 * rebuild the shown lines, so they always follow the width.
 */
#include "kit/detail/lines_label.hpp"

#include <QTextLayout>

#include <algorithm>

namespace kit::detail {

LinesLabel::LinesLabel(int lines, int width_px, QWidget* parent)
    : QLabel(parent), lines_(std::max(lines, 1)) {
  setWordWrap(false);
  setMinimumWidth(width_px);
  // With 3 lines, 16 px line spacing and margin 0 this gives 3*16+0+2 = 50 px.
  setFixedHeight(lines_ * fontMetrics().lineSpacing() + 2 * margin() + 2);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void LinesLabel::set_full_text(const QString& text) {
  full_ = text;
  show_lines();
}

void LinesLabel::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  show_lines();
}

// Breaks each paragraph at the label's width; past the last line that fits, the rest is cut
// and the last line shown ends with an ellipsis.
void LinesLabel::show_lines() {
  const int width = std::max(contentsRect().width(), 1);
  QStringList shown;
  bool cut = false;
  const QStringList paragraphs = full_.split(QLatin1Char('\n'));
  for (qsizetype p = 0; p < paragraphs.size() && !cut; ++p) {
    QTextLayout layout(paragraphs[p], font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // Cut is set only when another line exists after lines_ are shown, so text that exactly
      // fills them shows no ellipsis.
      if (shown.size() == lines_) {
        cut = true;
        break;
      }
      shown << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  if (cut && !shown.isEmpty()) {
    shown.back() =
        fontMetrics().elidedText(shown.back() + QStringLiteral(" \u2026"), Qt::ElideRight, width);
  }
  QLabel::setText(shown.join(QLatin1Char('\n')));
  setToolTip(cut ? full_ : QString());
}

}  // namespace kit::detail
