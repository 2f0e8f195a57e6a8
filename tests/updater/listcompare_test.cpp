// The compare of remote and local lists: one row per case.
#include "updater/core/listcompare.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace frelvane {
namespace {

// Sets only name, version and flags; the other fields keep the defaults of updatefileinfo.
updatefileinfo Entry(const std::string& name, const std::string& version, int32_t flags = 0) {
  updatefileinfo e;
  e.name = name;
  e.version = version;
  e.flags = flags;
  return e;
}

struct CompareRow {
  const char* what;
  std::vector<updatefileinfo> remote, local;
  std::set<std::string> lost;  // names the lost-file probe reports (empty: no probe)
  // Names of the entries CompareLists returns, in the order it returns them.
  std::vector<std::string> queued;
};

// Per the rows, a remote entry is queued when the first local entry of its name has any other
// version, higher or lower. It is also queued when no local entry has that name. Names compare
// case-sensitively, and an entry with an empty version is never queued.
TEST(ListCompare, Table) {
  const std::vector<CompareRow> rows = {
      {"same version stays", {Entry("a.dll", "1")}, {Entry("a.dll", "1")}, {}, {}},
      {"other version queued", {Entry("a.dll", "2")}, {Entry("a.dll", "1")}, {}, {"a.dll"}},
      {"older version queued too", {Entry("a.dll", "1")}, {Entry("a.dll", "2")}, {}, {"a.dll"}},
      {"new file queued", {Entry("b.dll", "1")}, {Entry("a.dll", "1")}, {}, {"b.dll"}},
      {"no version never queued", {Entry("a.dll", "")}, {}, {}, {}},
      {"first local entry of a name counts",
       {Entry("a.dll", "1")},
       {Entry("a.dll", "1"), Entry("a.dll", "2")},
       {},
       {}},
      {"names compare exactly", {Entry("A.dll", "1")}, {Entry("a.dll", "1")}, {}, {"A.dll"}},
      {"remote order kept",
       {Entry("c", "2"), Entry("a", "2"), Entry("b", "1")},
       {Entry("a", "1"), Entry("b", "1")},
       {},
       {"c", "a"}},
      {"description and run compared like files",
       {Entry("text", "999", kDescriptionEntryFlags), Entry("r\t\t\t", "999", kRunEntryFlags)},
       {Entry("text", "999", kDescriptionEntryFlags)},
       {},
       {"r\t\t\t"}},
      {"lost file queued at the same version",
       {Entry("a.dll", "1")},
       {Entry("a.dll", "1")},
       {"a.dll"},
       {"a.dll"}},
      {"lost delete entry not queued",
       {Entry("a.dll", "1", kActionDel)},
       {Entry("a.dll", "1")},
       {"a.dll"},
       {}},
      {"lost probe not asked for a description",
       {Entry("text", "999", kDescriptionEntryFlags)},
       {Entry("text", "999", kDescriptionEntryFlags)},
       {"text"},
       {}},
      {"lost probe does not queue entries without a version",
       {Entry("a.dll", "")},
       {},
       {"a.dll"},
       {}},
  };
  for (const auto& row : rows) {
    // An empty probe means no lost-file check at all. Rows with lost names install a probe that
    // reports exactly those names.
    LostFileProbe probe;
    if (!row.lost.empty())
      probe = [&row](const updatefileinfo& e) { return row.lost.count(e.name) > 0; };
    std::vector<std::string> queued;
    // Only names are collected, so the expected order is the remote list's: in "remote order
    // kept", c comes before a even though a sorts first.
    for (const auto& e : CompareLists(row.remote, row.local, probe)) queued.push_back(e.name);
    EXPECT_EQ(queued, row.queued) << row.what;
  }
}

}  // namespace
}  // namespace frelvane
