// Fuzzes the update-list reader: any bytes, read as a remote and as a local list. Every entry
// of a remote list that comes out must lie strictly inside the application folder (never a root
// folder itself, never an existing folder), and so must every include.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "updater/core/entrytexts.hpp"
#include "updater/core/listxml.hpp"
#include "updater/core/valuestore.hpp"

namespace {

const frelvane::MacroFolders& Folders() {
  static const frelvane::MacroFolders folders = [] {
    static char lockDir[] = "/tmp/listxml-fuzz-XXXXXX";
    const char* dir = mkdtemp(lockDir);
    // The lock files go with their folder when the run ends.
    if (dir != nullptr)
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(lockDir, ec);
      });
    frelvane::SetNamedLockFolder(std::string(dir ? dir : "/tmp") + "/");
    frelvane::MacroFolders f;
    f.appDir = "/nonexistent-fuzz-app/";
    return f;
  }();
  return folders;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const frelvane::MacroFolders& folders = Folders();
  for (const bool remote : {true, false}) {
    frelvane::DownLoadList entries, list;
    std::set<std::string> taken;
    frelvane::ListXmlOptions options;
    options.folders = &folders;
    options.takenNames = remote ? &taken : nullptr;
    frelvane::LoadListXmlBytes(bytes, entries, remote, list, options);
    for (const auto& e : entries.Entries()) {
      if (!remote || e.flags == frelvane::kDescriptionEntryFlags ||
          e.flags == frelvane::kRunEntryFlags)
        continue;
      std::vector<std::string> targets;
      if (frelvane::GetEntryTargets(e, folders, targets) == 0)
        __builtin_trap();  // an outside entry came through
      frelvane::GetEntryShortcuts(e, folders, targets);
      for (const auto& t : targets) {
        if (frelvane::IsDirectory(t)) __builtin_trap();  // a folder as a target
        for (std::string root : folders.Roots()) {
          while (root.size() > 1 && root.back() == '/') root.pop_back();
          if (t == root || t == root + "/") __builtin_trap();  // a root folder itself
        }
      }
    }
    for (const auto& include : list.includeUrls()) {
      if (!frelvane::ResolveListPath(include, folders)) __builtin_trap();
    }
  }
  return 0;
}
