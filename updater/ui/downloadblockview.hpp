#pragma once
// The download block view: one file's download as a grid of 10-pixel blocks, filled part by part
// as the byte-range threads report; before the download a title and a message, after it a frame
// with the completion or failure text. The owner forwards the downloader's calls (already on the
// GUI thread) and the end of the download.
// Thread rule: GUI thread only. Ownership: a child widget of its owner.
// Failure: a plan for a size or part size of 0 or below is ignored; calls for other rows too.

#include "updater/core/blockplan.hpp"

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace frelvane {

// The end of a download as the owner reports it (commands 1070 and 1071).
enum class BlockViewCommand : int { DownloadSucceeded = 1070, DownloadFailed = 1071 };

class CMyDownloadBlockView final : public QAbstractScrollArea {
public:
  enum class Mode { Blocks = 0, Completed = 1, Failed = 2 };

  explicit CMyDownloadBlockView(QWidget* parent = nullptr);

  // Puts the view where item was in its parent's layout (the item is deleted).
  static CMyDownloadBlockView* CreateInPlaceOfItem(QWidget* item);

  void SetTexts(QString title, QString message, QString completed, QString failed);
  void SetWatchedRow(int row) { watchedRow_ = row; }
  // The owner hears the end of the download after the view shows it.
  void SetCommandHandler(std::function<void(BlockViewCommand)> handler) {
    onCommand_ = std::move(handler);
  }

  void OnFileSize(int row, int64_t bytes);             // 1044
  void OnPartSize(int row, int64_t partBytes);         // 1069
  void OnPartBytes(int row, int part, int64_t bytes);  // 1068
  void OnCommand(BlockViewCommand command);            // 1070, 1071
  // A failure that is not the download's (the file could not be used): the failure frame with its
  // own text. The owner is not told (it decides itself what follows).
  void OnFailure(QString text);

  // The text of the frame shown at the end (empty before the end).
  const QString& endText() const { return endText_; }

  Mode mode() const { return mode_; }
  const BlockPlan& plan() const { return plan_; }
  int repaints() const { return repaints_; }  // block repaints asked for (tests)

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  QRect BlockRect(int64_t index) const;
  void ShowEnd(Mode mode, QString text);
  void DrawTexts(class QPainter& painter, const QRect& area, const QString& extra) const;
  void DrawBlocks(class QPainter& painter) const;
  void UpdateScrollRange();

  QString title_, message_, completed_, failed_;
  QString endText_;
  Mode mode_ = Mode::Blocks;
  int watchedRow_ = -1;
  int64_t fileSize_ = 0;
  BlockPlan plan_;
  std::map<int, int64_t> progress_;  // part -> last filled block
  std::function<void(BlockViewCommand)> onCommand_;
  int repaints_ = 0;
};

}  // namespace frelvane
