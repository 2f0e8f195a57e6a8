#pragma once
// Reading update-list XML documents (pugixml; no DTD, no entities) into list entries.
// Thread rule: the functions are safe from any thread for distinct outputs.
// Failure: LoadListXml returns false for a document that cannot be read, does not parse or has no
// known root (entries read before a failure stay); only an I/O or memory error is shown to the
// user.

#include "updater/core/downloadlist.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace frelvane {

// Action text to bits: the leading decimal number, then | 1 for "run"/"exe", 2 for "del",
// 4 for "reg", 8 for "boot" (substrings anywhere, case-insensitive).
int ParseActionFlags(std::string_view text);

// Separator of the four fields of a run entry's name (path, param, wait, key).
inline constexpr char kRunFieldSeparator = '\t';

struct ListXmlOptions {
  const MacroFolders* folders = nullptr;  // names, targets and includes must resolve inside these
  LogFunction log;                        // parse errors and dropped elements
  IPrompter* prompter = nullptr;  // shows "The xml file format error!" on I/O or memory errors
  std::string errorSubject;       // the address (remote) or path (local) shown with that text
  // Lower-cased names already taken by remote documents of this check (shared across them); null:
  // duplicates are looked for within the document only.
  std::set<std::string>* takenNames = nullptr;
  // A remote document without a fileurl element resets the file-address pattern to the default;
  // sub-lists keep the main list's pattern unless they name their own.
  bool defaultFileUrl = true;
};

// Reads one list document into entries. With remote, the file-address pattern and the include
// texts go to updateList.
bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options);
bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options);

// Removes every entry named exactly like the running updater's program file (lower-cased).
void RemoveSelfFromList(DownLoadList& list, const std::string& programPath);

}  // namespace frelvane
