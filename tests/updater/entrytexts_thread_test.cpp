// Entry messages appended by many threads while others read them.
#include "updater/core/entrytexts.hpp"

#include "fakes.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace frelvane {
namespace {

// Three readers and eight writers share entry 0 of one list, so every append can overlap a read.
TEST(EntryTextThreads, AppendsAreNeverLostWhileReadersRun) {
  DownLoadList list;
  updatefileinfo e;
  e.name = "a.dll";
  list.Append(e);
  MacroFolders folders;
  folders.appDir = test::FreshFolder("entrythreads");
  constexpr int kWriters = 8, kLines = 200;
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      std::string info;
      while (!stop.load()) {
        BuildEntryInfo(list, 0, folders, info);
        GetDownloadInfoText(list, 0);
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kLines; ++i) AppendEntryMessage(list, 0, "w" + std::to_string(w));
    });
  }
  for (auto& t : writers) t.join();
  // Readers stop only after all writers have joined, so they run for the whole time appends
  // happen.
  stop = true;
  for (auto& t : readers) t.join();
  const std::string text = list.GetAt(0).message;
  // This expects one newline per appended message and none from the readers: 8 writers × 200 lines
  // gives 1600.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kWriters * kLines);
}

}  // namespace
}  // namespace frelvane
