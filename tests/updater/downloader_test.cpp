// The segmented downloader against a misbehaving loopback server, and its pure helpers.
#include "updater/core/downloader.hpp"

#include "updater/core/curlfetcher.hpp"

#include "fakes.hpp"
#include "fault_server.hpp"
#include "list_signer.hpp"
#include "nginx_server.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/updatecheck.hpp"
#include "updater/core/valuestore.hpp"

#include <gtest/gtest.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <zip.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sys/resource.h>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

std::string Seeded(std::size_t size, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

std::string Slurp(const std::string& path) {
  auto t = ReadWholeFile(path, 1u << 30);
  return t ? *t : std::string("<missing>");
}

// Records the downloader's progress notices.
class ProgressTarget final : public INotifyTarget {
public:
  void OnFileSize(int, int64_t bytes) override { Add(sizes, bytes); }
  void OnBytesReceived(int, int64_t bytes) override { Add(received, bytes); }
  void OnRangeThreads(int, int running) override { Add(running_, running); }
  void OnPartBytes(int, int part, int64_t bytes) override {
    std::lock_guard lock(mutex);
    lastPartBytes[part] = bytes;
  }
  void OnPartSize(int, int, int64_t bytes) override { Add(partSizes, bytes); }
  std::map<int, int64_t> LastPartBytes() const {
    std::lock_guard lock(mutex);
    return lastPartBytes;
  }
  std::vector<int64_t> Received() const {
    std::lock_guard lock(mutex);
    return received;
  }
  std::vector<int64_t> Sizes() const {
    std::lock_guard lock(mutex);
    return sizes;
  }
  std::vector<int64_t> Running() const {
    std::lock_guard lock(mutex);
    return running_;
  }
  mutable std::mutex mutex;
  std::vector<int64_t> sizes, received, running_, partSizes;
  std::map<int, int64_t> lastPartBytes;  // the last count each part reported

private:
  void Add(std::vector<int64_t>& v, int64_t x) {
    std::lock_guard lock(mutex);
    v.push_back(x);
  }
};

std::string Sha256(const std::string& bytes) {
  unsigned char d[32];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out += hex[d[i] >> 4];
    out += hex[d[i] & 15];
  }
  return out;
}

std::string ZipOf(const std::string& name, const std::string& content) {
  const std::string path = test::FreshFolder("zipsrc") + "a.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
  zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  zip_close(z);
  return Slurp(path);
}

TEST(DownloaderHelpers, PartPlan) {
  struct Case {
    int64_t size;
    int64_t partSize, parts;
  } cases[] = {
      {1, 51200, 1},
      {51200, 51200, 1},
      {51201, 51200, 2},
      {1000000, 93184, 11},
      {int64_t{5} << 30, 503316480, 11},
  };
  for (const auto& c : cases) {
    const PartPlan p = PlanParts(c.size, 8);
    EXPECT_EQ(p.partSize, c.partSize) << c.size;
    EXPECT_EQ(p.partCount, c.parts) << c.size;
  }
  EXPECT_EQ(1000000 - 10 * 93184, 68160);
}

// A fetch that starts on https never follows a redirect to plain http.
TEST(DownloaderHelpers, RedirectProtocols) {
  EXPECT_STREQ(RedirectProtocols("https://h/f"), "https");
  EXPECT_STREQ(RedirectProtocols("HTTPS://h/f"), "https");
  EXPECT_STREQ(RedirectProtocols("http://h/f"), "http,https");
  EXPECT_STREQ(RedirectProtocols("http"), "http,https");
  const std::pair<std::string, std::string> refusals[] = {
      {"https://h/l.xml",
       "the redirect from https://h/l.xml to http://h/l.xml is refused: an https "
       "address is never followed to plain http"},
      {"http://h/l.xml",
       "the redirect from http://h/l.xml to file:///etc/x is refused: only http "
       "and https addresses are fetched"},
  };
  EXPECT_EQ(RedirectRefusal(refusals[0].first, "http://h/l.xml"), refusals[0].second);
  EXPECT_EQ(RedirectRefusal(refusals[1].first, "file:///etc/x"), refusals[1].second);
}

TEST(DownloaderHelpers, UrlEncode) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h/a b+c.zip", "http://h/a%20b%2Bc.zip"},
      // An escape already there stays; a "%" that starts none is escaped.
      {"http://h/Feld%20M%C3%A4rz/a b", "http://h/Feld%20M%C3%A4rz/a%20b"},
      {"http://h/100%", "http://h/100%25"},
      {"http://h/%4G%2", "http://h/%254G%252"},
      {"http://h/\xE4\xB8\xAD", "http://h/%E4%B8%AD"},
      {"http://h/\xF0\x9F\x98\x80", "http://h/%F0%9F%98%80"},
      {"http://h/a~b[c]^`|{}<>\"#\\", "http://h/a%7Eb%5Bc%5D%5E%60%7C%7B%7D%3C%3E%22%23%5C"},
      {"http://h/p?a=1&b=$,;:@!*()'-_.", "http://h/p?a=1&b=$,;:@!*()'-_."},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncode(in), out) << in;
}

// A fetcher that serves one body from memory: a ranged request gets 206 from its offset, and the
// first cutAfter requests end after that many body bytes, as a dropped connection would.
class MemoryFetcher final : public IFetcher {
public:
  std::string body;
  int64_t announce = -1;  // >= 0: the length every reply announces
  int cuts = 0;
  std::size_t cutAfter = 0;
  std::vector<int64_t> ranges;  // rangeStart of every request
  std::mutex mutex;
  // Requests for the range starting at failAt fail: with failStatus when it is set, else as a
  // dropped connection with failError.
  int64_t failAt = -2;
  long failStatus = 0;
  std::string failError = "Connection reset by peer";

  FetchResult Fetch(const FetchRequest& request, const Sink& sink) override {
    bool cut = false;
    {
      std::lock_guard lock(mutex);
      ranges.push_back(request.rangeStart);
      if (cuts > 0) {
        --cuts;
        cut = true;
      }
    }
    FetchResult result;
    if (request.rangeStart == failAt && !request.headersOnly) {
      result.reply.httpStatus = failStatus;
      if (failStatus == 0) result.error = failError;
      result.aborted = failStatus != 0 && request.onHeaders && !request.onHeaders(result.reply);
      return result;
    }
    const auto from = static_cast<std::size_t>(std::max<int64_t>(request.rangeStart, 0));
    result.reply.httpStatus = request.rangeStart >= 0 ? 206 : 200;
    result.reply.contentLength =
        announce >= 0 ? announce : static_cast<int64_t>(body.size() - from);
    result.reply.contentRangeStart = request.rangeStart >= 0 ? request.rangeStart : -1;
    std::string_view rest = std::string_view(body).substr(from);
    if (cut) rest = rest.substr(0, cutAfter);
    if (request.onHeaders && !request.onHeaders(result.reply)) {
      result.aborted = true;
      return result;
    }
    for (std::size_t at = 0; at < rest.size(); at += 1000) {
      if (!sink(rest.data() + at, std::min<std::size_t>(1000, rest.size() - at))) {
        result.aborted = true;
        return result;
      }
    }
    result.ok = !cut;
    return result;
  }
};

// The downloader reaches the network only through the fetcher it is given: a fake one serves a
// segmented download and a single stream that resumes after a cut.
TEST(DownloaderSeam, FakeFetcherServesEveryRequest) {
  const std::string root = test::FreshFolder("dlseam");
  MemoryFetcher fake;
  for (int i = 0; i < 300000; ++i) fake.body += static_cast<char>('a' + i % 23);
  FetchServices s;
  s.fetcher = &fake;
  s.timeouts.retryDelay = std::chrono::milliseconds(0);
  Fetcher segmented(s);
  EXPECT_TRUE(
      segmented
          .DownloadWithThreads("http://nowhere.invalid/f.bin", root + "seg.bin", false, -1, nullptr)
          .ok);
  EXPECT_EQ(*ReadWholeFile(root + "seg.bin"), fake.body);
  EXPECT_GT(fake.ranges.size(), 2u);  // the size query and one request per part

  s.threadsPerFile = 1;
  fake.ranges.clear();
  fake.cuts = 1;
  fake.cutAfter = 120000;
  Fetcher single(s);
  EXPECT_TRUE(
      single
          .DownloadWithThreads("http://nowhere.invalid/f.bin", root + "one.bin", false, -1, nullptr)
          .ok);
  EXPECT_EQ(*ReadWholeFile(root + "one.bin"), fake.body);
  EXPECT_EQ(fake.ranges, (std::vector<int64_t>{-1, 120000}));
}

// A failing range gives the download a Status of its kind, naming the address (without its
// credentials) and the range's first and last byte: a dropped connection and an error status on
// the second of six parts, and a write that fails on the single stream (a file size limit).
TEST(DownloaderSeam, FailingRangeGivesItsStatus) {
  struct Case {
    const char* name;
    int threads;
    int64_t failAt;
    long failStatus;
    rlim_t fileLimit;
    StatusCode code;
    int64_t first, last;
    const char* says;
  } cases[] = {
      {"dropped", 8, 51200, 0, RLIM_INFINITY, StatusCode::Network, 51200, 102399, "reset by peer"},
      {"status", 8, 51200, 500, RLIM_INFINITY, StatusCode::Network, 51200, 102399,
       "HTTP 500 for http://***@h.invalid/f.bin"},
      {"write", 1, -2, 0, 100000, StatusCode::Io, 0, 299999, "cannot be written"},
  };
  for (const auto& c : cases) {
    const std::string root = test::FreshFolder("dlstatus");
    MemoryFetcher fake;
    fake.body.assign(300000, 'x');
    fake.failAt = c.failAt;
    fake.failStatus = c.failStatus;
    FetchServices s;
    s.fetcher = &fake;
    s.threadsPerFile = c.threads;
    s.timeouts.retryDelay = std::chrono::milliseconds(0);
    s.timeouts.attempts = 2;
    Fetcher fetcher(s);
    // Past the limit a write fails (EFBIG) instead of ending the process.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before;
    limit.rlim_cur = c.fileLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Status result =
        fetcher.FetchFile(nullptr, -1, "http://user:secret@h.invalid/f.bin", root + "f.bin");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.subject, "http://***@h.invalid/f.bin") << c.name;
    EXPECT_EQ(result.rangeFirst, c.first) << c.name;
    EXPECT_EQ(result.rangeLast, c.last) << c.name;
    EXPECT_NE(result.message.find(c.says), std::string::npos) << c.name << ": " << result.message;
    EXPECT_EQ(result.message.find("secret"), std::string::npos) << c.name;
    EXPECT_TRUE(fs::is_empty(root)) << c.name;
  }
}

// Parts longer than the block a part writes at once, cut off mid-block: each resumes at its offset
// in the one file, and the file is whole.
TEST(DownloaderSeam, LongPartsResumeAtTheirOffsets) {
  const std::string root = test::FreshFolder("dllong");
  MemoryFetcher fake;
  fake.body = Seeded(12 << 20, 3);
  fake.cuts = 4;
  fake.cutAfter = 1500000;
  FetchServices s;
  s.fetcher = &fake;
  s.threadsPerFile = 2;  // parts of 4.5 MiB
  s.timeouts.retryDelay = std::chrono::milliseconds(0);
  Fetcher segmented(s);
  ProgressTarget window;
  EXPECT_TRUE(
      segmented.DownloadWithThreads("http://h.invalid/f", root + "f.bin", false, -1, &window).ok);
  EXPECT_TRUE(*ReadWholeFile(root + "f.bin", 1u << 30) == fake.body);
  EXPECT_EQ(window.Received().back(), 12 << 20);
  EXPECT_EQ(fake.ranges.size(), 1u + 3u + 3u);  // the size query, three parts, three resumed cuts
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root), {}),
            std::vector<fs::path>{root + "f.bin"});
}

// A server that answers every request with a few bytes and then closes gets 15 connections per
// range, not one per byte.
TEST(DownloaderSeam, FewBytesPerConnectionFailAfterTheAttempts) {
  const std::string root = test::FreshFolder("dlfew");
  MemoryFetcher fake;
  fake.body.assign(200000, 'x');
  fake.cuts = 1000000;
  fake.cutAfter = 10;
  FetchServices s;
  s.fetcher = &fake;
  s.threadsPerFile = 1;
  s.timeouts.retryDelay = std::chrono::milliseconds(0);
  Fetcher single(s);
  EXPECT_FALSE(
      single.DownloadWithThreads("http://h.invalid/f", root + "f.bin", false, -1, nullptr).ok);
  EXPECT_EQ(fake.ranges.size(), 15u);
  EXPECT_FALSE(fs::exists(root + "f.bin"));
}

// A length beyond the free space of the target's folder is refused after the size query: no
// range is asked for and nothing is written.
TEST(DownloaderSeam, AnnouncedLengthBeyondTheFreeSpaceIsRefused) {
  const std::string root = test::FreshFolder("dlhuge");
  MemoryFetcher fake;
  fake.body.assign(1000, 'x');
  fake.announce = int64_t{1} << 60;
  FetchServices s;
  s.fetcher = &fake;
  Fetcher segmented(s);
  EXPECT_FALSE(
      segmented.DownloadWithThreads("http://h.invalid/f", root + "f.bin", false, -1, nullptr).ok);
  EXPECT_EQ(fake.ranges, std::vector<int64_t>{-1});
  EXPECT_TRUE(fs::is_empty(root));
}

// Links planted where part files and targets are created are never written through: the file they
// point at (a root-only file when the tests run as root) stays as it was.
TEST(DownloaderSeam, PlantedLinksAreNotFollowed) {
  const std::string root = test::FreshFolder("dllinks");
  fs::create_directories(root + "out");
  { std::ofstream(root + "victim", std::ios::binary) << "keep"; }
  ::chmod((root + "victim").c_str(), 0600);
  for (const char* name :
       {"seg.bin.part", "seg.bin.part0", "seg.bin.part1", "one.bin", "empty.bin"})
    fs::create_symlink(root + "victim", root + "out/" + name);
  MemoryFetcher fake;
  fake.body.assign(300000, 'x');
  FetchServices s;
  s.fetcher = &fake;
  s.timeouts.retryDelay = std::chrono::milliseconds(0);
  Fetcher segmented(s);
  EXPECT_TRUE(
      segmented.DownloadWithThreads("http://h.invalid/f", root + "out/seg.bin", false, -1, nullptr)
          .ok);
  s.threadsPerFile = 1;
  Fetcher single(s);
  EXPECT_TRUE(
      single.DownloadWithThreads("http://h.invalid/f", root + "out/one.bin", false, -1, nullptr)
          .ok);
  fake.body.clear();
  EXPECT_TRUE(
      segmented
          .DownloadWithThreads("http://h.invalid/f", root + "out/empty.bin", false, -1, nullptr)
          .ok);
  EXPECT_EQ(*ReadWholeFile(root + "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(root + "out/one.bin"));
  EXPECT_EQ(fs::file_size(root + "out/seg.bin"), 300000u);
}

// A clock that moves on by a fixed number of seconds each time it is read.
class SteppingClock final : public IClock {
public:
  explicit SteppingClock(int step) : step_(step) {}
  std::time_t Now() const override { return now_ += step_; }
  void Sleep(std::chrono::milliseconds) override {}

private:
  int step_;
  mutable std::atomic<std::time_t> now_{0};
};

class DownloaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = test::FreshFolder("dl");
    app_ = root_ + "app/";
    fs::create_directories(app_);
    SetNamedLockFolder(root_ + "run/");
    Make("");
  }

  void Make(const std::string& ini) {
    std::ofstream(app_ + "upd.ini", std::ios::binary) << "[UPDATEINFO]\nListURL=http://x/list.xml\n"
                                                      << ini;
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "cache/frelvane/";
    p.folders.runtime = root_ + "run/";
    p.prompter = &prompter_;
    config_ = std::make_unique<Config>(p);
    FetchServices s;
    s.config = config_.get();
    s.list = &list_;
    s.prompter = &prompter_;
    s.clock = &clock_;
    s.timeouts.stall = std::chrono::seconds(2);
    s.timeouts.connect = std::chrono::seconds(5);
    fetcher_ = std::make_unique<Fetcher>(s);
  }

  int AddEntry(const std::string& hash = "") {
    updatefileinfo e;
    e.name = "f.bin";
    e.version = "1";
    e.hash = hash;
    list_.Append(e);
    return list_.GetCount() - 1;
  }

  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_ + "out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_, app_;
  test::FakeClock clock_;
  test::FakePrompter prompter_;
  DownLoadList list_;
  std::unique_ptr<Config> config_;
  std::unique_ptr<Fetcher> fetcher_;
  test::FaultServer server_;
};

TEST_F(DownloaderTest, SegmentedDownloadSurvivesServerFaults) {
  const std::string data = Seeded(1000000);
  struct Case {
    const char* name;
    test::Behaviour b;
  };
  std::vector<Case> cases;
  cases.push_back({"ranges", {.body = data}});
  cases.push_back({"range-ignored", {.body = data, .honourRange = false}});
  cases.push_back({"reset-1000", {.body = data, .dropRequests = 6, .dropAfter = 1000}});
  cases.push_back({"wrong-length", {.body = data, .dropRequests = 3, .dropAfter = 40000}});
  cases.push_back({"416-then-500", {.body = data, .failRanged = 4}});
  cases.push_back({"stall",
                   {.body = data,
                    .stallRequests = 2,
                    .stallAfter = 5000,
                    .stallFor = std::chrono::milliseconds(2500)}});
  for (auto& c : cases) {
    server_.Set("/f.bin", c.b);
    server_.ResetCounters();
    ProgressTarget window;
    const std::string target = root_ + "out/f.bin";
    fs::remove_all(root_ + "out");
    fs::create_directories(root_ + "out");
    ASSERT_TRUE(fetcher_->DownloadWithThreads(server_.Url("/f.bin"), target, false, 0, &window).ok)
        << c.name;
    EXPECT_TRUE(Slurp(target) == data) << c.name;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"f.bin"}) << c.name;
    const auto received = window.Received();
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end())) << c.name;
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), 1000000) << c.name;
    EXPECT_EQ(window.Sizes(), std::vector<int64_t>{1000000}) << c.name;
    // Each part's last report is its whole length, so the block view ends full.
    const PartPlan plan = PlanParts(1000000, 8);
    std::map<int, int64_t> whole;
    for (int64_t j = 0; j < plan.partCount; ++j)
      whole[static_cast<int>(j)] = std::min(plan.partSize, 1000000 - j * plan.partSize);
    EXPECT_EQ(window.LastPartBytes(), whole) << c.name;
    EXPECT_LE(server_.maxConcurrent(), 9) << c.name;
    const auto running = window.Running();
    EXPECT_LE(*std::max_element(running.begin(), running.end()), 9) << c.name;
    EXPECT_EQ(running.back(), 0) << c.name;
  }
}

// The size is asked with HEAD, so no body is cut off and the connection stays open: the size
// query and the range of one small file, and those of the next file, go over one connection.
TEST_F(DownloaderTest, SmallFilesShareOneConnection) {
  const std::string data = Seeded(10000);
  server_.Set("/a.bin", {.body = data});
  server_.Set("/b.bin", {.body = data});
  fs::create_directories(root_ + "out");
  for (const char* name : {"/a.bin", "/b.bin"})
    ASSERT_TRUE(
        fetcher_->DownloadWithThreads(server_.Url(name), root_ + "out" + name, false, -1, nullptr)
            .ok)
        << name;
  const auto log = server_.Log();
  ASSERT_EQ(log.size(), 4u);
  for (const auto& r : log) EXPECT_EQ(r.remotePort, log.front().remotePort) << r.path << r.range;
  EXPECT_EQ(log[0].method, "HEAD");
  EXPECT_EQ(log[1].range, "bytes=0-9999");
  EXPECT_TRUE(Slurp(root_ + "out/b.bin") == data);
  // A server that refuses HEAD is asked for the size with GET.
  server_.Set("/c.bin", {.body = data, .refuseHead = true});
  server_.ResetCounters();
  EXPECT_TRUE(
      fetcher_->DownloadWithThreads(server_.Url("/c.bin"), root_ + "out/c.bin", false, -1, nullptr)
          .ok);
  EXPECT_TRUE(Slurp(root_ + "out/c.bin") == data);
  EXPECT_EQ(server_.Requests("/c.bin"), 3u);
}

TEST_F(DownloaderTest, OneFailingPartFailsTheDownloadAndLeavesNothing) {
  const std::string data = Seeded(1000000);
  server_.Set("/f.bin", {.body = data, .alwaysFailStart = 3 * 93184});
  ProgressTarget window;
  fs::create_directories(root_ + "out");
  EXPECT_FALSE(
      fetcher_->DownloadWithThreads(server_.Url("/f.bin"), root_ + "out/f.bin", false, 0, &window)
          .ok);
  EXPECT_TRUE(Leftovers().empty());
  const auto received = window.Received();
  ASSERT_FALSE(received.empty());
  EXPECT_LT(received.back(), 1000000);
  // Fifteen attempts for the failing range, then the others stop at their next block.
  std::size_t failing = 0;
  for (const auto& r : server_.Log())
    failing += r.range.rfind("bytes=" + std::to_string(3 * 93184) + "-", 0) == 0;
  EXPECT_EQ(failing, 15u);
}

// Servers that keep a range busy without real progress: each connection counts against the
// range's budget of 15, whether it ends in a close, in silence (the stall time without a byte) or
// under the low-speed floor ([Frelvane] LowSpeedBytes for LowSpeedSeconds).
// A stop request ends a fetch within a bound, whether bytes are coming or the server holds them
// back, on both roads: no further request goes out (no other range, not the plain form after the
// zipped one), nothing is left beside the target (no part file, no target, no completed file),
// and the entry's notes name no failure.
TEST_F(DownloaderTest, StopRequestEndsTheFetchAtOnceAndAsksNothingMore) {
  using namespace std::chrono_literals;
  const std::string data = Seeded(60000);  // two parts, each its own connection
  struct Case {
    const char* name;
    test::Behaviour zipped;  // the form asked for first
    bool singleStream;
  } cases[] = {
      {"bytes coming, parts", {.body = data, .dripEvery = 1ms}, false},
      {"server silent, parts",
       {.body = data, .stallRequests = 1 << 20, .stallAfter = 1000, .stallFor = 3s},
       false},
      {"bytes coming, one stream", {.body = data, .dripEvery = 1ms}, true},
  };
  fs::create_directories(root_ + "out");
  const int item = AddEntry();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/f.bin._.zip", c.zipped);
    server_.Set("/f.bin", {.body = data});
    server_.ResetCounters();
    SetEntryMessage(list_, item, "");
    StopRequest stop;
    ProgressTarget window;
    Status result;
    std::thread fetch([&] {
      result = fetcher_->FetchUpdateFile(&window, item, server_.Url("/f.bin"), root_ + "out/f.bin",
                                         c.singleStream, -1, &stop);
    });
    // The transfers are under way: both ranges of the file (one on the single-stream road).
    const std::size_t ranges = c.singleStream ? 1 : 2;
    const auto gets = [&] {
      std::size_t n = 0;
      for (const auto& r : server_.Log()) n += r.method == "GET";
      return n;
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (gets() < ranges && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    const bool running = gets() >= ranges;
    std::this_thread::sleep_for(200ms);
    const std::size_t asked = server_.Log().size();
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.Request();
    fetch.join();
    EXPECT_TRUE(running);
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 5s);
    EXPECT_EQ(result.code, StatusCode::Stopped) << result.message;
    EXPECT_EQ(server_.Log().size(), asked);
    EXPECT_EQ(server_.Requests("/f.bin"), 0u);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(list_.GetAt(item).message.find("error["), std::string::npos)
        << list_.GetAt(item).message;
  }
}

// The update check's fetches (a list, with its zipped form next, and a signature) end at the run's
// stop request, as the download does: the user closed the window while the server trickles the
// list. Nothing further is asked for (not the zipped form) and nothing is left in place.
TEST_F(DownloaderTest, ListFetchEndsAtTheRunsStopRequest) {
  using namespace std::chrono_literals;
  const std::string list = "<update>" + std::string(400, ' ') + "</update>";
  fs::create_directories(root_ + "out");
  for (const ListFetchKind kind : {ListFetchKind::List, ListFetchKind::Signature}) {
    SCOPED_TRACE(kind == ListFetchKind::List ? "list" : "signature");
    server_.Set("/l.xml", {.body = list, .dripEvery = 100ms});  // 20 s for the whole list
    server_.ResetCounters();
    StopRequest stop;
    FetchServices s = fetcher_->services();
    s.stop = &stop;
    Fetcher fetcher(s);
    bool fetched = true;
    std::thread fetch([&] {
      fetched = fetcher.ListFetcher(nullptr)(server_.Url("/l.xml"), root_ + "out/l.xml", kind);
    });
    const auto until = std::chrono::steady_clock::now() + 20s;
    const auto getting = [&] {
      for (const auto& r : server_.Log())
        if (r.method == "GET") return true;
      return false;
    };
    while (!getting() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(getting()) << "the list was never asked for";
    const std::size_t asked = server_.Log().size();
    stop.Request();
    fetch.join();
    EXPECT_FALSE(fetched);
    EXPECT_EQ(server_.Log().size(), asked);
    EXPECT_EQ(server_.Requests("/l.xml._.zip"), 0u);
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST_F(DownloaderTest, ConnectionsWithoutProgressSpendTheBudget) {
  Make("[Frelvane]\nLowSpeedBytes=1024\nLowSpeedSeconds=2\n");
  const auto request = fetcher_->BaseRequest("http://h/f");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->lowSpeedBytes, 1024);
  EXPECT_EQ(request->lowSpeedTime, std::chrono::seconds(2));
  const std::string data = Seeded(40000);  // one range
  struct Case {
    const char* name;
    test::Behaviour b;
    int attempts;
    int secondsPerLook;  // how far the clock moves each time the downloader reads it
    int connections;
  };
  const std::vector<Case> cases = {
      {"10 bytes then close", {.body = data, .dropRequests = 1 << 20, .dropAfter = 10}, 15, 0, 15},
      {"1000 bytes then silence",
       {.body = data,
        .stallRequests = 1 << 20,
        .stallAfter = 1000,
        .stallFor = std::chrono::milliseconds(4000)},
       15,
       0,
       15},
      // 4 bytes a second never stalls, but stays under the floor; two attempts show the rule.
      {"2 bytes every 500 ms",
       {.body = data, .dripEvery = std::chrono::milliseconds(500)},
       2,
       0,
       2},
      // The range's time without progress ([Frelvane] FileGiveUpSeconds=300) ends the attempts
      // long before the fifteenth: the clock reads 100, 200, 300, 400 s after the start.
      {"10 bytes then close, slowly",
       {.body = data, .dropRequests = 1 << 20, .dropAfter = 10},
       15,
       100,
       3},
  };
  fs::create_directories(root_ + "out");
  for (const auto& c : cases) {
    Make(
        "[Frelvane]\nLowSpeedBytes=1024\nLowSpeedSeconds=2\nFileGiveUpSeconds=300\n"
        "Log=dl.log\n");
    SteppingClock clock(c.secondsPerLook);
    FetchServices s = fetcher_->services();
    s.timeouts.stall = std::chrono::seconds(1);
    s.timeouts.attempts = c.attempts;
    s.clock = &clock;
    Fetcher fetcher(s);
    server_.Set("/f.bin", c.b);
    server_.ResetCounters();
    EXPECT_FALSE(
        fetcher.DownloadWithThreads(server_.Url("/f.bin"), root_ + "out/f.bin", false, 0, nullptr)
            .ok)
        << c.name;
    // The size query, then the range's connections.
    EXPECT_EQ(server_.Requests("/f.bin"), 1u + c.connections) << c.name;
    EXPECT_TRUE(Leftovers().empty()) << c.name;
    const std::string log = ReadWholeFile(app_ + "dl.log").value_or("");
    EXPECT_EQ(log.find("FileGiveUpSeconds") != std::string::npos, c.secondsPerLook > 0) << c.name;
    fs::remove(app_ + "dl.log");
  }
}

TEST_F(DownloaderTest, LengthsAndTheSingleStreamRoad) {
  fs::create_directories(root_ + "out");
  const std::string target = root_ + "out/f.bin";
  // An announced empty file is an empty file, on both roads.
  server_.Set("/empty", {.body = ""});
  EXPECT_TRUE(fetcher_->DownloadWithThreads(server_.Url("/empty"), target, false, 0, nullptr).ok);
  EXPECT_EQ(Slurp(target), "");
  EXPECT_TRUE(fetcher_->DownloadWithThreads(server_.Url("/empty"), target, true, 0, nullptr).ok);
  EXPECT_EQ(Slurp(target), "");
  // No length: the segmented road cannot plan parts; one stream reads to a clean end.
  const std::string data = Seeded(200000);
  server_.Set("/chunked", {.body = data, .chunked = true});
  EXPECT_FALSE(
      fetcher_->DownloadWithThreads(server_.Url("/chunked"), target, false, 0, nullptr).ok);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fetcher_->DownloadWithThreads(server_.Url("/chunked"), target, true, 0, nullptr).ok);
  EXPECT_TRUE(Slurp(target) == data);
  server_.Set("/cut", {.body = data, .chunked = true, .truncateAt = 70000});
  EXPECT_FALSE(fetcher_->DownloadWithThreads(server_.Url("/cut"), target, true, 0, nullptr).ok);
  EXPECT_FALSE(fs::exists(target));
  // One stream that resumes (one thread per file): the connection drops and the resumed request
  // gets the whole file with 200, whose first bytes are skipped. A whole reply shorter than the
  // bytes already held completes nothing.
  FetchServices oneThread = fetcher_->services();
  oneThread.threadsPerFile = 1;
  Fetcher single(oneThread);
  server_.Set(
      "/resumed",
      {.body = data, .honourRange = false, .chunked = true, .dropRequests = 1, .dropAfter = 70000});
  EXPECT_TRUE(single.DownloadWithThreads(server_.Url("/resumed"), target, false, 0, nullptr).ok);
  EXPECT_TRUE(Slurp(target) == data);
  EXPECT_EQ(server_.Requests("/resumed"), 2u);
  server_.Set("/shorter", {.body = data,
                           .chunked = true,
                           .dropRequests = 1,
                           .dropAfter = 70000,
                           .rangedBody = std::string("short")});
  EXPECT_FALSE(single.DownloadWithThreads(server_.Url("/shorter"), target, false, 0, nullptr).ok);
  EXPECT_FALSE(fs::exists(target));
  // Error statuses on the whole-file road fail at once.
  EXPECT_FALSE(fetcher_->DownloadWithThreads(server_.Url("/missing"), target, true, 0, nullptr).ok);
  EXPECT_EQ(server_.Requests("/missing"), 1u);
  // A name the server only knows percent-encoded is fetched through that form.
  server_.Set("/a b+c.bin", {.body = data});  // the server sees the decoded path
  EXPECT_TRUE(
      fetcher_->DownloadWithThreads(server_.Url("/a b+c.bin"), target, false, 0, nullptr).ok);
  EXPECT_TRUE(Slurp(target) == data);
}

TEST_F(DownloaderTest, ZippedFormFirstThenPlain) {
  const std::string data = Seeded(120000);
  const int item = AddEntry("sha256:" + Sha256(data));
  fs::create_directories(root_ + "out");
  const std::string target = root_ + "out/f.bin";
  // No zipped form: one error note, then the plain file under its completed name.
  server_.Set("/f.bin", {.body = data});
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, item, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(Slurp(target + "_") == data);
  EXPECT_EQ(list_.GetAt(item).message,
            "error[" + server_.Url("/f.bin._.zip") + "]\ndone[" + server_.Url("/f.bin") + "]\n");
  fs::remove(target + "_");
  // A zipped form that does not unpack (158 bytes of garbage): the plain form is fetched.
  SetEntryMessage(list_, item, "");
  server_.Set("/f.bin._.zip", {.body = std::string(158, 'z')});
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, item, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(Slurp(target + "_") == data);
  EXPECT_NE(list_.GetAt(item).message.find("unzip error["), std::string::npos);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"f.bin_"});
  fs::remove(target + "_");
  // A good zipped form is unpacked; with UnZip=0 it stays zipped.
  server_.Set("/f.bin._.zip", {.body = ZipOf("f.bin", data)});
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, item, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(Slurp(target + "_") == data);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"f.bin_"});
  fs::remove(target + "_");
  Make("[Frelvane]\nUnZip=0\n");
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, item, server_.Url("/f.bin"), target).ok);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"f.bin._.zip"});
}

// What a fetch may put on the disk is bounded: a list larger than [Frelvane] MaxListMiB (announced,
// or sent without a length) and an unpacked item beyond [Frelvane] MaxUnpackRatio times its archive
// are stopped and removed, each with a log line.
TEST_F(DownloaderTest, SizeBoundsStopAndRemove) {
  Make("[Frelvane]\nMaxListMiB=1\nLog=upd.log\n");
  fs::create_directories(root_ + "out");
  const std::string big = "<update>" + std::string(1200000, ' ') + "</update>";
  server_.Set("/announced.xml", {.body = big});
  server_.Set("/chunked.xml", {.body = big, .chunked = true});
  EXPECT_FALSE(fetcher_->ListFetcher(nullptr)(server_.Url("/announced.xml"), root_ + "out/l.xml",
                                              ListFetchKind::List));
  EXPECT_EQ(server_.Requests("/announced.xml"), 1u);  // the size query only
  FetchServices oneThread = fetcher_->services();
  oneThread.threadsPerFile = 1;
  Fetcher single(oneThread);
  EXPECT_FALSE(single.ListFetcher(nullptr)(server_.Url("/chunked.xml"), root_ + "out/l.xml",
                                           ListFetchKind::List));
  EXPECT_TRUE(Leftovers().empty());
  const std::string log = Slurp(app_ + "upd.log");
  // Both name the setting that bounds them.
  EXPECT_NE(log.find("announces 1200017 bytes, more than the 1 MiB [Frelvane] MaxListMiB takes: "
                     "refused."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("sends more than the 1 MiB [Frelvane] MaxListMiB takes: stopped."),
            std::string::npos)
      << log;

  // 3 MB of zeros pack into a few KB: far beyond 100 times the archive.
  const std::string zeros(3000000, '\0');
  const int item = AddEntry("sha256:" + Sha256(zeros));
  server_.Set("/z.bin._.zip", {.body = ZipOf("z.bin", zeros)});
  EXPECT_FALSE(fetcher_->FetchFile(nullptr, item, server_.Url("/z.bin"), root_ + "out/z.bin").ok);
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_NE(Slurp(app_ + "upd.log").find("expands past"), std::string::npos);
  Make("[Frelvane]\nMaxUnpackRatio=0\n");
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, item, server_.Url("/z.bin"), root_ + "out/z.bin").ok);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"z.bin_"});
}

TEST_F(DownloaderTest, ListFetchFollowsTheFormThatWorked) {
  fs::create_directories(root_ + "out");
  const std::string target = root_ + "out/list.xml";
  server_.Set("/list.xml", {.body = "<update/>"});
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, -1, server_.Url("/list.xml"), target).ok);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "ListFileZip"), "0");
  EXPECT_EQ(server_.Requests("/list.xml._.zip"), 0u);  // ListFileZip absent: plain first
  server_.Set("/list.xml._.zip", {.body = ZipOf("list.xml", "<update/>")});
  server_.Set("/list.xml", {.body = "", .status = 404});
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, -1, server_.Url("/list.xml"), target).ok);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "ListFileZip"), "1");
  EXPECT_EQ(Slurp(target), "<update/>");
  const auto state = ReadWholeFile(config_->GetListStateIniPath());
  ASSERT_TRUE(state.has_value());
  EXPECT_NE(state->find("ListFileZip=1"), std::string::npos);
  server_.ResetCounters();
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, -1, server_.Url("/list.xml"), target).ok);
  EXPECT_EQ(server_.Log().front().path, "/list.xml._.zip");
}

TEST_F(DownloaderTest, CompletedFileIsKeptOnlyWhenItsHashMatches) {
  const std::string data = Seeded(70000);
  fs::create_directories(root_ + "out");
  const std::string target = root_ + "out/f.bin";
  server_.Set("/f.bin", {.body = data});
  const int good = AddEntry("sha256:" + Sha256(data));
  std::ofstream(target + "_", std::ios::binary) << data;
  ProgressTarget window;
  EXPECT_TRUE(fetcher_->FetchFile(&window, good, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(server_.Log().empty());
  EXPECT_EQ(window.Sizes(), std::vector<int64_t>{70000});
  EXPECT_EQ(window.Received(), std::vector<int64_t>{70000});
  // A stale file under the completed name is fetched again.
  std::ofstream(target + "_", std::ios::binary) << "stale";
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, good, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(Slurp(target + "_") == data);
  // A server whose file does not match the list's hash fails the fetch.
  fs::remove(target + "_");
  const int bad = AddEntry("sha256:" + Sha256("something else"));
  EXPECT_FALSE(fetcher_->FetchFile(nullptr, bad, server_.Url("/f.bin"), target).ok);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DownloaderTest, ProxySettings) {
  fs::create_directories(root_ + "out");
  const std::string target = root_ + "out/f.bin";
  // A bad value is shown once and nothing is requested.
  Make("[Frelvane]\nProxy=nohostport\n");
  EXPECT_FALSE(fetcher_->FetchFile(nullptr, -1, server_.Url("/f.bin"), target).ok);
  EXPECT_EQ(prompter_.asked, std::vector<std::string>{"The proxy set error!"});
  EXPECT_FALSE(fetcher_->DownloadWithThreads(server_.Url("/f.bin"), target, false, -1, nullptr).ok);
  EXPECT_TRUE(server_.Log().empty());
  // The fake proxy demands credentials; the password holds a comma.
  test::FaultServer proxy;
  proxy.Set("/f.bin", {.body = "via proxy"});
  unsigned char b64[64];
  const std::string userPass = "bob:pa,ss";
  EVP_EncodeBlock(b64, reinterpret_cast<const unsigned char*>(userPass.data()),
                  static_cast<int>(userPass.size()));
  proxy.RequireProxyAuth(reinterpret_cast<char*>(b64));
  Make("[Frelvane]\nProxy=127.0.0.1:" + std::to_string(proxy.port()) + "\nProxyUser=bob,pa,ss\n");
  EXPECT_TRUE(fetcher_->FetchFile(nullptr, -1, "http://example.invalid/f.bin", target).ok);
  EXPECT_EQ(Slurp(target), "via proxy");
  bool sawCredentials = false;
  for (const auto& r : proxy.Log())
    sawCredentials = sawCredentials ||
                     r.proxyAuthorization == std::string("Basic ") + reinterpret_cast<char*>(b64);
  EXPECT_TRUE(sawCredentials);
}

TEST_F(DownloaderTest, OnlyHttpAndHttps) {
  Make("[Frelvane]\nLog=dl.log\n");
  fs::create_directories(root_ + "out");
  std::ofstream(root_ + "secret", std::ios::binary) << "secret";
  const std::string file = "file://" + root_ + "secret";
  EXPECT_FALSE(fetcher_->DownloadWithThreads(file, root_ + "out/f", false, -1, nullptr).ok);
  EXPECT_FALSE(fetcher_->DownloadWithThreads(file, root_ + "out/f", true, -1, nullptr).ok);
  // Redirects too.
  server_.Set("/r", {.body = "", .location = file});
  EXPECT_FALSE(
      fetcher_->DownloadWithThreads(server_.Url("/r"), root_ + "out/f", false, -1, nullptr).ok);
  EXPECT_FALSE(
      fetcher_->DownloadWithThreads(server_.Url("/r"), root_ + "out/f", true, -1, nullptr).ok);
  EXPECT_TRUE(Leftovers().empty());
  // The log says why: the redirect and the rule it broke.
  const std::string log = ReadWholeFile(app_ + "dl.log").value_or("");
  EXPECT_NE(log.find("the redirect from " + server_.Url("/r") + " to " + file + " is refused"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace frelvane

namespace frelvane {
namespace {

TEST_F(DownloaderTest, RealServerOnLoopback) {
  test::NginxServer nginx(test::FreshFolder("nginx"));
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  const std::string data = Seeded(3'000'000, 11);
  std::ofstream(nginx.www() + "big.bin", std::ios::binary) << data;
  const int item = AddEntry("sha256:" + Sha256(data));
  fs::create_directories(root_ + "out");
  ProgressTarget window;
  ASSERT_TRUE(fetcher_->FetchFile(&window, item, nginx.Url("/big.bin"), root_ + "out/big.bin").ok);
  EXPECT_TRUE(Slurp(root_ + "out/big.bin_") == data);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"big.bin_"});
  EXPECT_EQ(window.Received().back(), 3'000'000);
  EXPECT_NE(list_.GetAt(item).message.find("error[" + nginx.Url("/big.bin._.zip") + "]"),
            std::string::npos);
}

}  // namespace
}  // namespace frelvane

namespace frelvane {
namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void MakeSelfSigned(const std::string& certificate, const std::string& key) {
  EVP_PKEY* pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* x = X509_new();
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  X509_gmtime_adj(X509_getm_notBefore(x), 0);
  X509_gmtime_adj(X509_getm_notAfter(x), 3600);
  X509_set_pubkey(x, pkey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_sign(x, pkey, EVP_sha256());
  FILE* f = std::fopen(certificate.c_str(), "w");
  PEM_write_X509(f, x);
  std::fclose(f);
  f = std::fopen(key.c_str(), "w");
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(x);
  EVP_PKEY_free(pkey);
}

TEST_F(DownloaderTest, UntrustedCertificateIsRefused) {
  const std::string dir = test::FreshFolder("tls");
  MakeSelfSigned(dir + "cert.pem", dir + "key.pem");
  test::NginxServer nginx(dir + "nginx/", dir + "cert.pem", dir + "key.pem");
  if (!nginx.available()) GTEST_SKIP() << "nginx is not available";
  std::ofstream(nginx.www() + "f.bin", std::ios::binary) << "payload";
  // The server does answer a client that skips the check.
  std::string body;
  CURL* curl = curl_easy_init();
  const std::string url = nginx.Url("/f.bin");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) -> size_t {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
      });
  ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
  curl_easy_cleanup(curl);
  ASSERT_EQ(body, "payload");
  fs::create_directories(root_ + "out");
  EXPECT_FALSE(fetcher_->FetchFile(nullptr, -1, nginx.Url("/f.bin"), root_ + "out/f.bin").ok);
  EXPECT_FALSE(
      fetcher_->DownloadWithThreads(nginx.Url("/f.bin"), root_ + "out/f.bin", true, -1, nullptr)
          .ok);
  EXPECT_TRUE(Leftovers().empty());
}

}  // namespace
}  // namespace frelvane

namespace frelvane {
namespace {

TEST_F(DownloaderTest, UpdateCheckOverLoopbackWithSignedLists) {
  const test::ListSigner signer;
  const auto sign = [&signer](const std::string& message) { return signer.Sign(message); };
  const std::string list =
      "<update><file path=\"a.dll\" ver=\"2\"/><include>s.xml</include></update>";
  const std::string sub = "<update><file path=\"b.dll\" ver=\"2\"/></update>";
  server_.Set("/u/list.xml", {.body = list});
  server_.Set("/u/list.xml.sig", {.body = sign(list)});
  server_.Set("/u/s.xml", {.body = sub});
  server_.Set("/u/s.xml.sig", {.body = sign(sub)});
  Make("");  // then the ini names the loopback list
  std::ofstream(app_ + "upd.ini", std::ios::binary)
      << "[UPDATEINFO]\nListURL=" << server_.Url("/u/list.xml")
      << "\nListPublicKey=" << signer.PublicKey() << "\n";
  CheckServices s;
  s.config = config_.get();
  s.list = &list_;
  s.folders.appDir = app_;
  s.prompter = &prompter_;
  s.fetch = fetcher_->ListFetcher(nullptr);
  UpdateCheck check(s);
  check.CheckThreadProc(nullptr);
  EXPECT_EQ(list_.GetState(), 3);
  ASSERT_EQ(list_.GetCount(), 2);
  EXPECT_EQ(list_.GetAt(1).name, "b.dll");
  // Signatures are fetched plainly; the list's form setting follows the list alone.
  EXPECT_EQ(server_.Requests("/u/list.xml.sig._.zip"), 0u);
  EXPECT_EQ(config_->GetIniValue("Frelvane", "ListFileZip"), "0");

  // A signature that does not match fails the check.
  server_.Set("/u/s.xml.sig", {.body = std::string(64, 'x')});
  list_.SetStateDirect(0);
  check.CheckThreadProc(nullptr);
  EXPECT_EQ(list_.GetState(), 2);
  EXPECT_EQ(list_.GetCount(), 0);
}

}  // namespace
}  // namespace frelvane
