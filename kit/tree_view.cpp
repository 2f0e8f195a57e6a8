#include "kit/detail/tree_view.hpp"

#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "kit/detail/controls.hpp"
#include "kit/detail/convert.hpp"

namespace kit::detail {

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  // The vertical scroll bar takes its width from the labels when it appears: fit again then.
  connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int low, int high) {
    const bool needed = high > low;
    if (needed && !bar_needed_) fit_later();
    bar_needed_ = needed;
  });
}

QTreeWidgetItem* TreeView::find(int id) const {
  const auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

QTreeWidgetItem* TreeView::add(QTreeWidgetItem* parent, int id, std::string_view label) {
  if (items_.count(id) != 0) return nullptr;
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setData(0, item_id_role, id);
  relabel(item, label);
  items_.emplace(id, item);
  return item;
}

void TreeView::relabel(QTreeWidgetItem* item, std::string_view label) {
  const QString text = qs(label);
  item->setText(0, text);
  item->setToolTip(0, text);
  const int needed = width_needed(item);
  if (needed <= widest_) return;
  widest_ = needed;
  fit_later();
}

void TreeView::fit_later() {
  if (fit_pending_) return;
  fit_pending_ = true;
  QTimer::singleShot(0, this, [this] { fit_pane(); });
}

int TreeView::width_needed(const QTreeWidgetItem* item) const {
  int depth = 0;
  for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) ++depth;
  const int indent = rootIsDecorated() ? indentation() : 0;
  return fontMetrics().horizontalAdvance(item->text(0)) + indent * (depth + 1) + 2 * frameWidth() +
         4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
}

// The viewport's width once the scroll bars settle: a vertical bar that the rows need but that
// is not on show yet (the view shows it a moment after its range grows) is taken off too.
int TreeView::label_room() const {
  int room = viewport()->width();
  const QScrollBar* bar = verticalScrollBar();
  const bool needed =
      verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
  const bool takes_room = !style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this);
  if (needed && takes_room && !bar->isVisibleTo(this)) room -= bar->sizeHint().width();
  return room;
}

// Widens the pane that holds the tree, in a side-by-side split, until the widest label fits or
// the pane takes half the split.
void TreeView::fit_pane() {
  fit_pending_ = false;
  QWidget* pane = this;
  auto* split = qobject_cast<QSplitter*>(pane->parentWidget());
  while (pane->parentWidget() != nullptr && split == nullptr) {
    pane = pane->parentWidget();
    split = qobject_cast<QSplitter*>(pane->parentWidget());
  }
  if (split == nullptr || split->orientation() != Qt::Horizontal || split->count() != 2 ||
      split->widget(0) != pane)
    return;
  QList<int> sizes = split->sizes();
  const int total = sizes[0] + sizes[1];
  const int missing = widest_ - label_room();
  if (missing <= 0 || total <= 0) return;
  const int wanted = std::min(sizes[0] + missing, total / 2);
  if (wanted <= sizes[0]) return;
  sizes[1] = total - wanted;
  sizes[0] = wanted;
  split->setSizes(sizes);
}

void TreeView::remove(QTreeWidgetItem* item) {
  forget(item);
  delete item;
}

void TreeView::forget(QTreeWidgetItem* item) {
  items_.erase(item->data(0, item_id_role).toInt());
  for (int i = 0; i < item->childCount(); ++i) forget(item->child(i));
}

}  // namespace kit::detail
