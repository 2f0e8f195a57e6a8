// The block view offscreen: the watched row only, repaints only on progress, and the result frame
// over the blocks.
#include "updater/ui/downloadblockview.hpp"

#include "ui_test_util.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>

namespace frelvane {
namespace {

QColor PixelAt(CMyDownloadBlockView& view, int x, int y) {
  return view.viewport()->grab().toImage().pixelColor(x, y);
}

TEST(BlockView, FillsTheWatchedRowAndFramesTheResult) {
  CMyDownloadBlockView view;
  view.resize(320, 220);
  view.SetTexts("Install NET Framework 3.5", "before", "NET Framework 3.5 download is complete",
                "failed");
  view.show();
  ASSERT_TRUE(test::WaitUntil([&] { return view.isVisible(); }));
  const int w = view.viewport()->width();
  const int h = view.viewport()->height();

  view.OnFileSize(-1, 1'048'576);
  view.OnPartSize(-1, 100'000);
  ASSERT_TRUE(view.plan().valid);
  EXPECT_EQ(view.plan(), PlanBlocks(1'048'576, 100'000, w, h));

  view.OnPartBytes(3, 0, 100'000);  // another row: ignored
  EXPECT_EQ(view.repaints(), 0);
  view.OnPartBytes(-1, 0, 50'000);
  EXPECT_EQ(view.repaints(), 1);
  view.OnPartBytes(-1, 0, 50'000);  // no progress: no repaint
  EXPECT_EQ(view.repaints(), 1);
  view.OnPartBytes(-1, 0, 50'001);  // the same block
  EXPECT_EQ(view.repaints(), 1);

  // Part 0 filled up to its progress: the first block orange, the last block of the view grey.
  const QColor first = PixelAt(view, 5, 5);
  EXPECT_GT(first.red(), 200);
  EXPECT_LT(first.blue(), 80);
  const int64_t lastFilled = FilledBlocks(view.plan(), 50'000);
  const int64_t grey = lastFilled + 1;
  const int perRow = static_cast<int>(view.plan().blocksPerRow);
  const QColor empty = PixelAt(view, static_cast<int>(grey % perRow) * 10 + 5,
                               static_cast<int>(grey / perRow) * 10 + 5);
  EXPECT_EQ(empty.red(), empty.blue());

  int commands = 0;
  view.SetCommandHandler([&](BlockViewCommand c) {
    EXPECT_EQ(c, BlockViewCommand::DownloadSucceeded);
    ++commands;
  });
  view.OnCommand(BlockViewCommand::DownloadSucceeded);
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(view.mode(), CMyDownloadBlockView::Mode::Completed);
  // The frame covers the blocks: white inside it where an orange block was below.
  EXPECT_EQ(PixelAt(view, 35, 35), QColor(Qt::white));
  view.viewport()->grab().save(QString(TRX_TEST_OUTPUT_DIR) + "/download_block_view.png");
}

TEST(BlockView, DegeneratePlansAreIgnored) {
  CMyDownloadBlockView view;
  view.resize(5, 5);
  view.OnFileSize(-1, 0);
  view.OnPartSize(-1, 100'000);
  EXPECT_FALSE(view.plan().valid);
  view.OnFileSize(-1, 5'000'000'000);
  view.OnPartSize(-1, 1);
  EXPECT_TRUE(view.plan().valid);
  view.OnPartBytes(-1, 7, 1'000);
  view.show();
  view.viewport()->grab();  // paints without hanging
}

}  // namespace
}  // namespace frelvane
