#pragma once
// The main function of the updater's window benchmarks: the offscreen platform, the one Qt
// application of the window library, and an end without tearing that application down.
// Main thread only. Header only.

#include "updater/ui/qtprompter.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace frelvane::bench {

inline int RunWindowBenchmarks(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  frelvane::EnsureApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The application is a static of the window library: end here rather than tear it down after
  // the display's own statics.
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace frelvane::bench
