// add_records with interleaved lines, one run per record: the time must grow linearly with
// the record count. 10^6 and 10^7 records both lie beyond the caches (the figure compares
// them); 10^5 fit in them and are timed for the raw figures. 10^7 needs about 2.5 GB.
//   pattern 0: 'S' on line 1 and 'G' on line 2 alternating;
//   pattern 1: 1000 survey lines round-robin.
#include "survey/trxdata.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::vector<trx::ST_TRX_RECORD> make_records(int pattern, std::int64_t n) {
  std::vector<trx::ST_TRX_RECORD> out(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) {
    trx::ST_TRX_RECORD& r = out[static_cast<std::size_t>(i)];
    if (pattern == 0) {
      r.M = i % 2 == 0 ? 'S' : 'G';
      r.Line = i % 2 == 0 ? 1 : 2;
    } else {
      r.M = 'S';
      r.Line = static_cast<std::int32_t>(i % 1000) + 1;
    }
    r.Pos = static_cast<std::int32_t>(i);
    r.Field = 48000.0 + static_cast<double>(i % 97);
    r.Date = trx::ST_TIME{2019, 3, 7};
    r.Note = 1;
  }
  return out;
}

void BM_AddRecords(benchmark::State& state) {
  const int pattern = static_cast<int>(state.range(0));
  const auto records = make_records(pattern, state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto data = std::make_unique<trx::T_TRXDATA>();
    state.ResumeTiming();
    const bool ok = data->add_records(records);
    benchmark::DoNotOptimize(ok);
    state.PauseTiming();
    if (!ok || data->count_survey_records() != static_cast<std::int32_t>(records.size())) {
      state.SkipWithError("add_records lost records");
    }
    data.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
}

BENCHMARK(BM_AddRecords)
    ->ArgsProduct({{0, 1}, {100000, 1000000, 10000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    // The fastest repetition: the machine is shared, and slower runs measure the neighbours.
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

}  // namespace

// Freed memory stays in the process heap, so every size is timed with warm memory. Otherwise
// the large case alone pays first-touch page faults (its arrays are above the allocator's
// mmap threshold and are mapped afresh each time) while the small case reuses heap memory;
// on a virtual machine each fault costs tens of microseconds and the ratio then measures the
// kernel, not the model.
int main(int argc, char** argv) {
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
