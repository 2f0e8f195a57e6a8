// The block view's layout: the worked example, narrow views, and degenerate sizes.
#include "updater/core/blockplan.hpp"

#include <gtest/gtest.h>

namespace frelvane {
namespace {

TEST(BlockPlan, WorkedExample) {
  const BlockPlan p = PlanBlocks(1'048'576, 100'000, 300, 200);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(p.unitsPerStep, 9);
  EXPECT_EQ(p.blocksPerPart, 50);
  EXPECT_EQ(p.unitsPerBlock, 9);
  EXPECT_EQ(p.blockCount, 524);
  EXPECT_EQ(p.blocksPerRow, 30);
  EXPECT_EQ(p.scrollHeight, 185);
  EXPECT_EQ(FilledBlocks(p, 100'000), 50);
  EXPECT_EQ(FilledBlocks(p, 218 * 9 - 1), 0);
}

TEST(BlockPlan, NarrowViewLeavesRoomForTheScrollBar) {
  // Small parts keep 20 blocks each: 2099 blocks need 70 rows of 30, far more than 50 pixels
  // hold, so the rows lose the scroll bar's width.
  const BlockPlan p = PlanBlocks(1'048'576, 10'000, 300, 50);
  EXPECT_EQ(p.blockCount, 2099);
  EXPECT_EQ(p.blocksPerRow, (300 - 18) / 10);
  EXPECT_EQ(p.scrollHeight, p.blockCount / p.blocksPerRow * 10 + 15);
}

TEST(BlockPlan, DegenerateInputsGiveUsablePlans) {
  struct Case {
    int64_t t, p;
    int w, h;
    bool valid;
  } cases[] = {
      {1'048'576, 100'000, 5, 200, true},          // W < 10
      {1'048'576, 100'000, 300, 5, true},          // H < 10
      {1'048'576, 100'000, 20, 20, true},          // W < 28
      {100, 100, 300, 200, true},                  // T < 218
      {1'048'576, 1000, 300, 200, true},           // P < 4360
      {1'048'576, 0, 300, 200, false},             // P = 0
      {0, 100'000, 300, 200, false},               // T = 0
      {-5, 100'000, 300, 200, false},              // negative size
      {5'000'000'000, 1'048'576, 300, 200, true},  // T > 2 GiB
      {5'000'000'000, 1, 0, 0, true},
  };
  for (const auto& c : cases) {
    const BlockPlan p = PlanBlocks(c.t, c.p, c.w, c.h);
    EXPECT_EQ(p.valid, c.valid) << c.t << "/" << c.p << " " << c.w << "x" << c.h;
    if (!p.valid) continue;
    EXPECT_GE(p.blocksPerPart, 20);
    EXPECT_GE(p.unitsPerBlock, 1);
    EXPECT_GE(p.blocksPerRow, 1);
    EXPECT_GE(p.blockCount, 0);
    EXPECT_GE(FilledBlocks(p, c.p), 0);
  }
}

}  // namespace
}  // namespace frelvane
