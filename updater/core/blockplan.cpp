/*
 * Turns a file size, part size and view size into a block layout. The view's whole-block capacity
 * sets the units per step, that sets blocks per part and units per block, and those give the block
 * count, row width and scroll height. FilledBlocks maps a byte count to a block index through a
 * plan's unitsPerBlock.
 */
#include "updater/core/blockplan.hpp"

#include <algorithm>

namespace frelvane {

BlockPlan PlanBlocks(int64_t fileSize, int64_t partSize, int width, int height) {
  BlockPlan plan;
  if (fileSize <= 0 || partSize <= 0) return plan;
  const int64_t w = std::max(width, 0);
  const int64_t h = std::max(height, 0);
  const int64_t perRow = w / kBlockPixels;
  const int64_t capacity = std::max<int64_t>(1, perRow * (h / kBlockPixels));

  const int64_t units = fileSize / kBlockUnitBytes;
  // The smallest e for which units / e is below the capacity.
  plan.unitsPerStep = units >= capacity ? units / capacity + 1 : 1;

  const int64_t partUnits = partSize / kBlockUnitBytes;
  plan.blocksPerPart = std::max(kMinBlocksPerPart, partUnits / plan.unitsPerStep);
  plan.unitsPerBlock = std::max<int64_t>(1, partUnits / plan.blocksPerPart);
  // Each whole part gets blocksPerPart blocks and the tail one block per unitsPerBlock units;
  // T=10000, P=4000 in a 100x100 view gives 20*2 + 2000/218/1 = 49.
  plan.blockCount = plan.blocksPerPart * (fileSize / partSize) +
                    (fileSize % partSize) / kBlockUnitBytes / plan.unitsPerBlock;

  const int64_t rowsNeeded =
      (plan.blockCount + std::max<int64_t>(1, perRow) - 1) / std::max<int64_t>(1, perRow);
  plan.blocksPerRow = perRow;
  if (h < kBlockPixels * rowsNeeded) plan.blocksPerRow = (w - 18) / kBlockPixels;
  plan.blocksPerRow = std::max<int64_t>(1, plan.blocksPerRow);
  plan.scrollHeight = plan.blockCount / plan.blocksPerRow * kBlockPixels + 15;
  plan.valid = true;
  return plan;
}

int64_t FilledBlocks(const BlockPlan& plan, int64_t bytes) {
  // Zero or negative counts give block 0; 1000 bytes at one unit per block give 1000/218 = 4.
  if (bytes <= 0) return 0;
  return bytes / kBlockUnitBytes / std::max<int64_t>(1, plan.unitsPerBlock);
}

}  // namespace frelvane
