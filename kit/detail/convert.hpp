// Conversions between the kit's plain values and Qt's: UTF-8 texts, colours, dialog units.
// Private to kit/. Pure functions; dialog_units_to_px reads the widget's font (GUI thread).
#pragma once

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

class QWidget;

namespace kit::detail {

QString qs(std::string_view s);     // UTF-8 bytes as a Qt text
std::string str(const QString& s);  // a Qt text as UTF-8 bytes
QColor colour_of(int rgb);          // r + 256 g + 65536 b
// Dialog units (a quarter of the average character width of w's font) to pixels; 6 pixels per
// character when there is no widget.
int dialog_units_to_px(const QWidget* w, int units);

}  // namespace kit::detail
