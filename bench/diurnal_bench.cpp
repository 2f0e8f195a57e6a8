// The diurnal correction over generated days: BM_diurnal/<survey readings>/<base readings>
// corrects survey readings spread over one day (lines of 10,000) against one base line of the
// same day. With "--dump=<folder> <survey> <base>" instead of benchmark options it writes the
// inputs for a peer (base.txt: hours and field; times.txt: survey hours) and our results
// (ours.txt: hours, Field, CorrD), each line in the order of the survey readings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/diurnal.hpp"

namespace {

constexpr float kReference = 48000.0f;
constexpr std::int32_t kLineSize = 10000;

trx::ST_TIME time_of_second(std::int64_t s) {
  return trx::ST_TIME{{static_cast<std::int16_t>(s / 3600), static_cast<std::int16_t>(s / 60 % 60),
                       static_cast<std::int16_t>(s % 60)}};
}

// A smooth daily curve with a faster wiggle and a deterministic ripple of a few tenths of nT.
double base_field(std::int64_t i, double hours) {
  const double ripple = static_cast<double>((i * 2654435761u) % 1000) / 2000.0;
  return 50000.0 + 30.0 * std::sin(hours * 0.2618) + 5.0 * std::sin(hours * 4.8) + ripple;
}

class NullSink final : public trx::ProgressSink {
public:
  void put_progress(std::int32_t count) override { benchmark::DoNotOptimize(count); }
};

std::unique_ptr<trx::T_TRXDATA> make_day(std::int64_t survey, std::int64_t base) {
  auto data = std::make_unique<trx::T_TRXDATA>();
  const trx::ST_TIME day{{2026, 5, 4}};
  std::vector<trx::ST_TRX_RECORD> records(static_cast<std::size_t>(base));
  for (std::int64_t i = 0; i < base; ++i) {
    auto& r = records[static_cast<std::size_t>(i)];
    const std::int64_t second = i * 86400 / base;
    r.M = 'A';
    r.Date = day;
    r.Time = time_of_second(second);
    r.Field = base_field(i, static_cast<double>(trx::hms_to_hours(r.Time)));
  }
  data->add_base_line(day, records);
  std::int32_t line = 1;
  for (std::int64_t first = 0; first < survey; first += kLineSize, ++line) {
    const std::int64_t n = std::min<std::int64_t>(kLineSize, survey - first);
    records.assign(static_cast<std::size_t>(n), {});
    for (std::int64_t j = 0; j < n; ++j) {
      auto& r = records[static_cast<std::size_t>(j)];
      r.M = 'S';
      r.Date = day;
      r.Line = line;
      r.Time = time_of_second((first + j) * 86400 / survey);
      r.Field = 49000.0 + static_cast<double>((first + j) % 977) / 10.0;
    }
    data->add_survey_line(line, records);
  }
  return data;
}

void BM_diurnal(benchmark::State& state) {
  const auto data = make_day(state.range(0), state.range(1));
  NullSink sink;
  for (auto _ : state) {
    const auto result = trx::correct_survey(*data, kReference, sink);
    benchmark::DoNotOptimize(result.outside_count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_diurnal)
    ->Args({1000000, 86400})
    ->Args({10000000, 86400})
    ->Args({1000000, 864000})
    ->Unit(benchmark::kMillisecond);

int dump(const std::string& folder, std::int64_t survey, std::int64_t base) {
  const auto data = make_day(survey, base);
  NullSink sink;
  trx::correct_survey(*data, kReference, sink);
  const auto open = [&](const char* name) { return std::fopen((folder + "/" + name).c_str(), "w"); };
  std::FILE* b = open("base.txt");
  std::FILE* t = open("times.txt");
  std::FILE* o = open("ours.txt");
  if (b == nullptr || t == nullptr || o == nullptr) return 1;
  for (const auto& r : *data->base_lines()[0]->records) {
    std::fprintf(b, "%.9g %.9g\n", trx::hms_to_hours(r.Time), r.Field);
  }
  for (const auto& line : data->survey_lines()) {
    for (const auto& r : *line->records) {
      const float h = trx::hms_to_hours(r.Time);
      std::fprintf(t, "%.9g\n", h);
      std::fprintf(o, "%.9g %.3f %.6f\n", h, r.Field, r.CorrD);
    }
  }
  std::fclose(b);
  std::fclose(t);
  std::fclose(o);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--dump=", 7) == 0) {
    return dump(argv[1] + 7, std::atoll(argv[2]), std::atoll(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
