// The welcome page's list filled from a generated update list of N entries on the offscreen
// platform: the check's end notice is delivered and the queued fill runs, with the view's layout.
#include "updater/core/downloadlist.hpp"
#include "updater/core/state.hpp"
#include "bench/updater_window_bench_main.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/wizardpages.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void BM_WelcomeListFill(benchmark::State& state) {
  using namespace frelvane;
  DownLoadList list;
  for (int64_t i = 0; i < state.range(0); ++i) {
    updatefileinfo e;
    e.name = "folder/file" + std::to_string(i) + ".dll";
    list.Append(e);
  }
  list.SetStateDirect(UpdateCheckRemoteOk);
  WizardServices services;
  services.list = &list;
  CUpdateWelcom page(services);
  page.resize(480, 320);
  page.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    page.OnCommand(WorkerCommand::CheckEnded);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();  // the view's delayed layout
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WelcomeListFill)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

}  // namespace

int main(int argc, char** argv) { return frelvane::bench::RunWindowBenchmarks(argc, argv); }
