/*
 * Gives each applying test its own folder tree, holding the application folder, a desktop folder
 * and owner-only temp and runtime folders. It also points the named-lock folder and the macro
 * folders into that tree, so steps only reach folders of the test. SetUp builds the tree.
 * MakeConfig must be called after the test has written its ini: it wires the fake clock, file
 * system, prompter and elevation into a Config and collects its log lines under a mutex. The
 * static helpers copy the test program, write and read files, and poll for files a started program
 * writes.
 */
#pragma once
// Shared setup of the applying tests: an application folder with a Config, macro folders that
// name only folders of the test, copies of the test program, and waiting for files it writes.

#include "fakes.hpp"

#include "updater/core/config.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/valuestore.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace frelvane::test {

class ApplyFixture : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = FreshFolder("apply");
    app_ = root_ + "app/";
    std::filesystem::create_directories(app_);
    std::filesystem::create_directories(root_ + "desk");
    std::filesystem::create_directories(root_ + "tmp");
    std::filesystem::create_directories(root_ + "run");
    ::chmod((root_ + "tmp").c_str(), 0700);
    ::chmod((root_ + "run").c_str(), 0700);
    // Named locks are made in this test's own runtime folder, so they cannot meet locks of other
    // tests.
    SetNamedLockFolder(root_ + "run/");
    folders_.appDir = app_;
    // The cleared macro folders cannot name system folders during a test; only the application and
    // desktop folders point into the tree.
    folders_.programFiles.clear();
    folders_.commonMenus.clear();
    folders_.commonStartup.clear();
    folders_.desktop = root_ + "desk";
  }

  // Makes the Config (after the test wrote its ini).
  Config& MakeConfig(bool elevatedCopy = false) {
    ConfigParams p;
    p.appDir = app_;
    p.baseName = "upd";
    p.folders.tempBase = root_ + "tmp/";
    p.folders.runtime = root_ + "run/";
    p.elevatedCopy = elevatedCopy;
    p.clock = &clock_;
    p.fileSystem = &fs_;
    p.prompter = &prompter_;
    p.elevation = &elevation_;
    config_ = std::make_unique<Config>(p);
    // Lines are appended under logMutex_, and Logged copies the vector under the same lock, so a
    // reader never sees a push half done.
    config_->SetHooks({[this](const std::string& line) {
                         std::lock_guard lock(logMutex_);
                         logged_.push_back(line);
                       },
                       nullptr});
    return *config_;
  }

  std::vector<std::string> Logged() {
    std::lock_guard lock(logMutex_);
    return logged_;
  }
  bool LoggedContains(const std::string& part) {
    for (const auto& l : Logged()) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // A copy of the test program at path (its file name chooses what it does).
  static std::string CopyProgram(const std::string& path) {
    // Parent folders are made first because copy_file does not make them; overwriting lets a test
    // copy the same name again before it is made executable.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(FRELVANE_TESTPROG, path,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // Polls every 5 ms until the path exists or the limit passes; the check after the loop still
  // catches a file that appeared during the last sleep.
  static bool WaitForFile(const std::string& path,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (std::filesystem::exists(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::filesystem::exists(path);
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    // A missing file reads as the text <missing>, so an expectation on its content fails with a
    // readable value.
    return ReadWholeFile(path).value_or("<missing>");
  }

  std::string root_, app_;
  MacroFolders folders_;
  FakeClock clock_;
  FaultyFileSystem fs_;
  FakePrompter prompter_;
  FakeElevation elevation_;
  // Null until MakeConfig runs; each call to MakeConfig replaces it.
  std::unique_ptr<Config> config_;
  std::mutex logMutex_;
  std::vector<std::string> logged_;
};

}  // namespace frelvane::test
