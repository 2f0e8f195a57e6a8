// The diurnal correction: for every survey reading, the base-station field of the reading's
// day is interpolated at its time of day with a natural cubic spline, and
// CorrD = Field - base field + reference value is stored in the reading.
//
// Plain C++ without Qt. Functions work on the caller's data model and belong to the thread
// that owns it (the GUI thread in the program); the spline is a value. Failure: a survey date
// without a base line (or with an empty one) stops the pass; the result names the date.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "survey/trxdata.hpp"
#include "survey/typedef.hpp"

namespace trx {

// One base reading: time of day in decimal hours and total field in nT.
struct BasePair final {
  float hours = 0.0f;
  float field = 0.0f;
};

// A natural cubic spline through base readings, all in float. Knots closer than one second
// (1/3600 h) count as one second apart, so equal times stay finite. The second derivatives
// come from 26 sweeps of successive over-relaxation (factor 8 - 4 sqrt 3), which converge for
// the diagonally dominant system of a natural spline.
class NaturalSpline final {
public:
  // Builds the spline through the pairs, which are sorted here by hours (stable). An empty
  // span gives a spline whose value is 0; one pair gives a constant.
  explicit NaturalSpline(std::span<const BasePair> pairs);
  // The same through the base readings of a day: hours from Time (whole seconds), Field as
  // float.
  explicit NaturalSpline(std::span<const ST_TRX_RECORD> base);

  // The interpolated field at t hours. Outside [first hours, last hours] the end value is
  // held (y_1 before, y_k after), never extrapolated; the ends themselves are inside.
  [[nodiscard]] float value(float t) const noexcept;
  // True when t lies before the first or after the last knot.
  [[nodiscard]] bool outside(float t) const noexcept;
  [[nodiscard]] std::size_t size() const noexcept { return k_; }

private:
  // Room for k knots. Then the hours (sorted) and the fields are appended, and solve appends
  // the second derivatives and the search blocks.
  void reserve(std::size_t k);
  void solve();
  // Length of segment c (hours, at least one second) and its slope (nT per hour).
  [[nodiscard]] float length(std::size_t c) const noexcept {
    const float h = x(c + 1) - x(c);
    return std::fabs(h) < kOneSecond ? kOneSecond : h;
  }
  [[nodiscard]] float slope(std::size_t c) const noexcept { return (y(c + 1) - y(c)) / length(c); }
  // Knot i: hours, field (nT) and second derivative.
  [[nodiscard]] float x(std::size_t i) const noexcept { return store_[i]; }
  [[nodiscard]] float y(std::size_t i) const noexcept { return store_[k_ + i]; }
  [[nodiscard]] float m(std::size_t i) const noexcept { return store_[2 * k_ + i]; }

  static constexpr float kOneSecond = 1.0f / 3600.0f;  // shortest segment, hours

  std::size_t k_ = 0;  // knots
  // Hours (sorted), fields, second derivatives (k each), then the hours of every 64th knot.
  std::vector<float> store_;
};

// Receives progress of a correction pass: the running count of corrected readings, starting
// at 2 for the first one (the count starts at 1 and is raised before each report).
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void put_progress(std::int32_t count) = 0;
};

// Outcome of a correction pass.
struct DiurnalResult final {
  bool complete = true;             // false when a date without base data stopped the pass
  ST_TIME failed_date{};            // that date (year, month, day)
  std::int32_t failed_line = -1;    // 0-based survey line where the pass stopped, -1 none
  std::int32_t progress_count = 1;  // 1 + the readings corrected
  std::int32_t outside_count = 0;   // readings outside their day's base times (end value held)
  // Base readings whose Field is not a finite number (NaN, infinity): left out of every
  // spline, and the days of the base lines holding them, in list order.
  std::int32_t nonfinite_base = 0;
  std::vector<ST_TIME> nonfinite_days;
  // Survey readings whose corrected value would not be finite (their Field is not): their
  // CorrD is left as it was.
  std::int32_t uncorrected = 0;
};

// Corrects every survey line of the model, run by run (a run: consecutive records with the
// date of its first record), each against the spline of its own day's base line. Progress is
// reported for every reading when there are fewer than 300 survey readings, otherwise when the
// count is a multiple of (readings / 100). A run whose date has no base line (or an empty one)
// stops the pass: earlier runs stay corrected, that run and all later ones are untouched.
// Base readings that are not finite are left out of the splines (a base line with none left
// counts as missing) and counted with their days; a CorrD that would not be finite is never
// written.
// CorrD is computed in double from the float spline value and reference (nT). Runs against the
// same base line share its spline, which depends on that line alone.
DiurnalResult correct_survey(T_TRXDATA& data, float reference, ProgressSink& progress);

// Corrects a copy of records (the working copy of a line on show) the same way, each record
// by its own date and time; stops at the first date without base data like correct_survey.
DiurnalResult correct_records(std::span<ST_TRX_RECORD> records, const T_TRXDATA& data,
                              float reference);

}  // namespace trx
