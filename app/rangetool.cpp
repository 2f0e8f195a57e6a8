// The shared rules of the range tools.
#include "app/rangetool.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace trx {

// For example, marks 5 and -1 on 40 records give 5..40, and marks 0 and 60 give 1..40. The start
// is not capped at n.
ST_RECORD_RANGE preset_fields(std::int32_t marked_start, std::int32_t marked_end,
                              std::int32_t n) noexcept {
  return {.from = marked_start > 0 ? marked_start : 1,
          .to = marked_end < 0 ? n : std::min(n, marked_end)};
}

ST_RECORD_RANGE read_range(bool all, std::int32_t typed_from, std::int32_t typed_to,
                           std::int32_t n) noexcept {
  if (n <= 0) {
    return {};
  }
  if (all) {
    return {.from = 1, .to = n};
  }
  // For example, typed 50 and 10 on 30 records are swapped to 10..50, then clamped to 10..30.
  if (typed_to < typed_from) {
    std::swap(typed_from, typed_to);
  }
  return {.from = std::clamp(typed_from, 1, n), .to = std::clamp(typed_to, 1, n)};
}

std::int32_t channel_of_radio(int index) noexcept {
  static constexpr std::array<std::int32_t, 6> channels{11, 16, 12, 8, 9, 10};
  if (index < 1 || index > static_cast<int>(channels.size())) {
    return channels[0];
  }
  return channels[static_cast<std::size_t>(index - 1)];
}

std::string_view unit_of_channel(std::int32_t channel) noexcept {
  return channel == 10 ? "m " : "nT";
}

std::int32_t odd_width(std::int32_t width) noexcept {
  // The largest int32 is odd, so width + 1 never overflows.
  return width % 2 == 0 ? width + 1 : width;
}

bool fill_range_marked(std::int32_t marked_start, std::int32_t marked_end) noexcept {
  if (marked_start < 0 || marked_end < 0) {
    return false;
  }
  // In 64 bits: two far-apart indices must not overflow the difference.
  const std::int64_t d = static_cast<std::int64_t>(marked_end) - marked_start;
  // Order does not matter: marks 4 and 6, or 6 and 4, pass, while 4 and 5 do not.
  return d >= 2 || d <= -2;
}

}  // namespace trx
