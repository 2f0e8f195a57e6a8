// Graphics panes backed by an RGB32 image, drawing in world coordinates, and image saving.
#include "kit/graphics.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QWheelEvent>

#include <algorithm>
#include <bit>
#include <cmath>

#include "kit/detail/convert.hpp"
#include "kit/detail/graphics_pane.hpp"
#include "kit/detail/widget_messages.hpp"
#include "kit/pcx.hpp"

namespace kit {
namespace {
// How far short of a pixel's edge a point may fall by rounding and still count as on it.
constexpr double pixel_snap = 1e-7;
}  // namespace

namespace detail {

GraphicsPane::GraphicsPane(int id, QWidget* parent) : QWidget(parent), id_(id) {
  image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image.fill(Qt::white);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(40, 40);
}

// The pixels that drawing in the area may touch: every edge is taken to the pixel that a point
// on it lands in (as pixel() floors), so a line on the area's right or top edge, such as an
// axis line at the edge of its strip, is drawn at every window size. Kept inside the image.
QRect GraphicsPane::area_rect() const {
  // Worked example: a 200-pixel-wide image with ax1 = 0.25 and ax2 = 1 gives left = 50 and right =
  // floor(200) = 200, which is clamped to 199, the last column. The y fractions count up from the
  // bottom, so ay2 gives the top row and ay1 the bottom.
  const double w = image.width(), h = image.height();
  const int left = static_cast<int>(std::floor(draw.ax1 * w + pixel_snap));
  const int right =
      std::min(static_cast<int>(std::floor(draw.ax2 * w + pixel_snap)), image.width() - 1);
  const int top = static_cast<int>(std::floor((1.0 - draw.ay2) * h + pixel_snap));
  const int bottom =
      std::min(static_cast<int>(std::floor((1.0 - draw.ay1) * h + pixel_snap)), image.height() - 1);
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Maps world units linearly across the draw area, with y flipped so that uy2 is at the top.
// Example: a 100-pixel-wide image, area 0..1 and units 0..10 put x = 5 at 50.0. A zero unit span
// puts every point on the left or bottom edge. Results are clamped to ±1e7, and non-finite values
// become 0, so the later int conversion in pixel() cannot overflow.
QPointF GraphicsPane::to_pixels(double x, double y) const {
  const double w = image.width(), h = image.height();
  const double left = draw.ax1 * w, right = draw.ax2 * w;
  const double top = (1.0 - draw.ay2) * h, bottom = (1.0 - draw.ay1) * h;
  const double dx = draw.ux2 - draw.ux1, dy = draw.uy2 - draw.uy1;
  const double fx = dx != 0 ? (x - draw.ux1) / dx : 0;
  const double fy = dy != 0 ? (y - draw.uy1) / dy : 0;
  auto finite = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0; };
  return {finite(left + fx * (right - left)), finite(bottom - fy * (bottom - top))};
}

// Uses pick rather than draw. pick changes only in graphics_units, so mouse positions keep
// following the last area and units given together there, even after graphics_area has moved draw
// elsewhere. A zero-size area maps every pixel to the start of the range.
QPointF GraphicsPane::to_world(QPointF px) const {
  const double w = image.width(), h = image.height();
  const double left = pick.ax1 * w, right = pick.ax2 * w;
  const double top = (1.0 - pick.ay2) * h, bottom = (1.0 - pick.ay1) * h;
  const double fx = right != left ? (px.x() - left) / (right - left) : 0;
  const double fy = bottom != top ? (bottom - px.y()) / (bottom - top) : 0;
  return {pick.ux1 + fx * (pick.ux2 - pick.ux1), pick.uy1 + fy * (pick.uy2 - pick.uy1)};
}

void GraphicsPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image);
}

// The old picture is copied unscaled at the top-left corner. New space is white, and anything
// beyond the new size is lost. The new size is then posted with the pane's id.
void GraphicsPane::resizeEvent(QResizeEvent*) {
  QImage next(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  next.fill(Qt::white);
  {
    QPainter p(&next);
    p.drawImage(0, 0, image);
  }
  image = std::move(next);
  Record r{};
  r[0] = id_;
  r[1] = width();
  r[2] = height();
  emit_message(msg_resize, r);
}

// r[2] holds 1 for Ctrl plus 2 for Shift. The world position is narrowed to float and its bits are
// stored in the int32 slots r[3] and r[4]. The pixel position is truncated into r[5] and r[6].
void GraphicsPane::post_mouse(int type, int button, QPointF pos, Qt::KeyboardModifiers mods) {
  Record r{};
  r[0] = id_;
  r[1] = button;
  r[2] = ((mods & Qt::ControlModifier) ? 1 : 0) + ((mods & Qt::ShiftModifier) ? 2 : 0);
  const QPointF wp = to_world(pos);
  r[3] = std::bit_cast<std::int32_t>(static_cast<float>(wp.x()));
  r[4] = std::bit_cast<std::int32_t>(static_cast<float>(wp.y()));
  r[5] = static_cast<std::int32_t>(pos.x());
  r[6] = static_cast<std::int32_t>(pos.y());
  emit_message(type, r);
}

namespace {
// Any other button is reported as 0.
int button_number(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    case Qt::RightButton:
      return 3;
    default:
      return 0;
  }
}
}  // namespace

void GraphicsPane::mousePressEvent(QMouseEvent* e) {
  post_mouse(msg_mouse_down, button_number(e->button()), e->position(), e->modifiers());
}
void GraphicsPane::mouseReleaseEvent(QMouseEvent* e) {
  post_mouse(msg_mouse_up, button_number(e->button()), e->position(), e->modifiers());
}
void GraphicsPane::mouseMoveEvent(QMouseEvent* e) {
  post_mouse(msg_mouse_move, 0, e->position(), e->modifiers());
}

void GraphicsPane::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press arrives as a press too, then as the double click.
  post_mouse(msg_mouse_down, button_number(e->button()), e->position(), e->modifiers());
  post_mouse(msg_double_click, button_number(e->button()), e->position(), e->modifiers());
}

void GraphicsPane::wheelEvent(QWheelEvent* e) {
  // Each wheel step is posted as a press of button 4 for upward or zero movement, and 5 for
  // downward movement. No matching release is posted.
  const int b = e->angleDelta().y() >= 0 ? 4 : 5;
  post_mouse(msg_mouse_down, b, e->position(), e->modifiers());
}

}  // namespace detail

using namespace detail;

namespace {

// A painter on the target's image in its drawing mode: never antialiased; the inverting mode
// XORs the colour into the picture.
struct Pen {
  GraphicsPane* g;
  QPainter p;
  // Width 0 gives a one-pixel cosmetic pen. Line style 1 is dotted, 2 is dashed, and any other
  // value is solid. The clip keeps every drawing call inside area_rect.
  explicit Pen(GraphicsPane* pane) : g(pane), p(&pane->image) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QPen pen(colour_of(pane->draw.colour));
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(pane->draw.line_style == 1   ? Qt::DotLine
                 : pane->draw.line_style == 2 ? Qt::DashLine
                                              : Qt::SolidLine);
    p.setPen(pen);
    if (pane->draw.mode == mode_invert)
      p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setClipRect(pane->area_rect());
  }
  // The painter is ended before update(), so the repaint shows the finished image.
  ~Pen() {
    p.end();
    g->update();
  }
  // Copying is deleted because each Pen owns an active painter on the pane's image.
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
};

// The pixel a world point lands in. A point a rounding error short of a pixel's edge (the far
// edge of an area, computed as left + 1 * width) counts as on it.
QPoint pixel(GraphicsPane* g, double x, double y) {
  const QPointF p = g->to_pixels(x, y);
  return {static_cast<int>(std::floor(p.x() + pixel_snap)),
          static_cast<int>(std::floor(p.y() + pixel_snap))};
}

bool ends_with_nocase(const QString& s, const char* ext) {
  return s.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
}

}  // namespace

// Corners may come in either order and are clamped to fractions 0..1 of the window, with y counted
// from the bottom. Units are reset to 0..1 in draw only; pick keeps the old mapping until
// graphics_units is called.
void graphics_area(double x1, double y1, double x2, double y2) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  g->draw.ax1 = std::clamp(std::min(x1, x2), 0.0, 1.0);
  g->draw.ax2 = std::clamp(std::max(x1, x2), 0.0, 1.0);
  g->draw.ay1 = std::clamp(std::min(y1, y2), 0.0, 1.0);
  g->draw.ay2 = std::clamp(std::max(y1, y2), 0.0, 1.0);
  g->draw.ux1 = 0;
  g->draw.uy1 = 0;
  g->draw.ux2 = 1;
  g->draw.uy2 = 1;
}

void graphics_units(double x1, double y1, double x2, double y2) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  g->draw.ux1 = x1;
  g->draw.uy1 = y1;
  g->draw.ux2 = x2;
  g->draw.uy2 = y2;
  // The whole draw state, area included, becomes the mouse mapping.
  g->pick = g->draw;
}

void clear_area() {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  // The fill is plain white whatever the drawing mode, because this painter is not a Pen.
  QPainter p(&g->image);
  p.fillRect(g->area_rect(), Qt::white);
  p.end();
  g->update();
}

void set_colour(int rgb) {
  // Only the low 24 bits (RGB) are kept.
  if (GraphicsPane* g = graphics_target()) g->draw.colour = rgb & 0xFFFFFF;
}

void set_colour_model(int) {}
void set_graphics_option(int, int) {}

void set_line_style(int style) {
  if (GraphicsPane* g = graphics_target()) g->draw.line_style = style;
}

void set_drawing_mode(int mode) {
  // Any value other than mode_invert selects normal mode.
  if (GraphicsPane* g = graphics_target())
    g->draw.mode = mode == mode_invert ? mode_invert : mode_normal;
}

void draw_line(double x1, double y1, double x2, double y2) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  Pen pen(g);
  pen.p.drawLine(pixel(g, x1, y1), pixel(g, x2, y2));
}

// Fewer than two usable points draws nothing. When the spans differ in length, extra points in the
// longer one are ignored. The reserve is only a size hint: it is capped near four points per
// column, which is the most the reduction below keeps.
void draw_polyline(std::span<const float> x, std::span<const float> y) {
  GraphicsPane* g = graphics_target();
  const std::size_t n = std::min(x.size(), y.size());
  if (g == nullptr || n < 2) return;
  QPolygon poly;
  poly.reserve(static_cast<qsizetype>(
      std::min<std::size_t>(n, 4 * static_cast<std::size_t>(g->image.width()) + 16)));
  // In inverting mode every point is kept. With XOR, a pixel's result depends on how many segments
  // cover it, so the reduced path would not paint the same picture.
  if (g->draw.mode == mode_invert) {
    for (std::size_t i = 0; i < n; ++i) poly << pixel(g, x[i], y[i]);
  } else {
    // Consecutive points in one pixel column draw one vertical run between their lowest and
    // highest pixel: keep the column's first, lowest, highest and last point, which paints the
    // same pixels with far fewer segments when points outnumber columns.
    std::size_t i = 0;
    // Example: points in column 10 with y = 5, 8, 2, 6 emit (10,5), (10,2), (10,8), (10,6), which
    // are first, lowest y, highest y and last. Duplicates among these are skipped.
    while (i < n) {
      const QPoint first = pixel(g, x[i], y[i]);
      QPoint low = first, high = first, last = first;
      std::size_t j = i + 1;
      for (; j < n; ++j) {
        const QPoint q = pixel(g, x[j], y[j]);
        if (q.x() != first.x()) break;
        if (q.y() < low.y()) low = q;
        if (q.y() > high.y()) high = q;
        last = q;
      }
      poly << first;
      // A point alone in its column emits only itself.
      if (j - i > 1) {
        if (low != first) poly << low;
        if (high != low) poly << high;
        if (last != high) poly << last;
      }
      i = j;
    }
  }
  Pen pen(g);
  pen.p.drawPolyline(poly);
}

void draw_smooth_curve(std::span<const float> x, std::span<const float> y, int per_point) {
  GraphicsPane* g = graphics_target();
  const std::size_t n = std::min(x.size(), y.size());
  if (g == nullptr || n < 2) return;
  // Example: with per_point = 4 and three points, the two segments are sampled at t = 0, 0.25, 0.5
  // and 0.75. The last point is then appended, giving nine vertices.
  per_point = std::clamp(per_point, 1, 100);
  QPolygon poly;
  poly.reserve(static_cast<qsizetype>(n * static_cast<std::size_t>(per_point) + 1));
  // The index is clamped, so the neighbours of the first and last points are those points
  // themselves.
  auto at = [&](std::ptrdiff_t i, bool wantx) -> double {
    i = std::clamp<std::ptrdiff_t>(i, 0, static_cast<std::ptrdiff_t>(n) - 1);
    return wantx ? x[static_cast<std::size_t>(i)] : y[static_cast<std::size_t>(i)];
  };
  // Catmull-Rom through every point, the end points repeated as their own neighbours.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto k = static_cast<std::ptrdiff_t>(i);
    for (int s = 0; s < per_point; ++s) {
      const double t = static_cast<double>(s) / per_point, t2 = t * t, t3 = t2 * t;
      auto cr = [&](bool wx) {
        const double p0 = at(k - 1, wx), p1 = at(k, wx), p2 = at(k + 1, wx), p3 = at(k + 2, wx);
        return 0.5 * ((2 * p1) + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 +
                      (-p0 + 3 * p1 - 3 * p2 + p3) * t3);
      };
      poly << pixel(g, cr(true), cr(false));
    }
  }
  poly << pixel(g, x[n - 1], y[n - 1]);
  Pen pen(g);
  pen.p.drawPolyline(poly);
}

// The marker kind is ignored. Every marker is a filled 7×7 square centred on the point's pixel. It
// is still clipped and still XORed in inverting mode.
void draw_marker(double x, double y, int) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  const QPoint c = pixel(g, x, y);
  Pen pen(g);
  pen.p.fillRect(QRect(c.x() - 3, c.y() - 3, 7, 7), colour_of(g->draw.colour));
}

// Both alignments are clamped to 0..2, and the other two arguments are ignored.
void set_text_alignment(int horizontal, double, int, int vertical) {
  if (GraphicsPane* g = graphics_target()) {
    g->draw.halign = std::clamp(horizontal, 0, 2);
    g->draw.valign = std::clamp(vertical, 0, 2);
  }
}

// Both sizes are clamped to 1..200 pixels. draw_text uses only the height.
void set_text_font(int char_width_px, int char_height_px) {
  if (GraphicsPane* g = graphics_target()) {
    g->draw.char_w = std::clamp(char_width_px, 1, 200);
    g->draw.char_h = std::clamp(char_height_px, 1, 200);
  }
}

void draw_text(double x, double y, std::string_view text) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr || text.empty()) return;
  Pen pen(g);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(g->draw.char_h);
  f.setStyleStrategy(QFont::NoAntialias);
  pen.p.setFont(f);
  const QString t = qs(text);
  const QFontMetrics fm(f);
  // With halign 0 the text starts at the point, 1 centres it and 2 ends it there. With valign 0
  // the baseline sits at the point, 1 centres the span from ascent to descent on it, and 2 puts
  // the top of the ascent there.
  const QPoint at = pixel(g, x, y);
  const int w = fm.horizontalAdvance(t);
  int px = at.x(), py = at.y();
  if (g->draw.halign == 1) px -= w / 2;
  if (g->draw.halign == 2) px -= w;
  if (g->draw.valign == 1) py += (fm.ascent() - fm.descent()) / 2;
  if (g->draw.valign == 2) py += fm.ascent();
  // A label that would run off the area it is clipped to (a right-aligned axis label in a thin
  // axis strip, the top label of an axis at the window's edge) is moved inside it, across and
  // up or down, so that its number stays whole and readable.
  const QRect r = g->area_rect();
  // Example: with an area whose right column is 99, a 30-pixel label at px = 90 moves to 70. When
  // a label is wider than the area, the max keeps its left edge on the area's left edge.
  px = std::clamp(px, r.left(), std::max(r.left(), r.right() + 1 - w));
  py = std::clamp(py, r.top() + fm.ascent(),
                  std::max(r.top() + fm.ascent(), r.bottom() + 1 - fm.descent()));
  pen.p.drawText(px, py, t);
}

// Uses the same flooring as drawing, so the returned pixel matches where a point is drawn. With no
// target pane, it returns (0, 0).
void world_to_pixels(double x, double y, int& px, int& py) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) {
    px = py = 0;
    return;
  }
  const QPoint p = pixel(g, x, y);
  px = p.x();
  py = p.y();
}

void set_cursor_shape(int shape) {
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return;
  // Any other shape value gives the arrow.
  g->setCursor(shape == cursor_cross  ? Qt::CrossCursor
               : shape == cursor_move ? Qt::SizeAllCursor
                                      : Qt::ArrowCursor);
}

// Copies the image row by row into a packed width × height buffer. Format_RGB32 pixels are stored
// as 0xffRRGGBB, so alpha is always opaque. With no target pane, an empty Pixmap is returned.
Pixmap graphics_picture() {
  Pixmap out;
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return out;
  out.width = g->image.width();
  out.height = g->image.height();
  out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(g->image.constScanLine(y));
    std::copy(line, line + out.width,
              out.argb.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

bool save_image(std::string_view path, std::string* error) {
  auto fail = [&](const QString& why) {
    if (error != nullptr) *error = str(why);
    return false;
  };
  GraphicsPane* g = graphics_target();
  if (g == nullptr) return fail(QStringLiteral("no graphics window is selected"));
  // A path that is empty after trimming copies the picture to the clipboard instead of writing a
  // file.
  QString name = qs(path).trimmed();
  if (name.isEmpty()) {
    QGuiApplication::clipboard()->setImage(g->image);
    return true;
  }
  QByteArray bytes;
  if (ends_with_nocase(name, ".pcx")) {
    const Pixmap pic = graphics_picture();
    const auto data = encode_pcx(pic.width, pic.height, pic.argb);
    if (data.empty()) return fail(QStringLiteral("the picture cannot be written as PCX"));
    bytes =
        QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  } else {
    // The extension is matched case-insensitively. Anything other than .bmp, .jpg or .jpeg,
    // including an unknown extension, is written as PNG.
    const char* fmt = ends_with_nocase(name, ".bmp")                                        ? "BMP"
                      : (ends_with_nocase(name, ".jpg") || ends_with_nocase(name, ".jpeg")) ? "JPEG"
                                                                                            : "PNG";
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!g->image.save(&buf, fmt))
      return fail(QStringLiteral("the picture cannot be encoded as %1").arg(QLatin1String(fmt)));
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
  // file stays intact on any failure below.
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly))
    return fail(QStringLiteral("%1: %2").arg(name, file.errorString()));
  // On a short write, the temporary file is discarded and the target is left untouched.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return fail(QStringLiteral("%1: %2").arg(name, file.errorString()));
  }
  if (!file.commit()) return fail(QStringLiteral("%1: %2").arg(name, file.errorString()));
  return true;
}

}  // namespace kit
