/*
 * Paints the updater's 24 row pictures as transparent 16 x 16 images and hands out copies by
 * index. StateImage paints every picture into a function-local cache on its first in-range call,
 * calling Paint once per index. Paint draws download arrows for each index that has no drawing of
 * its own, and adds a progress bar under them from index 9 up.
 */
#include "updater/ui/stateimages.hpp"

#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace frelvane {
namespace {

void DownloadArrows(QPainter& p) {
  p.setPen(QPen(QColor(30, 110, 200), 2));
  for (int x : {5, 11}) {
    p.drawLine(x, 2, x, 9);
    p.drawLine(x - 2, 7, x, 9);
    p.drawLine(x + 2, 7, x, 9);
  }
}

void Paint(QPainter& p, int index) {
  p.setRenderHint(QPainter::Antialiasing);
  switch (index) {
    case 0:  // red cross
      p.setPen(QPen(QColor(220, 0, 0), 3));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      return;
    case 1:  // speech bubble
      p.setPen(QColor(60, 60, 60));
      p.setBrush(QColor(255, 255, 210));
      p.drawRoundedRect(1, 2, 14, 9, 3, 3);
      p.drawPolygon(QPolygon({QPoint(4, 11), QPoint(4, 15), QPoint(8, 11)}));
      return;
    case 2:  // person
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(70, 100, 160));
      p.drawEllipse(5, 1, 6, 6);
      p.drawRoundedRect(3, 8, 10, 7, 3, 3);
      return;
    case 3:  // padlock
      p.setPen(QPen(QColor(120, 120, 120), 2));
      // Qt gives arc angles in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
      // the ellipse as the shackle above the body.
      p.drawArc(4, 1, 8, 10, 0, 180 * 16);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 170, 40));
      p.drawRect(3, 7, 10, 8);
      return;
    case 4:  // arrow
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 150, 60));
      p.drawPolygon(QPolygon({QPoint(2, 6), QPoint(8, 6), QPoint(8, 2), QPoint(14, 8),
                              QPoint(8, 14), QPoint(8, 10), QPoint(2, 10)}));
      return;
    case 5:  // magnifier
      p.setPen(QPen(QColor(60, 60, 60), 2));
      p.drawEllipse(2, 2, 8, 8);
      p.drawLine(9, 9, 14, 14);
      return;
    case 7:  // tick
      p.setPen(QPen(QColor(0, 150, 0), 3));
      p.drawLine(2, 8, 6, 12);
      p.drawLine(6, 12, 14, 3);
      return;
    default:  // 6, 8 and the progress images 9..23: download arrows, over a bar from 9
      DownloadArrows(p);
      if (index >= 9) {
        // Index minus 8 gives the sixteenths done, scaled to the 14 pixels inside the bar's frame
        // with integer division: index 16 fills 8 * 14 / 16 = 7 pixels, index 23 fills 13, and
        // index 9 fills 0, leaving an empty bar.
        const int sixteenths = index - 8;
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawRect(0, 11, 15, 4);
        p.fillRect(1, 12, sixteenths * 14 / 16, 3, QColor(40, 170, 60));
      }
      return;
  }
}

}  // namespace

QImage StateImage(int index) {
  static std::vector<QImage> images;
  // An out-of-range index returns a null image before the cache is touched, so a bad first call
  // paints nothing.
  if (index < 0 || index >= kStateImageCount) return {};
  if (images.empty()) {
    for (int i = 0; i < kStateImageCount; ++i) {
      QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        Paint(painter, i);
      }
      images.push_back(image);
    }
  }
  return images[index];
}

}  // namespace frelvane
