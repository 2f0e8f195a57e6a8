#include "app/diurnal.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "platform/fresh_memory.hpp"

namespace trx {
namespace {

constexpr int kSweeps = 26;
constexpr float kRelaxation = 1.0717968f;  // 8 - 4 sqrt(3)
constexpr float kSecond = 1.0f / 3600.0f;  // shortest segment, hours
constexpr std::size_t kCoarse = 64;        // knots per block of the two-level search

bool finite_field(const ST_TRX_RECORD& r) noexcept { return std::isfinite(r.Field); }

const ST_TRX_LINE* base_line_of(const T_TRXDATA& data, const ST_TIME& date) {
  const std::int32_t pos = data.find_line(LIST_BASE, FIND_BY_DATE, 0, date);
  const ST_TRX_LINE* line = pos > 0 ? data.line_at(LIST_BASE, pos) : nullptr;
  if (line == nullptr || line->record_count() == 0) return nullptr;
  return std::any_of(line->records->begin(), line->records->end(), finite_field) ? line : nullptr;
}

// The spline through the finite readings of a base line.
NaturalSpline spline_through(const ST_TRX_LINE& base) {
  const std::vector<ST_TRX_RECORD>& all = *base.records;
  if (std::all_of(all.begin(), all.end(), finite_field)) {
    return NaturalSpline(std::span<const ST_TRX_RECORD>(all));
  }
  std::vector<ST_TRX_RECORD> finite;
  std::copy_if(all.begin(), all.end(), std::back_inserter(finite), finite_field);
  return NaturalSpline(std::span<const ST_TRX_RECORD>(finite));
}

// Counts the base readings that are not finite and notes the days of their lines.
void count_nonfinite_base(const T_TRXDATA& data, DiurnalResult& result) {
  for (const auto& line : data.base_lines()) {
    if (line == nullptr || !line->records) continue;
    const auto bad = std::count_if(line->records->begin(), line->records->end(),
                                   [](const ST_TRX_RECORD& r) { return !finite_field(r); });
    if (bad == 0) continue;
    result.nonfinite_base += static_cast<std::int32_t>(bad);
    result.nonfinite_days.push_back(line->date);
  }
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
      spline.emplace(spline_through(base));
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
    const double corrected = r.Field - static_cast<double>(s) + static_cast<double>(pass.reference);
    if (std::isfinite(corrected)) {
      r.CorrD = corrected;
    } else {
      ++pass.result.uncorrected;
    }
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

// kSweeps Gauss-Seidel sweeps with over-relaxation over the interior rows 1 .. k-2 of the
// natural-spline equations mu_i m_(i-1) + m_i + (0.5 - mu_i) m_(i+1) = d_i, each sweep in
// increasing row order, from a first guess of every row; the end values m_0 and m_(k-1) stay 0.
//
// The sweeps run as a wavefront: at step t, sweep s relaxes row t - 2s, which by then holds
// its value after sweep s - 1 while row t - 2s - 1 holds its value after sweep s and row
// t - 2s + 1 its value after sweep s - 1. So every row gets exactly the arithmetic of sweeps
// done one after another. The rows of one step all have the parity of t and depend only on
// rows of the other parity, so with even and odd rows held apart they lie side by side and
// one step is a short loop the compiler turns into vector arithmetic.
class Relaxation final {
public:
  // Solves for k knots (k >= 3) and hands m_0 .. m_(k-1) (the ends 0) to emit in that order.
  // rows_at(i, n, guess, mu, d) gives the first guesses, mu and d of the interior rows
  // i .. i+n-1 (n at most 64); rows are asked for in increasing order, each once. Only the rows near the wavefront are held (a small
  // window), so the solve needs no memory in proportion to k.
  template <class RowsAt, class Emit>
  void run(std::size_t k, RowsAt&& row_at, Emit&& emit) {
    k_ = k;
    const auto last_row = static_cast<std::ptrdiff_t>(k) - 2;
    const std::ptrdiff_t reach = 2 * (kSweeps - 1);
    for (std::ptrdiff_t t = 1; t <= last_row + reach; ++t) {
      const std::ptrdiff_t p = t & 1;
      std::ptrdiff_t high = std::min(t, last_row);
      if ((high & 1) != p) --high;
      const std::ptrdiff_t low = std::max(t - reach, p == 1 ? std::ptrdiff_t{1} : 2);
      if (low > high) continue;
      const auto first = static_cast<std::size_t>((low - p) / 2);
      const auto last = static_cast<std::size_t>((high - p) / 2);
      // A step reads positions first - 1 .. last + 1 of the other parity.
      if (last + 2 + kAhead > base_ + kWindow) drop_below(first >= 2 ? first - 2 : 0, emit);
      if (top_ <= last + 1) load_until(last + 1 + kAhead, row_at);
      step(static_cast<std::size_t>(p), first - base_, last - base_);
    }
    drop_below(top_, emit);
  }

private:
  static constexpr std::size_t kWindow = 1024;  // positions held per parity
  static constexpr std::size_t kAhead = 31;     // positions loaded beyond a step's need

  // Makes positions up to j (both parities) present: interior rows from rows_at in blocks of
  // consecutive rows, the two end rows and rows beyond the last as 0.
  template <class RowsAt>
  void load_until(std::size_t j, RowsAt& rows_at) {
    float guess[2 * kAhead + 2], mu[2 * kAhead + 2], d[2 * kAhead + 2];
    while (top_ <= j) {
      const std::size_t count = std::min(j + 1 - top_, kAhead + 1);  // positions this block
      const std::size_t first_row = 2 * top_;
      const std::size_t rows = 2 * count;
      // The interior rows among first_row .. first_row + rows - 1.
      const std::size_t lo = std::max<std::size_t>(first_row, 1);
      const std::size_t hi = std::min(first_row + rows, k_ - 1);  // one past the last
      if (hi > lo)
        rows_at(lo, hi - lo, guess + (lo - first_row), mu + (lo - first_row), d + (lo - first_row));
      for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t i = first_row + r;
        const bool interior = i >= lo && i < hi;
        const std::size_t p = i & 1U;
        const std::size_t at = (i >> 1U) - base_;
        value(p)[at] = interior ? guess[r] : 0.0f;
        prev(p)[at] = interior ? mu[r] : 0.0f;
        next(p)[at] = 0.5f - (interior ? mu[r] : 0.0f);
        rhs(p)[at] = interior ? d[r] : 0.0f;
      }
      top_ += count;
    }
  }

  // Hands the rows of positions below j (final: no later step reads them) to emit, in row
  // order, and moves the rest down.
  template <class Emit>
  void drop_below(std::size_t j, Emit& emit) {
    for (std::size_t q = base_; q < j; ++q) {
      for (std::size_t p = 0; p < 2; ++p) {
        if (2 * q + p < k_) emit(value(p)[q - base_]);
      }
    }
    const std::size_t kept = top_ - j;
    for (std::size_t a = 0; a < 8; ++a) {
      float* v = work_.data() + a * kWindow;
      std::copy(v + (j - base_), v + (j - base_) + kept, v);
    }
    base_ = j;
  }

  // Relaxes the rows 2j + p for window positions j in [first, last]. Row 2j (p 0) has the odd
  // rows 2j - 1 and 2j + 1 as neighbours, at odd positions j - 1 and j; row 2j + 1 (p 1) the
  // even rows 2j and 2j + 2, at even positions j and j + 1.
  void step(std::size_t p, std::size_t first, std::size_t last) noexcept {
    float* __restrict out = value(p);
    const float* __restrict other = value(1 - p);
    const float* __restrict a = prev(p);
    const float* __restrict b = next(p);
    const float* __restrict d = rhs(p);
    const std::size_t below = p == 0 ? 1 : 0;  // offset of the lower neighbour
    const std::size_t above = p == 0 ? 0 : 1;  // offset of the upper neighbour
    for (std::size_t j = first; j <= last; ++j) {
      out[j] += kRelaxation * (d[j] - out[j] - b[j] * other[j + above] - a[j] * other[j - below]);
    }
  }

  float* value(std::size_t p) noexcept { return work_.data() + p * kWindow; }
  float* prev(std::size_t p) noexcept { return work_.data() + (2 + p) * kWindow; }
  float* next(std::size_t p) noexcept { return work_.data() + (4 + p) * kWindow; }
  float* rhs(std::size_t p) noexcept { return work_.data() + (6 + p) * kWindow; }

  std::size_t k_ = 0;
  std::size_t base_ = 0;  // position (row / 2) held at window index 0
  std::size_t top_ = 0;   // first position not yet loaded
  // Per parity: values, mu, 0.5 - mu, right-hand sides.
  std::vector<float> work_ = std::vector<float>(8 * kWindow, 0.0f);
};

}  // namespace

NaturalSpline::NaturalSpline(std::span<const BasePair> pairs) {
  const auto by_hours = [](const BasePair& a, const BasePair& b) { return a.hours < b.hours; };
  std::vector<BasePair> sorted;
  if (!std::is_sorted(pairs.begin(), pairs.end(), by_hours)) {
    sorted.assign(pairs.begin(), pairs.end());
    std::stable_sort(sorted.begin(), sorted.end(), by_hours);
    pairs = sorted;
  }
  reserve(pairs.size());
  for (const BasePair& p : pairs) store_.push_back(p.hours);
  for (const BasePair& p : pairs) store_.push_back(p.field);
  solve();
}

NaturalSpline::NaturalSpline(std::span<const ST_TRX_RECORD> base) {
  reserve(base.size());
  bool sorted = true;
  for (const ST_TRX_RECORD& r : base) {
    const float hours = hms_to_hours(r.Time);
    sorted = sorted && (store_.empty() || !(hours < store_.back()));
    store_.push_back(hours);
  }
  if (!sorted) {
    std::vector<BasePair> pairs(base.size());
    for (std::size_t i = 0; i < base.size(); ++i) {
      pairs[i] = {store_[i], static_cast<float>(base[i].Field)};
    }
    *this = NaturalSpline(std::span<const BasePair>(pairs));
    return;
  }
  for (const ST_TRX_RECORD& r : base) store_.push_back(static_cast<float>(r.Field));
  solve();
}

void NaturalSpline::reserve(std::size_t k) {
  k_ = k;
  // Knots, fields, second derivatives and every kCoarse-th knot in one block: a large day is
  // one fresh allocation, written once.
  store_.reserve(3 * k + (k + kCoarse - 1) / kCoarse);
  prepare_fresh_memory(store_.data(), store_.capacity() * sizeof(float));
}

void NaturalSpline::solve() {
  const std::size_t k = k_;
  const auto keep = [this](float m) { store_.push_back(m); };
  if (k < 3) {
    store_.resize(3 * k, 0.0f);
  } else {
    // A block of rows at a time, so that the divisions run as vector arithmetic; the same
    // expressions as row by row, so the same values.
    const auto row_at = [&](std::size_t first, std::size_t n, float* guess, float* mu, float* d) {
      float h[65], sl[65];
      for (std::size_t j = 0; j <= n; ++j) {
        const std::size_t c = first - 1 + j;
        const float span = x(c + 1) - x(c);
        h[j] = std::fabs(span) < kSecond ? kSecond : span;
        sl[j] = (y(c + 1) - y(c)) / h[j];
      }
      for (std::size_t j = 0; j < n; ++j) {
        const float w = h[j] + h[j + 1];
        guess[j] = 2.0f * (sl[j + 1] - sl[j]) / w;
        mu[j] = 0.5f * h[j] / w;
        d[j] = 3.0f * (sl[j + 1] - sl[j]) / w;
      }
    };
    Relaxation().run(k, row_at, keep);
  }
  for (std::size_t i = 0; i < k; i += kCoarse) store_.push_back(x(i));
}

bool NaturalSpline::outside(float t) const noexcept {
  return k_ != 0 && (t < x(0) || t > x(k_ - 1));
}

float NaturalSpline::value(float t) const noexcept {
  const std::size_t k = k_;
  if (k == 0) return 0.0f;
  if (t <= x(0)) return y(0);
  if (t >= x(k - 1)) return y(k - 1);
  // The segment c with x_c <= t < x_(c+1): the first knot beyond t lies in the block after
  // the last coarse knot at or before t, so only that block of kCoarse knots is searched.
  const float* xs = store_.data();
  const float* coarse = xs + 3 * k;
  const std::size_t blocks = store_.size() - 3 * k;
  const auto block =
      static_cast<std::size_t>(std::upper_bound(coarse, coarse + blocks, t) - coarse) - 1;
  const std::size_t from = block * kCoarse;
  const std::size_t to = std::min(from + kCoarse, k);
  const auto c = static_cast<std::size_t>(std::upper_bound(xs + from, xs + to, t) - xs) - 1;
  const float b = t - x(c);
  const float e = (m(c + 1) - m(c)) / length(c);
  return y(c) + b * (slope(c) + (t - x(c + 1)) * (e * b + 2.0f * m(c) + m(c + 1)) / 6.0f);
}

DiurnalResult correct_survey(T_TRXDATA& data, float reference, ProgressSink& progress) {
  Pass pass;
  pass.reference = reference;
  pass.sink = &progress;
  pass.total = data.count_survey_records();
  count_nonfinite_base(data, pass.result);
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
