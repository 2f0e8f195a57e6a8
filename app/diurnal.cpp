#include "app/diurnal.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace trx {
namespace {

constexpr float kOneSecond = 1.0f / 3600.0f;
constexpr int kSweeps = 26;
constexpr float kRelaxation = 1.0717968f;  // 8 - 4 sqrt(3)

const ST_TRX_LINE* base_line_of(const T_TRXDATA& data, const ST_TIME& date) {
  const std::int32_t pos = data.find_line(LIST_BASE, FIND_BY_DATE, 0, date);
  const ST_TRX_LINE* line = pos > 0 ? data.line_at(LIST_BASE, pos) : nullptr;
  return line != nullptr && line->record_count() > 0 ? line : nullptr;
}

std::vector<BasePair> base_pairs_of(const ST_TRX_LINE& line) {
  std::vector<BasePair> pairs;
  pairs.reserve(line.records->size());
  for (const auto& r : *line.records) {
    pairs.push_back({hms_to_hours(r.Time), static_cast<float>(r.Field)});
  }
  return pairs;
}

// Shared state of one pass: the reference, the progress cadence, the counts, and the spline
// of the base line used last (runs of the same day reuse it: it depends only on that line).
struct Pass {
  float reference = 0.0f;
  ProgressSink* sink = nullptr;
  std::int32_t total = 0;
  std::int32_t count = 1;
  DiurnalResult result;
  const ST_TRX_LINE* spline_line = nullptr;
  std::optional<NaturalSpline> spline;

  const NaturalSpline& spline_of(const ST_TRX_LINE& base) {
    if (spline_line != &base || !spline) {
      spline.emplace(base_pairs_of(base));
      spline_line = &base;
    }
    return *spline;
  }

  void step() {
    ++count;
    if (sink == nullptr) return;
    if (total < 300 || count % (total / 100) == 0) sink->put_progress(count);
  }
};

// Corrects records [first, last) against the base line of the first one's date.
bool correct_run(const T_TRXDATA& data, std::span<ST_TRX_RECORD> run, Pass& pass) {
  const ST_TRX_LINE* base = base_line_of(data, run.front().Date);
  if (base == nullptr) {
    pass.result.complete = false;
    pass.result.failed_date = run.front().Date;
    return false;
  }
  const NaturalSpline& spline = pass.spline_of(*base);
  for (auto& r : run) {
    const float t = hms_to_hours(r.Time);
    if (spline.outside(t)) ++pass.result.outside_count;
    const float s = spline.value(t);
    pass.step();
    r.CorrD = r.Field - static_cast<double>(s) + static_cast<double>(pass.reference);
  }
  return true;
}

bool correct_line(const T_TRXDATA& data, std::span<ST_TRX_RECORD> records, Pass& pass) {
  std::size_t start = 0;
  for (std::size_t i = 1; i <= records.size(); ++i) {
    if (i < records.size() && records[i].Date == records[start].Date) continue;
    if (!correct_run(data, records.subspan(start, i - start), pass)) return false;
    start = i;
  }
  return true;
}

}  // namespace

namespace {

// The coefficients of one interior row of the natural-spline equations
// mu_i m_(i-1) + m_i + (0.5 - mu_i) m_(i+1) = d_i.
struct Row {
  float mu = 0.0f;
  float d = 0.0f;
};

inline void relax(std::vector<float>& m, const std::vector<Row>& rows, std::size_t i) {
  const Row& r = rows[i];
  m[i] += kRelaxation * (r.d - m[i] - (0.5f - r.mu) * m[i + 1] - r.mu * m[i - 1]);
}

// kSweeps Gauss-Seidel sweeps with over-relaxation over rows 1 .. k-2, each sweep in increasing
// row order. The sweeps run as a wavefront: at step t, sweep s relaxes row t - 2s, which by
// then holds its value after sweep s - 1 while row t - 2s - 1 holds its value after sweep s and
// row t - 2s + 1 its value after sweep s - 1. So every row gets exactly the arithmetic of
// sweeps done one after another, while the rows in use stay in the cache and the sweeps of one
// step are independent of each other.
void relax_all(std::vector<float>& m, const std::vector<Row>& rows) {
  const std::size_t k = m.size();
  if (k < 3) return;
  const std::size_t last_row = k - 2;
  const std::size_t steps = last_row + 2 * (kSweeps - 1);
  for (std::size_t t = 1; t <= steps; ++t) {
    for (std::size_t sweep = 0; sweep < static_cast<std::size_t>(kSweeps); ++sweep) {
      if (t < 1 + 2 * sweep) break;
      const std::size_t i = t - 2 * sweep;
      if (i <= last_row) relax(m, rows, i);
    }
  }
}

}  // namespace

float NaturalSpline::length(std::size_t c) const noexcept {
  const float h = x_[c + 1] - x_[c];
  return std::fabs(h) < kOneSecond ? kOneSecond : h;
}

float NaturalSpline::slope(std::size_t c) const noexcept { return (y_[c + 1] - y_[c]) / length(c); }

NaturalSpline::NaturalSpline(std::span<const BasePair> pairs) {
  const auto by_hours = [](const BasePair& a, const BasePair& b) { return a.hours < b.hours; };
  std::vector<BasePair> sorted;
  if (!std::is_sorted(pairs.begin(), pairs.end(), by_hours)) {
    sorted.assign(pairs.begin(), pairs.end());
    std::stable_sort(sorted.begin(), sorted.end(), by_hours);
    pairs = sorted;
  }
  const std::size_t k = pairs.size();
  x_.resize(k);
  y_.resize(k);
  for (std::size_t i = 0; i < k; ++i) {
    x_[i] = pairs[i].hours;
    y_[i] = pairs[i].field;
  }
  m_.assign(k, 0.0f);
  if (k < 3) return;
  std::vector<Row> rows(k - 1);
  float s_before = slope(0);
  for (std::size_t i = 1; i + 1 < k; ++i) {
    const float s_after = slope(i);
    const float w = length(i - 1) + length(i);
    rows[i].mu = 0.5f * length(i - 1) / w;
    rows[i].d = 3.0f * (s_after - s_before) / w;
    m_[i] = 2.0f * (s_after - s_before) / w;
    s_before = s_after;
  }
  relax_all(m_, rows);
}

bool NaturalSpline::outside(float t) const noexcept {
  return !x_.empty() && (t < x_.front() || t > x_.back());
}

float NaturalSpline::value(float t) const noexcept {
  const std::size_t k = x_.size();
  if (k == 0) return 0.0f;
  if (t <= x_.front()) return y_.front();
  if (t >= x_.back()) return y_.back();
  // The segment c with x_c <= t < x_(c+1).
  const auto c =
      static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), t) - x_.begin()) - 1;
  const float b = t - x_[c];
  const float e = (m_[c + 1] - m_[c]) / length(c);
  return y_[c] + b * (slope(c) + (t - x_[c + 1]) * (e * b + 2.0f * m_[c] + m_[c + 1]) / 6.0f);
}

DiurnalResult correct_survey(T_TRXDATA& data, float reference, ProgressSink& progress) {
  Pass pass;
  pass.reference = reference;
  pass.sink = &progress;
  pass.total = data.count_survey_records();
  std::int32_t index = 0;
  for (const auto& line : data.survey_lines()) {
    if (line == nullptr || !line->has_records()) break;
    if (!correct_line(data, *line->records, pass)) {
      pass.result.failed_line = index;
      break;
    }
    ++index;
  }
  pass.result.progress_count = pass.count;
  return pass.result;
}

DiurnalResult correct_records(std::span<ST_TRX_RECORD> records, const T_TRXDATA& data,
                              float reference) {
  Pass pass;
  pass.reference = reference;
  correct_line(data, records, pass);
  return pass.result;
}

}  // namespace trx
