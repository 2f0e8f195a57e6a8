// Opening a native text file of many survey lines of one reading each through the main window
// (tree, sheet and plot panes, offscreen): the time grows with the number of lines, so the
// 10^5-line file should take about ten times the 10^4-line one.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/mainprog.hpp"
#include "kit/message.hpp"
#include "survey/datafile.hpp"
#include "survey/textfile.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& work_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("trx-open-many-" + std::to_string(::getpid()));
    fs::create_directories(d / "config");
    ::setenv("TRXFLUX_CONFIG_DIR", (d / "config").c_str(), 1);
    return d;
  }();
  return dir;
}

// A native text file of `lines` survey lines, numbered 1 up, of one reading each.
std::string make_file(std::int32_t lines) {
  static std::map<std::int32_t, std::string> made;
  if (auto it = made.find(lines); it != made.end()) return it->second;
  std::vector<trx::ST_TRX_RECORD> records(static_cast<std::size_t>(lines));
  for (std::int32_t i = 0; i < lines; ++i) {
    auto& r = records[static_cast<std::size_t>(i)];
    r.M = 'S';
    r.Date = trx::ST_TIME{{2019, 3, 7}};
    r.Time = trx::ST_TIME{
        {8, static_cast<std::int16_t>(i / 60 % 60), static_cast<std::int16_t>(i % 60)}};
    r.Line = i + 1;
    r.Pos = 1;
    r.Field = 48000.0 + i % 1000;
  }
  trx::T_TRXDATA data;
  if (!data.add_records(records)) std::abort();
  const std::string path = (work_dir() / ("lines-" + std::to_string(lines) + ".trx")).string();
  if (!trx::write_text_file(path, data, trx::SaveSelection::all(data), {}).ok()) std::abort();
  return made[lines] = path;
}

void run_events() {
  kit::Message m;
  for (int i = 0; i < 3; ++i) {
    while (kit::poll_kit_message(m)) {}
  }
}

void BM_OpenManyLines(benchmark::State& state) {
  const auto lines = static_cast<std::int32_t>(state.range(0));
  const std::string path = make_file(lines);
  for (auto _ : state) {
    state.PauseTiming();
    auto program = std::make_unique<trx::MainProgram>();
    program->start({});
    run_events();
    state.ResumeTiming();
    program->read_data(path);
    run_events();  // the tree shows its new lines
    state.PauseTiming();
    if (program->data.survey_count() != lines) state.SkipWithError("lines missing");
    program->shut_down();
    program.reset();
    run_events();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
}

BENCHMARK(BM_OpenManyLines)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(work_dir(), ec);
  return 0;
}
