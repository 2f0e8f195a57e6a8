// Refusing a damaged text data file against reading the same file without its fault: 10^5
// rows, each on a line of its own (the case where taking back a read has the most lines to
// remove), the damaged file ending in one row whose Field does not read.
//   BM_ReadText   : the sound file read into a fresh model
//   BM_RefuseText : the damaged file refused; the model is back to empty
// The files are written once into a temporary folder, which is removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "survey/datafile.hpp"

namespace {

constexpr int rows = 100000;

struct Files {
  std::filesystem::path dir;
  std::string good, bad;

  Files() {
    dir =
        std::filesystem::temp_directory_path() / ("trx-refuse-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string text = "M       Date     Time       Line    Pos      Field\r\n";
    for (int i = 0; i < rows; ++i)
      text += "S 07.03.2019 10:15:03 " + std::to_string(1000 + i) + " 1 47850.125\r\n";
    good = (dir / "good.trx").string();
    bad = (dir / "bad.trx").string();
    std::ofstream(good, std::ios::binary) << text;
    std::ofstream(bad, std::ios::binary) << text << "S 07.03.2019 10:15:03 1 1 4785x\r\n";
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Files& files() {
  static const Files f;
  return f;
}

void run(benchmark::State& state, const std::string& file, bool expect_ok) {
  for (auto _ : state) {
    trx::T_TRXDATA data;
    const trx::Status st = trx::read_data_file(file, data);
    if (st.ok() != expect_ok || (!expect_ok && data.survey_count() != 0)) {
      state.SkipWithError("the read did not end as expected");
      return;
    }
    benchmark::DoNotOptimize(data.survey_count());
  }
}

void BM_ReadText(benchmark::State& state) { run(state, files().good, true); }
void BM_RefuseText(benchmark::State& state) { run(state, files().bad, false); }
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);
BENCHMARK(BM_RefuseText)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);

}  // namespace

BENCHMARK_MAIN();
