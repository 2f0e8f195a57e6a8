// Reading speed of the native data files.
//   native_files_bench --generate DIR N : writes DIR/survey.trx and DIR/survey.trxb holding the
//                                         same N readings (lines of 1000 readings)
//   TRX_BENCH_DIR=DIR native_files_bench [benchmark flags] : reads them into a fresh data model
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "survey/binaryfile.hpp"
#include "survey/datafile.hpp"
#include "survey/textfile.hpp"

namespace {

// Joins TRX_BENCH_DIR (or "." when unset) and the file name with a slash.
std::string input(const char* name) {
  const char* dir = std::getenv("TRX_BENCH_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

// Each iteration reads the whole file into a fresh model; readings holds the last read's count and
// becomes the counter only when no read failed.
void read_file(benchmark::State& state, const char* name) {
  const std::string file = input(name);
  std::int64_t readings = 0;
  for (auto _ : state) {
    trx::T_TRXDATA data;
    const trx::Status st = trx::read_data_file(file, data, &readings);
    if (!st.ok()) {
      state.SkipWithError(st.message().c_str());
      return;
    }
    benchmark::DoNotOptimize(data.survey_count());
  }
  state.counters["readings"] = static_cast<double>(readings);
}

void BM_ReadText(benchmark::State& state) { read_file(state, "survey.trx"); }
void BM_ReadBinary(benchmark::State& state) { read_file(state, "survey.trxb"); }
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
// The binary read gets more iterations per repetition than the text read.
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// N readings on lines of 1000, walked at one reading per second, a gradient line every third.
int generate(const std::string& dir, long n) {
  std::vector<trx::ST_TRX_RECORD> records(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) {
    trx::ST_TRX_RECORD& r = records[static_cast<std::size_t>(i)];
    const long line = i / 1000;
    const long pos = i % 1000;
    r.M = line % 3 == 2 ? 'G' : 'S';
    r.Date = trx::ST_TIME{2019, 3, static_cast<std::int16_t>(1 + line / 200)};
    r.Time =
        trx::ST_TIME{static_cast<std::int16_t>(6 + pos / 3600 + line % 10),
                     static_cast<std::int16_t>(pos / 60 % 60), static_cast<std::int16_t>(pos % 60)};
    r.Line = static_cast<std::int32_t>(10 * (line + 1));
    r.Pos = static_cast<std::int32_t>(pos);
    r.Latitude = 46.215 + 1e-5 * static_cast<double>(pos);
    r.Longitude = 7.328 + 5e-5 * static_cast<double>(line);
    r.GPS_X = 371250.0 + 4.0 * static_cast<double>(line) + 0.013 * static_cast<double>(pos % 7);
    r.GPS_Y = 5118400.0 + static_cast<double>(pos) + 0.021 * static_cast<double>(pos % 11);
    r.GPS_Z = 512.0 + 0.1 * static_cast<double>(pos % 30);
    r.Field = 47850.0 + 25.0 * std::sin(0.01 * static_cast<double>(i)) +
              0.001 * static_cast<double>(i % 997);
    // Grad stays zero on the survey lines and only varies on the gradient lines.
    r.Grad = r.M == 'G' ? 0.37 * std::cos(0.02 * static_cast<double>(i)) : 0.0;
    r.Err = 0.01F * static_cast<float>(i % 9);
    r.A = static_cast<std::int32_t>(5 + i % 5);
    r.D = 1.0F + 0.1F * static_cast<float>(i % 4);
    r.Note = static_cast<std::int16_t>(1 + i % 40);
  }
  trx::T_TRXDATA data;
  if (!data.add_records(records)) return 1;
  const trx::SaveSelection all = trx::SaveSelection::all(data);
  // Both files are written before any status is checked, since the list is built first; the first
  // failing status is printed and ends generation with 1.
  for (const trx::Status& st : {trx::write_text_file(dir + "/survey.trx", data, all, {}),
                                trx::write_binary_file(dir + "/survey.trxb", data, all)}) {
    if (!st.ok()) {
      std::fprintf(stderr, "%s\n", st.message().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly "--generate DIR N" writes the files; atol turns a non-numeric N into 0.
  if (argc == 4 && std::strcmp(argv[1], "--generate") == 0)
    return generate(argv[2], std::atol(argv[3]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
