#pragma once
// The download scheduler: downloads the entries of the update list into the temp area, several
// files at once (one thread per file, at most filesAtOnce running), and on a later run only the
// files that failed. The done count and the failed-files list carry over between runs on the same
// list and are reset when the list's entries are replaced (Reset, called by the update check).
// Entries that need no download (delete-only, kinds 16 and 32, description and run entries) count
// as done at once. The context's stop request ends a run within about a second: no further file
// starts, the running files' fetches end (their part files go), and no re-run follows; the state
// stays UpdateDownload (4), so nothing that waits for a completed download goes on.
// Thread rule: one DownloadAllFiles at a time per scheduler (callers run one road at a time);
// the counters may be read from any thread. File threads reach windows only through the typed
// notification interface. Every file thread is joined before DownloadAllFiles returns.
// Ownership: the services outlive the scheduler.
// Failure: a failed file enters the failed-files list and the run ends in state 5; its reason
// (the download's Status) is logged with the entry's name and added to the entry's message text,
// which "Download info" shows. Nothing throws.

#include "updater/core/config.hpp"
#include "updater/core/downloadlist.hpp"
#include "updater/core/language.hpp"
#include "updater/core/notify.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/servicecontext.hpp"
#include "updater/core/state.hpp"
#include "updater/core/status.hpp"
#include "updater/core/stoprequest.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace frelvane {

class Fetcher;

// Row images of the entry lists.
inline constexpr int kImageFailed = 0;
inline constexpr int kImageWaiting = 4;
inline constexpr int kImageDone = 7;
inline constexpr int kImageStarted = 8;

inline constexpr int kFilesAtOnce = 8;
inline constexpr int kAutomaticReruns = 4;

// Downloads url to tempPath (the file is left as tempPath + "_") for row index, reporting
// progress to window; Ok on success, else why not (naming the address, credentials removed).
// Once stop (may be null) is requested it ends within about a second with StatusCode::Stopped.
using FileDownload = std::function<Status(INotifyTarget* window, int index, const std::string& url,
                                          const std::string& tempPath, const StopRequest* stop)>;
// The download of the segmented downloader.
FileDownload MakeFetcherDownload(Fetcher& fetcher);

// The entry's temp path: its name made absolute against the temp area. nullopt for an absolute
// name or one whose ".." components leave the temp area (or name the temp area itself).
std::optional<std::string> DownloadTempPath(const std::string& tempArea, const std::string& name);

// Of the context: list, config (the log; may be null), notifier (progress to registered hosts;
// may be null), language (null: English), folders (where an entry's targets may lie) and stop
// (may be null).
struct SchedulerServices : ServiceContext {
  std::string tempArea;  // the list's temp folder
  FileDownload download;
  int filesAtOnce = kFilesAtOnce;
};

class DownloadScheduler final {
public:
  explicit DownloadScheduler(SchedulerServices services);
  ~DownloadScheduler();
  DownloadScheduler(const DownloadScheduler&) = delete;
  DownloadScheduler& operator=(const DownloadScheduler&) = delete;

  // One run over every entry (or the failed ones); ends in state 6 or 5, or stays in 4 when it was
  // stopped. Always true.
  bool DownloadAllFiles(INotifyTarget* window);
  // State 4, one run, then up to four re-runs while the state is 5 and the run before completed
  // at least one more file, unless stopped. Returns the number of runs; the log says why the runs
  // ended.
  int DownloadWithRetries(INotifyTarget* window);

  // Forgets the done count and the failed files (the list's entries were replaced).
  void Reset();

  int DoneCount() const { return done_.load(); }
  int RunningCount() const { return running_.load(); }
  int FailedCount() const;
  std::vector<int> FailedFiles() const;

private:
  void DownloadFileThreadProc(int index, INotifyTarget* window);
  void DownloadOneFile(int index, INotifyTarget* window);
  // why: the download's reason, "" when there is none to add.
  void FailEntry(int index, const std::string& name, const std::string& why,
                 INotifyTarget* window);
  void ReportDownloadStatus(INotifyTarget* window);
  void ShowStatus(INotifyTarget* window, const std::string& text, bool log);
  bool Stopped() const { return StopRequested(s_.stop); }
  const CLanguage& Language() const { return s_.language ? *s_.language : EnglishLanguage(); }
  void Log(const std::string& text);

  SchedulerServices s_;
  std::atomic<int> done_{0};
  std::atomic<int> running_{0};
  std::atomic<int> entryCount_{0};
  mutable std::mutex mutex_;  // failed_, ended_ and the wake-ups of the waits
  std::condition_variable fileEnded_;
  std::vector<int> failed_;
  std::size_t ended_ = 0;  // file threads of the current run that have ended
};

}  // namespace frelvane
