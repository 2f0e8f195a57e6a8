// Processing engine benchmarks on generated survey lines.
//   statistics-vs-sort: compute_statistics (exact median included) over a channel of n records
//                       against std::sort of a copy of the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "app/trxprocess.hpp"
#include "tests/app/line_builder.hpp"

namespace {

using trx::ST_PROCESS;
using trx::ST_TRX_LINE;
using trx::ST_TRX_RECORD;

constexpr std::int32_t FIELD = 11;

// A survey line of n records with normally distributed fields, as a real line looks.
ST_TRX_LINE random_line(std::int32_t n) {
    ST_TRX_LINE line = trx::test::make_line(n, trx::LINE_KIND_SURVEY);
    std::mt19937_64 gen(12345);
    std::normal_distribution<double> dist(50000.0, 250.0);
    for (ST_TRX_RECORD& r : *line.records) {
        r.Field = dist(gen);
    }
    return line;
}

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
    std::vector<double> values(static_cast<std::size_t>(n));
    for (auto _ : state) {
        const trx::ST_CHANNEL_VIEW x = process.channel_view(1, n, FIELD);
        for (std::int32_t k = 1; k <= n; ++k) {
            values[static_cast<std::size_t>(k - 1)] = x(k);
        }
        std::sort(values.begin(), values.end());
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_sort_copy)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
