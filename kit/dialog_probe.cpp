// A Qt plugin for tests, which no program links: named in QT_QPA_GENERIC_PLUGINS (QT_PLUGIN_PATH
// leading to its folder), it is loaded into the real program started as a process, and keeps the
// file named by TRX_DIALOG_PROBE_FILE up to date with where the push buttons and grids of the
// dialog windows on show stand, for a test to click them and check them from outside. One line
// per window, button, grid and grid row on show, fields separated by tabs, rectangles as
// x y width height in the screen's pixels (a larger QT_FONT_DPI scales the program's own):
//   screen <width> <height>
//   window <rect> <title>
//   button <rect> <whole: 0/1> <enabled: 0/1> <text>
//   grid <rect> <whole> <horizontal bar shown: 0/1> <vertical bar shown: 0/1> <first column label>
//   row <row label's rect> <first cell's shown rect> <cell across: 0/1> <row label> <cell text>
// Controls follow their window, rows their grid; a row is listed while its label shows in the
// grid's view. A control is whole when no part of it is cut off by its parents, its window or
// the screen; a cell is shown across when its width lies wholly inside its grid's view. The file is replaced whole
// (never seen half written) whenever what it says changes. GUI thread only.
#include <QAbstractItemModel>
#include <QApplication>
#include <QGenericPlugin>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "kit/detail/probe_file.hpp"

namespace {

class DialogProbe final {
public:
  // A rectangle of widget `w` in the screen's pixels.
  static QString rect_text(const QWidget* w, const QRect& r) {
    const qreal scale = w->devicePixelRatioF();
    const QRect g(w->mapToGlobal(r.topLeft()), r.size());
    return QStringLiteral("%1\t%2\t%3\t%4")
        .arg(qRound(g.x() * scale))
        .arg(qRound(g.y() * scale))
        .arg(qRound(g.width() * scale))
        .arg(qRound(g.height() * scale));
  }
  static bool whole(const QWidget* w) {
    if (w->visibleRegion().boundingRect() != w->rect()) return false;
    const QRect g(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QWidget* top = w->window();
    const QRect window(top->mapToGlobal(QPoint(0, 0)), top->size());
    const QScreen* s = top->screen();
    return window.contains(g) && (s == nullptr || s->geometry().contains(window));
  }
  static void add_rows(const QTableView& grid, QString& out) {
    const QHeaderView* labels = grid.verticalHeader();
    const QAbstractItemModel* model = grid.model();
    const QRect view = grid.viewport()->rect();
    for (int row = 0; row < model->rowCount(); ++row) {
      const int y = labels->sectionViewportPosition(row);
      const int h = labels->sectionSize(row);
      if (grid.isRowHidden(row) || y + h <= 0 || y >= view.height()) continue;
      const QModelIndex first = model->index(row, 0);
      const QRect cell = grid.visualRect(first);
      out += QStringLiteral("row\t%1\t%2\t%3\t%4\t%5\n")
                 .arg(rect_text(labels->viewport(), QRect(0, y, labels->width(), h)))
                 .arg(rect_text(grid.viewport(), cell.intersected(view)))
                 .arg(cell.left() >= view.left() && cell.right() <= view.right() ? 1 : 0)
                 .arg(model->headerData(row, Qt::Vertical).toString())
                 .arg(first.data().toString());
    }
  }
  static void add_window(QWidget* top, QString& out) {
    out += QStringLiteral("window\t%1\t%2\n").arg(rect_text(top, top->rect()), top->windowTitle());
    for (const QPushButton* b : top->findChildren<QPushButton*>()) {
      if (!b->isVisible()) continue;
      out += QStringLiteral("button\t%1\t%2\t%3\t%4\n")
                 .arg(rect_text(b, b->rect()))
                 .arg(whole(b) ? 1 : 0)
                 .arg(b->isEnabled() ? 1 : 0)
                 .arg(b->text());
    }
    for (const QTableView* g : top->findChildren<QTableView*>()) {
      if (!g->isVisible() || g->model() == nullptr) continue;
      out += QStringLiteral("grid\t%1\t%2\t%3\t%4\t%5\n")
                 .arg(rect_text(g, g->rect()))
                 .arg(whole(g) ? 1 : 0)
                 .arg(g->horizontalScrollBar()->isVisible() ? 1 : 0)
                 .arg(g->verticalScrollBar()->isVisible() ? 1 : 0)
                 .arg(g->model()->headerData(0, Qt::Horizontal).toString());
      add_rows(*g, out);
    }
  }
  static QString report() {
    QString out;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
      const QSize size = s->geometry().size() * s->devicePixelRatio();
      out += QStringLiteral("screen\t%1\t%2\n").arg(size.width()).arg(size.height());
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() && qobject_cast<QMainWindow*>(top) == nullptr) add_window(top, out);
    }
    return out;
  }
};

}  // namespace

class DialogProbePlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "dialog_probe.json")
public:
  QObject* create(const QString&, const QString&) override {
    return kit::detail::make_probe("TRX_DIALOG_PROBE_FILE", &DialogProbe::report);
  }
};

#include "dialog_probe.moc"
