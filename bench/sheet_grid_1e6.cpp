// A kit grid of 17 columns over a virtual model of 10^6 rows, offscreen: the time to show the
// first page and to scroll to the last row, both painted.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

#include "kit/decl.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/kit.hpp"
#include "kit/message.hpp"

namespace {

constexpr int dialog_id = 9500;
constexpr int grid_id = 1002;
constexpr int rows = 1'000'000;

const kit::DialogDecl& sheet() {
  static const kit::DialogDecl d = [] {
    kit::DialogDecl decl;
    decl.id = dialog_id;
    decl.title = "Sheet";
    kit::ControlDecl g;
    g.id = grid_id;
    g.kind = kit::Kind::Grid;
    g.width = 900;
    const std::array<int, 17> widths = {20, 44, 44, 35, 35, 54, 54, 54, 54,
                                        40, 40, 40, 25, 30, 30, 42, 50};
    for (std::size_t i = 0; i < widths.size(); ++i) {
      std::string label = "C";
      label += std::to_string(i + 1);
      g.columns.push_back({.width = widths[i], .kind = kit::CellKind::Text, .label = label});
    }
    decl.controls.push_back(g);
    return decl;
  }();
  return d;
}

// Cell texts as the data sheet makes them: a number written with a few decimals.
std::string cell(int row, int col) {
  char buf[32];
  const double v = 52000.0 + row * 0.125 + col;
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

void run_events() {
  kit::Message m;
  for (int i = 0; i < 3; ++i) kit::poll_kit_message(m);
}

void BM_SheetGrid1e6(benchmark::State& state) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kit::start_kit();
  kit::register_dialog(sheet());
  long cells = 0;
  for (auto _ : state) {
    kit::dialog_load(dialog_id);
    kit::grid_set_provider(grid_id, rows, [&cells](int row, int col) {
      ++cells;
      return cell(row, col);
    });
    kit::number_grid_rows(grid_id, rows, 0);
    kit::dialog_show();
    run_events();  // the first page is painted
    kit::grid_set_current(grid_id, 17, rows);
    run_events();  // the last page is painted
    benchmark::DoNotOptimize(kit::grid_info(grid_id, kit::grid_current_row));
    state.PauseTiming();
    kit::dialog_unload(dialog_id);
    run_events();
    state.ResumeTiming();
  }
  state.counters["cells_per_run"] =
      benchmark::Counter(static_cast<double>(cells) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_SheetGrid1e6)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kit::stop_kit();
  return 0;
}
