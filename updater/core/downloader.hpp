#pragma once
// The segmented HTTP downloader: one URL into one file, split into byte ranges fetched
// on threads of their own, each written at its offset into one part file beside the target,
// resumed after dropped connections and renamed over the target only when every range is complete
// at the announced length; the zipped variant ("<url>._.zip") unpacked through
// libzip; every fetched update file checked against the hash its list gives.
// Every request goes through the IFetcher seam (libcurl's CurlFetcher unless another is given).
// A stop request given to a fetch ends it within about a second: no further range or form is
// asked for, every transfer is aborted, and the fetch answers StatusCode::Stopped with no target
// and no part file left.
// Thread rule: a Fetcher may be used from several threads at once (one download per call); each
// download joins every part thread it started before it returns. Progress reaches the window
// through the notification interface, coalesced (at most one byte count per 50 ms per download).
// Ownership: the services given at construction outlive the Fetcher.
// Failure: FetchUpdateFile returns a Status (what failed, the address with credentials removed,
// the failed range's bytes) and leaves no target and no part file; nothing throws.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/listfetch.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/status.hpp"
#include "updater/core/stoprequest.hpp"
#include "updater/core/ziparchive.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

// Byte ranges of a file: parts of partSize bytes (the last one shorter), at least one.
struct PartPlan {
  int64_t partSize = 0;
  int64_t partCount = 0;
};
inline constexpr int64_t kMinPartSize = 51200;
PartPlan PlanParts(int64_t size, int threadsPerFile);

// Percent-encodes blanks and the characters URLs may not hold as they are, every non-ASCII
// character as the escapes of its UTF-8 bytes ("a b+c.zip" -> "a%20b%2Bc.zip"), and a "%" that
// does not start an escape; an escape already there ("%20") is kept, so an address that is
// encoded already comes back unchanged.
std::string UrlEncode(std::string_view url);

// Replaces target by the first item of the zip archive; an error (no target) when the archive
// cannot be read, the item is damaged or grows past the bounds of limits, or an old target cannot
// be deleted.
Status UnzipFirstItem(const std::string& zipPath, const std::string& target,
                      const ExtractLimits& limits = {});

// Suffixes of the fetch's files.
inline constexpr const char* kZipSuffix = "._.zip";
inline constexpr const char* kCompletedSuffix = "_";
inline constexpr const char* kPartSuffix = ".part";  // the segmented road's file until complete

// The bytes one connection must deliver to count as real progress (see DownloadTimeouts).
inline constexpr int64_t kProgressBlock = 64 * 1024;

struct DownloadTimeouts {
  std::chrono::seconds connect{60};
  std::chrono::seconds stall{30};  // this long without a byte ends the attempt
  // The low-speed floor: slower than lowSpeedBytes a second for lowSpeedTime ends the attempt.
  // [Frelvane] LowSpeedBytes and LowSpeedSeconds override these; 0 bytes turns the floor off.
  int64_t lowSpeedBytes = 1024;
  std::chrono::seconds lowSpeedTime{60};
  std::chrono::milliseconds retryDelay{10};
  // Connection attempts of a range without real progress between: the count starts again only
  // after a connection that delivered at least kProgressBlock bytes or the rest of its range.
  int attempts = 15;
  // No new attempt of a range once this long passed (on the services' clock) without real
  // progress, however many attempts are left: a server that trickles a few bytes per connection
  // would otherwise hold a file for attempts x lowSpeedTime. [Frelvane] FileGiveUpSeconds
  // overrides it.
  std::chrono::seconds giveUpAfter{300};
};

// Of the context: config, list (the update list: entry notes and hashes; may be null), prompter
// (shows "The proxy set error!"), clock (waits of the file moves; default: the system clock) and
// language (texts of the entry notes and messages; null: English).
struct FetchServices : ServiceContext {
  IFetcher* fetcher = nullptr;  // the requests; default: CurlFetcher::Shared()
  int threadsPerFile = 8;       // below 1 counts as 1
  DownloadTimeouts timeouts;
};

class Fetcher final {
public:
  explicit Fetcher(FetchServices services);

  // Ok when the file is in place (as target + "_" for list entries, item >= 0); an error when both
  // the zipped and the plain form failed: the plain form's reason (network, damaged, io, too
  // large), with the address and, for a failed range, its bytes. item -1: a file that is not a
  // list entry. maxBytes >= 0: a file (or its unpacked item) larger than this is refused and
  // removed. stop (may be null): once requested, the fetch ends with StatusCode::Stopped.
  Status FetchUpdateFile(INotifyTarget* window, int item, const std::string& url,
                         const std::string& target, bool singleStream, int64_t maxBytes = -1,
                         const StopRequest* stop = nullptr);
  Status FetchFile(INotifyTarget* window, int item, const std::string& url,
                   const std::string& target, const StopRequest* stop = nullptr) {
    return FetchUpdateFile(window, item, url, target, false, -1, stop);
  }
  // One form of one file: Ok on success; on failure the target is deleted and the reason returned.
  // maxBytes >= 0: an announced length above it is refused before a byte is fetched, and a reply
  // without a length is stopped when it passes it.
  Status DownloadWithThreads(const std::string& url, const std::string& target, bool singleStream,
                             int item, INotifyTarget* window, int64_t maxBytes = -1,
                             const StopRequest* stop = nullptr);

  // The list fetch the update check uses: lists through FetchUpdateFile (item -1), signatures
  // plainly (no zipped form, ListFileZip untouched). Both end once the context's stop request
  // is set.
  ListFetch ListFetcher(INotifyTarget* window);

  // A size bound in the words of the log: the setting that sets it for a list's bound
  // ("the 16 MiB [Frelvane] MaxListMiB takes"), else "the N bytes taken".
  std::string CapText(int64_t cap) const;
  // Checks the [Frelvane] Proxy value ("host:port"); a bad value is shown once per fetch.
  bool ProxyUsable(bool show);

  const FetchServices& services() const { return s_; }

  // A request for url with the timeouts and the proxy of the settings; nullopt when the [Frelvane]
  // Proxy value cannot be used.
  std::optional<FetchRequest> BaseRequest(const std::string& url) const;
  // How long a range is tried without real progress (DownloadTimeouts::giveUpAfter).
  std::chrono::seconds GiveUpAfter() const;

private:
  const CLanguage& Language() const { return s_.language ? *s_.language : EnglishLanguage(); }
  std::string Note(const char* key, const std::string& arg) const;
  void AppendNote(int item, const char* key, const std::string& arg);
  // The plain form fetched to target: checked against hash and, for a list entry, moved to
  // completed.
  Status PlacePlain(const std::string& url, const std::string& target, const std::string& completed,
                    const std::string& hash, int item);
  // The zipped form fetched to zipPath: its first item unpacked to target, checked against hash
  // and, for a list entry, moved to completed; the archive goes in any case.
  Status Unpack(const std::string& zipPath, const std::string& target, const std::string& completed,
                const std::string& hash, int item, int64_t maxBytes);

  FetchServices s_;
  SystemClock systemClock_;
};

// The downloader of one URL into one file.
class CSegmentDownloader final {
public:
  CSegmentDownloader(Fetcher& fetcher, int threadsPerFile);
  CSegmentDownloader(const CSegmentDownloader&) = delete;
  CSegmentDownloader& operator=(const CSegmentDownloader&) = delete;

  // Files larger than this (announced, or received without an announced length) are refused;
  // below 0: no bound. An announced length beyond the free space of the target's folder is
  // refused in any case.
  void set_maxBytes(int64_t maxBytes) { maxBytes_ = maxBytes; }
  // Once stop (may be null) is requested, DownloadFile ends with StatusCode::Stopped.
  void set_stop(const StopRequest* stop) { stop_ = stop; }

  // Ok when target holds exactly the announced number of bytes; otherwise why not (network, io or
  // too large), with the address and, for a failed range, its bytes.
  Status DownloadFile(const std::string& url, const std::string& target, bool singleStream,
                      int item, INotifyTarget* window);

  // The announced length, asked with HEAD (with GET when the server refuses HEAD or gives no length
  // to it); -1 when the request failed, -2 when the reply had no length. Without a length, the
  // failed download's Status says why, naming the address ("HTTP 404 for <url>").
  int64_t QuerySize(const std::string& url);

  int id() const { return id_; }
  int64_t size() const { return size_; }
  int64_t partCount() const { return partCount_; }
  const std::string& url() const { return url_; }

  struct Download;  // shared state of one download's part threads

private:
  // The announced size of url_ (the encoded form of the address is tried when the plain one fails,
  // and kept when it answers); below 0 as QuerySize says.
  int64_t QueryAnnouncedSize();
  // An error (logged) when an announced length is above maxBytes_ or the free space of the target.
  Status AnnouncedSizeFits(int64_t size, const std::string& target);
  void Log(const std::string& line);
  const CLanguage& Language() const;
  // Keeps why a size query gave no length: the transfer's error, the server's status or no length.
  void NoteQueryFailure(const std::string& url, const FetchResult& result);
  // Fetches every part to its offset in fd, at most threadsPerFile_ + 1 at once.
  // The first failing range's Status when one failed.
  Status FetchParts(Download& d, const PartPlan& plan, int fd);
  // Fetches the parts into target + kPartSuffix, renamed over target once all are complete; false
  // (nothing left behind) otherwise.
  Status FetchIntoTarget(Download& d, const PartPlan& plan, const std::string& target);
  Status DownloadSingleStream(const std::string& url, const std::string& target, bool noRetry,
                              int item, INotifyTarget* window);
  // Fetches length bytes from offset (length 0: the whole reply) to the same offset in fd,
  // reconnecting and resuming as DownloadTimeouts allows. A failure gives the download's first
  // one (this range's or another's), with the address and that range's bytes.
  Status DownloadRange(Download& d, int fd, int partIndex, int64_t offset, int64_t length,
                       bool noRetry);

  Fetcher& fetcher_;
  int id_;
  int64_t size_ = 0;
  int64_t partCount_ = 0;
  int threadsPerFile_;
  int64_t maxBytes_ = -1;
  const StopRequest* stop_ = nullptr;
  std::string url_;
  std::string queryFailure_;  // why the last size query gave no length
};

}  // namespace frelvane
