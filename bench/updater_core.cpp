// Benchmarks of the updater core.
#include "updater/core/config.hpp"
#include "updater/core/hostchannel.hpp"
#include "updater/core/hostside.hpp"
#include "updater/core/state.hpp"
#include "updater/core/valuestore.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Micro-benchmarks of core updater services: per-thread counters, named locks, ini reads compared
// with a bare stat of the same file, and log writing with or without a connected host. Each
// benchmark builds its own per-process folder and config. The log benchmark routes every WriteLog
// through the notifier, and in host mode a server thread answers frames until serving stops. Clear
// and the join come in that order at the end.
std::string BenchFolder(const std::string& name) {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/frelvane-bench-" +
                          std::to_string(getpid()) + "-" + name + "/";
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_AddThreadValue(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(frelvane::AddThreadValue(1, 2, 1));
  // Sets the counter back to 0 so repeated runs start alike.
  frelvane::SetThreadValue(1, 2, 0);
}
BENCHMARK(BM_AddThreadValue);

void BM_NamedLockAcquireRelease(benchmark::State& state) {
  frelvane::SetNamedLockFolder(BenchFolder("locks"));
  for (auto _ : state) {
    frelvane::NamedLock lock = frelvane::AcquireNamedLock(0xF0001);
    // The lock is destroyed at the end of each iteration, so every pass pays for both taking and
    // dropping it.
    benchmark::DoNotOptimize(lock.held());
  }
}
BENCHMARK(BM_NamedLockAcquireRelease);

struct IniFixture {
  std::string dir = BenchFolder("ini");
  std::unique_ptr<frelvane::Config> config;
  IniFixture() {
    // Log has an empty value, which is the case the empty-key benchmark reads.
    std::ofstream(dir + "upd.ini")
        << "[UPDATEINFO]\nListURL=http://h/l.xml\n[Frelvane]\nLog=\nSkin=x\n";
    frelvane::ConfigParams p;
    p.appDir = dir;
    p.baseName = "upd";
    config = std::make_unique<frelvane::Config>(p);
  }
};

void BM_Stat(benchmark::State& state) {
  IniFixture f;
  struct stat st {};
  const std::string path = f.dir + "upd.ini";
  // Gives the cost of a plain file check as a baseline for the ini read.
  for (auto _ : state) benchmark::DoNotOptimize(::stat(path.c_str(), &st));
}
BENCHMARK(BM_Stat);

void BM_GetIniValueEmptyKey(benchmark::State& state) {
  IniFixture f;
  for (auto _ : state) benchmark::DoNotOptimize(f.config->GetIniValue("Frelvane", "Log"));
}
BENCHMARK(BM_GetIniValueEmptyKey);

// WriteLog of state.range(0) lines, with (range(1) = 1) or without one acknowledging host.
void BM_WriteLogLines(benchmark::State& state) {
  const std::string dir = BenchFolder("log");
  std::ofstream(dir + "upd.ini") << "[Frelvane]\nLog=\n";
  frelvane::ConfigParams p;
  p.appDir = dir;
  p.baseName = "upd";
  frelvane::Config config(p);
  frelvane::Notifier notifier(dir);
  // The first hook sends each log line to the notifier, which is what ties WriteLog to a host.
  config.SetHooks({[&](const std::string& t) { notifier.NotifyLog(t); }, nullptr});
  std::unique_ptr<frelvane::FrelvaneHost> host;
  std::thread server;
  if (state.range(1) == 1) {
    std::string error;
    host = frelvane::FrelvaneHost::Listen(dir, 9, error);
    server = std::thread([&] {
      std::string e;
      // The server gives up if no client connects within 10 s, so the join on a failed connect
      // waits at most that long.
      if (!host->Accept(std::chrono::seconds(10), e)) return;
      while (host->ServeOne(nullptr, std::chrono::seconds(10)) ==
             frelvane::FrelvaneHost::Serve::Frame) {}
    });
    auto conn = frelvane::HostConnection::Connect(dir, 9, std::chrono::seconds(5), nullptr, error);
    if (!conn) {
      state.SkipWithError(error.c_str());
      server.join();
      return;
    }
    notifier.RegisterHostWindow(conn);
  }
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) config.WriteLog("Copy file a.dll");
  }
  // Reports lines per second rather than calls per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  notifier.Clear();
  // The join waits for ServeOne to stop returning Frame once the notifier has been cleared.
  if (server.joinable()) server.join();
}
BENCHMARK(BM_WriteLogLines)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
