// Processing engine benchmarks on generated survey lines.
//   statistics-vs-sort: compute_statistics (exact median included) over a channel of n records
//                       against std::sort of a copy of the same values.
//   condition-1e6:      remove_by_condition counting "mod(ID,2)==0" over n records against a
//                       bare loop that fills the twelve values and evaluates the same formula.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "app/trxprocess.hpp"
#include "formula/formulaeval.hpp"
#include "tests/app/line_builder.hpp"

namespace {

using trx::ST_PROCESS;
using trx::ST_TRX_LINE;
using trx::ST_TRX_RECORD;

// Channel index handed to both compute_statistics and channel_view, so BM_statistics and
// BM_sort_copy read the same values.
constexpr std::int32_t FIELD = 11;

// A survey line of n records with normally distributed fields, as a real line looks.
ST_TRX_LINE random_line(std::int32_t n) {
  ST_TRX_LINE line = trx::test::make_line(n, trx::LINE_KIND_SURVEY);
  // A fixed seed gives every benchmark and every run the same values, so the statistics and the
  // sort are timed on identical data.
  std::mt19937_64 gen(12345);
  // Mean 50000 nT with spread 250: about 99.7% of the values lie in 49250..50750.
  std::normal_distribution<double> dist(50000.0, 250.0);
  for (ST_TRX_RECORD& r : *line.records) {
    r.Field = dist(gen);
  }
  return line;
}

// The line is loaded once, outside the timing. Each iteration computes over the 1-based record
// range 1..n into the same result object.
void BM_statistics(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  ST_TRX_LINE line = random_line(n);
  ST_PROCESS process;
  process.load_line(line);
  trx::ST_STATISTICS result;
  for (auto _ : state) {
    process.compute_statistics(1, n, FIELD, result);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_statistics)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_sort_copy(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  ST_TRX_LINE line = random_line(n);
  ST_PROCESS process;
  process.load_line(line);
  // The buffer is allocated once, so the timed part is only the copy and the sort.
  std::vector<double> values(static_cast<std::size_t>(n));
  for (auto _ : state) {
    // The view is taken inside the loop so its cost is timed too. Record k goes to values[k-1].
    const trx::ST_CHANNEL_VIEW x = process.channel_view(1, n, FIELD);
    for (std::int32_t k = 1; k <= n; ++k) {
      values[static_cast<std::size_t>(k - 1)] = x(k);
    }
    // The copy is refilled in the line's order before every sort, so each sort meets unsorted data
    // and never its own earlier output.
    std::sort(values.begin(), values.end());
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_sort_copy)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The order of these names sets the slot of each value. BM_bare_loop fills its twelve values in
// this same order.
constexpr const char* CONDITION_NAMES =
    "ID pos field gradient corrD err lat long GPSX GPSY GPSZ time";

bool compile(trx::T_FORMULAEVALCLASS& formula, benchmark::State& state) {
  formula.set_variable_names(CONDITION_NAMES);
  std::string message;
  // A result of 0 means the formula did not compile. The message is reported and the benchmark
  // returns before its loop.
  if (formula.compile_formula("mod(ID,2)==0", message) == 0) {
    state.SkipWithError(message.c_str());
    return false;
  }
  return true;
}

void BM_condition_count(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  ST_TRX_LINE line = random_line(n);
  ST_PROCESS process;
  process.load_line(line);
  trx::FormulaModule module;
  trx::T_FORMULAEVALCLASS formula(module);
  if (!compile(formula, state)) {
    return;
  }
  for (auto _ : state) {
    // The returned count goes through DoNotOptimize so the work behind it cannot be dropped.
    benchmark::DoNotOptimize(process.remove_by_condition(formula, 2));
  }
}
BENCHMARK(BM_condition_count)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_bare_loop(benchmark::State& state) {
  const auto n = static_cast<std::int32_t>(state.range(0));
  const ST_TRX_LINE line = random_line(n);
  trx::FormulaModule module;
  trx::T_FORMULAEVALCLASS formula(module);
  if (!compile(formula, state)) {
    return;
  }
  std::array<double, 12> values{};
  for (auto _ : state) {
    std::int32_t matching = 0;
    // ++id gives the first record ID 1, so "mod(ID,2)==0" matches the even positions. For n =
    // 1000000 that is 500000 matches.
    std::int32_t id = 0;
    for (const ST_TRX_RECORD& r : *line.records) {
      // Time is decimal hours plus the milliseconds when they are flagged valid. For example, mSec
      // 500 adds 500/3600/1000 ≈ 0.000139 h.
      double hours = r.Time.decimal_hours();
      if (r.has_flag(trx::FLAG_MSEC_VALID)) {
        hours += r.mSec / 3600.0 / 1000.0;
      }
      values = {static_cast<double>(++id),
                static_cast<double>(r.Pos),
                r.Field,
                r.Grad,
                r.CorrD,
                static_cast<double>(r.Err),
                r.Latitude,
                r.Longitude,
                r.GPS_X,
                r.GPS_Y,
                r.GPS_Z,
                hours};
      // The formula's value is read as a boolean: above 0.5 counts as a match.
      if (formula.evaluate_formula(values).value > 0.5) {
        ++matching;
      }
    }
    benchmark::DoNotOptimize(matching);
  }
}
BENCHMARK(BM_bare_loop)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
