// Conversions between the kit's plain values and Qt's.
#include "kit/detail/convert.hpp"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace kit::detail {

QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string str(const QString& s) { return s.toUtf8().toStdString(); }

// Red is the low byte, green the next and blue the third, as in r + 256 g + 65536 b; 255 gives
// pure red.
QColor colour_of(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// Four dialog units make one average character width: 40 units at 8 pixels give 80 pixels. Without
// a widget the width is taken as 6.
int dialog_units_to_px(const QWidget* w, int units) {
  const int acw = w ? QFontMetrics(w->font()).averageCharWidth() : 6;
  return units * std::max(acw, 1) / 4;
}

}  // namespace kit::detail
