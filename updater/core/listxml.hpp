#pragma once
// Reading update-list XML documents (pugixml; no DTD, no entities) into list entries.
// Thread rule: the functions are safe from any thread for distinct outputs.
// Failure: LoadListXml returns false for a document that cannot be read, does not parse or has no
// known root (entries read before a failure stay); only an I/O or memory error is shown to the
// user.

#include "updater/core/downloadlist.hpp"
#include "updater/core/entrytexts.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/seams.hpp"
#include "updater/core/status.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace frelvane {

// Action text to bits: the leading decimal number, then | 1 for "run"/"exe", 2 for "del",
// 4 for "reg", 8 for "boot" (substrings anywhere, case-insensitive).
int ParseActionFlags(std::string_view text);

// The longest include text taken (a path cannot be longer); longer ones are dropped.
inline constexpr std::size_t kMaxIncludeBytes = 4096;

// Separator of the four fields of a run entry's name (path, param, wait, key).
inline constexpr char kRunFieldSeparator = '\t';

struct ListXmlOptions {
  const MacroFolders* folders = nullptr;  // names, targets and includes must resolve inside these
  LogFunction log;                        // parse errors and dropped elements
  IPrompter* prompter = nullptr;  // shows "The xml file format error!" on I/O or memory errors
  const CLanguage* language = nullptr;  // the text's translation; null: English
  std::string errorSubject;             // the address (remote) or path (local) shown with that text
  // Lower-cased names already taken by remote documents of this check (shared across them); null:
  // duplicates are looked for within the document only.
  std::set<std::string>* takenNames = nullptr;
  // A remote document without a fileurl element resets the file-address pattern to the default;
  // sub-lists keep the main list's pattern unless they name their own.
  bool defaultFileUrl = true;
};

// One element of a list document as it stands, in document order.
struct ListItem {
  enum class Kind { Description, Run, File, Include, Dropped };
  Kind kind = Kind::Dropped;
  updatefileinfo entry;  // Description, Run and File (names normalised, versions as written)
  std::string include;   // Include: the url attribute, else the text (never empty)
  // Why the item was dropped, for the log (Dropped; a kept File may carry notes about dropped
  // destination or shortcut items).
  std::vector<std::string> notes;
};

// A list document as it stands: its items and the file-address pattern it names.
struct ListDocument {
  std::vector<ListItem> items;
  std::optional<std::string> fileUrl;  // the text of the fileurl element, when there is one
};

// Parses a list document's bytes (a declared legacy encoding is converted to UTF-8). Descriptions
// inside descriptions and includes inside includes are part of the outer one's text and not
// collected again, so time and memory stay linear in the size of the document. A pure function: no file, no prompt, no path check. subject (the address or path) only names the
// document in the status. Failure: Io for a memory or internal parser error, Damaged for bytes
// that do not convert or are not well formed (the byte offset as the range), NotFound for a
// document without a known root element.
Status ParseListXml(std::string_view bytes, const std::string& subject, ListDocument& document);

// The containment step of a remote document: an include, or a file entry whose name lies outside
// folders, or whose destination or shortcut list names items and none of them inside, becomes a
// Dropped item; destination and shortcut lists keep only their contained items; a blank file name
// is dropped (it would name the application folder itself). Reads the file system (symbolic
// links) but writes nothing.
void FilterContainedItems(ListDocument& document, const MacroFolders& folders);

// Reads one list document into entries. With remote, the file-address pattern and the include
// texts go to updateList.
bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options);
bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options);

// Removes every entry named exactly like the running updater's program file (lower-cased).
void RemoveSelfFromList(DownLoadList& list, const std::string& programPath);

}  // namespace frelvane
