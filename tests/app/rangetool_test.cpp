// The range tools' shared rules: the range a tool works on, the preset fields, the channel of
// a radio, the odd width and when a marked range can be filled.
#include "app/rangetool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace trx {
namespace {

constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();

TEST(RangeTool, ReadRangeSwapsAndClampsTheTypedPair) {
  struct Case {
    bool all;
    std::int32_t from, to, n;
    ST_RECORD_RANGE want;
  };
  const Case cases[] = {
      {false, 50, 10, 300, {10, 50}},      // typed in the wrong order
      {false, 1, 9999999, 300, {1, 300}},  // beyond the line
      {false, 0, 0, 300, {1, 1}},
      {false, -5, 400, 300, {1, 300}},
      {false, 400, 500, 300, {300, 300}},  // wholly beyond the end: the last record
      {false, int_min, int_max, 10, {1, 10}},
      {false, 7, 7, 10, {7, 7}},
      {true, 50, 10, 300, {1, 300}},  // "All" ignores the fields
      {true, 5, 6, 1, {1, 1}},
      {false, 5, 6, 0, {1, 0}},  // no records: the empty run
      {true, 5, 6, -3, {1, 0}},
  };
  for (const Case& c : cases) {
    const ST_RECORD_RANGE got = read_range(c.all, c.from, c.to, c.n);
    EXPECT_EQ(got, c.want) << c.all << " " << c.from << ".." << c.to << " n " << c.n << " -> "
                           << got.from << ".." << got.to;
  }
}

TEST(RangeTool, PresetFieldsComeFromTheMarkedRange) {
  struct Case {
    std::int32_t start, end, n;
    ST_RECORD_RANGE want;
  };
  const Case cases[] = {
      {-1, -1, 300, {1, 300}},  // nothing marked
      {0, 500, 300, {1, 300}},  // start 0 shows 1; the end is cut to n
      {4, 5, 300, {4, 5}},         {120, -1, 300, {120, 300}},
      {400, 450, 300, {400, 300}},  // shown as marked; read_range clamps it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preset_fields(c.start, c.end, c.n), c.want) << c.start << ".." << c.end;
  }
}

TEST(RangeTool, ChannelRadiosAndUnits) {
  const std::int32_t want[] = {11, 16, 12, 8, 9, 10};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(channel_of_radio(i), want[i - 1]) << i;
  EXPECT_EQ(channel_of_radio(0), 11);
  EXPECT_EQ(channel_of_radio(7), 11);
  EXPECT_EQ(unit_of_channel(10), "m ");
  for (std::int32_t c : {11, 16, 12, 8, 9}) EXPECT_EQ(unit_of_channel(c), "nT") << c;
}

TEST(RangeTool, EvenWidthsBecomeOdd) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {6, 7}, {7, 7}, {3, 3}, {4, 5}, {9998, 9999}, {9999, 9999}, {int_max, int_max}};
  for (const auto& [width, want] : cases) EXPECT_EQ(odd_width(width), want) << width;
}

TEST(RangeTool, AFillNeedsBothSidesMarkedAndAnInnerRecord) {
  struct Case {
    std::int32_t start, end;
    bool want;
  };
  const Case cases[] = {
      {4, 5, false},   // adjacent points
      {5, 5, false},   // one point
      {3, 5, true},    // one inner point
      {3, 7, true},    // three inner points
      {7, 3, true},    // marked from right to left
      {-1, 7, false},  // start unmarked
      {7, -1, false},  // end unmarked
      {0, 2, true},   {0, int_max, true}, {int_max, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_range_marked(c.start, c.end), c.want) << c.start << ", " << c.end;
  }
}

}  // namespace
}  // namespace trx
