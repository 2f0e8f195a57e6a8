/*
 * Draws a download as a grid of blocks, one run per part, and after the end a framed text over
 * that grid. Only notices for watchedRow_ count. OnFileSize switches to block mode and keeps the
 * size. OnPartSize plans the grid from that size and the viewport, and OnPartBytes keeps per part
 * the highest filled block and invalidates only the blocks that changed. OnFailure and OnCommand
 * end the view through ShowEnd.
 */
#include "updater/ui/downloadblockview.hpp"

#include <QLayout>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace frelvane {
namespace {

const QColor kEmptyBlock(0xC0, 0xC0, 0xC0);
const QColor kFilledBlock(0xFF, 0x8C, 0x00);
constexpr int kTextMargin = 40;
constexpr int kFrameMargin = 30;

}  // namespace

CMyDownloadBlockView::CMyDownloadBlockView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::ClickFocus);
  verticalScrollBar()->setSingleStep(kBlockPixels);
}

CMyDownloadBlockView* CMyDownloadBlockView::CreateInPlaceOfItem(QWidget* item) {
  QWidget* parent = item->parentWidget();
  auto* view = new CMyDownloadBlockView(parent);
  view->setFont(parent ? parent->font() : item->font());
  view->setGeometry(item->geometry());
  // The layout item that held the placeholder is returned to the caller and deleted here; the
  // placeholder itself is deleted next.
  if (parent && parent->layout()) delete parent->layout()->replaceWidget(item, view);
  delete item;
  view->show();
  return view;
}

void CMyDownloadBlockView::SetTexts(QString title, QString message, QString completed,
                                    QString failed) {
  title_ = std::move(title);
  message_ = std::move(message);
  completed_ = std::move(completed);
  failed_ = std::move(failed);
  viewport()->update();
}

void CMyDownloadBlockView::OnFileSize(int row, int64_t bytes) {
  if (row != watchedRow_) return;
  mode_ = Mode::Blocks;
  fileSize_ = bytes;
}

void CMyDownloadBlockView::OnPartSize(int row, int64_t partBytes) {
  if (row != watchedRow_) return;
  const BlockPlan plan =
      PlanBlocks(fileSize_, partBytes, viewport()->width(), viewport()->height());
  // An invalid plan is dropped, and the previous grid and progress stay.
  if (!plan.valid) return;
  plan_ = plan;
  progress_.clear();
  UpdateScrollRange();
  viewport()->update();
}

void CMyDownloadBlockView::OnPartBytes(int row, int part, int64_t bytes) {
  if (row != watchedRow_ || !plan_.valid || part < 0) return;
  const int64_t n = FilledBlocks(plan_, bytes);
  const auto it = progress_.find(part);
  // -1 marks a part with no filled block, because DrawBlocks fills index k of a part when k is at
  // most the stored value.
  const int64_t old = it == progress_.end() ? -1 : it->second;
  if (n == old) return;
  progress_[part] = n;
  // Only the indices between the old and new values change colour. With blocksPerPart 10 and part
  // 2, going from -1 to 3 repaints indices 20 to 23, and going from 5 to 3 repaints 25 and 26 as
  // empty.
  const int64_t first = std::min(old, n) + 1;
  const int64_t last = std::min(std::max(old, n), plan_.blocksPerPart - 1);
  QRegion region;
  for (int64_t k = std::max<int64_t>(first, 0); k <= last; ++k) {
    region += BlockRect(part * plan_.blocksPerPart + k);
  }
  ++repaints_;
  viewport()->update(region);
}

void CMyDownloadBlockView::OnFailure(QString text) { ShowEnd(Mode::Failed, std::move(text)); }

void CMyDownloadBlockView::OnCommand(BlockViewCommand command) {
  const bool succeeded = command == BlockViewCommand::DownloadSucceeded;
  ShowEnd(succeeded ? Mode::Completed : Mode::Failed, succeeded ? completed_ : failed_);
  if (onCommand_) onCommand_(command);
}

void CMyDownloadBlockView::ShowEnd(Mode mode, QString text) {
  mode_ = mode;
  endText_ = std::move(text);
  // At least one column, so that BlockRect and DrawBlocks never divide by zero, even when no plan
  // arrived.
  plan_.blocksPerRow = std::max(1, viewport()->width() / kBlockPixels);
  verticalScrollBar()->setRange(0, 0);
  viewport()->update();
}

void CMyDownloadBlockView::UpdateScrollRange() {
  // With scrollHeight 5000 and a 300-pixel viewport the range is 0 to 4700; a grid shorter than
  // the viewport gives 0.
  const int64_t extent = plan_.scrollHeight - viewport()->height();
  verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<int64_t>(extent, 0, INT32_MAX)));
  verticalScrollBar()->setPageStep(viewport()->height());
}

QRect CMyDownloadBlockView::BlockRect(int64_t index) const {
  const int64_t column = index % plan_.blocksPerRow;
  const int64_t row = index / plan_.blocksPerRow;
  const int64_t y = row * kBlockPixels - verticalScrollBar()->value();
  // y is clamped to half the int range so that the cast and QRect's edge arithmetic stay in range
  // for rows far from the view. DrawBlocks takes the extra pixel off again.
  return QRect(static_cast<int>(column * kBlockPixels),
               static_cast<int>(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)),
               kBlockPixels + 1, kBlockPixels + 1);
}

void CMyDownloadBlockView::DrawTexts(QPainter& painter, const QRect& area,
                                     const QString& extra) const {
  const int lineY = area.top() + painter.fontMetrics().height() + 4;
  painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
  painter.drawLine(area.left(), lineY, area.right(), lineY);
  QRect body = area.adjusted(0, kTextMargin, 0, 0);
  painter.drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   extra.isEmpty() ? message_ : message_ + "\n" + extra);
}

void CMyDownloadBlockView::DrawBlocks(QPainter& painter) const {
  const int top = verticalScrollBar()->value();
  // The last row counted is the one cut by the viewport's bottom edge; the loop stops at the first
  // index past blockCount.
  const int64_t firstRow = top / kBlockPixels;
  const int64_t lastRow = (top + viewport()->height()) / kBlockPixels;
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int64_t column = 0; column < plan_.blocksPerRow; ++column) {
      const int64_t i = row * plan_.blocksPerRow + column;
      if (i >= plan_.blockCount) return;
      const int part = static_cast<int>(i / plan_.blocksPerPart);
      const auto it = progress_.find(part);
      const bool filled = it != progress_.end() && i % plan_.blocksPerPart <= it->second;
      const QRect r = BlockRect(i).adjusted(0, 0, -1, -1);
      painter.fillRect(r, filled ? kFilledBlock : kEmptyBlock);
      painter.setPen(Qt::gray);
      painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
  }
}

void CMyDownloadBlockView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect client = viewport()->rect();
  if (plan_.blockCount == 0 && mode_ == Mode::Blocks) {
    DrawTexts(painter, client.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin), {});
    return;
  }
  painter.fillRect(client, Qt::white);
  DrawBlocks(painter);
  // In an end mode the grid stays visible around a white framed box holding the title, the message
  // and the end text.
  if (mode_ == Mode::Blocks) return;
  const QRect frame = client.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
  painter.fillRect(frame, Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(frame);
  DrawTexts(painter, frame.adjusted(10, 10, -10, -10), endText_);
}

void CMyDownloadBlockView::mousePressEvent(QMouseEvent* event) {
  QAbstractScrollArea::mousePressEvent(event);
  setFocus();
}

}  // namespace frelvane
