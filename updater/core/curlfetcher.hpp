#pragma once
// The real fetcher: HTTP(S) requests over libcurl behind the IFetcher seam.
// Thread rule: Fetch may be called from several threads at once (one request per call).
// Ownership: Shared() lives as long as the process.
// Failure: FetchResult values (ok false with the reason); nothing throws.

#include "updater/core/seams.hpp"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

// The protocols a redirect may lead to: a request that starts on https stays on https; one that
// starts on http may go to http or https.
const char* RedirectProtocols(std::string_view url);
// Why a redirect from one address to another was not followed, for the log.
std::string RedirectRefusal(std::string_view from, std::string_view to);

// Transfer handles are kept between requests (up to kIdleHandles), so their open connections,
// TLS sessions and loaded certificate store serve the next request: a list of many small files
// costs one handshake per connection, not one per file. Every request still verifies the peer.
class CurlFetcher final : public IFetcher {
public:
  CurlFetcher();
  ~CurlFetcher() override;
  CurlFetcher(const CurlFetcher&) = delete;
  CurlFetcher& operator=(const CurlFetcher&) = delete;

  FetchResult Fetch(const FetchRequest& request, const Sink& sink) override;

  // The process-wide fetcher the downloader uses when it was given none.
  static CurlFetcher& Shared();

  static constexpr std::size_t kIdleHandles = 16;

private:
  struct HandleReturn;
  void* TakeHandle();  // a CURL*, reset to no options; null when none can be made
  void GiveBack(void* handle);

  std::mutex mutex_;
  std::vector<void*> idle_;
};

}  // namespace frelvane
