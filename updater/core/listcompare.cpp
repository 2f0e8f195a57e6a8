// The compare of the remote list with the installed one.
#include "updater/core/listcompare.hpp"

#include <string>
#include <unordered_map>

namespace frelvane {

namespace {

// Description and run entries are recognised by their fixed flag values; every other entry counts
// as a file entry.
bool IsFileEntry(const updatefileinfo& e) {
  return e.flags != kDescriptionEntryFlags && e.flags != kRunEntryFlags;
}

}  // namespace

std::vector<updatefileinfo> CompareLists(const std::vector<updatefileinfo>& remote,
                                         const std::vector<updatefileinfo>& local,
                                         const LostFileProbe& lost) {
  // Name -> first local entry of that name.
  std::unordered_map<std::string, std::size_t> localIndex;
  localIndex.reserve(local.size());
  // emplace keeps the first local index for a duplicate name.
  for (std::size_t i = 0; i < local.size(); ++i) localIndex.emplace(local[i].name, i);
  std::vector<updatefileinfo> queued;
  for (const auto& r : remote) {
    if (r.version.empty()) continue;
    // For a file entry without the delete flag, a true probe queues the entry without comparing
    // versions.
    if (lost && IsFileEntry(r) && !(r.flags & kActionDel) && lost(r)) {
      queued.push_back(r);
      continue;
    }
    const auto it = localIndex.find(r.name);
    // Remote "a.dll" at version "2" against local "1" is queued, an equal version is not, and a
    // name with no local entry always is.
    if (it == localIndex.end() || local[it->second].version != r.version) queued.push_back(r);
  }
  return queued;
}

}  // namespace frelvane
