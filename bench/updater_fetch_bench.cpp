// Benchmarks of the updater's fetching layer.
//   updater_fetch_bench --download URL TARGET : one segmented download, prints the seconds taken
//   updater_fetch_bench --free-port           : prints a free loopback port
//   updater_fetch_bench [benchmark options]   : the list compare (N remote x N local entries read
//                                               from disk to the queued list) and N small files
//                                               fetched from nginx on loopback
#include "updater/core/downloader.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/valuestore.hpp"
#include "tests/updater/nginx_server.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

namespace fs = std::filesystem;

std::string TempFolder(const char* name) {
  std::string dir = fs::temp_directory_path().string() + "/frelvane-bench-" +
                    std::to_string(getpid()) + "-" + name + "/";
  fs::create_directories(dir);
  return dir;
}

frelvane::ConfigParams Params(const std::string& root) {
  fs::create_directories(root + "app");
  frelvane::ConfigParams p;
  p.appDir = root + "app/";
  p.baseName = "upd";
  p.folders.tempBase = root + "cache/";
  p.folders.runtime = root + "run/";
  fs::create_directories(p.folders.runtime);
  frelvane::SetNamedLockFolder(p.folders.runtime);
  return p;
}

int Download(const char* url, const char* target) {
  const std::string root = TempFolder("download");
  frelvane::Config config(Params(root));
  frelvane::FetchServices s;
  s.config = &config;
  frelvane::Fetcher fetcher(s);
  const auto start = std::chrono::steady_clock::now();
  const frelvane::Status done = fetcher.DownloadWithThreads(url, target, false, -1, nullptr);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(root);
  if (!done) {
    std::fprintf(stderr, "download failed: %s\n", done.message.c_str());
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}

// Prints a loopback port that was free a moment ago.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  ::close(s);
  if (!ok) return 1;
  std::printf("%d\n", ntohs(a.sin_port));
  return 0;
}

// N remote entries, every second one changed against N local entries.
void BM_ListCompare(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const std::string root = TempFolder(("compare" + std::to_string(n)).c_str());
  const frelvane::ConfigParams params = Params(root);
  std::ofstream(params.appDir + "upd.ini")
      << "[UPDATEINFO]\nListURL=http://lists.test/u/list.xml\n";
  std::string remote = "<update>\n", local = "<update>\n";
  for (int i = 0; i < n; ++i) {
    const std::string name = "dir" + std::to_string(i % 97) + "\\file" + std::to_string(i) + ".dll";
    remote += "<file path=\"" + name + "\" ver=\"" + std::to_string(i % 2 ? 2 : 1) + "\"/>\n";
    local += "<file path=\"" + name + "\" ver=\"1\"/>\n";
  }
  remote += "</update>\n";
  local += "</update>\n";
  const std::string remoteFile = root + "remote.xml";
  std::ofstream(remoteFile) << remote;
  std::ofstream(params.appDir + "upd.xml") << local;
  int queued = 0;
  for (auto _ : state) {
    frelvane::Config config(params);
    frelvane::DownLoadList list;
    frelvane::CheckServices s;
    s.config = &config;
    s.list = &list;
    s.folders.appDir = params.appDir;
    s.fetch = [&](const std::string&, const std::string& target, frelvane::ListFetchKind) {
      fs::create_directories(fs::path(target).parent_path());
      fs::copy_file(remoteFile, target, fs::copy_options::overwrite_existing);
      return true;
    };
    frelvane::UpdateCheck check(s);
    check.CheckIniOrMakeSample(nullptr, false);
    check.CheckForUpdates(nullptr);
    queued = list.GetCount();
  }
  state.counters["queued"] = queued;
  fs::remove_all(root);
}
BENCHMARK(BM_ListCompare)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// N files of 10 KB from nginx on loopback, one after another as the download scheduler's file
// thread fetches them (zipped form first, then the plain one). The time should grow linearly.
// With TRX_BENCH_TLS_CERT and TRX_BENCH_TLS_KEY (PEM files) nginx speaks https with them; the
// fetches verify it, so the certificate must be trusted (the script arranges that).
void BM_ManySmallFiles(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const std::string root = TempFolder(("small" + std::to_string(n)).c_str());
  const char* cert = std::getenv("TRX_BENCH_TLS_CERT");
  const char* key = std::getenv("TRX_BENCH_TLS_KEY");
  const bool tls = cert != nullptr && key != nullptr;
  frelvane::test::NginxServer nginx(root + "nginx/", tls ? cert : "", tls ? key : "");
  if (!nginx.available()) {
    state.SkipWithError("nginx is not available");
    return;
  }
  const std::string payload(10 * 1024, 'x');
  for (int i = 0; i < n; ++i) std::ofstream(nginx.www() + "f" + std::to_string(i)) << payload;
  frelvane::Config config(Params(root));
  frelvane::FetchServices s;
  s.config = &config;
  frelvane::Fetcher fetcher(s);
  fs::create_directories(root + "out");
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      const std::string name = "f" + std::to_string(i);
      if (!fetcher.FetchFile(nullptr, -1, nginx.Url("/" + name), root + "out/" + name)) {
        state.SkipWithError("a download failed");
        break;
      }
    }
  }
  state.counters["files"] = n;
  state.SetLabel(tls ? "https" : "http");
  fs::remove_all(root);
}
BENCHMARK(BM_ManySmallFiles)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--download") == 0) return Download(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "--free-port") == 0) return FreePort();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
