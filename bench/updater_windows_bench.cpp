// The skinned window's region built from generated backgrounds (480 x 340 and 1920 x 1080: a
// gradient with rounded corners and a scatter of holes in the key colour), and its log filled
// with N lines through the queued log calls, on the offscreen platform.
#include "updater/core/downloadlist.hpp"
#include "updater/core/state.hpp"
#include "bench/updater_window_bench_main.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/skinwindow.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr QRgb kMagenta = 0xFFFF00FF;

// A skin background of w x h: key colour outside rounded corners and in one small hole per
// 64 x 64 pixels, a vertical gradient elsewhere.
QImage Background(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kMagenta);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 0, h);
  gradient.setColorAt(0, QColor(176, 204, 230));
  gradient.setColorAt(1, QColor(184, 203, 219));
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, w, h), 14, 14);
  p.fillPath(shape, gradient);
  for (int y = 32; y + 8 < h; y += 64) {
    for (int x = 32; x + 8 < w; x += 64) p.fillRect(x, y, 6, 6, QColor(kMagenta));
  }
  return image;
}

void BM_SkinRegion(benchmark::State& state) {
  const QImage background =
      Background(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  int64_t rects = 0;
  for (auto _ : state) {
    const QRegion region = frelvane::KeyColourRegion(background, 0xFF00FF);
    rects = region.rectCount();
    benchmark::DoNotOptimize(rects);
  }
  state.counters["rects"] = static_cast<double>(rects);
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_SkinRegion)
    ->Args({480, 340})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

// N log lines reach a skinned window opened after a check; timed from the first call to the
// last line shown.
void BM_SkinLogLines(benchmark::State& state) {
  using namespace frelvane;
  QTemporaryDir folder;
  Background(480, 340).save(folder.filePath("skin2back.png"));
  {
    QFile ini(folder.filePath("skin.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        "[Frelvane]\nSkin2close=457,6,475,22\nSkin2button=386,300,454,324\n"
        "Skin2bkcolor=255,0,255\n");
  }
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    DownLoadList list;
    updatefileinfo entry;
    entry.name = "file.dll";
    list.Append(entry);
    list.SetStateDirect(UpdateCheckRemoteOk);
    SkinWindowServices services;
    services.list = &list;
    services.steps.list = &list;
    CCustomDrawDlg window(services);
    window.LoadSkin(folder.path().toStdString());
    window.OnInitDialog();
    window.show();
    QCoreApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; ++i) {
      window.OnLog("Download file folder/file" + std::to_string(i) + ".dll ok");
    }
    QCoreApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (window.LogLineCount() < lines) state.SkipWithError("lines missing");
  }
}
BENCHMARK(BM_SkinLogLines)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
      return *std::min_element(v.begin(), v.end());
    });

}  // namespace

int main(int argc, char** argv) { return frelvane::bench::RunWindowBenchmarks(argc, argv); }
