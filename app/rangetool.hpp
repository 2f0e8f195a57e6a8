// The rules the range tools (statistics, moving average, spike removal, range fill) share:
// which records a tool works on, which channel a radio selects, the odd window width and when
// a marked plot range is enough for a range fill.
//
// Pure functions; any thread. Nothing fails: every input gives a defined answer. Record
// indices are 1-based indices of the working copy of the line on show (n records).
#pragma once

#include <cstdint>
#include <string_view>

namespace trx {

// A run of records from..to (from <= to for a non-empty run).
struct ST_RECORD_RANGE final {
  std::int32_t from = 1;
  std::int32_t to = 0;
  friend bool operator==(const ST_RECORD_RANGE&, const ST_RECORD_RANGE&) = default;
};

// What the from and to fields show when a tool opens, from the plot's marked range (-1 for an
// unmarked side): from is the marked start, or 1 when it is 0 or less; to is the smaller of n
// and the marked end, or n when the end is unmarked (below 0).
[[nodiscard]] ST_RECORD_RANGE preset_fields(std::int32_t marked_start, std::int32_t marked_end,
                                            std::int32_t n) noexcept;

// The records a tool works on: 1..n for "All"; otherwise the typed pair, swapped when given in
// the wrong order, each side clamped to 1..n. An empty line (n <= 0) gives the empty run 1..0.
[[nodiscard]] ST_RECORD_RANGE read_range(bool all, std::int32_t typed_from, std::int32_t typed_to,
                                         std::int32_t n) noexcept;

// The channel number of channel radio `index` (1-based, in the order Field, Gradient, CorrDur,
// GPSX, GPSY, GPSZ): 11, 16, 12, 8, 9, 10. Any other index gives Field (11).
[[nodiscard]] std::int32_t channel_of_radio(int index) noexcept;

// The unit label of a channel: "m " for GPS Z (10), "nT" for every other channel.
[[nodiscard]] std::string_view unit_of_channel(std::int32_t channel) noexcept;

// A window width made odd: an even width becomes width + 1.
[[nodiscard]] std::int32_t odd_width(std::int32_t width) noexcept;

// True when the plot's marked range can be filled: both sides marked (0 or above) and at least
// 2 apart, so that there is an inner record between them.
[[nodiscard]] bool fill_range_marked(std::int32_t marked_start, std::int32_t marked_end) noexcept;

}  // namespace trx
