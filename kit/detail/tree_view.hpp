// The tree control's widget: a QTreeWidget that finds its items by id through a map kept right
// across insert, delete and relabel, so that adding an item costs the same at any tree size.
// Each item's full label is its tip; in a side-by-side split the tree's pane widens to its
// widest label, up to half the split, leaving room for the vertical scroll bar (also when the
// bar appears later, as items are added). Private to kit/. GUI thread only; the items belong to
// the widget.
#pragma once

#include <QTreeWidget>

#include <string_view>
#include <unordered_map>

namespace kit::detail {

class TreeView final : public QTreeWidget {
public:
  explicit TreeView(QWidget* parent);

  // The item with `id`; nullptr when there is none.
  QTreeWidgetItem* find(int id) const;
  // A new top-level item (parent == nullptr) or last child of `parent`; nullptr when `id` is
  // already in use.
  QTreeWidgetItem* add(QTreeWidgetItem* parent, int id, std::string_view label);
  void relabel(QTreeWidgetItem* item, std::string_view label);
  // Deletes `item` with its children and forgets their ids.
  void remove(QTreeWidgetItem* item);

private:
  void forget(QTreeWidgetItem* item);
  // Pixels the item's label needs from the tree's left edge.
  int width_needed(const QTreeWidgetItem* item) const;
  // Pixels the labels get across the view, the vertical scroll bar taken off when needed.
  int label_room() const;
  void fit_later();
  void fit_pane();
  std::unordered_map<int, QTreeWidgetItem*> items_;
  int widest_ = 0;
  bool fit_pending_ = false;
  bool bar_needed_ = false;  // the rows last needed the vertical scroll bar
};

}  // namespace kit::detail
