#pragma once
// The compare of the remote list with the installed one: which remote entries are queued.
// A pure function of its arguments; whether a file is lost is asked of the caller.
// Thread rule: safe from any thread.
// Failure: none (entries without a version are never queued).

#include "updater/core/downloadlist.hpp"

#include <functional>
#include <vector>

namespace frelvane {

// True when one of a file entry's target files is missing (the CheckLostFile setting).
using LostFileProbe = std::function<bool(const updatefileinfo& entry)>;

// The remote entries to queue, in remote order: every entry with a version whose name has no
// local entry or whose first local entry of that name has another version. With lost set, a file
// entry (not a description, not a run, not a delete) that lost is true for is queued whatever the
// versions say. Names and versions compare exactly (the reader normalised them).
std::vector<updatefileinfo> CompareLists(const std::vector<updatefileinfo>& remote,
                                         const std::vector<updatefileinfo>& local,
                                         const LostFileProbe& lost = {});

}  // namespace frelvane
