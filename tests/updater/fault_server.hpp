#pragma once
// An in-process HTTP server on a free loopback port whose paths misbehave on request: ranges
// honoured or ignored, dropped connections, wrong lengths, error statuses, stalls, replies without
// a length, bodies dripped a few bytes at a time; it also plays a forward proxy that demands credentials. It logs every request.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace frelvane::test {

struct Behaviour {
  std::string body;
  int status = 200;         // another status: sent with a short text body
  bool honourRange = true;  // false: every reply is the whole body with 200
  bool chunked = false;     // no Content-Length
  int64_t truncateAt = -1;  // chunked: the connection ends after this many bytes, no final chunk
  int dropRequests = 0;     // the first N requests end after dropAfter bytes of their reply
  int64_t dropAfter = 1000;
  int failRanged = 0;  // the first N requests with a Range get failStatuses in turn
  std::vector<int> failStatuses{416, 500};
  int64_t alwaysFailStart = -1;  // a request whose range starts here always gets 500
  int stallRequests = 0;  // the first N requests stop sending after stallAfter bytes for stallFor
  int64_t stallAfter = 0;
  std::chrono::milliseconds stallFor{0};
  std::chrono::milliseconds dripEvery{0};   // set: the body goes out 2 bytes at a time, this apart
  std::string location{};                   // not empty: every request is redirected (302) here
  std::optional<std::string> rangedBody{};  // set: a request with a Range gets this whole, with 200
  bool refuseHead = false;                  // HEAD requests get 405
};

struct RequestRecord {
  std::string path;
  std::string range;
  std::string proxyAuthorization;
  std::string target;  // the request target as sent (absolute form through a proxy)
  std::string method;
  int remotePort = -1;  // the client's port: requests of one connection share it
};

class FaultServer {
public:
  FaultServer() {
    server_.Get(".*",
                [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ~FaultServer() {
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }

  void Set(const std::string& path, Behaviour b) {
    std::lock_guard lock(mutex_);
    paths_[path] = std::move(b);
  }
  // As a forward proxy: answers 407 until "Proxy-Authorization: Basic <base64 of userPass>" comes.
  void RequireProxyAuth(std::string basic) {
    std::lock_guard lock(mutex_);
    proxyAuth_ = std::move(basic);
  }
  std::vector<RequestRecord> Log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  std::size_t Requests(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : Log()) n += r.path == path;
    return n;
  }
  int maxConcurrent() const { return maxConcurrent_.load(); }
  void ResetCounters() {
    std::lock_guard lock(mutex_);
    log_.clear();
    maxConcurrent_ = 0;
  }

private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    // Ranges are answered here, never by the library.
    const_cast<httplib::Request&>(req).ranges.clear();
    const std::string range = req.get_header_value("Range");
    // Through a proxy the target is an absolute address.
    std::string path = req.path;
    if (path.rfind("http://", 0) == 0) {
      const auto slash = path.find('/', 7);
      path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    Behaviour b;
    bool found = false;
    {
      std::lock_guard lock(mutex_);
      log_.push_back({path, range, req.get_header_value("Proxy-Authorization"), req.target,
                      req.method, req.remote_port});
      if (!proxyAuth_.empty() &&
          req.get_header_value("Proxy-Authorization") != "Basic " + proxyAuth_) {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"p\"");
        res.set_content("proxy auth", "text/plain");
        return;
      }
      auto it = paths_.find(path);
      if (it != paths_.end()) {
        found = true;
        Behaviour& live = it->second;
        b = live;
        if (!range.empty() && live.failRanged > 0) {
          const int k = static_cast<int>(live.failStatuses.size()) - 1 -
                        ((live.failRanged - 1) % static_cast<int>(live.failStatuses.size()));
          --live.failRanged;
          b.status = live.failStatuses[static_cast<std::size_t>(std::max(0, k))];
        }
        b.dropRequests = live.dropRequests > 0 ? live.dropRequests-- : 0;
        b.stallRequests = live.stallRequests > 0 ? live.stallRequests-- : 0;
      }
    }
    if (!found) {
      res.status = 404;
      res.set_content("not found", "text/plain");
      return;
    }
    if (b.refuseHead && req.method == "HEAD") {
      res.status = 405;
      return;
    }
    if (!b.location.empty()) {
      res.status = 302;
      res.set_header("Location", b.location);
      return;
    }
    if (!range.empty() && b.rangedBody) {
      res.status = 200;
      res.set_content(*b.rangedBody, "application/octet-stream");
      return;
    }
    int64_t start = 0;
    if (!range.empty() && b.honourRange) start = std::stoll(range.substr(range.find('=') + 1));
    if (!range.empty() && start == b.alwaysFailStart) b.status = 500;
    if (b.status != 200) {
      res.status = b.status;
      res.set_content("failure " + std::to_string(b.status), "text/plain");
      return;
    }
    if (start > static_cast<int64_t>(b.body.size())) {
      res.status = 416;
      res.set_content("bad range", "text/plain");
      return;
    }
    if (b.body.empty() && !b.chunked) {
      res.status = 200;
      res.set_content("", "application/octet-stream");
      return;
    }
    auto body = std::make_shared<std::string>(b.body.substr(static_cast<std::size_t>(start)));
    if (start > 0) {
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                          std::to_string(b.body.size() - 1) + "/" +
                                          std::to_string(b.body.size()));
    } else {
      res.status = 200;
    }
    const int64_t limit = b.dropRequests > 0 ? b.dropAfter : (b.chunked ? b.truncateAt : -1);
    const int64_t stallAt = b.stallRequests > 0 ? b.stallAfter : -1;
    const auto stallFor = b.stallFor;
    const auto dripEvery = b.dripEvery;
    Enter();
    auto provider = [this, body, limit, stallAt, stallFor, dripEvery](size_t offset,
                                                                      httplib::DataSink& sink) {
      if (stallAt >= 0 && static_cast<int64_t>(offset) >= stallAt) {
        std::this_thread::sleep_for(stallFor);
        return false;
      }
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      std::size_t n = std::min<std::size_t>(body->size() - offset, 16384);
      if (dripEvery.count() > 0) {
        std::this_thread::sleep_for(dripEvery);
        n = std::min<std::size_t>(n, 2);
      }
      if (limit >= 0) {
        if (static_cast<int64_t>(offset) >= limit) return false;  // drop the connection
        n = std::min<std::size_t>(n,
                                  static_cast<std::size_t>(limit - static_cast<int64_t>(offset)));
      }
      if (stallAt >= 0)
        n = std::min<std::size_t>(n,
                                  static_cast<std::size_t>(stallAt - static_cast<int64_t>(offset)));
      return sink.write(body->data() + offset, n);
    };
    auto release = [this](bool) { --concurrent_; };
    if (b.chunked) {
      res.set_chunked_content_provider(
          "application/octet-stream",
          [provider](size_t offset, httplib::DataSink& sink) { return provider(offset, sink); },
          release);
    } else {
      res.set_content_provider(
          body->size(), "application/octet-stream",
          [provider](size_t offset, size_t, httplib::DataSink& sink) {
            return provider(offset, sink);
          },
          release);
    }
  }

  void Enter() {
    const int now = ++concurrent_;
    int seen = maxConcurrent_.load();
    while (now > seen && !maxConcurrent_.compare_exchange_weak(seen, now)) {}
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Behaviour> paths_;
  std::vector<RequestRecord> log_;
  std::string proxyAuth_;
  std::atomic<int> concurrent_{0};
  std::atomic<int> maxConcurrent_{0};
};

}  // namespace frelvane::test
