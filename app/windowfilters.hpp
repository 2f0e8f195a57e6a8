// The two window filters of the processing engine, moving average and spike removal, written
// once over any sequence of values so that the engine (on its working records) and a worker
// (on a copy of one channel) run exactly the same arithmetic.
//
// Any thread; the filters touch nothing but the values they are given. Values are read and
// written through `x(k)`, 1-based, k in 1..x.size(); the caller checks the preconditions
// below, nothing else is checked. After each value written the filter calls `tick()`; when it
// returns false the filter stops at once (the values written so far stay written) and returns
// false. Units of the values are those of the channel (nT for fields, metres for GPS).
#pragma once

#include <cmath>
#include <cstdint>

namespace trx {

// Values written by moving_average_passes: every value with the boundary option, else the
// m - 2h inner ones, `passes` times (w = 2h + 1 or 2h + 2). 0 when w < 1, m < w or passes <= 0.
[[nodiscard]] constexpr std::int64_t moving_average_steps(std::int32_t m, std::int32_t w,
                                                          std::int32_t passes,
                                                          bool boundary) noexcept {
  if (w < 1 || m < w || passes <= 0) {
    return 0;
  }
  const std::int32_t h = w / 2;
  const std::int64_t per_pass = boundary ? m : (m > 2 * h ? m - 2 * h : 0);
  return per_pass * passes;
}

// Window positions tested by remove_spikes_window: m - 2h (0 when the range is shorter).
[[nodiscard]] constexpr std::int64_t spike_steps(std::int32_t m, std::int32_t w) noexcept {
  const std::int32_t h = w / 2;
  return w < 3 || m < 2 * h + 1 ? 0 : static_cast<std::int64_t>(m) - 2 * h;
}

// Moving average of width w (>= 1, <= x.size()), `passes` (>= 1) times, in place from left to
// right: each window holds 2h+1 values (h = w div 2) and its sum is divided by w, so every
// window sees the values already replaced to its left. With the boundary option the first and
// last h values average over windows padded with the current end values; without it they stay.
// Sums are taken anew for every window, in the order left to right. True when it ran to the end.
template <typename Values, typename Tick>
bool moving_average_passes(const Values& x, std::int32_t w, std::int32_t passes, bool boundary,
                           Tick&& tick) {
  const std::int32_t m = x.size();
  const std::int32_t h = w / 2;
  const double width = w;
  for (std::int32_t pass = 0; pass < passes; ++pass) {
    if (boundary) {
      for (std::int32_t p = 1; p <= h; ++p) {
        double s = (h - p + 1) * x(1);
        for (std::int32_t q = 1; q <= p + h; ++q) {
          s += x(q);
        }
        x(p) = s / width;
        if (!tick()) return false;
      }
    }
    for (std::int32_t p = h + 1; p <= m - h; ++p) {
      double s = 0.0;
      for (std::int32_t q = p - h; q <= p + h; ++q) {
        s += x(q);
      }
      x(p) = s / width;
      if (!tick()) return false;
    }
    if (boundary) {
      for (std::int32_t p = m - h + 1; p <= m; ++p) {
        double s = (p + h - m) * x(m);
        for (std::int32_t q = p - h; q <= m; ++q) {
          s += x(q);
        }
        x(p) = s / width;
        if (!tick()) return false;
      }
    }
  }
  return true;
}

// Spike removal with a window of w values (w >= 3, 2h+1 <= x.size(), h = w div 2), left to
// right in place: the centre of each window is replaced by the mean of the other w-1 values
// when it differs from that mean by more than `threshold` (same unit as the values).
// `replaced` counts the replacements, also those before a stop. True when it ran to the end.
template <typename Values, typename Tick>
bool remove_spikes_window(const Values& x, std::int32_t w, double threshold, std::int32_t& replaced,
                          Tick&& tick) {
  const std::int32_t m = x.size();
  const std::int32_t h = w / 2;
  const double neighbours = w - 1;
  for (std::int32_t i = 0; i <= m - 2 * h - 1; ++i) {
    double s = 0.0;
    for (std::int32_t q = i + 1; q <= i + w; ++q) {
      s += x(q);
    }
    double& centre = x(i + h + 1);
    const double mean = (s - centre) / neighbours;
    if (std::fabs(mean - centre) > threshold) {
      centre = mean;
      ++replaced;
    }
    if (!tick()) return false;
  }
  return true;
}

}  // namespace trx
