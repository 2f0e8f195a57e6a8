// The data sheet and the plot of the main window over a generated line of 10^6 readings,
// offscreen: showing the line's first sheet page, the same page filled into a
// QStandardItemModel for comparison, and one redraw of the plot.
#include <QStandardItemModel>
#include <QString>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/ui/datasheet.hpp"
#include "app/ui/trxplot.hpp"
#include "frame/format.hpp"
#include "kit/dialog.hpp"
#include "kit/kit.hpp"
#include "kit/mainwindow.hpp"
#include "kit/message.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace {

// The number of readings in the generated line, also reported as the plot's points counter.
constexpr std::int32_t n = 1'000'000;

// One line numbered 10 with Pos 1 to n, one reading a second from 08:00:00 with hours wrapping
// every 12; i = 3661 gives 09:01:01.
std::vector<trx::ST_TRX_RECORD> make_line() {
  std::vector<trx::ST_TRX_RECORD> out(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    auto& r = out[static_cast<std::size_t>(i)];
    r.M = 'S';
    r.Date = trx::ST_TIME{{2019, 3, 7}};
    r.Time =
        trx::ST_TIME{{static_cast<std::int16_t>(8 + i / 3600 % 12),
                      static_cast<std::int16_t>(i / 60 % 60), static_cast<std::int16_t>(i % 60)}};
    r.Line = 10;
    r.Pos = i + 1;
    r.Field = 48000.0 + 300.0 * std::sin(i * 0.0003) + (i % 17) * 0.37;
    r.Grad = (i % 101) * 0.1;
    r.GPS_X = 500000.0 + i * 0.5;
    r.GPS_Y = 6000000.0 + i * 0.25;
    r.GPS_Z = 100.0 + i % 7;
    r.Latitude = 60.0 + i * 1e-6;
    r.Longitude = 25.0 + i * 1e-6;
    r.Err = static_cast<float>(i % 10) / 10.0F;
  }
  return out;
}

struct Panes {
  int sheet = -1, plot = -1;
  // setenv with overwrite 0 leaves any QT_QPA_PLATFORM already set in place; the right half of a
  // side-by-side split is then split stacked into the sheet pane (first) and the plot pane
  // (second).
  Panes() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kit::start_kit();
    kit::set_number_format(&trx::format_field_number);  // as the program does
    trx::register_main_dialogs();
    kit::MainWindowDecl decl;
    decl.title = "TRX-Flux Main Window";
    kit::open_main_window(decl);
    const auto lr = kit::window_split(kit::main_window_id, kit::split_side_by_side, 105);
    kit::select_window(lr.second);
    const auto tb = kit::window_split(lr.second, kit::split_stacked, 104);
    sheet = tb.first;
    plot = tb.second;
    run_events();
  }
  // Drains the kit message queue three times so that work posted while handling messages is also
  // processed.
  static void run_events() {
    kit::Message m;
    for (int i = 0; i < 3; ++i) {
      while (kit::poll_kit_message(m)) {}
    }
  }
};

// The function-local static builds the window on first use and shares it between the benchmarks.
Panes& panes() {
  static Panes p;
  return p;
}

// Built once and returned by const reference, so each benchmark copies it when it needs a writable
// line.
const std::vector<trx::ST_TRX_RECORD>& line() {
  static const auto l = make_line();
  return l;
}

void BM_SheetPage1e6(benchmark::State& state) {
  Panes& p = panes();
  trx::ST_DATASHEET sheet;
  sheet.pane_window = p.sheet;
  sheet.init_sheet(static_cast<std::int32_t>(0xFFFE9FFFU));
  std::vector<trx::ST_TRX_RECORD> working;
  for (auto _ : state) {
    // Copying 10^6 records inside the timed loop adds the copy to this measurement;
    // BM_SheetFillOnly1e6 makes it outside.
    working = line();  // the working copy of the line on show
    sheet.fill_sheet(std::span<trx::ST_TRX_RECORD>(working));
    Panes::run_events();  // the first page is painted
    benchmark::DoNotOptimize(sheet.page_count);
  }
  // Clearing the sheet and processing events leaves the shared pane empty for the next benchmark.
  sheet.clear_sheet();
  Panes::run_events();
}

// The same first page (10^5 rows of the 14 shown columns) as items of a QStandardItemModel.
void BM_StandardModelPage(benchmark::State& state) {
  for (auto _ : state) {
    QStandardItemModel model(trx::ST_DATASHEET::page_size, 14);
    const auto& l = line();
    for (int r = 0; r < trx::ST_DATASHEET::page_size; ++r) {
      int c = 0;
      // Columns 1 to 17 minus the three skipped give the model's 14 columns, and c advances only
      // for kept columns.
      for (int col = 1; col <= 17; ++col) {
        if (col == trx::CH_A || col == trx::CH_D || col == trx::CH_NOTE) continue;
        model.setItem(r, c++,
                      new QStandardItem(QString::fromStdString(
                          trx::ST_DATASHEET::cell_text(l[static_cast<std::size_t>(r)], col))));
      }
    }
    benchmark::DoNotOptimize(model.rowCount());
  }
}

void BM_PlotRedraw1e6(benchmark::State& state) {
  Panes& p = panes();
  trx::ST_PLOT plot;
  plot.plot_window_id = p.plot;
  // The data is set once, so each iteration times a redraw alone; working must outlive the plot
  // because the span does not own the records.
  std::vector<trx::ST_TRX_RECORD> working = line();
  plot.set_plot_data(std::span<trx::ST_TRX_RECORD>(working));
  for (auto _ : state) {
    plot.redraw_plot();
    benchmark::DoNotOptimize(plot.zoom.view_ymax);
  }
  state.counters["points"] = n;
}

// The sheet alone, the working copy made outside the timing.
void BM_SheetFillOnly1e6(benchmark::State& state) {
  Panes& p = panes();
  trx::ST_DATASHEET sheet;
  sheet.pane_window = p.sheet;
  sheet.init_sheet(static_cast<std::int32_t>(0xFFFE9FFFU));
  std::vector<trx::ST_TRX_RECORD> working = line();
  for (auto _ : state) {
    sheet.fill_sheet(std::span<trx::ST_TRX_RECORD>(working));
    Panes::run_events();
    benchmark::DoNotOptimize(sheet.page_count);
  }
  sheet.clear_sheet();
  Panes::run_events();
}

// The library runs benchmarks in registration order, so the fill-only case meets the window first.
BENCHMARK(BM_SheetFillOnly1e6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SheetPage1e6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StandardModelPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotRedraw1e6)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The window is closed and the kit stopped only after every benchmark has run.
  kit::close_main_window();
  kit::stop_kit();
  return 0;
}
