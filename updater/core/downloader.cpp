// Segmented HTTP downloader over the fetcher seam.
#include "updater/core/downloader.hpp"

#include "updater/core/curlfetcher.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"
#include "updater/core/ziparchive.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace frelvane {

namespace {

std::atomic<int> lastDownloadId{0};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// A new, empty file at path for writing. Whatever lies there is unlinked first (a planted link
// goes, its target stays untouched), then the file is created exclusively without following a
// link, so a link planted in between makes the open fail instead of writing through it.
int CreateFresh(const std::string& path, int access = O_WRONLY) {
  ::unlink(path.c_str());
  return ::open(path.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// A failed file operation on path, with the system's reason.
Status IoFailure(const std::string& what, const std::string& path) {
  return Status::Error(StatusCode::Io, path, what + path + ": " + std::strerror(errno));
}

// Writes all of data at offset (the file position is neither used nor moved).
bool WriteAllAt(int fd, const char* data, std::size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t w = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    size -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

// An answer of the server that refuses the request (404, 403, 500...): neither 200 nor 206.
// 0 is no answer at all.
bool IsHttpError(long httpStatus) {
  return httpStatus != 0 && httpStatus != 200 && httpStatus != 206;
}

// The fetch of url ended by the user's stop request: no failure, so nothing reports it.
Status StoppedFetch(const std::string& url) {
  const std::string address = ScrubUrlUserinfo(url);
  return Status::Error(StatusCode::Stopped, address,
                       "The download of " + address + " was stopped.");
}

// Sleeps for duration unless stop (may be null) is requested first; true when it is.
bool PauseUnlessStopped(const StopRequest* stop, std::chrono::milliseconds duration) {
  if (stop) return stop->SleepFor(duration);
  std::this_thread::sleep_for(duration);
  return false;
}

// "HTTP 404 for <address>", the address without its credentials.
std::string HttpStatusFailure(const CLanguage& language, long httpStatus, const std::string& url) {
  return language.Format("MAIN", "HTTP %d for %s", {int64_t{httpStatus}, ScrubUrlUserinfo(url)});
}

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
  const auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char ch = url[i];
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // "%" and two hex digits is an escape already (a literal "%" in an address is always "%25"):
    // escaping it again would name another file.
    const bool escape = c == '%' && i + 2 < url.size() && isHex(url[i + 1]) && isHex(url[i + 2]);
    if (escape || (c != '%' && alwaysEscaped.find(ch) == std::string_view::npos &&
                   (alnum || kept.find(ch) != std::string_view::npos))) {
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

Status UnzipFirstItem(const std::string& zipPath, const std::string& target,
                      const ExtractLimits& limits) {
  if (Exists(target) && ::unlink(target.c_str()) != 0)
    return Status::Error(StatusCode::Io, target, "Cannot delete " + target);
  ZipReader reader;
  if (Status opened = reader.Open(zipPath); !opened) return opened;
  if (reader.Count() < 1)
    return Status::Error(StatusCode::NotFound, zipPath, "No item in " + zipPath);
  Status extracted = reader.ExtractTo(0, target, limits);
  if (!extracted) ::unlink(target.c_str());
  return extracted;
}

// Shared state of one download's part threads.
struct CSegmentDownloader::Download {
  Download(Fetcher& f, int id, int64_t total, int item, INotifyTarget* window, int parts)
      : fetcher(f),
        id(id),
        total(total),
        item(item),
        window(window),
        partBytes(static_cast<std::size_t>(parts)),
        partSent(static_cast<std::size_t>(parts)) {}
  Fetcher& fetcher;
  int id;
  int64_t total;  // 0 on the single-stream road until the reply announced a length
  int item;
  INotifyTarget* window;
  const StopRequest* stop = nullptr;  // the user's stop request (may be null)
  std::atomic<bool> failed{false};
  std::atomic<bool> stopped{false};  // a range or a part was left undone for the stop request
  std::atomic<int> running{0};
  // Whether the ranges are to end: one failed, or the user asked to stop.
  bool Ended() const { return failed.load() || StopRequested(stop); }
  // The first range that fails says why; the others only stop. True for that first one.
  bool Fail(Status why) {
    if (failed.exchange(true)) return false;
    std::lock_guard lock(failureMutex);
    failure = std::move(why);
    return true;
  }
  Status Failure() {
    std::lock_guard lock(failureMutex);
    return failure;
  }
  // Part threads signal their end here, so the starter never sleeps longer than needed.
  std::mutex runMutex;
  std::condition_variable runChanged;
  std::mutex failureMutex;
  Status failure;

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

  // Progress, coalesced: the download's count and each part's count go out at most every 50 ms
  // each (a part's own clock, so busy parts do not starve the others' reports), always in the
  // order counted; force sends both at once (a part's final count, a failed range's removal).
  std::mutex progressMutex;
  int64_t received = 0;
  std::vector<int64_t> partBytes;
  std::chrono::steady_clock::time_point lastSent{};
  std::vector<std::chrono::steady_clock::time_point> partSent;

  void Report(int64_t delta, int part, bool force) {
    std::lock_guard lock(progressMutex);
    const int64_t cap = total > 0 ? total : INT64_MAX;
    received = std::clamp<int64_t>(received + delta, 0, cap);
    const bool known = part >= 0 && static_cast<std::size_t>(part) < partBytes.size();
    if (known) {
      auto& p = partBytes[static_cast<std::size_t>(part)];
      p = std::clamp<int64_t>(p + delta, 0, cap);
    }
    if (!window) return;
    constexpr auto kEvery = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    if (force || now - lastSent >= kEvery) {
      lastSent = now;
      window->OnBytesReceived(item, received);
    }
    if (!known) return;
    auto& sent = partSent[static_cast<std::size_t>(part)];
    if (force || now - sent >= kEvery) {
      sent = now;
      window->OnPartBytes(item, part, partBytes[static_cast<std::size_t>(part)]);
    }
  }
};

namespace {

// One range transfer: the state the body sink counts with.
struct RangeTransfer {
  CSegmentDownloader::Download* d = nullptr;
  int fd = -1;
  int64_t offset = 0;  // where the range starts, in the file and in fd
  int part = 0;
  bool wholeFile = false;  // length unknown at the start: taken from the reply
  bool lengthKnown = false;
  int64_t remaining = 0;  // bytes still wanted (when lengthKnown)
  int64_t expected = 0;
  int64_t written = 0;
  int64_t cap = -1;      // >= 0: the file may not be longer (single stream)
  std::string capText;   // the bound in words, as the logs name it (Fetcher::CapText)
  bool overCap = false;  // the reply announced or sent more than cap
  bool writeFailed = false;
  // Per attempt.
  int64_t resume = 0;
  int64_t discard = 0;
  int64_t replyLength = -1;  // the length the reply announced
  int64_t replyBytes = 0;    // body bytes of this reply so far
  bool validated = false;
  bool badReply = false;  // this attempt failed; another may follow
  bool fatal = false;     // the range fails now
  bool gotBytes = false;
  // Body bytes taken but not yet written: the last pendingSize bytes of written, at pendingAt in
  // the file. Parts of one file share the file's write lock in the kernel, so they write in blocks
  // of kWriteBlock rather than in every small block the connection delivers.
  std::unique_ptr<char[]> pending;
  std::size_t block = 0;  // kWriteBlock, or the range's length when that is shorter
  std::size_t pendingSize = 0;
  int64_t pendingAt = 0;
  // The kernel lets one writer at a time into a file and takes the memory for its cache inside
  // that lock; fresh memory is slow to touch on some machines. A part of the shared file (open for
  // reading too) first reads its next block, a hole, so the cache pages are made outside the lock
  // and in parallel across the parts; pages already cached (written by a neighbour) stay as they
  // are. Only a hint: a failure changes nothing.
  bool prefill = false;

  void StartAttempt() {
    resume = offset + written;
    discard = replyBytes = 0;
    replyLength = -1;
    validated = badReply = fatal = gotBytes = false;
  }
};

constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Writes the bytes held back; false when the write failed.
bool FlushPending(RangeTransfer& r) {
  if (r.pendingSize == 0) return true;
  const bool ok = WriteAllAt(r.fd, r.pending.get(), r.pendingSize, r.pendingAt);
  r.pendingSize = 0;
  return ok;
}

// Takes n body bytes that belong at the file offset at: held back until a block is full.
bool StageBytes(RangeTransfer& r, const char* data, std::size_t n, int64_t at) {
  if (!r.pending) r.pending = std::make_unique_for_overwrite<char[]>(r.block);
  while (n > 0) {
    if (r.pendingSize == 0) {
      r.pendingAt = at;
      const int64_t rest = r.offset + r.expected - at;
      if (r.prefill && rest > 0)
        ::readahead(r.fd, at, std::min(static_cast<std::size_t>(rest), r.block));
    }
    const std::size_t k = std::min(n, r.block - r.pendingSize);
    std::memcpy(r.pending.get() + r.pendingSize, data, k);
    r.pendingSize += k;
    data += k;
    n -= k;
    at += static_cast<int64_t>(k);
    if (r.pendingSize == r.block && !FlushPending(r)) return false;
  }
  return true;
}

// The whole-file road learnt the length from the reply: the window hears it.
void TakeAnnouncedLength(RangeTransfer& r, int64_t length) {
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

// Checks the reply once its headers are in: the status and, for a resumed range, where the
// bytes start.
void Validate(RangeTransfer& r, const FetchReply& reply) {
  r.validated = true;
  r.replyLength = reply.contentLength;
  const long status = reply.httpStatus;
  if (r.resume > 0) {
    if (status == 206 && reply.contentRangeStart == r.resume) return;
    if (status == 200) {
      r.discard = r.resume;  // the server ignored the range
      return;
    }
    r.badReply = true;
    return;
  }
  const bool ok = status == 200 || (status == 206 && reply.contentRangeStart == 0);
  if (!r.wholeFile) {
    if (!ok) r.badReply = true;
    return;
  }
  if (!ok) {
    r.fatal = true;  // 404 or any other status on the whole-file road
    return;
  }
  if (!r.lengthKnown && reply.contentLength >= 0) {
    if (r.cap >= 0 && reply.contentLength > r.cap) {
      r.fatal = r.overCap = true;
      return;
    }
    TakeAnnouncedLength(r, reply.contentLength);
  }
}

// Takes one body block; false ends the transfer (a failure, or the range is complete).
bool TakeBody(RangeTransfer& r, const char* data, std::size_t n) {
  if (r.badReply || r.fatal || r.d->Ended()) return false;
  r.replyBytes += static_cast<int64_t>(n);
  if (r.discard > 0) {
    const auto skip =
        static_cast<std::size_t>(std::min<int64_t>(r.discard, static_cast<int64_t>(n)));
    r.discard -= static_cast<int64_t>(skip);
    data += skip;
    n -= skip;
  }
  if (n == 0) return true;
  std::size_t take = n;
  if (r.lengthKnown)
    take = static_cast<std::size_t>(std::min<int64_t>(r.remaining, static_cast<int64_t>(n)));
  if (!r.lengthKnown && r.cap >= 0 && r.written + static_cast<int64_t>(take) > r.cap) {
    r.fatal = r.overCap = true;  // a reply without a length ran past the bound
    return false;
  }
  if (take > 0) {
    if (!StageBytes(r, data, take, r.offset + r.written)) {
      r.fatal = r.writeFailed = true;  // a failed write fails the range
      return false;
    }
    r.written += static_cast<int64_t>(take);
    if (r.lengthKnown) r.remaining -= static_cast<int64_t>(take);
    r.gotBytes = true;
    r.d->Report(static_cast<int64_t>(take), r.part, false);
  }
  // The range is complete. A reply that ends here finishes normally, so its connection serves the
  // next request; one that has more to send is cut.
  if (!(r.lengthKnown && r.remaining == 0)) return true;
  return take == n && r.replyLength >= 0 && r.replyBytes == r.replyLength;
}

// True when the attempt just made completed the range.
bool RangeComplete(const RangeTransfer& r, const FetchResult& result) {
  if (r.badReply || !r.validated) return false;
  if (r.lengthKnown && r.remaining == 0 && r.discard == 0) return true;
  // No announced length: only a clean end of the reply completes the file, and a whole-file reply
  // to a resumed request must first have given back every byte already held.
  return !r.lengthKnown && result.ok && r.discard == 0;
}

// Why a range failed: a write (io), a reply past the bound (too large) or the transfer (network),
// with the address and the range's bytes (the last one unknown on a whole-file road without a
// length). message names the address.
Status RangeFailure(const RangeTransfer& r, const std::string& url, const std::string& message) {
  const int64_t last = r.lengthKnown ? r.offset + r.expected - 1 : -1;
  const std::string address = ScrubUrlUserinfo(url);
  StatusCode code = StatusCode::Network;
  if (r.writeFailed) code = StatusCode::Io;
  if (r.overCap) code = StatusCode::TooLarge;
  return Status::Error(code, address, ScrubUrlUserinfo(message)).WithRange(r.offset, last);
}

// What the last attempt of a range gave, for its Status, naming the address.
std::string AttemptFailure(const RangeTransfer& r, const std::string& url,
                           const std::string& transferError, long httpStatus,
                           const CLanguage& language) {
  const auto at = [&url](const std::string& why) { return url + ": " + why; };
  if (r.writeFailed) return at("the bytes cannot be written to the file");
  if (r.overCap) return at("more than " + r.capText);
  if (!transferError.empty()) return at(transferError);
  if (IsHttpError(httpStatus)) return HttpStatusFailure(language, httpStatus, url);
  return at("the reply ended before the range was complete");
}

}  // namespace

Fetcher::Fetcher(FetchServices services) : s_(std::move(services)) {
  if (!s_.fetcher) s_.fetcher = &CurlFetcher::Shared();
  if (!s_.clock) s_.clock = &systemClock_;
  if (s_.threadsPerFile < 1) s_.threadsPerFile = 1;
}

ListFetch Fetcher::ListFetcher(INotifyTarget* window) {
  return [this, window](const std::string& url, const std::string& target, ListFetchKind kind) {
    // The check's fetches end, as the download's do, once the user closes the window.
    const StopRequest* stop = s_.stop;
    if (kind == ListFetchKind::Signature) {
      CreateDirectoryChain(target);
      return ProxyUsable(false) &&
             DownloadWithThreads(url, target, false, -1, nullptr, kMaxSignatureBytes, stop).ok;
    }
    const int64_t cap = s_.config ? s_.config->GetListByteCap() : kDefaultMaxListMiB << 20;
    return FetchUpdateFile(window, -1, url, target, false, cap, stop).ok;
  };
}

std::string Fetcher::CapText(int64_t cap) const {
  // A list's bound is the setting's, a whole number of MiB; no other bound equals it.
  if (s_.config && cap == s_.config->GetListByteCap())
    return "the " + std::to_string(cap >> 20) + " MiB [Frelvane] MaxListMiB takes";
  return "the " + std::to_string(cap) + " bytes taken";
}

bool Fetcher::ProxyUsable(bool show) {
  const std::string proxy = s_.config ? s_.config->GetIniValue("Frelvane", "Proxy") : std::string();
  if (proxy.empty()) return true;
  std::vector<std::string> fields;
  if (SplitString(proxy, ':', fields) >= 2 && !fields[0].empty() && !fields[1].empty()) return true;
  if (show && s_.prompter)
    s_.prompter->ShowMessage(Language().Translate("MAIN", "The proxy set error!"), "Frelvane",
                             MessageKind::Error);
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

Status Fetcher::DownloadWithThreads(const std::string& url, const std::string& target,
                                    bool singleStream, int item, INotifyTarget* window,
                                    int64_t maxBytes, const StopRequest* stop) {
  CSegmentDownloader downloader(*this, s_.threadsPerFile);
  downloader.set_maxBytes(maxBytes);
  downloader.set_stop(stop);
  Status done = downloader.DownloadFile(url, target, singleStream, item, window);
  if (done) {
    ::chmod(target.c_str(), 0644);
    return done;
  }
  ::unlink(target.c_str());
  return done;
}

Status Fetcher::FetchUpdateFile(INotifyTarget* window, int item, const std::string& url,
                                const std::string& target, bool singleStream, int64_t maxBytes,
                                const StopRequest* stop) {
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
      return Status::Ok();
    }
    if (config)
      config->WriteLog("The downloaded file " + completed +
                       " does not match its hash; fetched again.");
    ::unlink(completed.c_str());
  }
  if (!ProxyUsable(true)) {
    AppendNote(item, "error[%s]", url);
    return Status::Error(StatusCode::Invalid, ScrubUrlUserinfo(url), "The proxy set error!");
  }
  CreateDirectoryChain(target);
  bool zipped = true;
  if (item < 0) zipped = config && config->GetIniBool("Frelvane", "ListFileZip", "0");
  // When both forms fail, the plain form's failure is the one reported.
  Status failure;
  const auto failed = [&](Status why, bool plain) {
    if (plain || failure.ok) failure = std::move(why);
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string u = zipped ? url + kZipSuffix : url;
    const std::string t = zipped ? target + kZipSuffix : target;
    if (Status fetched = DownloadWithThreads(u, t, singleStream, item, window, maxBytes, stop);
        !fetched) {
      if (fetched.code == StatusCode::Stopped) return fetched;  // no other form is asked for
      AppendNote(item, "error[%s]", u);
      failed(std::move(fetched), !zipped);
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
      Status placed = PlacePlain(u, target, completed, hash, item);
      if (placed) return placed;
      AppendNote(item, "error[%s]", u);
      ::unlink(target.c_str());
      failed(std::move(placed), true);
      zipped = !zipped;
      continue;
    }
    const bool unzip = item < 0 || !config || config->GetIniBool("Frelvane", "UnZip", "1");
    if (unzip) {
      Status unpacked = Unpack(t, target, completed, hash, item, maxBytes);
      if (unpacked) return unpacked;
      failed(std::move(unpacked), false);
      zipped = false;
      continue;
    }
    // The archive stays for the upgrade tasks to unpack.
    if (Exists(target))
      MoveFileWithRetry(target, completed, config ? config->fileSystem() : FileSystem::Real(),
                        *s_.clock);
    return Status::Ok();
  }
  return failure;
}

Status Fetcher::PlacePlain(const std::string& url, const std::string& target,
                           const std::string& completed, const std::string& hash, int item) {
  Config* config = s_.config;
  if (!FileMatchesHash(target, hash)) {
    const std::string line =
        "The file fetched from " + ScrubUrlUserinfo(url) + " does not match its hash.";
    if (config) config->WriteLog(line);
    return Status::Error(StatusCode::Damaged, ScrubUrlUserinfo(url), line);
  }
  if (item >= 0 &&
      !MoveFileWithRetry(target, completed, config ? config->fileSystem() : FileSystem::Real(),
                         *s_.clock)) {
    return Status::Error(StatusCode::Io, completed, "Cannot move " + target + " to " + completed);
  }
  return Status::Ok();
}

Status Fetcher::Unpack(const std::string& zipPath, const std::string& target,
                       const std::string& completed, const std::string& hash, int item,
                       int64_t maxBytes) {
  Config* config = s_.config;
  ExtractLimits limits;
  limits.maxBytes = maxBytes;
  if (config) limits.ratio = config->GetUnpackRatio();
  Status done = UnzipFirstItem(zipPath, target, limits);
  if (!done && config) config->WriteLog(done.message);
  if (done && !FileMatchesHash(target, hash)) {
    done = Status::Error(StatusCode::Damaged, target,
                         "The file unpacked from " + zipPath + " does not match its hash.");
  }
  if (done && item >= 0 &&
      !MoveFileWithRetry(target, completed, config ? config->fileSystem() : FileSystem::Real(),
                         *s_.clock)) {
    done = Status::Error(StatusCode::Io, completed, "Cannot move " + target + " to " + completed);
  }
  if (done) {
    AppendNote(item, "unzip ok[%s]", zipPath);
    ::unlink(zipPath.c_str());
    return done;
  }
  AppendNote(item, "unzip error[%s]", zipPath);
  ::unlink(zipPath.c_str());
  ::unlink(target.c_str());
  return done;
}

CSegmentDownloader::CSegmentDownloader(Fetcher& fetcher, int threadsPerFile)
    : fetcher_(fetcher),
      id_(++lastDownloadId),
      threadsPerFile_(threadsPerFile < 1 ? 1 : threadsPerFile) {}

std::chrono::seconds Fetcher::GiveUpAfter() const {
  const std::chrono::seconds fallback = s_.timeouts.giveUpAfter;
  if (!s_.config) return fallback;
  return std::chrono::seconds(
      s_.config->GetIniCount("Frelvane", "FileGiveUpSeconds", fallback.count()));
}

std::optional<FetchRequest> Fetcher::BaseRequest(const std::string& url) const {
  FetchRequest request;
  request.url = url;
  request.connectTimeout = s_.timeouts.connect;
  request.stallTimeout = s_.timeouts.stall;
  request.lowSpeedBytes = s_.timeouts.lowSpeedBytes;
  request.lowSpeedTime = s_.timeouts.lowSpeedTime;
  if (!s_.config) return request;
  request.lowSpeedBytes =
      s_.config->GetIniCount("Frelvane", "LowSpeedBytes", request.lowSpeedBytes);
  request.lowSpeedTime = std::chrono::seconds(
      s_.config->GetIniCount("Frelvane", "LowSpeedSeconds", request.lowSpeedTime.count()));
  const std::string proxy = s_.config->GetIniValue("Frelvane", "Proxy");
  if (proxy.empty()) return request;
  std::vector<std::string> fields;
  // A bad value gives no request: it fails (FetchUpdateFile shows it once up front).
  if (SplitString(proxy, ':', fields) < 2 || fields[0].empty() || fields[1].empty())
    return std::nullopt;
  request.proxy = fields[0] + ":" + fields[1];
  const std::string user = s_.config->GetIniValue("Frelvane", "ProxyUser");
  const auto comma = user.find(',');
  request.proxyUser = user.substr(0, comma);
  if (comma != std::string::npos) request.proxyPassword = user.substr(comma + 1);
  return request;
}

namespace {

// The announced length of a reply to a size query; -1 when it failed, -2 when it had no length.
int64_t AnnouncedLength(const FetchResult& result) {
  if (!result.ok && !result.aborted) return -1;
  const long status = result.reply.httpStatus;
  if (status != 200 && status != 206) return -1;
  return result.reply.contentLength < 0 ? -2 : result.reply.contentLength;
}

}  // namespace

int64_t CSegmentDownloader::QuerySize(const std::string& url) {
  auto request = fetcher_.BaseRequest(url);
  if (!request) return -1;
  // The headers alone: the connection stays open, so the ranges (and the next files of a list)
  // are fetched over it instead of a new connection and handshake each.
  request->headersOnly = true;
  request->stop = stop_;
  const auto refuse = [](const char*, std::size_t) { return false; };
  const FetchResult head = fetcher_.services().fetcher->Fetch(*request, refuse);
  if (!head.ok && !head.aborted && !head.error.empty()) Log(url + ": " + head.error);
  const long status = head.reply.httpStatus;
  const int64_t length = AnnouncedLength(head);
  // Servers that do not answer HEAD, or answer it without a length, are asked with GET: its first
  // body byte ends the request (and its connection).
  if (length != -2 && status != 405 && status != 501) {
    NoteQueryFailure(url, head);
    return length;
  }
  request->headersOnly = false;
  const FetchResult get = fetcher_.services().fetcher->Fetch(*request, refuse);
  NoteQueryFailure(url, get);
  return AnnouncedLength(get);
}

void CSegmentDownloader::NoteQueryFailure(const std::string& url, const FetchResult& result) {
  const long status = result.reply.httpStatus;
  if (!result.ok && !result.aborted && !result.error.empty()) {
    queryFailure_ = url + ": " + result.error;
  } else if (IsHttpError(status)) {
    queryFailure_ = HttpStatusFailure(Language(), status, url);
  } else {
    queryFailure_ = url + ": no length announced";
  }
}

const CLanguage& CSegmentDownloader::Language() const {
  const CLanguage* language = fetcher_.services().language;
  return language ? *language : EnglishLanguage();
}

void CSegmentDownloader::Log(const std::string& line) {
  if (Config* config = fetcher_.services().config) config->WriteLog(ScrubUrlUserinfo(line));
}

Status CSegmentDownloader::AnnouncedSizeFits(int64_t size, const std::string& target) {
  const auto refuse = [&](const std::string& why) {
    const std::string line = url_ + " announces " + std::to_string(size) + " bytes, " + why;
    Log(line);
    return Status::Error(StatusCode::TooLarge, ScrubUrlUserinfo(url_), ScrubUrlUserinfo(line));
  };
  if (maxBytes_ >= 0 && size > maxBytes_)
    return refuse("more than " + fetcher_.CapText(maxBytes_) + ": refused.");
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) == 0) {
    // Free blocks compared in blocks, so no product can overflow.
    const uint64_t block = vfs.f_frsize > 0 ? vfs.f_frsize : 1;
    const uint64_t blocks = static_cast<uint64_t>(size) / block + 1;
    if (blocks > static_cast<uint64_t>(vfs.f_bavail))
      return refuse("more than the free space of " + folder + ": refused.");
  }
  return Status::Ok();
}

Status CSegmentDownloader::DownloadRange(Download& d, int fd, int partIndex, int64_t offset,
                                         int64_t length, bool noRetry) {
  const DownloadTimeouts& timeouts = fetcher_.services().timeouts;
  RangeTransfer r;
  r.d = &d;
  r.fd = fd;
  r.part = partIndex;
  if (offset < 0) offset = 0;
  r.offset = offset;
  r.wholeFile = length <= 0;
  r.lengthKnown = !r.wholeFile;
  r.remaining = r.expected = r.wholeFile ? 0 : length;
  r.prefill = !r.wholeFile;
  r.block =
      r.wholeFile ? kWriteBlock : static_cast<std::size_t>(std::min<int64_t>(length, kWriteBlock));
  if (r.wholeFile) {
    r.cap = maxBytes_;
    r.capText = fetcher_.CapText(maxBytes_);
  }
  const std::chrono::seconds giveUpAfter = fetcher_.GiveUpAfter();
  std::time_t progressAt = fetcher_.services().clock->Now();
  int attempts = 0;
  bool ok = false;
  std::string lastError;  // why the last connection failed, for the log
  long lastStatus = 0;
  while (!d.Ended() && ++attempts <= timeouts.attempts) {
    r.StartAttempt();
    const int64_t writtenBefore = r.written;
    auto request = fetcher_.BaseRequest(url_);
    if (!request) break;
    if (!r.wholeFile) {
      // Exactly the bytes still wanted, so the reply can end cleanly and keep its connection.
      request->rangeStart = r.resume;
      request->rangeEnd = offset + length - 1;
    } else if (r.resume > 0) {
      request->rangeStart = r.resume;
    }
    request->stop = d.stop;
    request->onHeaders = [&r](const FetchReply& reply) {
      Validate(r, reply);
      return !(r.badReply || r.fatal);
    };
    const FetchResult result = fetcher_.services().fetcher->Fetch(
        *request, [&r](const char* data, std::size_t n) { return TakeBody(r, data, n); });
    if (!result.ok && !result.aborted) lastError = result.error;
    lastStatus = result.reply.httpStatus;
    if (!r.validated && result.reply.httpStatus != 0) Validate(r, result.reply);  // no body
    if (r.fatal) break;
    ok = RangeComplete(r, result);
    if (ok || StopRequested(d.stop)) break;
    // A server that sends a few bytes per connection must not hold the range for ever.
    const std::time_t now = fetcher_.services().clock->Now();
    if (r.written - writtenBefore >= kProgressBlock) {
      attempts = 0;
      progressAt = now;
    }
    if (noRetry) break;
    if (now - progressAt >= giveUpAfter.count()) {
      const std::string why = std::to_string(now - progressAt) +
                              " s passed without completing it ([Frelvane] FileGiveUpSeconds)";
      if (d.Fail(RangeFailure(r, url_, url_ + ": " + why)))
        Log("No further attempt for " + url_ + ": " + why + ".");
      break;
    }
    if (PauseUnlessStopped(d.stop, timeouts.retryDelay)) break;
  }
  if (ok && !FlushPending(r)) ok = !(r.writeFailed = true);
  if (ok) d.Report(0, partIndex, true);  // the part's final count, whatever was coalesced away
  if (r.overCap) {
    Log(url_ + " sends more than " + r.capText + ": stopped.");
  }
  if (ok) return Status::Ok();
  if (StopRequested(d.stop) && !d.failed.load()) {
    d.stopped = true;
    return StoppedFetch(url_);
  }
  // The first range that fails says why; the others only stop.
  Status failure =
      RangeFailure(r, url_, AttemptFailure(r, url_, lastError, lastStatus, Language()));
  if (d.Fail(failure) && !lastError.empty()) Log(url_ + ": " + lastError);
  d.Report(-r.written, partIndex, true);  // this range's bytes leave the totals
  return d.Failure();                     // a give-up reason, or the first failing range's
}

Status CSegmentDownloader::DownloadSingleStream(const std::string& url, const std::string& target,
                                                bool noRetry, int item, INotifyTarget* window) {
  url_ = url;
  Download d(fetcher_, id_, 0, item, window, 1);
  d.stop = stop_;
  const int fd = CreateFresh(target);
  if (fd < 0) return IoFailure("Cannot create ", target);
  Status done = DownloadRange(d, fd, 0, 0, 0, noRetry);
  if (::close(fd) != 0 && done) done = IoFailure("Cannot write ", target);
  if (!done) {
    ::unlink(target.c_str());
    return done;
  }
  if (window) window->OnBytesReceived(item, FileSize(target));
  return done;
}

int64_t CSegmentDownloader::QueryAnnouncedSize() {
  const int64_t size = QuerySize(url_);
  if (size != -1) return size;
  const std::string encoded = UrlEncode(url_);
  if (encoded == url_) return size;
  std::string plainFailure = std::move(queryFailure_);
  const int64_t s = QuerySize(encoded);
  if (s < 0 && s != -2) {
    queryFailure_ = std::move(plainFailure);  // the address the list gave says why
    return size;
  }
  url_ = encoded;
  return s;
}

Status CSegmentDownloader::FetchParts(Download& d, const PartPlan& plan, int fd) {
  std::vector<std::thread> threads;
  int lastRunning = -1;
  auto sendRunning = [&] {
    const int running = d.running.load();
    if (running != lastRunning && d.window) d.window->OnRangeThreads(d.item, running);
    lastRunning = running;
  };
  for (int64_t j = 0; j < plan.partCount && !d.Ended(); ++j) {
    const int64_t offset = j * plan.partSize;
    const int64_t length = std::min(size_ - offset, plan.partSize);
    // Counted before the start, so the wait below can never miss a part.
    ++d.running;
    threads.emplace_back([this, &d, fd, j, offset, length] {
      DownloadRange(d, fd, static_cast<int>(j), offset, length, false);
      d.PartEnded();
    });
    if (d.Ended()) break;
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
  if (d.failed.load()) return d.Failure();
  // A stop before the last part started leaves the rest of the file unfetched.
  const bool allStarted = static_cast<int64_t>(threads.size()) == plan.partCount;
  if (d.stopped.load() || (StopRequested(d.stop) && !allStarted)) return StoppedFetch(url_);
  return Status::Ok();
}

// The parts go straight to their offsets in one file beside the target, made fresh (a link planted
// under its name is never written through) and given the announced length up front. It replaces the
// target only when every part is complete, so the bytes are written once and the target is either
// the whole file or untouched. The file is not forced to the disk before the rename (nor is it on
// the single-stream road): waiting for the disk costs about as long as the whole transfer on a fast
// link. What a crash could leave half written is caught where the list gives a hash (checked after
// the fetch and again before a kept completed file is used) and for lists by their signature.
Status CSegmentDownloader::FetchIntoTarget(Download& d, const PartPlan& plan,
                                           const std::string& target) {
  const std::string temp = target + kPartSuffix;
  const int fd = CreateFresh(temp, O_RDWR);
  if (fd < 0) {
    Status failure = IoFailure("Cannot create ", temp);
    Log(failure.message);
    return failure;
  }
  Status done = ::ftruncate(fd, static_cast<off_t>(size_)) == 0
                    ? FetchParts(d, plan, fd)
                    : IoFailure("Cannot make room in ", temp);
  if (done && ::fchmod(fd, 0644) != 0) done = IoFailure("Cannot set the rights of ", temp);
  if (::close(fd) != 0 && done) done = IoFailure("Cannot write ", temp);
  if (done && ::rename(temp.c_str(), target.c_str()) != 0)
    done = IoFailure("Cannot rename " + temp + " to ", target);
  if (!done) ::unlink(temp.c_str());
  if (done && FileSize(target) != size_)
    done = IoFailure("The file has not the announced length: ", target);
  return done;
}

Status CSegmentDownloader::DownloadFile(const std::string& url, const std::string& target,
                                        bool singleStream, int item, INotifyTarget* window) {
  url_ = url;
  if (StopRequested(stop_)) return StoppedFetch(url);
  if (threadsPerFile_ < 2 || singleStream)
    return DownloadSingleStream(url, target, singleStream, item, window);
  size_ = QueryAnnouncedSize();
  if (StopRequested(stop_)) return StoppedFetch(url_);
  Status fits = size_ < 0 ? Status::Error(StatusCode::Network, ScrubUrlUserinfo(url_),
                                          ScrubUrlUserinfo(queryFailure_))
                          : AnnouncedSizeFits(size_, target);
  if (!fits) {
    ::unlink(target.c_str());
    return fits;
  }
  if (size_ == 0) {
    // An announced empty file.
    const int fd = CreateFresh(target);
    if (fd < 0) return IoFailure("Cannot create ", target);
    ::close(fd);
    if (window) {
      window->OnFileSize(item, 0);
      window->OnBytesReceived(item, 0);
    }
    return Status::Ok();
  }
  const PartPlan plan = PlanParts(size_, threadsPerFile_);
  partCount_ = plan.partCount;
  if (window) {
    window->OnFileSize(item, size_);
    window->OnPartSize(item, 0, plan.partSize);
  }
  Download d(fetcher_, id_, size_, item, window, static_cast<int>(plan.partCount));
  d.stop = stop_;
  Status done = FetchIntoTarget(d, plan, target);
  if (done) {
    if (window) window->OnBytesReceived(item, size_);
    return done;
  }
  ::unlink(target.c_str());
  return done;
}

}  // namespace frelvane
