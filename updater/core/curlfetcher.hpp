#pragma once
// The real fetcher: HTTP(S) requests over libcurl behind the IFetcher seam.
// Thread rule: Fetch may be called from several threads at once (one request per call).
// Ownership: Shared() lives as long as the process.
// Failure: FetchResult values (ok false with the reason); nothing throws.

#include "updater/core/seams.hpp"

namespace frelvane {

class CurlFetcher final : public IFetcher {
public:
  CurlFetcher();
  FetchResult Fetch(const FetchRequest& request, const Sink& sink) override;

  // The process-wide fetcher the downloader uses when it was given none.
  static CurlFetcher& Shared();
};

}  // namespace frelvane
