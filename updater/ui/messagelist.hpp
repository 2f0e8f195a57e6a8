#pragma once
// The one-column list of the wizard pages: rows of text with a state image index (the row picture
// of the page lists), and a tool tip per cell that shows long texts cut to 75 characters and
// "... ". SetRows replaces every row in one model reset, however many there are.
// Thread rule: GUI thread only. Ownership: plain values. Failure: rows outside the list are
// ignored.

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace frelvane {

struct MessageRow {
  std::string text;
  int image = -1;  // -1: no picture
};

class MessageListModel final : public QAbstractListModel {
public:
  static constexpr int kImageRole = Qt::UserRole + 1;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetHeading(std::string heading) { heading_ = std::move(heading); }
  void SetRows(std::vector<MessageRow> rows);
  void AppendRow(MessageRow row);
  void Clear() { SetRows({}); }
  const MessageRow* Row(int row) const;

private:
  std::vector<MessageRow> rows_;
  std::string heading_;
};

}  // namespace frelvane
