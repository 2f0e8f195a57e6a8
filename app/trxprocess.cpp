// Processing engine: working copy of the line on show and the editing tools.
#include "app/trxprocess.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>

#include "app/windowfilters.hpp"
#include "formula/formulaeval.hpp"

namespace trx {

namespace {

constexpr double pi = 3.141592653589793;

}  // namespace

// ---------------------------------------------------------------- comparators and helpers

float compare_position(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept {
  // A 32-bit difference overflows for positions 2^31 apart and would invert their order.
  const std::int64_t d = static_cast<std::int64_t>(b.Pos) - static_cast<std::int64_t>(a.Pos);
  return static_cast<float>(d);
}

float compare_field(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept {
  return static_cast<float>(b.Field - a.Field);
}

float compare_gradient(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept {
  return static_cast<float>(b.Grad - a.Grad);
}

float compare_time(const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) noexcept {
  return not_earlier(b.Time, a.Time) ? 1.0F : -1.0F;
}

namespace {

// Monotony class of v(0..m-1), v read through get(i).
template <typename Get>
std::int32_t classify(std::size_t m, Get get) noexcept {
  if (m <= 1) {
    return 1;
  }
  bool equal_neighbours = false;
  std::size_t k = 1;
  while (k < m && get(k) == get(k - 1)) {
    equal_neighbours = true;
    ++k;
  }
  if (k == m) {
    return 3;
  }
  const bool rising = get(k) > get(k - 1);
  for (std::size_t j = k + 1; j < m; ++j) {
    if (get(j) == get(j - 1)) {
      equal_neighbours = true;
    } else if ((get(j) > get(j - 1)) != rising) {
      return 1;
    }
  }
  return equal_neighbours ? 3 : 2;
}

}  // namespace

std::int32_t monotony_class(std::span<const std::int32_t> v) noexcept {
  return classify(v.size(), [v](std::size_t i) { return v[i]; });
}

std::int32_t monotony_class(std::span<const ST_TRX_RECORD> records) noexcept {
  return classify(records.size(), [records](std::size_t i) { return records[i].Pos; });
}

// ---------------------------------------------------------------- working copy

std::span<ST_TRX_RECORD> ST_PROCESS::records() noexcept {
  if (!working_.records) {
    return {};
  }
  return {working_.records->data(), working_.records->size()};
}

std::span<const ST_TRX_RECORD> ST_PROCESS::records() const noexcept {
  if (!working_.records) {
    return {};
  }
  return {working_.records->data(), working_.records->size()};
}

void ST_PROCESS::set_count(std::int32_t n) noexcept {
  // Only ever lowers the count: shrinking a vector keeps its storage and never throws.
  working_.records->resize(static_cast<std::size_t>(n));
}

bool ST_PROCESS::load_line(ST_TRX_LINE& line) {
  clear_process();
  try {
    if (line.records) {
      working_.records.emplace(line.records->begin(), line.records->end());
    } else {
      working_.records.emplace();
    }
  } catch (const std::bad_alloc&) {
    working_.records.reset();
    return false;
  }
  source_ = &line;
  working_ref_ = &working_;
  working_.line_number = line.line_number;
  working_.kind = line.kind;
  working_.tree_id = line.tree_id;
  working_.date = line.date;
  source_count_ = line.record_count();
  return true;
}

void ST_PROCESS::clear_process() {
  source_ = nullptr;
  working_ref_ = nullptr;
  working_ = ST_TRX_LINE{};
  source_count_ = 0;
}

bool ST_PROCESS::save_to_line() {
  // Checked first: with no line on show there is nothing to write into.
  if (source_ == nullptr) {
    return false;
  }
  ST_TRX_LINE& source = *source_;
  const std::size_t n = static_cast<std::size_t>(count());
  const std::size_t loaded = static_cast<std::size_t>(source_count_);
  const std::size_t now = source.records ? source.records->size() : 0;

  try {
    // Records appended to the source behind the working copy (an import into the line on
    // show) join the working copy first, so that writing it back does not drop them.
    std::vector<ST_TRX_RECORD>& work = *working_.records;
    if (now > loaded) {
      std::vector<ST_TRX_RECORD> merged;
      merged.reserve(n + (now - loaded));
      merged.insert(merged.end(), work.begin(), work.end());
      merged.insert(merged.end(), source.records->begin() + static_cast<std::ptrdiff_t>(loaded),
                    source.records->end());
      std::vector<ST_TRX_RECORD> written(merged);
      work = std::move(merged);
      source.records = std::move(written);
    } else {
      std::vector<ST_TRX_RECORD> written(work.begin(), work.end());
      source.records = std::move(written);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  source_count_ = source.record_count();
  return true;
}

// ---------------------------------------------------------------- removal

void ST_PROCESS::remove_range(std::int32_t from, std::int32_t& to) {
  const std::int32_t n = count();
  if (n < 2) {
    return;
  }
  // A reversed range or one outside the working copy would move records from beyond it.
  if (from < 1 || to > n || from > to) {
    return;
  }
  std::int32_t c = to - from + 1;
  if (c >= n) {
    // Removing every record keeps the last one of the range.
    to = to - 1;
    c = c - 1;
  }
  ST_TRX_RECORD* r = working_.records->data();
  std::copy(r + (from - 1) + c, r + n, r + (from - 1));
  set_count(n - c);
}

// ---------------------------------------------------------------- channel tools

ST_CHANNEL_VIEW ST_PROCESS::channel_view(std::int32_t from, std::int32_t to, std::int32_t channel) {
  if (from < 1 || to > count() || to < from) {
    return ST_CHANNEL_VIEW(nullptr, 0, engine_channel(channel));
  }
  return ST_CHANNEL_VIEW(working_.records->data() + (from - 1), to - from + 1,
                         engine_channel(channel));
}

bool ST_PROCESS::compute_statistics(std::int32_t from, std::int32_t to, std::int32_t channel,
                                    ST_STATISTICS& result) const {
  result = ST_STATISTICS{};
  if (from < 1 || to > count() || to < from) {
    return false;
  }
  const std::int32_t m = to - from + 1;
  const ST_TRX_RECORD* first = working_.records->data() + (from - 1);
  const double ST_TRX_RECORD::*field = engine_channel(channel);

  std::vector<double> values;
  try {
    values.resize(static_cast<std::size_t>(m));
  } catch (const std::bad_alloc&) {
    return false;
  }
  double minimum = DBL_MAX;
  double maximum = -DBL_MAX;
  double sum = 0.0;
  bool has_nan = false;
  for (std::int32_t k = 0; k < m; ++k) {
    const double v = first[k].*field;
    values[static_cast<std::size_t>(k)] = v;
    minimum = std::min(minimum, v);
    maximum = std::max(maximum, v);
    sum += v;
    has_nan = has_nan || std::isnan(v);
  }
  const double mean = sum / m;

  // Sum of squared deviations from the mean: never negative, so constant data gives 0.
  double squares = 0.0;
  for (const double v : values) {
    const double d = v - mean;
    squares += d * d;
  }
  const double variance = std::max(squares / m, 0.0);

  // Exact median by selection. NaN has no place in an order, so it makes the median NaN.
  double median = std::numeric_limits<double>::quiet_NaN();
  if (!has_nan) {
    const auto mid = values.begin() + m / 2;
    std::nth_element(values.begin(), mid, values.end());
    median = *mid;
    if (m % 2 == 0) {
      const double lower = *std::max_element(values.begin(), mid);
      median = std::midpoint(lower, median);
    }
  }

  result.minimum = minimum;
  result.maximum = maximum;
  result.sum = sum;
  result.mean = mean;
  result.median = median;
  result.peak_peak = std::fabs(maximum - minimum);
  result.std_error = std::sqrt(variance / m);
  return true;
}

bool ST_PROCESS::moving_average(std::int32_t from, std::int32_t to, std::int32_t channel,
                                std::int32_t w, std::int32_t passes, bool boundary) {
  const ST_CHANNEL_VIEW x = channel_view(from, to, channel);
  // A width below 1 would divide by zero or a negative count.
  if (w < 1 || x.size() < w) {
    return false;
  }
  if (passes > 0) {
    (void)moving_average_passes(x, w, passes, boundary, [] { return true; });
  }
  return true;
}

std::int32_t ST_PROCESS::remove_spikes(std::int32_t from, std::int32_t to, std::int32_t channel,
                                       std::int32_t w, double threshold) {
  const ST_CHANNEL_VIEW x = channel_view(from, to, channel);
  // Below 3 the window has no neighbours to average (w - 1 would be 0).
  if (spike_steps(x.size(), w) == 0) {
    return 0;
  }
  std::int32_t replaced = 0;
  (void)remove_spikes_window(x, w, threshold, replaced, [] { return true; });
  return replaced;
}

bool ST_PROCESS::fill_range(std::int32_t from, std::int32_t to, std::int32_t channel,
                            std::int32_t mode) {
  const ST_CHANNEL_VIEW x = channel_view(from, to, channel);
  const std::int32_t m = x.size();
  if (m < 3) {
    return true;
  }
  const double y0 = x(1);
  const double yn = x(m);
  const double h = m - 1;
  for (std::int32_t k = 1; k <= m - 2; ++k) {
    if (mode == 1) {
      x(k + 1) = y0 + k * (yn - y0) / h;
    } else {
      x(k + 1) = (y0 + yn) / 2 + (y0 - yn) / 2 * std::cos(k * pi / h);
    }
  }
  return true;
}

// ---------------------------------------------------------------- positions

bool ST_PROCESS::has_repeated_positions() const {
  if (working_ref_ == nullptr || working_.kind != LINE_KIND_SURVEY) {
    return false;
  }
  return monotony_class(records()) == 3;
}

void ST_PROCESS::average_same_points() {
  if (working_ref_ == nullptr || working_.kind != LINE_KIND_SURVEY || count() < 2) {
    return;
  }
  // One pass that gives what collapsing each run and removing its tail would give: every run
  // of equal neighbouring positions becomes its first record, the rest packed down in order.
  ST_TRX_RECORD* r = working_.records->data();
  const std::int32_t n = count();
  std::int32_t kept = 0;
  std::int32_t c = 0;
  while (c < n) {
    std::int32_t g = c;
    while (g + 1 < n && r[g + 1].Pos == r[c].Pos) {
      ++g;
    }
    if (g > c) {
      double field = 0.0;
      double grad = 0.0;
      double corr = 0.0;
      for (std::int32_t k = c; k <= g; ++k) {
        field += r[k].Field;
        grad += r[k].Grad;
        corr += r[k].CorrD;
      }
      const double length = g - c + 1;
      r[c].Field = field / length;
      r[c].Grad = grad / length;
      r[c].CorrD = corr / length;
    }
    if (kept != c) {
      r[kept] = r[c];
    }
    ++kept;
    c = g + 1;
  }
  set_count(kept);
}

// ---------------------------------------------------------------- sorting

void ST_PROCESS::sort_records(T_RECORD_COMPARATOR comparator) {
  const std::int64_t n = count();
  if (n <= 1 || comparator == nullptr) {
    return;
  }
  ST_TRX_RECORD* base = working_.records->data();
  const auto at = [base](std::int64_t i) -> ST_TRX_RECORD& { return base[i - 1]; };
  const auto less = [comparator](const ST_TRX_RECORD& a, const ST_TRX_RECORD& b) {
    return comparator(a, b) > 0.0F;
  };

  std::int64_t l = n / 2 + 1;
  std::int64_t ir = n;
  for (;;) {
    ST_TRX_RECORD t;
    if (l > 1) {
      --l;
      t = at(l);
    } else {
      t = at(ir);
      at(ir) = at(1);
      --ir;
      if (ir == 1) {
        at(1) = t;
        return;
      }
    }
    std::int64_t i = l;
    std::int64_t j = l + l;
    while (j <= ir) {
      if (j < ir && less(at(j), at(j + 1))) {
        ++j;
      }
      if (less(t, at(j))) {
        at(i) = at(j);
        i = j;
        j += j;
      } else {
        j = ir + 1;
      }
    }
    at(i) = t;
  }
}

// ---------------------------------------------------------------- condition

std::int32_t ST_PROCESS::remove_by_condition(T_FORMULAEVALCLASS& formula, std::int32_t mode) {
  const std::int32_t n = count();
  if (n <= 0) {
    return 0;
  }
  const bool remove = mode == 1;
  ST_TRX_RECORD* r = working_.records->data();
  // The twelve values in the order of the condition dialog's names:
  // ID pos field gradient corrD err lat long GPSX GPSY GPSZ time.
  std::array<double, 12> values{};
  std::int32_t matching = 0;
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const ST_TRX_RECORD& record = r[i];
    double hours = record.Time.decimal_hours();
    if (record.has_flag(FLAG_MSEC_VALID)) {
      hours += record.mSec / 3600.0 / 1000.0;
    }
    values = {static_cast<double>(i + 1),
              static_cast<double>(record.Pos),
              record.Field,
              record.Grad,
              record.CorrD,
              static_cast<double>(record.Err),
              record.Latitude,
              record.Longitude,
              record.GPS_X,
              record.GPS_Y,
              record.GPS_Z,
              hours};
    if (formula.evaluate_formula(values).value > 0.5) {
      ++matching;
    } else if (remove) {
      // Kept records are packed down in order; a record is copied only when it moves,
      // so when every record matches the array is untouched.
      if (kept != i) {
        r[kept] = record;
      }
      ++kept;
    }
  }
  if (!remove) {
    return matching;
  }
  if (kept == 0) {
    return 0;
  }
  set_count(kept);
  return matching;
}

}  // namespace trx
