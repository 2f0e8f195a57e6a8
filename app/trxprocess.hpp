// Processing engine: the working copy of the line on show and every editing tool that runs on it.
//
// GUI thread only (one instance for the whole run); every operation is re-entrant in the sense
// that it keeps no state outside the object. The engine owns its working record array; it refers
// to the data-model line on show (the source line) without owning it, so the caller must call
// `clear_process` (or `load_line` with another line) before that line is freed.
// Failure is reported only through return values: refusals are false from `moving_average`, 0
// from `remove_spikes`, and an unchanged `to` from `remove_range`; nothing is ever shown.
//
// Indices are 1-based record indices of the working copy, records 1..count(). Removals move
// later records down inside the same array; only load_line and save_to_line allocate it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/channel.hpp"
#include "survey/typedef.hpp"

namespace trx {

class T_FORMULAEVALCLASS;

// The seven figures of `compute_statistics`, in the order the statistics dialog shows them.
struct ST_STATISTICS final {
  double minimum = 0.0;
  double maximum = 0.0;
  double sum = 0.0;
  double mean = 0.0;
  double median = 0.0;     // exact: middle value, or mean of the two middle values
  double peak_peak = 0.0;  // |maximum - minimum|
  double std_error =
      0.0;  // standard error of the mean, sqrt(variance / m), never NaN for finite data
};

// One 64-bit channel over a run of working records: element k (1-based) is record from+k-1.
// A view refers into the working array and is invalidated by any operation that loads, clears,
// saves or removes records.
class ST_CHANNEL_VIEW final {
public:
  ST_CHANNEL_VIEW() = default;
  ST_CHANNEL_VIEW(ST_TRX_RECORD* first, std::int32_t length, double ST_TRX_RECORD::*field)
  noexcept : first_(first), length_(length > 0 ? length : 0), field_(field) {}

  [[nodiscard]] std::int32_t size() const noexcept { return length_; }
  // Element k, 1 <= k <= size(); not checked.
  [[nodiscard]] double& operator()(std::int32_t k) const noexcept { return first_[k - 1].*field_; }

private:
  ST_TRX_RECORD* first_ = nullptr;
  std::int32_t length_ = 0;
  double ST_TRX_RECORD::*field_ = &ST_TRX_RECORD::Field;
};

// Sort comparators: record a sorts before record b when comparator(a, b) is above 0.
using T_RECORD_COMPARATOR = float (*)(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b);

// b.Pos - a.Pos, taken in 64 bits so that positions far apart keep their order.
[[nodiscard]] float compare_position(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept;
// b.Field - a.Field in single precision.
[[nodiscard]] float compare_field(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept;
// b.Grad - a.Grad in single precision.
[[nodiscard]] float compare_gradient(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept;
// 1 when b's time of day is not earlier than a's, else -1; date and milliseconds play no part.
[[nodiscard]] float compare_time(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept;

// 1: not monotone (or at most one value); 2: strictly monotone; 3: monotone with equal
// neighbours, or all values equal.
[[nodiscard]] std::int32_t monotony_class(std::span<const std::int32_t> v) noexcept;
// The same over the positions (Pos) of records.
[[nodiscard]] std::int32_t monotony_class(std::span<const ST_TRX_RECORD> records) noexcept;

class ST_PROCESS final {
public:
  ST_PROCESS() = default;
  ST_PROCESS(const ST_PROCESS&) = delete;
  ST_PROCESS& operator=(const ST_PROCESS&) = delete;

  // Makes the working copy of `line` and puts it on show; any earlier copy is dropped unsaved.
  // false, with the engine emptied (no line on show), when memory runs out.
  bool load_line(ST_TRX_LINE& line);
  // No line on show; the working array is freed.
  void clear_process();

  // Removes records from..to (at least one record always stays). When the range covers every
  // record, the last record of the range stays and `to` comes back lowered by one. A range
  // with from > to or outside 1..count(), or a copy of fewer than 2 records, is left alone.
  void remove_range(std::int32_t from, std::int32_t& to);

  // Minimum, maximum, sum, mean, exact median, peak-peak and standard error of the mean of
  // the channel over records from..to. A NaN value makes the median NaN. An empty or
  // out-of-range view gives all zeros and false; false with all zeros too when memory for the
  // median's copy runs out.
  bool compute_statistics(std::int32_t from, std::int32_t to, std::int32_t channel,
                          ST_STATISTICS& result) const;

  // Moving average of odd width w over records from..to, `passes` times, in place from left
  // to right. false (nothing changed) when the range is shorter than w or w < 1; true otherwise.
  bool moving_average(std::int32_t from, std::int32_t to, std::int32_t channel, std::int32_t w,
                      std::int32_t passes, bool boundary);

  // Replaces each value that differs from the mean of its w-1 neighbours by more than
  // `threshold` with that mean, left to right in place; returns the number replaced
  // (0 when w < 3 or the range is shorter than the window).
  std::int32_t remove_spikes(std::int32_t from, std::int32_t to, std::int32_t channel,
                             std::int32_t w, double threshold);

  // Refills the inner values of records from..to between the two end values: mode 1 linear,
  // any other mode cosine. Always true.
  bool fill_range(std::int32_t from, std::int32_t to, std::int32_t channel, std::int32_t mode);

  // True for a survey line whose positions are monotone with at least one repeat.
  [[nodiscard]] bool has_repeated_positions() const;

  // Survey lines: each run of equal neighbouring positions becomes its first record with
  // Field, Grad and CorrD averaged over the run.
  void average_same_points();

  // Writes the working copy back into the source line. Records appended to the source line
  // since it was loaded (or last saved) are first appended to the working copy, so nothing
  // added behind the working copy is lost. Nothing happens when no line is on show (false).
  // false, with source line and working copy unchanged, when memory runs out.
  bool save_to_line();

  // Heap sort of the working records (not stable).
  void sort_records(T_RECORD_COMPARATOR comparator);

  // Evaluates the compiled formula for every working record (values in the order
  // ID pos field gradient corrD err lat long GPSX GPSY GPSZ time); a result above 0.5 matches.
  // mode 1 removes the matching records and returns their number (0 and nothing removed when
  // every record matches); any other mode only counts them.
  std::int32_t remove_by_condition(T_FORMULAEVALCLASS& formula, std::int32_t mode);

  // The channel over records from..to; empty when the range is empty or leaves 1..count().
  [[nodiscard]] ST_CHANNEL_VIEW channel_view(std::int32_t from, std::int32_t to,
                                             std::int32_t channel);

  // The data-model line on show, or nullptr.
  [[nodiscard]] ST_TRX_LINE* source_line() const noexcept { return source_; }
  // The working line (its number, kind, count, tree item id and date), or nullptr when no
  // line is on show.
  [[nodiscard]] ST_TRX_LINE* working_line() noexcept { return working_ref_; }
  [[nodiscard]] const ST_TRX_LINE* working_line() const noexcept { return working_ref_; }
  // Number of valid working records n.
  [[nodiscard]] std::int32_t count() const noexcept { return working_.record_count(); }
  // Working records 1..n (element 0 is record 1); empty when no line is on show. The span
  // (like a channel view) is invalidated by load_line, clear_process, save_to_line and every
  // removal; values may be changed through it.
  [[nodiscard]] std::span<ST_TRX_RECORD> records() noexcept;
  [[nodiscard]] std::span<const ST_TRX_RECORD> records() const noexcept;

private:
  void set_count(std::int32_t n) noexcept;

  ST_TRX_LINE* source_ = nullptr;
  ST_TRX_LINE* working_ref_ = nullptr;
  // Its records are always present while a line is on show and hold exactly the n working
  // records; removals shrink the vector in place, which never reallocates.
  ST_TRX_LINE working_;
  // Record count of the source line when it was loaded or last saved.
  std::int32_t source_count_ = 0;
};

}  // namespace trx
