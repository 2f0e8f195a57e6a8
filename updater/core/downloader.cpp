// Segmented HTTP downloader over libcurl.
#include "updater/core/downloader.hpp"

#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/ziparchive.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace frelvane {

namespace {

std::atomic<int> g_lastDownloadId{0};

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    size -= static_cast<std::size_t>(w);
  }
  return true;
}

// "Content-Range: bytes N-M/T" -> N; -1 when absent or malformed.
int64_t ContentRangeStart(std::string_view header) {
  const auto colon = header.find(':');
  if (colon == std::string_view::npos) return -1;
  std::string value = Trim(header.substr(colon + 1));
  if (!StartsWith(ToLowerAscii(value), "bytes ")) return -1;
  value = Trim(std::string_view(value).substr(6));
  int64_t start = -1;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), start);
  if (r.ec != std::errc() || r.ptr == value.data() || r.ptr == value.data() + value.size() ||
      *r.ptr != '-')
    return -1;
  return start;
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

PartPlan PlanParts(int64_t size, int threadsPerFile) {
  PartPlan plan;
  if (threadsPerFile < 1) threadsPerFile = 1;
  int64_t p = ((size / threadsPerFile) * 3 / 4) / 1024 * 1024;
  if (p < kMinPartSize) p = kMinPartSize;
  plan.partSize = p;
  plan.partCount = size <= 0 ? 1 : size / p + (size % p ? 1 : 0);
  return plan;
}

std::string UrlEncode(std::string_view url) {
  static const std::string_view alwaysEscaped = " \"<>#{}|\\^~[]`+";
  static const std::string_view kept = "$&+,./:;=?@-_!*()'%";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c != '%' && alwaysEscaped.find(ch) == std::string_view::npos &&
        (alnum || kept.find(ch) != std::string_view::npos)) {
      out += ch;
    } else {
      // Non-ASCII bytes are the UTF-8 form of their character, so escaping each byte escapes the
      // character's UTF-8 sequence.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool UnzipFirstItem(const std::string& zipPath, const std::string& target) {
  if (Exists(target) && ::unlink(target.c_str()) != 0) return false;
  ZipReader reader;
  if (!reader.Open(zipPath)) return false;
  if (reader.Count() < 1) return false;
  if (!reader.ExtractTo(0, target)) {
    ::unlink(target.c_str());
    return false;
  }
  return true;
}

// Shared state of one download's part threads.
struct CSegmentDownloader::Download {
  Download(Fetcher& f, int id, int64_t total, int item, INotifyTarget* window, int parts)
      : fetcher(f),
        id(id),
        total(total),
        item(item),
        window(window),
        partBytes(static_cast<std::size_t>(parts)) {}
  Fetcher& fetcher;
  int id;
  int64_t total;  // 0 on the single-stream road until the reply announced a length
  int item;
  INotifyTarget* window;
  std::atomic<bool> failed{false};
  std::atomic<int> running{0};
  // Part threads signal their end here, so the starter never sleeps longer than needed.
  std::mutex runMutex;
  std::condition_variable runChanged;

  void PartEnded() {
    {
      std::lock_guard lock(runMutex);
      --running;
    }
    runChanged.notify_all();
  }
  // Waits until pred holds or the time passed.
  template <typename Pred>
  void WaitFor(std::chrono::milliseconds time, Pred pred) {
    std::unique_lock lock(runMutex);
    runChanged.wait_for(lock, time, pred);
  }

  // Progress, coalesced: byte counts go out at most every 50 ms, always in the order counted.
  std::mutex progressMutex;
  int64_t received = 0;
  std::vector<int64_t> partBytes;
  std::chrono::steady_clock::time_point lastSent{};

  void Report(int64_t delta, int part, bool force) {
    std::lock_guard lock(progressMutex);
    const int64_t cap = total > 0 ? total : INT64_MAX;
    received = std::clamp<int64_t>(received + delta, 0, cap);
    if (part >= 0 && static_cast<std::size_t>(part) < partBytes.size()) {
      auto& p = partBytes[static_cast<std::size_t>(part)];
      p = std::clamp<int64_t>(p + delta, 0, cap);
    }
    const auto now = std::chrono::steady_clock::now();
    if (!window || (!force && now - lastSent < std::chrono::milliseconds(50))) return;
    lastSent = now;
    window->OnBytesReceived(item, received);
    if (part >= 0 && static_cast<std::size_t>(part) < partBytes.size()) {
      window->OnPartBytes(item, part, partBytes[static_cast<std::size_t>(part)]);
    }
  }
};

namespace {

// One range transfer: the state the write callback counts with.
struct RangeTransfer {
  CSegmentDownloader::Download* d = nullptr;
  int fd = -1;
  int part = 0;
  bool wholeFile = false;  // length unknown at the start: taken from the reply
  bool lengthKnown = false;
  int64_t remaining = 0;  // bytes still wanted (when lengthKnown)
  int64_t expected = 0;
  int64_t written = 0;
  // Per attempt.
  int64_t resume = 0;
  int64_t discard = 0;
  int64_t contentRangeStart = -1;
  bool validated = false;
  bool badReply = false;  // this attempt failed; another may follow
  bool fatal = false;     // the range fails now
  bool gotBytes = false;
  CURL* curl = nullptr;
};

// Checks the reply once its headers are in: the status and, for a resumed range, where the
// bytes start.
void Validate(RangeTransfer& r) {
  r.validated = true;
  long status = 0;
  curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &status);
  if (r.resume > 0) {
    if (status == 206 && r.contentRangeStart == r.resume) return;
    if (status == 200) {
      r.discard = r.resume;  // the server ignored the range
      return;
    }
    r.badReply = true;
    return;
  }
  const bool ok = status == 200 || (status == 206 && r.contentRangeStart == 0);
  if (!r.wholeFile) {
    if (!ok) r.badReply = true;
    return;
  }
  if (!ok) {
    r.fatal = true;  // 404 or any other status on the whole-file road
    return;
  }
  if (!r.lengthKnown) {
    curl_off_t length = -1;
    curl_easy_getinfo(r.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) {
      r.lengthKnown = true;
      r.remaining = r.expected = length;
      {
        std::lock_guard lock(r.d->progressMutex);
        r.d->total = length;
      }
      if (r.d->window) {
        r.d->window->OnFileSize(r.d->item, length);
        r.d->window->OnPartSize(r.d->item, 0, length);
        r.d->window->OnRangeThreads(r.d->item, 1);
      }
    }
  }
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<RangeTransfer*>(user);
  const std::string_view line(data, size * count);
  if (StartsWith(line, "HTTP/")) r.contentRangeStart = -1;  // a new response (after a redirect)
  if (line.size() > 14 && EqualsNoCase(line.substr(0, 14), "content-range:"))
    r.contentRangeStart = ContentRangeStart(line);
  return size * count;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<RangeTransfer*>(user);
  std::size_t n = size * count;
  if (!r.validated) Validate(r);
  if (r.badReply || r.fatal || r.d->failed.load()) return 0;
  if (r.discard > 0) {
    const auto skip =
        static_cast<std::size_t>(std::min<int64_t>(r.discard, static_cast<int64_t>(n)));
    r.discard -= static_cast<int64_t>(skip);
    data += skip;
    n -= skip;
  }
  if (n == 0) return size * count;
  std::size_t take = n;
  if (r.lengthKnown)
    take = static_cast<std::size_t>(std::min<int64_t>(r.remaining, static_cast<int64_t>(n)));
  if (take > 0) {
    if (!WriteAll(r.fd, data, take)) {
      r.fatal = true;  // a failed write fails the range
      return 0;
    }
    r.written += static_cast<int64_t>(take);
    if (r.lengthKnown) r.remaining -= static_cast<int64_t>(take);
    r.gotBytes = true;
    r.d->Report(static_cast<int64_t>(take), r.part, false);
  }
  // The range is complete: end this connection.
  if (r.lengthKnown && r.remaining == 0) return 0;
  return size * count;
}

}  // namespace

Fetcher::Fetcher(FetchServices services) : s_(std::move(services)) {
  GlobalInit();
  if (!s_.clock) s_.clock = &systemClock_;
  if (s_.threadsPerFile < 1) s_.threadsPerFile = 1;
}

ListFetch Fetcher::ListFetcher(INotifyTarget* window) {
  return [this, window](const std::string& url, const std::string& target, ListFetchKind kind) {
    if (kind == ListFetchKind::Signature) {
      CreateDirectoryChain(target);
      return ProxyUsable(false) && DownloadWithThreads(url, target, false, -1, nullptr) == 0;
    }
    return FetchUpdateFile(window, -1, url, target, false) == 0;
  };
}

bool Fetcher::ProxyUsable(bool show) {
  const std::string proxy = s_.config ? s_.config->GetIniValue("Frelvane", "Proxy") : std::string();
  if (proxy.empty()) return true;
  std::vector<std::string> fields;
  if (SplitString(proxy, ':', fields) >= 2 && !fields[0].empty() && !fields[1].empty()) return true;
  if (show && s_.prompter)
    s_.prompter->ShowMessage(Language().Translate("MAIN", "The proxy set error!"), "Frelvane");
  if (s_.config) s_.config->WriteLog("The proxy set error!");
  return false;
}

std::string Fetcher::Note(const char* key, const std::string& arg) const {
  return Language().Format("MAIN", key, {ScrubUrlUserinfo(arg)});
}

void Fetcher::AppendNote(int item, const char* key, const std::string& arg) {
  if (item < 0 || !s_.list) return;
  AppendEntryMessage(*s_.list, item, Note(key, arg));
}

int Fetcher::DownloadWithThreads(const std::string& url, const std::string& target,
                                 bool singleStream, int item, INotifyTarget* window) {
  CSegmentDownloader downloader(*this, s_.threadsPerFile);
  const bool ok = downloader.DownloadFile(url, target, singleStream, item, window);
  if (ok) {
    ::chmod(target.c_str(), 0644);
    return 0;
  }
  ::unlink(target.c_str());
  return 1;
}

int Fetcher::FetchUpdateFile(INotifyTarget* window, int item, const std::string& url,
                             const std::string& target, bool singleStream) {
  Config* config = s_.config;
  const std::string hash = item >= 0 && s_.list ? s_.list->GetAt(item).hash : std::string();
  const std::string completed = target + kCompletedSuffix;
  if (item >= 0 && Exists(completed)) {
    if (FileMatchesHash(completed, hash)) {
      const int64_t size = FileSize(completed);
      if (window) {
        window->OnFileSize(item, size);
        window->OnBytesReceived(item, size);
      }
      return 0;
    }
    if (config)
      config->WriteLog("The downloaded file " + completed +
                       " does not match its hash; fetched again.");
    ::unlink(completed.c_str());
  }
  if (!ProxyUsable(true)) {
    AppendNote(item, "error[%s]", url);
    return 1;
  }
  CreateDirectoryChain(target);
  bool zipped = true;
  if (item < 0) zipped = config && config->GetIniBool("Frelvane", "ListFileZip", "0");
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string u = zipped ? url + kZipSuffix : url;
    const std::string t = zipped ? target + kZipSuffix : target;
    if (DownloadWithThreads(u, t, singleStream, item, window) != 0) {
      AppendNote(item, "error[%s]", u);
      zipped = !zipped;
      ::unlink(t.c_str());
      continue;
    }
    if (item < 0 && config) {
      const std::string value = zipped ? "1" : "0";
      if (config->GetIniValue("Frelvane", "ListFileZip") != value)
        config->WriteIniValue("Frelvane", "ListFileZip", &value);
    }
    AppendNote(item, "done[%s]", u);
    if (!zipped) {
      if (!FileMatchesHash(target, hash)) {
        if (config)
          config->WriteLog("The file fetched from " + ScrubUrlUserinfo(u) +
                           " does not match its hash.");
        AppendNote(item, "error[%s]", u);
        ::unlink(target.c_str());
        zipped = !zipped;
        continue;
      }
      if (item >= 0 &&
          !MoveFileWithRetry(target, completed, config ? config->fileSystem() : FileSystem::Real(),
                             *s_.clock)) {
        AppendNote(item, "error[%s]", u);
        ::unlink(target.c_str());
        zipped = !zipped;
        continue;
      }
      return 0;
    }
    const bool unzip = item < 0 || !config || config->GetIniBool("Frelvane", "UnZip", "1");
    if (unzip) {
      bool ok = UnzipFirstItem(t, target) && FileMatchesHash(target, hash);
      if (ok && item >= 0) {
        ok = MoveFileWithRetry(target, completed,
                               config ? config->fileSystem() : FileSystem::Real(), *s_.clock);
      }
      if (ok) {
        AppendNote(item, "unzip ok[%s]", t);
        ::unlink(t.c_str());
        return 0;
      }
      AppendNote(item, "unzip error[%s]", t);
      ::unlink(t.c_str());
      ::unlink(target.c_str());
      zipped = false;
      continue;
    }
    // The archive stays for the upgrade tasks to unpack.
    if (Exists(target))
      MoveFileWithRetry(target, completed, config ? config->fileSystem() : FileSystem::Real(),
                        *s_.clock);
    return 0;
  }
  return 1;
}

CSegmentDownloader::CSegmentDownloader(Fetcher& fetcher, int threadsPerFile)
    : fetcher_(fetcher),
      id_(++g_lastDownloadId),
      threadsPerFile_(threadsPerFile < 1 ? 1 : threadsPerFile) {}

namespace {

// A fresh easy handle with the options every request shares.
std::unique_ptr<CURL, CurlFree> NewHandle(Fetcher& fetcher, const std::string& url,
                                          curl_slist* headers) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return curl;
  CURL* c = curl.get();
  const FetchServices& s = fetcher.services();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(s.timeouts.connect.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.timeouts.stall.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "frelvane");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (s.config) {
    const std::string proxy = s.config->GetIniValue("Frelvane", "Proxy");
    if (!proxy.empty()) {
      std::vector<std::string> fields;
      // A bad value gives no handle: the request fails (FetchUpdateFile shows it once up front).
      if (SplitString(proxy, ':', fields) < 2 || fields[0].empty() || fields[1].empty())
        return nullptr;
      const std::string address = "http://" + fields[0] + ":" + fields[1];
      curl_easy_setopt(c, CURLOPT_PROXY, address.c_str());
      const std::string user = s.config->GetIniValue("Frelvane", "ProxyUser");
      if (!user.empty()) {
        const auto comma = user.find(',');
        const std::string name = user.substr(0, comma);
        const std::string password =
            comma == std::string::npos ? std::string() : user.substr(comma + 1);
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, name.c_str());
        if (comma != std::string::npos)
          curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, password.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
      }
    }
  }
  return curl;
}

curl_slist* NoCacheHeaders() {
  curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
  return curl_slist_append(list, "Pragma: no-cache");
}

}  // namespace

int64_t CSegmentDownloader::QuerySize(const std::string& url) {
  std::unique_ptr<curl_slist, SlistFree> headers(NoCacheHeaders());
  auto curl = NewHandle(fetcher_, url, headers.get());
  if (!curl) return -1;
  // The body is not wanted: the first byte of it ends the request.
  curl_easy_setopt(
      curl.get(), CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
  const CURLcode rc = curl_easy_perform(curl.get());
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR) return -1;
  if (status != 200 && status != 206) return -1;
  curl_off_t length = -1;
  curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length < 0 ? -2 : static_cast<int64_t>(length);
}

bool CSegmentDownloader::DownloadRangeToFile(Download& d, const std::string& fileName,
                                             int partIndex, int64_t offset, int64_t length,
                                             bool noRetry) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    d.failed = true;
    return false;
  }
  const DownloadTimeouts& timeouts = fetcher_.services().timeouts;
  RangeTransfer r;
  r.d = &d;
  r.fd = fd;
  r.part = partIndex;
  if (offset < 0) offset = 0;
  r.wholeFile = length <= 0;
  r.lengthKnown = !r.wholeFile;
  r.remaining = r.expected = r.wholeFile ? 0 : length;
  std::unique_ptr<curl_slist, SlistFree> headers(NoCacheHeaders());
  int attempts = 0;
  bool ok = false;
  while (true) {
    if (d.failed.load()) break;
    if (++attempts > timeouts.attempts) break;
    r.resume = offset + r.written;
    r.discard = 0;
    r.contentRangeStart = -1;
    r.validated = r.badReply = r.fatal = r.gotBytes = false;
    auto curl = NewHandle(fetcher_, url_, headers.get());
    if (!curl) break;
    r.curl = curl.get();
    const std::string range = std::to_string(r.resume) + "-";
    if (r.resume > 0) curl_easy_setopt(r.curl, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(r.curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(r.curl, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(r.curl, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(r.curl, CURLOPT_WRITEDATA, &r);
    const CURLcode rc = curl_easy_perform(r.curl);
    long status = 0;
    curl_easy_getinfo(r.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!r.validated && status != 0) Validate(r);  // a reply without a body
    r.curl = nullptr;
    if (r.fatal) break;
    if (!r.badReply && r.validated) {
      if (r.lengthKnown && r.remaining == 0 && r.discard == 0) {
        ok = true;
        break;
      }
      // No announced length: only a clean end of the reply completes the file, and a whole-file
      // reply to a resumed request must first have given back every byte already held.
      if (!r.lengthKnown && rc == CURLE_OK && r.discard == 0) {
        ok = true;
        break;
      }
    }
    if (r.gotBytes) attempts = 0;
    if (noRetry) break;
    std::this_thread::sleep_for(timeouts.retryDelay);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    d.failed = true;
    d.Report(-r.written, partIndex, true);  // this range's bytes leave the totals
  }
  return ok;
}

bool CSegmentDownloader::DownloadSingleStream(const std::string& url, const std::string& target,
                                              bool noRetry, int item, INotifyTarget* window) {
  url_ = url;
  Download d(fetcher_, id_, 0, item, window, 1);
  const bool ok = DownloadRangeToFile(d, target, 0, 0, 0, noRetry);
  if (!ok) ::unlink(target.c_str());
  if (ok && window) {
    const int64_t size = FileSize(target);
    window->OnBytesReceived(item, size);
  }
  return ok;
}

bool CSegmentDownloader::DownloadFile(const std::string& url, const std::string& target,
                                      bool singleStream, int item, INotifyTarget* window) {
  url_ = url;
  if (threadsPerFile_ < 2 || singleStream)
    return DownloadSingleStream(url, target, singleStream, item, window);
  target_ = target;
  size_ = QuerySize(url);
  if (size_ == -1) {
    const std::string encoded = UrlEncode(url);
    if (encoded != url) {
      const int64_t s = QuerySize(encoded);
      if (s >= 0 || s == -2) {
        size_ = s;
        url_ = encoded;
      }
    }
  }
  if (size_ < 0) {
    ::unlink(target.c_str());
    return false;
  }
  if (size_ == 0) {
    // An announced empty file.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    ::close(fd);
    if (window) {
      window->OnFileSize(item, 0);
      window->OnBytesReceived(item, 0);
    }
    return true;
  }
  const PartPlan plan = PlanParts(size_, threadsPerFile_);
  partCount_ = plan.partCount;
  if (window) {
    window->OnFileSize(item, size_);
    window->OnPartSize(item, 0, plan.partSize);
  }
  Download d(fetcher_, id_, size_, item, window, static_cast<int>(plan.partCount));
  std::vector<std::thread> threads;
  std::vector<std::string> partFiles;
  int lastRunning = -1;
  auto sendRunning = [&] {
    const int running = d.running.load();
    if (running != lastRunning && window) window->OnRangeThreads(item, running);
    lastRunning = running;
  };
  for (int64_t j = 0; j < plan.partCount; ++j) {
    const std::string name = target + ".part" + std::to_string(j);
    const int64_t offset = j * plan.partSize;
    const int64_t length = std::min(size_ - offset, plan.partSize);
    partFiles.push_back(name);
    // Counted before the start, so the wait below can never miss a part.
    ++d.running;
    threads.emplace_back([this, &d, name, j, offset, length] {
      DownloadRangeToFile(d, name, static_cast<int>(j), offset, length, false);
      d.PartEnded();
    });
    if (d.failed.load()) break;
    // A new part starts once at most threadsPerFile parts run (so up to threadsPerFile + 1 at once).
    while (d.running.load() > threadsPerFile_) {
      sendRunning();
      d.WaitFor(std::chrono::milliseconds(10), [&] { return d.running.load() <= threadsPerFile_; });
    }
    sendRunning();
  }
  while (d.running.load() > 0) {
    sendRunning();
    d.WaitFor(std::chrono::milliseconds(50), [&] { return d.running.load() == 0; });
  }
  for (auto& t : threads) t.join();
  sendRunning();

  int64_t joined = -1;
  if (!d.failed.load()) {
    // Join into a temporary file beside the target, then rename it over the target.
    std::string temp = target + ".XXXXXX";
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    bool ok = out >= 0;
    std::vector<char> buffer(1 << 16);
    for (const auto& part : partFiles) {
      if (!ok) break;
      const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
      if (in < 0) {
        ok = false;
        break;
      }
      // The kernel copies the part where it can; plain reads and writes otherwise.
      bool copied = false;
      for (bool first = true;; first = false) {
        const ssize_t c = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (c > 0) {
          copied = true;
          continue;
        }
        if (c == 0) copied = copied || first;
        break;
      }
      while (!copied) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) {
          ok = false;
          break;
        }
      }
      ::close(in);
    }
    if (out >= 0) {
      if (ok && (::fchmod(out, 0644) != 0 || ::fsync(out) != 0)) ok = false;
      if (::close(out) != 0) ok = false;
      if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
      if (!ok) ::unlink(temp.c_str());
    }
    joined = ok ? FileSize(target) : -1;
  }
  for (const auto& part : partFiles) ::unlink(part.c_str());
  if (joined == size_) {
    if (window) window->OnBytesReceived(item, size_);
    return true;
  }
  ::unlink(target.c_str());
  return false;
}

}  // namespace frelvane
