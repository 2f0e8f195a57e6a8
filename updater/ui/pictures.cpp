#include "updater/ui/pictures.hpp"

#include <QPainter>
#include <QPixmap>

namespace frelvane {

QIcon AppIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 100, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 30, 30);
  p.setBrush(Qt::white);
  p.drawRect(13, 7, 6, 11);
  const QPoint head[] = {{8, 17}, {24, 17}, {16, 26}};
  p.drawPolygon(head, 3);
  return QIcon(picture);
}

}  // namespace frelvane
