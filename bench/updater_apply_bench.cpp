// Benchmarks of the updater's offline package.
//   updater_apply_bench --make PACKAGE ITEM_MB : writes a package whose file item has ITEM_MB MiB
//                                                of random bytes (a 1 MiB fake program in front)
//   updater_apply_bench --detect PACKAGE       : the start-up detection on PACKAGE, median seconds
//                                                of 9 runs
//   updater_apply_bench [benchmark options]    : the detection of a small generated package
#include "updater/core/config.hpp"
#include "updater/core/package.hpp"
#include "updater/core/valuestore.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Benchmarks how an offline package is written and detected again, working in per-process
// temporary folders. Make seeds an app folder with a local list and a random item, queues a newer
// version of that item in a World's list and writes the package. DetectOnce empties the same list
// and loads a package into it, which is why each run starts from a count of zero. Quiet answers
// every question with its default and sends messages to stderr, so nothing waits for a user.
class Quiet final : public frelvane::IPrompter {
public:
  frelvane::Answer Ask(const std::string&, const std::string&, frelvane::Buttons,
                       frelvane::Answer d) override {
    return d;
  }
  void ShowMessage(const std::string& text, const std::string&, frelvane::MessageKind) override {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
};

std::string Folder(const char* name) {
  // The process id and the name keep runs and benchmarks apart. The named lock folder is
  // process-wide, so the last Folder call decides where locks go.
  std::string dir = fs::temp_directory_path().string() + "/frelvane-bench-" +
                    std::to_string(getpid()) + "-" + name + "/";
  fs::create_directories(dir + "app");
  fs::create_directories(dir + "tmp");
  fs::create_directories(dir + "run");
  frelvane::SetNamedLockFolder(dir + "run/");
  return dir;
}

void RandomFile(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  // The fixed seed makes every package of the same size byte for byte alike between runs.
  std::mt19937_64 random(42);
  std::vector<uint64_t> block(1 << 16);
  for (std::size_t done = 0; done < bytes;) {
    for (auto& v : block) v = random();
    // Blocks are 65536 x 8 = 512 KiB, so 1 MiB takes two full writes, and a size that is not a
    // multiple of a block cuts the last write short.
    const std::size_t n = std::min(bytes - done, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Config is held by pointer because it is built in the body from parameters that point at quiet.
// Quiet is declared first, so it exists before that.
struct World {
  explicit World(const std::string& root) {
    frelvane::ConfigParams p;
    p.appDir = root + "app/";
    p.baseName = "upd";
    p.folders.tempBase = root + "tmp/";
    p.folders.runtime = root + "run/";
    p.prompter = &quiet;
    config = std::make_unique<frelvane::Config>(p);
    folders.appDir = p.appDir;
  }
  // Each call builds a fresh package object over the same config, list and folders, so results
  // land in the shared list.
  frelvane::OfflinePackage Package(const std::string& program) {
    frelvane::PackageServices s;
    s.config = config.get();
    s.list = &list;
    s.folders = folders;
    s.prompter = &quiet;
    s.programPath = program;
    return frelvane::OfflinePackage(s);
  }
  Quiet quiet;
  std::unique_ptr<frelvane::Config> config;
  frelvane::MacroFolders folders;
  frelvane::DownLoadList list;
};

int Make(const std::string& package, std::size_t itemMb) {
  const std::string root = Folder("make");
  World w(root);
  RandomFile(root + "program", 1 << 20);
  // ITEM_MB is shifted into bytes: 3 gives 3 << 20 = 3145728.
  RandomFile(root + "app/big.bin", itemMb << 20);
  std::ofstream(root + "app/upd.xml") << "<update><file path='big.bin' ver='1'/></update>";
  frelvane::updatefileinfo e;
  e.name = "big.bin";
  e.version = "2";
  w.list.Append(e);
  w.list.SetStateDirect(6);
  // The temporary root is removed even on failure. The package path given by the caller lies
  // outside it and is kept.
  const bool ok = w.Package(root + "program").MakeOfflinePackage(package, {}, false).ok;
  fs::remove_all(root);
  return ok ? 0 : 1;
}

double DetectOnce(World& w, const std::string& package) {
  w.list.RemoveAll();
  const auto start = std::chrono::steady_clock::now();
  // The timing includes building the package object as well as loading.
  w.Package(package).LoadOfflinePackage();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Detect(const std::string& package) {
  const std::string root = Folder("detect");
  World w(root);
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) times.push_back(DetectOnce(w, package));
  std::sort(times.begin(), times.end());
  // With 9 sorted times, index 9 / 2 = 4 is the median.
  std::printf("%.6f\n", times[times.size() / 2]);
  fs::remove_all(root);
  // The count comes from the last run. The in-memory list survives the folder's removal.
  return w.list.GetCount() == 1 ? 0 : 1;
}

void BM_DetectSmallPackage(benchmark::State& state) {
  const std::string root = Folder("bm");
  if (Make(root + "package", 1) != 0) state.SkipWithError("no package");
  World w(root);
  for (auto _ : state) benchmark::DoNotOptimize(DetectOnce(w, root + "package"));
  fs::remove_all(root);
}
BENCHMARK(BM_DetectSmallPackage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
    return Make(argv[2], static_cast<std::size_t>(std::strtoul(argv[3], nullptr, 10)));
  if (argc == 3 && std::strcmp(argv[1], "--detect") == 0) return Detect(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
