/*
 * Presents MessageRow values as a flat, one-column Qt list model. Rows are replaced all at once in
 * a single model reset, or appended one at a time with an insert notification. Each row answers
 * the display, image index, decoration and tool tip roles, and a single heading is given for
 * column 0.
 */
#include "updater/ui/messagelist.hpp"

#include "updater/core/wizardflow.hpp"
#include "updater/ui/stateimages.hpp"

namespace frelvane {

int MessageListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent has no children, which keeps the model flat.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  // Row() returns nullptr for an index outside the list, and that gives an empty QVariant for
  // every role.
  const MessageRow* row = Row(index.row());
  if (!row) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(row->text);
  // The raw image index, including -1, so a view can read it without the picture.
  if (role == kImageRole) return row->image;
  // A decoration is given only for a non-negative index.
  if (role == Qt::DecorationRole && row->image >= 0) return StateImage(row->image);
  if (role == Qt::ToolTipRole) {
    // A tool tip exists only when ListToolTip returns one; otherwise the role falls through to an
    // empty value.
    if (const auto tip = ListToolTip(row->text)) return QString::fromStdString(*tip);
  }
  return {};
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return QString::fromStdString(heading_);
  }
  return {};
}

void MessageListModel::SetRows(std::vector<MessageRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void MessageListModel::AppendRow(MessageRow row) {
  const int at = static_cast<int>(rows_.size());
  // An insert notification at the end, so views add one row instead of reloading the whole list.
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

const MessageRow* MessageListModel::Row(int row) const {
  // Bounds-checks both ends; a negative or too-large row gives nullptr.
  return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

}  // namespace frelvane
