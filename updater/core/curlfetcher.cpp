// HTTP(S) requests over libcurl.
#include "updater/core/curlfetcher.hpp"

#include "updater/core/textutil.hpp"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <string_view>

namespace frelvane {

namespace {

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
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
  bool aborted = false;
};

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
  const std::string_view line(data, size * count);
  if (StartsWith(line, "HTTP/")) t.reply.contentRangeStart = -1;  // a new response (redirect)
  if (line.size() > 14 && EqualsNoCase(line.substr(0, 14), "content-range:"))
    t.reply.contentRangeStart = ContentRangeStart(line);
  return size * count;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t.headersSeen) {
    t.headersSeen = true;
    if (t.request->onHeaders && !t.request->onHeaders(ReplyOf(t))) {
      t.aborted = true;
      return 0;
    }
  }
  if (n > 0 && !(*t.sink)(data, n)) {
    t.aborted = true;
    return 0;
  }
  return n;
}

// The options every request shares; false when the request cannot be made.
bool SetOptions(CURL* c, const FetchRequest& request, curl_slist* headers) {
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeout.count()));
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stallTimeout.count()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "frelvane");
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  const std::string range = std::to_string(request.rangeStart) + "-";
  if (request.rangeStart >= 0) curl_easy_setopt(c, CURLOPT_RANGE, range.c_str());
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

CurlFetcher::CurlFetcher() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlFetcher& CurlFetcher::Shared() {
  static CurlFetcher fetcher;
  return fetcher;
}

FetchResult CurlFetcher::Fetch(const FetchRequest& request, const Sink& sink) {
  FetchResult result;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) {
    result.error = "cannot make a transfer handle";
    return result;
  }
  curl_slist* list = curl_slist_append(nullptr, "Cache-Control: no-cache");
  std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(list, "Pragma: no-cache"));
  Transfer t;
  t.curl = curl.get();
  t.request = &request;
  t.sink = &sink;
  SetOptions(t.curl, request, headers.get());
  curl_easy_setopt(t.curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
  curl_easy_setopt(t.curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(t.curl, CURLOPT_WRITEFUNCTION, WriteCallback);
  curl_easy_setopt(t.curl, CURLOPT_WRITEDATA, &t);
  const CURLcode rc = curl_easy_perform(t.curl);
  result.ok = rc == CURLE_OK;
  result.aborted = t.aborted;
  result.reply = ReplyOf(t);
  if (!result.ok) result.error = curl_easy_strerror(rc);
  return result;
}

}  // namespace frelvane
