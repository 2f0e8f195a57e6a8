// Decoding image files into kit pixmaps.
#include "kit/image.hpp"

#include <QImage>

#include <limits>

namespace kit {

Pixmap pixmap_from_image_data(std::span<const std::uint8_t> bytes) {
  // Qt reads a length of int size, so an empty or larger buffer yields an empty pixmap.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {};
  QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  if (img.isNull()) return {};
  // After the conversion each pixel is one 32-bit ARGB word, copied line by line in top-to-bottom
  // order.
  img = img.convertToFormat(QImage::Format_ARGB32);
  Pixmap p;
  p.width = img.width();
  p.height = img.height();
  p.argb.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
  for (int y = 0; y < p.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    p.argb.insert(p.argb.end(), line, line + p.width);
  }
  return p;
}

}  // namespace kit
