// A Qt plugin for tests, which no program links: named in QT_QPA_GENERIC_PLUGINS (QT_PLUGIN_PATH
// leading to its folder), it is loaded into the real program started as a process, and keeps the
// file named by TRX_LABEL_PROBE_FILE up to date with what the tree views of the main window show,
// for a test to read from outside. One line per tree and per item, fields separated by tabs:
//   tree <viewport width> <vertical bar shown: 0/1> <horizontal bar shown: 0/1>
//   item <pixels the label needs> <pixels of its cell inside the view> <label>
// A label is shown whole when it needs no more than its cell shows; a longer one is cut with
// "..." (the item view's own rule: the text with the style's margin on either side). Widths are in
// the program's own pixels (a larger QT_FONT_DPI scales them on the screen). The file is replaced
// whole (never seen half written) whenever what it says changes. GUI thread only.
#include <QApplication>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

#include "kit/detail/probe_file.hpp"

namespace {

class LabelProbe final {
public:
  static void add_items(const QTreeView& tree, const QModelIndex& parent, QString& out) {
    const QAbstractItemModel* model = tree.model();
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    for (int row = 0; row < model->rowCount(parent); ++row) {
      const QModelIndex index = model->index(row, 0, parent);
      const QString text = index.data(Qt::DisplayRole).toString();
      const QVariant font = index.data(Qt::FontRole);
      const QFontMetrics metrics =
          font.isValid() ? QFontMetrics(font.value<QFont>(), &tree) : tree.fontMetrics();
      const QRect cell = tree.visualRect(index);
      const int shown = cell.isEmpty() ? 0
                                       : std::min(cell.right(), tree.viewport()->width() - 1) -
                                             std::max(cell.left(), 0) + 1;
      out += QStringLiteral("item\t%1\t%2\t%3\n")
                 .arg(metrics.horizontalAdvance(text) + 2 * margin)
                 .arg(shown)
                 .arg(text);
      if (tree.isExpanded(index)) add_items(tree, index, out);
    }
  }
  static QString report() {
    QString out;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMainWindow*>(top) == nullptr || !top->isVisible()) continue;
      for (const QTreeView* tree : top->findChildren<QTreeView*>()) {
        if (!tree->isVisible() || tree->model() == nullptr) continue;
        out += QStringLiteral("tree\t%1\t%2\t%3\n")
                   .arg(tree->viewport()->width())
                   .arg(tree->verticalScrollBar()->isVisible() ? 1 : 0)
                   .arg(tree->horizontalScrollBar()->isVisible() ? 1 : 0);
        add_items(*tree, tree->rootIndex(), out);
      }
    }
    return out;
  }
};

}  // namespace

class LabelProbePlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "label_probe.json")
public:
  QObject* create(const QString&, const QString&) override {
    return kit::detail::make_probe("TRX_LABEL_PROBE_FILE", &LabelProbe::report);
  }
};

#include "label_probe.moc"
