// Speed of the text import: AsciiImport::run over generated 11-column comma files against a
// plain loop that splits the same lines at commas and reads each number with std::from_chars,
// and the import of a file whose Line alternates every row against the same rows sorted. The
// import of 10^6 lines and the loop run in alternating rounds, so that both meet the same state
// of a busy machine.
#include <benchmark/benchmark.h>

#include <charconv>
#include <map>
#include <string>
#include <string_view>

#include "survey/asciiformat.hpp"
#include "survey/asciiimport.hpp"
#include "survey/trxdata.hpp"

namespace {

// Columns: Line, Pos, Date, Time, Field, Grad, Error, Amp, Decay, note, M.
// order 0: Line alternates 1, 2, 1, 2 ...; order 1: the same rows, all of line 1 first.
const std::string& generated(long lines, int order) {
  static std::map<std::pair<long, int>, std::string> cache;
  std::string& text = cache[{lines, order}];
  if (!text.empty()) return text;
  text.reserve(static_cast<std::size_t>(lines) * 80);
  for (long i = 0; i < lines; ++i) {
    const long line = order == 0 ? 1 + i % 2 : 1 + (i >= lines / 2 ? 1 : 0);
    const long pos = order == 0 ? i / 2 : i % (lines / 2);
    const int s = static_cast<int>(pos % 60);
    const int m = static_cast<int>(pos / 60 % 60);
    const int h = static_cast<int>(pos / 3600 % 24);
    char buf[160];
    const int n = std::snprintf(
        buf, sizeof buf, "%ld,%ld,20/05/17,%02d:%02d:%02d,%.3f,%.2f,0.1,%d,1.5,%d,S\r\n", line,
        pos % 99999, h, m, s, 48000.0 + static_cast<double>(i % 997) * 0.125,
        static_cast<double>(i % 13) - 6.0, static_cast<int>(i % 10), static_cast<int>(1 + i % 40));
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

trx::ST_ASCIIFORMAT eleven_columns() {
  using namespace trx;
  ST_ASCIIFORMAT f;
  f.entry(AC_LINE) = {SOURCE_COLUMN, 1, "i"};
  f.entry(AC_POS) = {SOURCE_COLUMN, 2, "i"};
  f.entry(AC_DATE) = {SOURCE_COLUMN, 3, "YY/MM/DD"};
  f.entry(AC_TIME) = {SOURCE_COLUMN, 4, "hh:mm:ss"};
  f.entry(AC_FIELD) = {SOURCE_COLUMN, 5, "f"};
  f.entry(AC_GRAD) = {SOURCE_COLUMN, 6, "f"};
  f.entry(AC_ERR) = {SOURCE_COLUMN, 7, "f"};
  f.entry(AC_AMP) = {SOURCE_COLUMN, 8, "i"};
  f.entry(AC_DECAY) = {SOURCE_COLUMN, 9, "f"};
  f.entry(AC_NOTE) = {SOURCE_COLUMN, 10, "i"};
  f.entry(AC_M) = {SOURCE_COLUMN, 11, "S A G Z"};
  return f;
}

// The whole import: line scan, split, values, and the readings into a fresh data model.
// Arguments: lines, order (see generated).
void BM_AsciiImportRun(benchmark::State& state) {
  const std::string& text = generated(state.range(0), static_cast<int>(state.range(1)));
  const trx::ST_ASCIIFORMAT format = eleven_columns();
  for (auto _ : state) {
    // The import owns its bytes; the copy it is given stands for the file read and is not
    // timed (the peer loop, too, works on the text in memory).
    state.PauseTiming();
    std::string bytes = text;
    state.ResumeTiming();
    trx::T_TRXDATA data;
    const trx::AsciiImport import(std::move(bytes));
    const auto r = import.run(format, 11, data);
    if (r.imported != state.range(0)) state.SkipWithError("lines failed");
    benchmark::DoNotOptimize(r.imported);
  }
}
BENCHMARK(BM_AsciiImportRun)
    ->Args({100000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peer: split each line at commas and read every field's leading number with from_chars.
// Argument: lines.
void BM_CommaSplitFromChars(benchmark::State& state) {
  const std::string& text = generated(state.range(0), 0);
  for (auto _ : state) {
    double sum = 0.0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string_view line(text.data() + pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      while (!line.empty()) {
        const std::size_t comma = line.find(',');
        const std::string_view field = line.substr(0, comma);
        double v = 0.0;
        std::from_chars(field.data(), field.data() + field.size(), v);
        sum += v;
        line = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
      }
      pos = end + 1;
    }
    benchmark::DoNotOptimize(sum);
  }
}
// Five rounds, each the import of 10^6 lines then the loop over them ("BM_Round<r>Import/...",
// "BM_Round<r>Split/...").
constexpr int rounds = 5;

void register_rounds() {
  for (int r = 1; r <= rounds; ++r) {
    const std::string round = "BM_Round" + std::to_string(r);
    benchmark::RegisterBenchmark((round + "Import").c_str(), BM_AsciiImportRun)
        ->Args({1000000, 0})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((round + "Split").c_str(), BM_CommaSplitFromChars)
        ->Args({1000000})
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_rounds();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
