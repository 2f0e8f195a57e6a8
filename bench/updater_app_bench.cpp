// Benchmarks of the updater's application layer.
//   updater_app_bench --download URL windowless|page : DownloadAllFiles of one entry at URL,
//       without a window or with the download page attached (offscreen); prints the seconds taken
#include "updater/core/downloader.hpp"
#include "updater/core/downloadscheduler.hpp"
#include "updater/core/state.hpp"
#include "updater/core/valuestore.hpp"
#include "updater/ui/qtprompter.hpp"
#include "updater/ui/updatedownload.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the page in a sheet until the scheduler has finished; the GUI thread keeps painting.
// The time counts from the page's activation (Qt's own start-up is left out).
double RunWithPage(frelvane::DownLoadList& list, frelvane::DownloadScheduler& scheduler) {
  frelvane::EnsureApplication();
  frelvane::WizardSheet sheet("AutoUpdate");
  frelvane::DownloadPageServices p;
  p.list = &list;
  p.scheduler = &scheduler;
  auto* page = new frelvane::CUpdateDownload(p);
  sheet.AddPage(page);
  sheet.show();
  QCoreApplication::processEvents();
  const auto start = std::chrono::steady_clock::now();
  sheet.SetActivePage(0);
  // An event loop as the program runs it (idle between events), ended when the page is done.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!page->WorkerRunning() && list.GetState() != frelvane::UpdateCheckRemoteOk) loop.quit();
  });
  poll.start(10);
  loop.exec();
  QCoreApplication::processEvents();
  return Seconds(start);
}

int Download(const std::string& url, bool page) {
  const std::string root =
      fs::temp_directory_path().string() + "/frelvane-appbench-" + std::to_string(getpid()) + "/";
  fs::create_directories(root + "app");
  fs::create_directories(root + "run");
  frelvane::SetNamedLockFolder(root + "run/");
  frelvane::ConfigParams params;
  params.appDir = root + "app/";
  params.baseName = "upd";
  params.folders.tempBase = root + "cache/";
  params.folders.runtime = root + "run/";
  frelvane::Config config(params);
  frelvane::DownLoadList list;
  frelvane::updatefileinfo entry;
  entry.name = "big.bin";
  entry.url = url;
  list.Append(entry);
  list.SetStateDirect(frelvane::UpdateCheckRemoteOk);
  frelvane::FetchServices f;
  f.config = &config;
  f.list = &list;
  frelvane::Fetcher fetcher(f);
  frelvane::SchedulerServices s;
  s.list = &list;
  s.config = &config;
  s.folders.appDir = params.appDir;
  s.tempArea = root + "cache/area";
  s.download = frelvane::MakeFetcherDownload(fetcher);
  frelvane::DownloadScheduler scheduler(s);
  double seconds = 0;
  if (page) {
    seconds = RunWithPage(list, scheduler);
  } else {
    const auto start = std::chrono::steady_clock::now();
    scheduler.DownloadWithRetries(nullptr);
    seconds = Seconds(start);
  }
  const bool ok = list.GetState() == frelvane::UpdateDownloadOk;
  fs::remove_all(root);
  if (!ok) {
    std::fprintf(stderr, "download failed\n");
    return 1;
  }
  std::printf("%.3f\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--download") == 0) {
    return Download(argv[2], std::strcmp(argv[3], "page") == 0);
  }
  std::fprintf(stderr, "usage: %s --download URL windowless|page\n", argv[0]);
  return 2;
}
