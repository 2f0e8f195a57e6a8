// HTTP(S) requests over libcurl.
#include "updater/core/curlfetcher.hpp"

#include "updater/core/stoprequest.hpp"
#include "updater/core/textutil.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <memory>
#include <mutex>
#include <string_view>

namespace frelvane {

namespace {

// Lets unique_ptr free the request's header list with curl_slist_free_all when Fetch returns.
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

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

// The state the callbacks of one transfer share.
struct Transfer {
  CURL* curl = nullptr;
  const FetchRequest* request = nullptr;
  const IFetcher::Sink* sink = nullptr;
  FetchReply reply;
  bool headersSeen = false;
  // aborted marks an end this code asked for (a stop, a refusing sink or onHeaders); stalled marks
  // one for lack of bytes.
  bool aborted = false;
  bool stalled = false;
  std::string location, redirectFrom;  // the last redirect's target and the address it left
  // When the last byte came; until the request went out, the time of the last progress call.
  std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
};

// Ends the transfer once a stop is requested, and when no byte came for the stall time once the
// request was sent (connecting has a time-out of its own). libcurl calls this about once a second
// while a transfer idles, more often while bytes come.
int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // A non-zero return makes libcurl end the transfer with an abort error.
  if (StopRequested(t.request->stop)) {
    t.aborted = true;
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  curl_off_t sent = 0;
  // PRETRANSFER_TIME_T stays 0 until the request is about to go out, so lastByte follows the clock
  // until then and resolving or connecting never counts as a stall.
  curl_easy_getinfo(t.curl, CURLINFO_PRETRANSFER_TIME_T, &sent);
  if (sent <= 0) {
    t.lastByte = now;
    return 0;
  }
  // Example: with stallTimeout 30 s and the last header or body byte 31 s ago, the transfer is
  // marked stalled and ended.
  if (now - t.lastByte < t.request->stallTimeout) return 0;
  t.stalled = true;
  return 1;
}

// Copies the headers gathered so far and adds what libcurl knows now; contentLength is -1 when the
// server sent no length.
FetchReply ReplyOf(Transfer& t) {
  FetchReply reply = t.reply;
  curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &reply.httpStatus);
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  reply.contentLength = length;
  return reply;
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.lastByte = std::chrono::steady_clock::now();
  const std::string_view line(data, size * count);
  // A status line starts each response of a redirect chain, so a Content-Range from an earlier
  // response does not carry over to the final one.
  if (StartsWith(line, "HTTP/")) t.reply.contentRangeStart = -1;  // a new response (redirect)
  if (line.size() > 14 && EqualsNoCase(line.substr(0, 14), "content-range:"))
    t.reply.contentRangeStart = ContentRangeStart(line);
  // The redirect's target and the address that sent it are kept so Fetch can explain a redirect
  // libcurl refuses by protocol.
  if (line.size() > 9 && EqualsNoCase(line.substr(0, 9), "location:")) {
    t.location = Trim(line.substr(9));
    char* from = nullptr;  // the address that answered with this redirect
    curl_easy_getinfo(t.curl, CURLINFO_EFFECTIVE_URL, &from);
    t.redirectFrom = from ? from : "";
  }
  return size * count;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  t.lastByte = std::chrono::steady_clock::now();
  const std::size_t n = size * count;
  // onHeaders sees the reply once, on the first body call, and can refuse it before any byte
  // reaches the sink.
  if (!t.headersSeen) {
    t.headersSeen = true;
    if (t.request->onHeaders && !t.request->onHeaders(ReplyOf(t))) {
      t.aborted = true;
      return 0;
    }
  }
  // Returning 0 for a non-empty chunk makes libcurl fail with a write error; the stop is checked
  // here too so a fast body ends without waiting for a progress call.
  if (StopRequested(t.request->stop) || (n > 0 && !(*t.sink)(data, n))) {
    t.aborted = true;
    return 0;
  }
  return n;
}

// The options every request shares; false when the request cannot be made.
bool SetOptions(CURL* c, const FetchRequest& request, curl_slist* headers) {
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(request.url));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeout.count()));
  // Set only when both limits are positive: libcurl then ends a transfer that gets fewer than
  // lowSpeedBytes per second for lowSpeedTime seconds.
  if (request.lowSpeedBytes > 0 && request.lowSpeedTime.count() > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.lowSpeedBytes));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime.count()));
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "frelvane");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  // Example: rangeStart 100 and rangeEnd 199 give "100-199"; a rangeEnd below rangeStart gives the
  // open "100-"; a negative rangeStart sends no Range.
  std::string range = std::to_string(request.rangeStart) + "-";
  if (request.rangeEnd >= request.rangeStart) range += std::to_string(request.rangeEnd);
  if (request.rangeStart >= 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
  if (request.headersOnly) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  // The proxy is always addressed as an HTTP proxy; credentials are set only with a user name, and
  // CURLAUTH_ANY lets libcurl pick the scheme the proxy offers.
  if (!request.proxy.empty()) {
    const std::string address = "http://" + request.proxy;
    curl_easy_setopt(c, CURLOPT_PROXY, address.c_str());
    if (!request.proxyUser.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, request.proxyUser.c_str());
      if (!request.proxyPassword.empty())
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, request.proxyPassword.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
  }
  return true;
}

}  // namespace

// Hands a transfer handle back to the fetcher's idle handles.
struct CurlFetcher::HandleReturn {
  CurlFetcher* owner;
  void operator()(CURL* c) const { owner->GiveBack(c); }
};

const char* RedirectProtocols(std::string_view url) {
  const std::string_view scheme = url.substr(0, std::min<std::size_t>(url.size(), 6));
  return EqualsNoCase(scheme, "https:") ? "https" : "http,https";
}

std::string RedirectRefusal(std::string_view from, std::string_view to) {
  // Example: from an https address to one starting "http:" the reason names the downgrade; any
  // other refusal, such as a redirect to ftp, gets the general reason.
  const bool toHttp = to.size() >= 5 && EqualsNoCase(to.substr(0, 5), "http:");
  const char* why = std::string_view(RedirectProtocols(from)) == "https" && toHttp
                        ? "an https address is never followed to plain http"
                        : "only http and https addresses are fetched";
  return "the redirect from " + std::string(from) + " to " + std::string(to) +
         " is refused: " + why;
}

CurlFetcher::CurlFetcher() {
  // curl_global_init must not run on several threads at once, so it runs once per process however
  // many fetchers are made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlFetcher::~CurlFetcher() {
  for (void* h : idle_) curl_easy_cleanup(static_cast<CURL*>(h));
}

void* CurlFetcher::TakeHandle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      void* h = idle_.back();
      idle_.pop_back();
      // Options go; connections, TLS sessions and the certificate store stay.
      curl_easy_reset(static_cast<CURL*>(h));
      return h;
    }
  }
  return curl_easy_init();
}

void CurlFetcher::GiveBack(void* handle) {
  {
    std::lock_guard lock(mutex_);
    // At most kIdleHandles are kept; a handle returned beyond that is cleaned at once, outside the
    // lock.
    if (idle_.size() < kIdleHandles) {
      idle_.push_back(handle);
      return;
    }
  }
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

CurlFetcher& CurlFetcher::Shared() {
  static CurlFetcher fetcher;
  return fetcher;
}

FetchResult CurlFetcher::Fetch(const FetchRequest& request, const Sink& sink) {
  FetchResult result;
  std::unique_ptr<CURL, HandleReturn> curl(static_cast<CURL*>(TakeHandle()), HandleReturn{this});
  if (!curl) {
    result.error = "cannot make a transfer handle";
    return result;
  }
  curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
  // Declared after the handle, the list is freed before the handle goes back; the next TakeHandle
  // resets its options, so the freed list is never read.
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(list, "Pragma: no-cache"));
  // The callbacks hold a pointer to this stack object, valid because curl_easy_perform runs them
  // before it returns.
  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.sink = &sink;
  SetOptions(t.curl, request, headers.get());
  curl_easy_setopt(t.curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(t.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
  curl_easy_setopt(t.curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode rc = curl_easy_perform(t.curl);
  result.ok = rc == CURLE_OK;
  result.aborted = t.aborted;
  result.reply = ReplyOf(t);
  // A stall goes first since libcurl reports it only as an abort; an unsupported-protocol error
  // after a Location means a refused redirect; other failures take libcurl's text.
  if (t.stalled) {
    result.error = "no byte for " + std::to_string(request.stallTimeout.count()) + " s";
  } else if (rc == CURLE_UNSUPPORTED_PROTOCOL && !t.location.empty()) {
    result.error = RedirectRefusal(t.redirectFrom, t.location);
  } else if (!result.ok) {
    result.error = curl_easy_strerror(rc);
  }
  return result;
}

}  // namespace frelvane
