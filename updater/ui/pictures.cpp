/*
 * Paints the updater's shared pictures in code on every call: the application icon as a pixmap,
 * and the administrator shield as an image.
 */
#include "updater/ui/pictures.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace frelvane {

QIcon AppIcon() {
  // The icon is drawn on a transparent 32 x 32 pixmap, so only the disc is opaque.
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 100, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 30, 30);
  p.setBrush(Qt::white);
  // The white shaft and the triangle below it (y 17 to 26) together form the down arrow.
  p.drawRect(13, 7, 6, 11);
  const QPoint head[] = {{8, 17}, {24, 17}, {16, 26}};
  p.drawPolygon(head, 3);
  return QIcon(picture);
}

QImage AdminPicture() {
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(QColor(250, 250, 250));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shield;
  // The shield's outline runs from its top point down both curved sides to a point at y 116.
  shield.moveTo(64, 14);
  shield.lineTo(106, 30);
  shield.cubicTo(106, 78, 88, 100, 64, 116);
  shield.cubicTo(40, 100, 22, 78, 22, 30);
  shield.closeSubpath();
  p.fillPath(shield, QColor(60, 110, 170));
  p.setPen(QPen(QColor(250, 200, 60), 8));
  p.drawLine(64, 40, 64, 74);
  // The thick pen makes this point the dot beneath the bar.
  p.drawPoint(64, 92);
  return image;
}

}  // namespace frelvane
