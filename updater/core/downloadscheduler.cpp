/*
 * Downloads the update list's entries into the temp area. DownloadWithRetries starts a run through
 * DownloadAllFiles and repeats it while the list ends in the error state and each run completed
 * more files. DownloadAllFiles takes every index, or only the indexes that failed last run, and
 * starts one DownloadFileThreadProc thread per index, waiting on fileEnded_ so that no more than
 * filesAtOnce are unfinished. Each thread runs DownloadOneFile, which checks the temp path and
 * targets, calls the configured download, and either counts the file done or records it through
 * FailEntry. The mutex guards failed_ and ended_; done_, running_ and entryCount_ are atomics read
 * for the status texts.
 */
#include "updater/core/downloadscheduler.hpp"

#include "updater/core/downloader.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/package.hpp"
#include "updater/core/textutil.hpp"

#include <thread>

namespace frelvane {

FileDownload MakeFetcherDownload(Fetcher& fetcher) {
  // The lambda holds a reference to fetcher, so the fetcher must outlive every call of the
  // returned download.
  return [&fetcher](INotifyTarget* window, int index, const std::string& url,
                    const std::string& tempPath, const StopRequest* stop) {
    return fetcher.FetchFile(window, index, url, tempPath, stop);
  };
}

std::optional<std::string> DownloadTempPath(const std::string& tempArea, const std::string& name) {
  if (tempArea.empty()) return std::nullopt;  // no temp area (a refused private folder)
  // A leading slash or backslash is refused before any path work, so a name can never point
  // outside the temp area from the start.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  const auto area = LexicalPath(MakeAbsolutePath(tempArea, ""));
  const auto path = LexicalPath(MakeAbsolutePath(tempArea, name));
  if (!area || !path) return std::nullopt;
  std::string prefix = *area;
  // The trailing slash makes the prefix test compare whole components, so "/tmp/up/a" does not
  // count as inside "/tmp/u".
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  // A path equal to the area, as from the name ".", is no longer than the prefix and is refused
  // because it names no file.
  if (path->size() <= prefix.size() || path->compare(0, prefix.size(), prefix) != 0) {
    return std::nullopt;
  }
  return path;
}

DownloadScheduler::DownloadScheduler(SchedulerServices services) : s_(std::move(services)) {
  // With 0 or less, the launcher's wait in DownloadAllFiles could never be satisfied, so at least
  // one file runs at a time.
  if (s_.filesAtOnce < 1) s_.filesAtOnce = 1;
}

DownloadScheduler::~DownloadScheduler() = default;

void DownloadScheduler::Reset() {
  std::lock_guard lock(mutex_);
  done_ = 0;
  failed_.clear();
}

int DownloadScheduler::FailedCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(failed_.size());
}

std::vector<int> DownloadScheduler::FailedFiles() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void DownloadScheduler::Log(const std::string& text) {
  if (s_.config) s_.config->WriteLog(text);
}

void DownloadScheduler::ShowStatus(INotifyTarget* window, const std::string& text, bool log) {
  if (window) {
    if (s_.notifier) {
      s_.notifier->SendStatusText(window, text, -1);
    } else {
      window->OnStatusText(text, -1);
    }
  }
  if (log) Log(text);
}

void DownloadScheduler::ReportDownloadStatus(INotifyTarget* window) {
  const int failed = FailedCount();
  const int64_t done = done_.load();
  const int64_t count = entryCount_.load();
  // Shows progress while nothing has failed, otherwise the failure count; for example, 3 of 10
  // done with 2 threads gives "complete 3/10, total thread 2".
  const std::string text =
      failed < 1 ? Language().Format("MAIN", "Downloading, complete %d/%d, total thread %d ...",
                                     {done, count, int64_t{running_.load()}})
                 : Language().Format("MAIN", "Error %d files,complete %d/%d",
                                     {int64_t{failed}, done, count});
  if (s_.notifier) s_.notifier->SendProgress(static_cast<int>(done), static_cast<int>(count));
  ShowStatus(window, text, false);
}

bool DownloadScheduler::DownloadAllFiles(INotifyTarget* window) {
  DownLoadList& list = *s_.list;
  // The state is set only when it differs, so the state hook does not run twice when
  // DownloadWithRetries has already set it.
  if (list.GetState() != UpdateDownload) list.SetState(UpdateDownload, window);
  running_ = 0;
  const int count = list.GetCount();
  entryCount_ = count;

  std::vector<int> work;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    // An empty failed list means a first run over every index; otherwise only last run's failures
    // are retried, and failed_ is cleared so this run refills it.
    if (failed_.empty()) {
      for (int i = 0; i < count; ++i) work.push_back(i);
      text = Language().Translate("MAIN", "Downloading to temporary directory...");
    } else {
      work = failed_;
      text = Language().Translate("MAIN", "Downloading error files...");
    }
    failed_.clear();
  }
  ShowStatus(window, text, true);

  {
    std::lock_guard lock(mutex_);
    // ended_ counts only this run's threads and must be zero before the first thread starts.
    ended_ = 0;
  }
  std::vector<std::thread> threads;
  threads.reserve(work.size());
  // At most filesAtOnce file threads of this run unfinished at a time; none starts after a stop
  // (the running ones end at it, which wakes the wait).
  for (std::size_t i = 0; i < work.size() && !Stopped(); ++i) {
    // running_ is raised before the thread exists, so the status shown next already counts it.
    ++running_;
    ReportDownloadStatus(window);
    threads.emplace_back(&DownloadScheduler::DownloadFileThreadProc, this, work[i], window);
    std::unique_lock lock(mutex_);
    const std::size_t started = threads.size();
    // With filesAtOnce 8, after the eighth thread started is 8, so the launcher waits until ended_
    // is at least 1 before starting the ninth.
    fileEnded_.wait(lock,
                    [&] { return started - ended_ < static_cast<std::size_t>(s_.filesAtOnce); });
  }
  {
    std::unique_lock lock(mutex_);
    // Waits until every started thread has raised ended_, so the joins below do not block long.
    fileEnded_.wait(lock, [&] { return ended_ == threads.size(); });
  }
  for (auto& t : threads) t.join();

  // A stopped run leaves the list in the download state and reports only to the log.
  if (Stopped()) {
    Log("The download was stopped: " + std::to_string(done_.load()) + " of " +
        std::to_string(count) + " files are complete.");
    return true;
  }
  const int failed = FailedCount();
  const int64_t done = done_.load();
  // done_ includes no-download entries and files finished in earlier runs, so a retry of only the
  // failed files can still reach count.
  list.SetState(done >= count ? UpdateDownloadOk : UpdateDownloadError, window);
  ReportDownloadStatus(window);
  const std::string final =
      failed == 0 ? Language().Format("MAIN", "Download completed %d/%d.", {done, int64_t{count}})
                  : Language().Format("MAIN", "Error %d files,complete %d/%d",
                                      {int64_t{failed}, done, int64_t{count}});
  ShowStatus(window, final, true);
  return true;
}

int DownloadScheduler::DownloadWithRetries(INotifyTarget* window) {
  DownLoadList& list = *s_.list;
  const int state = list.GetState();
  // A download starts only after a successful remote check or a failed download; any other state
  // gives 0 runs.
  if (state != UpdateCheckRemoteOk && state != UpdateDownloadError) return 0;
  list.SetState(UpdateDownload, window);
  int doneBefore = done_.load();
  DownloadAllFiles(window);
  int runs = 1;
  while (list.GetState() == UpdateDownloadError && !Stopped()) {
    // Only a run that completed another file earns a re-run: a server that holds every failed
    // file without ever finishing one would otherwise repeat its whole wait each time.
    if (done_.load() <= doneBefore) {
      Log("The failed files are not downloaded again: the last run completed no further file.");
      break;
    }
    // runs includes the first run, so with kAutomaticReruns 4 there are at most five runs: the
    // check breaks once runs reaches 5.
    if (runs > kAutomaticReruns) {
      Log("The failed files are not downloaded again: " + std::to_string(kAutomaticReruns) +
          " runs were repeated.");
      break;
    }
    doneBefore = done_.load();
    DownloadAllFiles(window);
    ++runs;
  }
  return runs;
}

void DownloadScheduler::DownloadFileThreadProc(int index, INotifyTarget* window) {
  DownloadOneFile(index, window);
  // running_ drops before the report, so the report no longer counts this thread; after a stop no
  // status is shown.
  --running_;
  if (!Stopped()) ReportDownloadStatus(window);
  std::lock_guard lock(mutex_);
  // ended_ is raised last, under the mutex, and every waiter is woken, because both the per-file
  // wait and the final wait test it.
  ++ended_;
  fileEnded_.notify_all();
}

void DownloadScheduler::FailEntry(int index, const std::string& name, const std::string& why,
                                  INotifyTarget* window) {
  // Credentials in an address inside the reason are removed before the reason reaches the entry
  // text or the log.
  const std::string reason = ScrubUrlUserinfo(why);
  // The entry's message text before the row turns red, so "Download info" on it says why.
  if (!reason.empty()) AppendEntryMessage(*s_.list, index, reason);
  {
    std::lock_guard lock(mutex_);
    // Recording the index here makes the next DownloadAllFiles retry only this file.
    failed_.push_back(index);
  }
  if (window) window->OnRowImage(index, kImageFailed);
  const std::string line = Language().Format("MAIN", "error[%s]", {name});
  Log(reason.empty() ? line : line + ": " + reason);
}

void DownloadScheduler::DownloadOneFile(int index, INotifyTarget* window) {
  DownLoadList& list = *s_.list;
  // An index outside the list counts as neither done nor failed.
  if (index < 0 || index >= list.GetCount()) return;
  const updatefileinfo entry = list.GetAt(index);
  // Clears any earlier run's message, so a reason appended by FailEntry is the only one shown for
  // this attempt.
  SetEntryMessage(list, index, "");
  if (EntryNeedsNoDownload(entry)) {
    ++done_;
    return;
  }
  std::vector<std::string> targets;
  const auto tempPath = DownloadTempPath(s_.tempArea, entry.name);
  // A name that would leave the temp area, or one with no allowed target, fails with no reason
  // text.
  if (!tempPath || GetEntryTargets(entry, s_.folders, targets) == 0) {
    FailEntry(index, entry.name, "", window);
    return;
  }
  if (window) window->OnRowImage(index, kImageStarted);
  const Status done =
      s_.download ? s_.download(window, index, BuildFileUrl(list, entry), *tempPath, s_.stop)
                  : Status::Error("");
  if (done.code == StatusCode::Stopped) return;  // neither done nor failed: the run was stopped
  if (!done) {
    FailEntry(index, entry.name, done.message, window);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++done_;
  }
  if (window) {
    window->OnRowImage(index, kImageDone);
    window->OnRangeThreads(index, 0);
  }
  Log(Language().Format("MAIN", "done[%s]", {entry.name}));
}

}  // namespace frelvane
