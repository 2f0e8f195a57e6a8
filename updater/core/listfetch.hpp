#pragma once
// The list fetch: how the update check gets a list, a sub-list or a signature file onto the disk.
// The downloader provides the real one (Fetcher::ListFetcher); tests serve documents from memory.
// Thread rule: called on the check thread only.
// Failure: false when the file is not in place; the fetch logs why.

#include <cstdint>
#include <functional>
#include <string>

namespace frelvane {

// The largest list signature taken (an Ed25519 signature in base64 is 88 bytes).
inline constexpr int64_t kMaxSignatureBytes = 1024;

// What a list fetch brings: a list (the zipped form is tried as the ini says) or a signature.
enum class ListFetchKind { List, Signature };

// Fetches url into target; true when the file is in place.
using ListFetch =
    std::function<bool(const std::string& url, const std::string& target, ListFetchKind kind)>;

}  // namespace frelvane
