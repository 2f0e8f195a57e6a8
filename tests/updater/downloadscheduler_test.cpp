// The download scheduler: at most eight files at once, retries of the failed files, counts that
// start again with a new list, temp paths kept inside the temp area, and the entry-list progress.
#include "updater/core/downloadscheduler.hpp"

#include "fakes.hpp"
#include "fault_server.hpp"
#include "updater/core/downloader.hpp"
#include "updater/core/entryprogress.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace frelvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Also records the row images.
class ImageRecorder final : public test::RecordingTarget {
public:
  void OnRowImage(int row, int image) override {
    Add("image:" + std::to_string(row) + "," + std::to_string(image));
  }
};

// A fetch that holds every download until the test releases it.
class Gate {
public:
  bool Enter(int index) {
    std::unique_lock lock(mutex_);
    ++started_;
    ++running_;
    peak_ = std::max(peak_, running_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return tokens_ > 0; });
    --tokens_;
    --running_;
    calls_[index]++;
    return true;
  }
  void Release(int n) {
    std::lock_guard lock(mutex_);
    tokens_ += n;
    changed_.notify_all();
  }
  bool WaitStarted(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return started_ >= n; });
  }
  int Started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int Peak() {
    std::lock_guard lock(mutex_);
    return peak_;
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int tokens_ = 0, started_ = 0, running_ = 0, peak_ = 0;
  std::map<int, int> calls_;
};

class SchedulerTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("sched");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
    std::ofstream(app_ + "upd.ini") << "[UPDATEINFO]\nListURL=http://lists.test/upd.xml\n";
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    config_ = std::make_unique<Config>(p);
    config_->SetHooks({[this](const std::string& l) {
                         std::lock_guard lock(logMutex_);
                         logged_.push_back(l);
                       },
                       nullptr});
    notifier_ = std::make_unique<Notifier>(app_);
    notifier_->RegisterHostWindow(host_);
    notifier_->AttachTo(list_, config_.get(), {});
    list_.set_fileUrlPattern("http://files.test/{filename}");
  }
  void Fill(int count, int32_t flags = 0) {
    for (int i = 0; i < count; ++i) {
      updatefileinfo e;
      e.name = "f" + std::to_string(i) + ".bin";
      e.flags = flags;
      list_.Append(e);
    }
    list_.SetStateDirect(UpdateCheckRemoteOk);
  }
  // A download that only says whether it succeeded, without a reason.
  using PlainDownload =
      std::function<bool(INotifyTarget*, int, const std::string&, const std::string&)>;
  DownloadScheduler& Make(PlainDownload download) {
    return MakeWith([download](INotifyTarget* w, int i, const std::string& u, const std::string& p,
                               const StopRequest*) {
      return download(w, i, u, p) ? Status::Ok() : Status::Error("");
    });
  }
  DownloadScheduler& MakeWith(FileDownload download, int filesAtOnce = kFilesAtOnce,
                              StopRequest* stop = nullptr) {
    SchedulerServices s;
    s.stop = stop;
    s.list = &list_;
    s.config = config_.get();
    s.notifier = notifier_.get();
    s.folders.appDir = app_;
    s.tempArea = root_ + "tmp/area";
    s.download = std::move(download);
    s.filesAtOnce = filesAtOnce;
    scheduler_ = std::make_unique<DownloadScheduler>(s);
    return *scheduler_;
  }
  std::vector<std::string> Statuses() const {
    std::vector<std::string> out;
    for (const auto& e : window_.Events()) {
      if (e.rfind("status:", 0) == 0) out.push_back(e.substr(7, e.size() - 7 - 3));
    }
    return out;
  }
  std::vector<int> States() const {
    std::vector<int> out;
    for (const auto& e : host_->Events()) {
      if (e.rfind("props:", 0) == 0) out.push_back(std::stoi(e.substr(6)));
    }
    return out;
  }
  bool Logged(const std::string& line) {
    std::lock_guard lock(logMutex_);
    return std::find(logged_.begin(), logged_.end(), line) != logged_.end();
  }

  std::string root_, app_;
  DownLoadList list_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<Notifier> notifier_;
  std::shared_ptr<test::RecordingTarget> host_ = std::make_shared<test::RecordingTarget>(true);
  ImageRecorder window_;
  std::unique_ptr<DownloadScheduler> scheduler_;
  std::mutex logMutex_;
  std::vector<std::string> logged_;
};

TEST_F(SchedulerTest, AtMostEightFilesAtOnce) {
  Fill(20);
  Gate gate;
  auto& s = Make([&](INotifyTarget*, int index, const std::string&, const std::string&) {
    return gate.Enter(index);
  });
  std::thread run([&] { s.DownloadAllFiles(&window_); });
  ASSERT_TRUE(gate.WaitStarted(8));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.Started(), 8);  // the ninth waits for a free place
  gate.Release(1);
  ASSERT_TRUE(gate.WaitStarted(9));
  gate.Release(2);
  ASSERT_TRUE(gate.WaitStarted(11));
  // The third file's thread reports its end after the eleventh file started: its status is
  // awaited (as long as the gate's own waits), not sampled.
  const auto reported = [&] {
    const auto st = Statuses();
    return std::find(st.begin(), st.end(), "Downloading, complete 3/20, total thread 8 ...") !=
           st.end();
  };
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!reported() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_TRUE(reported());
  gate.Release(100);
  run.join();
  EXPECT_EQ(gate.Peak(), 8);
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  EXPECT_EQ(Statuses().front(), "Downloading to temporary directory...");
  EXPECT_EQ(Statuses().back(), "Download completed 20/20.");
  EXPECT_EQ(s.RunningCount(), 0);
  EXPECT_EQ(host_->Events().back(), "progress:20,20");
}

// A re-run follows only a run that completed another file, and at most four follow.
TEST_F(SchedulerTest, FailedFilesAreRetriedWhileEachRunCompletesAnother) {
  constexpr int kAlways = 1 << 20;
  constexpr const char* kNoFurther =
      "The failed files are not downloaded again: the last run completed no further file.";
  struct Case {
    std::map<int, int> failures;  // entry -> how many of its downloads fail
    int runs;
    const char* last;
    int failed;
    const char* why;  // the log line that ends the re-runs
  } cases[] = {
      {{{3, kAlways}, {7, kAlways}}, 2, "Error 2 files,complete 8/10", 2, kNoFurther},
      {{{0, kAlways},
        {1, kAlways},
        {2, kAlways},
        {3, kAlways},
        {4, kAlways},
        {5, kAlways},
        {6, kAlways},
        {7, kAlways},
        {8, kAlways},
        {9, kAlways}},
       1,
       "Error 10 files,complete 0/10",
       10,
       kNoFurther},
      {{{3, 1}, {7, 3}}, 3, "Error 1 files,complete 9/10", 1, kNoFurther},
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
       5,
       "Error 1 files,complete 9/10",
       1,
       "The failed files are not downloaded again: 4 runs were repeated."},
  };
  for (const auto& c : cases) {
    list_.RemoveAll();
    Fill(10);
    std::mutex m;
    std::map<int, int> calls;
    auto& s = Make([&](INotifyTarget*, int index, const std::string&, const std::string&) {
      std::lock_guard lock(m);
      const auto it = c.failures.find(index);
      return ++calls[index] > (it == c.failures.end() ? 0 : it->second);
    });
    EXPECT_EQ(s.DownloadWithRetries(&window_), c.runs);
    EXPECT_EQ(list_.GetState(), UpdateDownloadError);
    EXPECT_EQ(Statuses().back(), c.last);
    for (int i = 0; i < 10; ++i) {
      const auto it = c.failures.find(i);
      const int expected = it == c.failures.end() ? 1 : std::min(it->second + 1, c.runs);
      EXPECT_EQ(calls[i], expected) << "entry " << i;
    }
    EXPECT_EQ(s.FailedCount(), c.failed);
    EXPECT_TRUE(Logged("error[f3.bin]"));
    EXPECT_TRUE(Logged(c.why)) << c.why;
  }
  EXPECT_NE(std::find(Statuses().begin(), Statuses().end(), "Downloading error files..."),
            Statuses().end());
}

TEST_F(SchedulerTest, ASecondListWaitsForItsOwnFiles) {
  Fill(3);
  Gate gate;
  auto& s = Make([&](INotifyTarget*, int index, const std::string&, const std::string&) {
    return gate.Enter(index);
  });
  gate.Release(3);
  s.DownloadAllFiles(&window_);
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  EXPECT_EQ(s.DoneCount(), 3);

  // The update check replaces the entries and resets the counts through its hook.
  list_.RemoveAll();
  s.Reset();
  Fill(2);
  std::thread run([&] { s.DownloadAllFiles(&window_); });
  ASSERT_TRUE(gate.WaitStarted(5));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(list_.GetState(), UpdateDownload);  // not finished while its files still download
  gate.Release(2);
  run.join();
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  EXPECT_EQ(s.DoneCount(), 2);
  EXPECT_EQ(Statuses().back(), "Download completed 2/2.");
}

TEST_F(SchedulerTest, TempPathsStayInsideTheTempArea) {
  const std::string area = root_ + "tmp/area";
  EXPECT_EQ(DownloadTempPath(area, "a/b.dll"), area + "/a/b.dll");
  EXPECT_EQ(DownloadTempPath(area, "bin\\a.dll"), area + "/bin/a.dll");
  for (const char* bad : {"/etc/x", "../x", "sub/../../x", "..", ".", ""}) {
    EXPECT_FALSE(DownloadTempPath(area, bad)) << bad;
  }

  list_.RemoveAll();
  for (const char* name : {"a/b.dll", "/etc/x", "../x", "sub/../../x"}) {
    updatefileinfo e;
    e.name = name;
    list_.Append(e);
  }
  list_.SetStateDirect(UpdateCheckRemoteOk);
  std::vector<std::string> fetched;
  auto& s = Make([&](INotifyTarget*, int, const std::string& url, const std::string& path) {
    fetched.push_back(url + " -> " + path);
    return true;
  });
  s.DownloadAllFiles(&window_);
  EXPECT_EQ(fetched, std::vector<std::string>{"http://files.test/a/b.dll -> " + area + "/a/b.dll"});
  std::vector<int> failed = s.FailedFiles();
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(list_.GetState(), UpdateDownloadError);
  EXPECT_FALSE(fs::exists(root_ + "tmp/x"));
}

TEST_F(SchedulerTest, EntriesWithoutDownloadCountAsDone) {
  for (int32_t flags :
       {kActionDel, kActionDel | kActionReg, 16, 32, kDescriptionEntryFlags, kRunEntryFlags}) {
    updatefileinfo e;
    e.name = "x" + std::to_string(flags);
    e.flags = flags;
    list_.Append(e);
  }
  list_.SetStateDirect(UpdateCheckRemoteOk);
  int fetches = 0;
  auto& s = Make([&](INotifyTarget*, int, const std::string&, const std::string&) {
    ++fetches;
    return true;
  });
  s.DownloadAllFiles(&window_);
  EXPECT_EQ(fetches, 0);
  EXPECT_EQ(list_.GetState(), UpdateDownloadOk);
  for (const auto& e : window_.Events()) EXPECT_EQ(e.rfind("image:", 0), std::string::npos) << e;
  EXPECT_EQ(States(), (std::vector<int>{UpdateDownload, UpdateDownloadOk}));
}

// Files the server refuses, fetched by the real downloader: the server's status and the file's
// address (its credentials left out) follow the entry's name in the log, reach the registered
// windows' logs (the skinned window's log area is one) and the entry's "Download info", which the
// rows of the download page and of the skinned window show.
TEST_F(SchedulerTest, RefusedFilesSayTheServersStatusAndAddress) {
  test::FaultServer server;
  server.Set("/files/ok.bin", {.body = "fine"});
  server.Set("/files/forbidden.bin", {.body = "", .status = 403});
  server.Set("/files/broken.bin", {.body = "", .status = 500});
  // The length is announced, then every range of the file is answered with 500.
  server.Set("/files/ranges.bin", {.body = std::string(1000, 'r'), .alwaysFailStart = 0});
  const std::string hostAndPath = server.Url("/files/").substr(std::string("http://").size());
  list_.set_fileUrlPattern("http://user:secret@" + hostAndPath + "{filename}");
  const std::string address = "http://***@" + hostAndPath;  // as the log shows it
  for (const char* name : {"ok.bin", "forbidden.bin", "broken.bin", "ranges.bin", "gone.bin"}) {
    updatefileinfo e;
    e.name = name;
    list_.Append(e);
  }
  list_.SetStateDirect(UpdateCheckRemoteOk);
  config_->SetHooks({[this](const std::string& l) {
                       {
                         std::lock_guard lock(logMutex_);
                         logged_.push_back(l);
                       }
                       notifier_->NotifyLog(l);  // as the program joins its log to its windows
                     },
                     nullptr});
  FetchServices services;
  services.config = config_.get();
  services.list = &list_;
  services.timeouts.retryDelay = 1ms;
  services.timeouts.attempts = 3;
  Fetcher fetcher(services);
  // One file at a time: the test server's library races with itself under parallel requests.
  auto& s = MakeWith(MakeFetcherDownload(fetcher), 1);
  s.DownloadAllFiles(&window_);
  EXPECT_EQ(s.FailedCount(), 4);
  const std::vector<std::string> hostLog = [&] {
    std::vector<std::string> lines;
    for (const auto& e : host_->Events())
      if (e.rfind("log:", 0) == 0) lines.push_back(e.substr(4));
    return lines;
  }();
  const std::pair<int, std::string> refused[] = {
      {1, "HTTP 403 for " + address + "forbidden.bin"},
      {2, "HTTP 500 for " + address + "broken.bin"},
      {3, "HTTP 500 for " + address + "ranges.bin"},
      {4, "HTTP 404 for " + address + "gone.bin"},
  };
  for (const auto& [row, reason] : refused) {
    const std::string line = "error[" + list_.GetAt(row).name + "]: " + reason;
    EXPECT_TRUE(Logged(line)) << line;
    EXPECT_NE(std::find(hostLog.begin(), hostLog.end(), line), hostLog.end()) << line;
    const std::string info = GetDownloadInfoText(list_, row, EnglishLanguage()).value_or("");
    EXPECT_NE(info.find(reason + "\n"), std::string::npos) << info;
  }
  std::lock_guard lock(logMutex_);
  for (const auto& l : logged_) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  for (int row = 0; row < list_.GetCount(); ++row)
    EXPECT_EQ(list_.GetAt(row).message.find("secret"), std::string::npos) << row;
}

// A stop while the first of three slowly served files downloads (through the real downloader):
// the run ends within a bound, starts neither of the other files nor a re-run, counts the file
// neither done nor failed, leaves the state at 4 and no part file in the temp area.
TEST_F(SchedulerTest, StopEndsTheRunWithoutAnotherFileOrRun) {
  test::FaultServer server;
  for (int i = 0; i < 3; ++i) {
    server.Set("/files/f" + std::to_string(i) + ".bin",
               {.body = std::string(60000, 'f'), .dripEvery = 1ms});
  }
  list_.set_fileUrlPattern(server.Url("/files/") + "{filename}");
  Fill(3);
  FetchServices services;
  services.config = config_.get();
  services.list = &list_;
  Fetcher fetcher(services);
  StopRequest stop;
  auto& s = MakeWith(MakeFetcherDownload(fetcher), 1, &stop);
  int runs = 0;
  std::thread worker([&] { runs = s.DownloadWithRetries(&window_); });
  const auto ranged = [&] {
    for (const auto& r : server.Log())
      if (r.path == "/files/f0.bin" && !r.range.empty()) return true;
    return false;
  };
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!ranged() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(ranged());
  const auto stoppedAt = std::chrono::steady_clock::now();
  stop.Request();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 5s);
  EXPECT_EQ(runs, 1);
  for (const auto& r : server.Log()) EXPECT_EQ(r.path.rfind("/files/f0.bin", 0), 0u) << r.path;
  EXPECT_EQ(list_.GetState(), UpdateDownload);
  EXPECT_EQ(s.DoneCount(), 0);
  EXPECT_EQ(s.FailedCount(), 0);
  for (const auto& e : fs::recursive_directory_iterator(root_ + "tmp"))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
  std::lock_guard lock(logMutex_);
  for (const auto& l : logged_) EXPECT_EQ(l.find("error["), std::string::npos) << l;
}

TEST_F(SchedulerTest, DownloadInfoBeforeTheStart) {
  Fill(1);
  SetEntryMessage(list_, 0, "");
  EXPECT_EQ(GetDownloadInfoText(list_, 0, EnglishLanguage()),
            "This file is not to start the download");
}

TEST(EntryProgress, ColumnsAndImages) {
  EntryProgressModel m;
  EXPECT_EQ(KilobyteText(0), "1K");
  EXPECT_EQ(KilobyteText(2048), "3K");
  EXPECT_EQ(m.OnFileSize(0, 400'000'000).text, "390626K");
  EXPECT_FALSE(m.OnFileSize(0, 400'000'000).text);  // unchanged: not shown again
  const auto half = m.OnBytesReceived(0, 200'000'000);
  EXPECT_EQ(half.image, 16);
  EXPECT_FALSE(m.OnBytesReceived(0, 200'000'000).text);
  EXPECT_EQ(m.OnBytesReceived(0, 399'999'999).image, 23);  // n = 15
  EXPECT_FALSE(m.OnBytesReceived(0, 400'000'000).image);   // n = 16: no progress image
  EXPECT_EQ(m.OnBytesReceived(0, 30'000'000).image, 9);
  EXPECT_FALSE(m.OnBytesReceived(0, 1).image);  // n = 0
  // A size of 0, or no size at all: the done column changes, the image stays.
  m.OnFileSize(1, 0);
  const auto zero = m.OnBytesReceived(1, 500);
  EXPECT_EQ(zero.text, "1K");
  EXPECT_FALSE(zero.image);
  EXPECT_FALSE(m.OnBytesReceived(2, 500).image);
}

}  // namespace
}  // namespace frelvane
