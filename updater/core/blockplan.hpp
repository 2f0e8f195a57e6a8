#pragma once
// The layout of the download block view: how many 10-pixel blocks show a file of T bytes fetched
// in parts of P bytes, so that the blocks fit the view (a unit is 218 bytes; at least 20 blocks a
// part), and which block of a part a byte count reaches.
// Thread rule: pure functions. Failure: a plan for T <= 0 or P <= 0 is not valid (the view
// ignores it); every divisor is clamped to at least 1, so no input divides by zero or loops.

#include <cstdint>

namespace frelvane {

inline constexpr int64_t kBlockUnitBytes = 218;
inline constexpr int kBlockPixels = 10;
inline constexpr int64_t kMinBlocksPerPart = 20;

struct BlockPlan {
  bool valid = false;
  int64_t unitsPerStep = 1;  // e: units that share one block of capacity
  int64_t blocksPerPart = 0;
  int64_t unitsPerBlock = 1;
  int64_t blockCount = 0;
  int64_t blocksPerRow = 1;
  int64_t scrollHeight = 0;  // pixels

  bool operator==(const BlockPlan&) const = default;
};

// fileSize T and partSize P in bytes; width and height of the view in pixels.
BlockPlan PlanBlocks(int64_t fileSize, int64_t partSize, int width, int height);

// The last block of a part that bytes received of that part fill (0 based, as the view stores it).
int64_t FilledBlocks(const BlockPlan& plan, int64_t bytes);

}  // namespace frelvane
