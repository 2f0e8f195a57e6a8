// A graphics window: a picture in world coordinates backed by a QImage, the drawing state, and
// the pointer messages it posts. Private to kit/. GUI thread only; owned by its pane of the main
// window.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

namespace kit::detail {

struct DrawState {
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;  // area fractions, y up
  double ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;  // world units
  int colour = 0;
  int mode = 0;
  int line_style = 0;
  int halign = 0, valign = 0;
  int char_w = 10, char_h = 11;
};

class GraphicsPane final : public QWidget {
public:
  GraphicsPane(int id, QWidget* parent);
  int id() const { return id_; }
  QImage image;
  DrawState draw;
  // The last area that was given units: pointer positions map through it, so a later
  // graphics_area without units (an export of the whole window) does not shift picks.
  DrawState pick;
  QPointF to_pixels(double x, double y) const;
  QPointF to_world(QPointF px) const;
  QRect area_rect() const;

protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

private:
  void post_mouse(int type, int button, QPointF pos, Qt::KeyboardModifiers mods);
  int id_;
};

// The window graphics calls draw into (set by select_window), and panes by window id; both are
// kept by the main window.
GraphicsPane* graphics_target();
GraphicsPane* graphics_pane(int id);
void set_graphics_target(GraphicsPane* pane);

}  // namespace kit::detail
