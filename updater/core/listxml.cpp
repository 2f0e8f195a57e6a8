// Update-list XML documents into list entries.
#include "updater/core/listxml.hpp"

#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/textutil.hpp"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unordered_map>

namespace frelvane {

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The encoding named by an XML declaration at the start of bytes (lower-cased), or empty.
std::string DeclaredEncoding(std::string_view bytes) {
  if (!StartsWith(bytes, "<?xml")) return {};
  const auto end = bytes.find("?>");
  if (end == std::string_view::npos || end > 512) return {};
  const std::string_view decl = bytes.substr(0, end);
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  auto q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return {};
  const auto close = decl.find(decl[q], q + 1);
  if (close == std::string_view::npos) return {};
  return ToLowerAscii(decl.substr(q + 1, close - q - 1));
}

// Converts text in a legacy encoding to UTF-8; nullopt when the encoding is unknown or the bytes
// do not convert.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in(bytes);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

// The first attribute of names that is present and not empty.
std::string FirstAttribute(const pugi::xml_node& node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = node.attribute(name).value();
    if (v && *v) return v;
  }
  return {};
}

// The last segment of an address ("\" as "/", doubled "/" reduced; the one before a final "/").
std::string LastUrlSegment(const std::string& url) {
  std::string u = ReplaceAll(url, "\\", "/");
  while (u.find("//") != std::string::npos) u = ReplaceAll(u, "//", "/");
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (true) {
    const auto slash = u.find('/', pos);
    pieces.push_back(u.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos));
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  if (pieces.size() >= 2 && pieces.back().empty()) return pieces[pieces.size() - 2];
  return pieces.back();
}

// Keeps only the contained items of a destination or shortcut list; nullopt when it had items
// and none of them is contained.
std::optional<std::string> ContainedItems(const std::string& name, const std::string& list,
                                          const MacroFolders& folders, const LogFunction& log) {
  std::vector<std::string> items;
  SplitString(ReplaceAll(ReplaceAll(list, ",", ";"), "|", ";"), ';', items);
  std::string kept;
  bool any = false;
  for (const auto& item : items) {
    if (item.empty()) continue;
    any = true;
    std::vector<std::string> out;
    if (ParseTargetList(name, item, folders, out) == 0) {
      if (log) log("List item outside the application folders dropped: " + item);
      continue;
    }
    kept += (kept.empty() ? "" : ";") + item;
  }
  if (any && kept.empty()) return std::nullopt;
  return kept;
}

// The documents are read into arrays of this check alone, so no lock between processes is needed
// here; the entries are normalised as AddListEntry does.
void AddDocumentEntry(updatefileinfo entry, DownLoadList& entries) {
  entry.version = ToLowerAscii(Trim(entry.version));
  entry.name = NormalizeEntryName(entry.name);
  entries.Append(entry);
}

// The same without trimming tabs: an empty key field leaves a final separator.
void AddRunEntry(updatefileinfo entry, DownLoadList& entries) {
  const std::string name = StripEntryName(entry.name);
  const auto first = name.find_first_not_of(" \r\n");
  const auto last = name.find_last_not_of(" \r\n");
  entry.name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
  entries.Append(entry);
}

bool IncludeContained(const std::string& include, const MacroFolders& folders) {
  return ResolveListPath(include, folders).has_value();
}

}  // namespace

int ParseActionFlags(std::string_view text) {
  const std::string t = ToLowerAscii(text);
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int64_t value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    value = value * 10 + (t[i++] - '0');
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
  }
  int flags = static_cast<int>(negative ? -value : value);
  if (t.find("run") != std::string::npos || t.find("exe") != std::string::npos) flags |= kActionRun;
  if (t.find("del") != std::string::npos) flags |= kActionDel;
  if (t.find("reg") != std::string::npos) flags |= kActionReg;
  if (t.find("boot") != std::string::npos) flags |= kActionBoot;
  return flags;
}

bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options) {
  auto log = [&](const std::string& line) {
    if (options.log) options.log(ScrubUrlUserinfo(line));
  };
  pugi::xml_encoding encoding = pugi::encoding_auto;
  std::string converted;
  const std::string declared = DeclaredEncoding(bytes);
  if (!declared.empty() && declared != "utf-8" && declared != "utf8" && declared != "utf-16" &&
      declared != "utf16" && declared != "iso-8859-1" && declared != "latin1" &&
      declared != "us-ascii" && declared != "ascii") {
    auto utf8 = ConvertToUtf8(bytes, declared);
    if (!utf8) {
      log("List " + options.errorSubject + ": cannot convert from the declared encoding " +
          declared);
      return false;
    }
    converted = std::move(*utf8);
    bytes = converted;
    encoding = pugi::encoding_utf8;
  }
  pugi::xml_document doc;
  const unsigned parseOptions = pugi::parse_default & ~pugi::parse_doctype;
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes.data(), bytes.size(), parseOptions, encoding);
  if (result.status == pugi::status_out_of_memory || result.status == pugi::status_io_error ||
      result.status == pugi::status_internal_error) {
    if (options.prompter) {
      options.prompter->ShowMessage(
          CLanguage::Instance().Translate("MAIN", "The xml file format error!") + "\r\n" +
              ScrubUrlUserinfo(options.errorSubject),
          "Frelvane");
    }
    return false;
  }
  if (!result) {
    log("List " + options.errorSubject + " is not well formed: " + result.description() +
        " at offset " + std::to_string(result.offset));
    return false;
  }
  pugi::xml_node root;
  for (const char* name : {"update", "updates", "frelvane"}) {
    root = doc.child(name);
    if (root) break;
  }
  if (!root) return false;

  if (remote) {
    if (options.defaultFileUrl) updateList.set_fileUrlPattern(kDefaultFileUrlPattern);
    if (const pugi::xml_node fileurl = root.child("fileurl"))
      updateList.set_fileUrlPattern(GetNodeText(fileurl));
  }

  std::set<std::string> ownNames;
  std::set<std::string>& names = options.takenNames ? *options.takenNames : ownNames;
  static const MacroFolders noFolders;
  const MacroFolders& folders = options.folders ? *options.folders : noFolders;

  const ListPathCache pathCache;
  // Every node below the root in document order, an element before its children.
  pugi::xml_node node = root.first_child();
  // The outermost description being walked through: its text already holds the text of every
  // description inside it, so those are not collected again (which would cost the square of the
  // nesting depth in time and memory).
  pugi::xml_node openDescription;
  while (node) {
    if (node.type() == pugi::node_element) {
      const std::string_view element = node.name();
      if (element == "description" && openDescription) {
        // Inside another description: its text is part of that one's.
      } else if (element == "description") {
        openDescription = node;
        updatefileinfo e;
        e.flags = kDescriptionEntryFlags;
        e.name = GetNodeText(node);
        e.dstname = e.name;
        e.version = "999";
        AddDocumentEntry(std::move(e), entries);
      } else if (element == "run") {
        const std::string fields[] = {
            GetAttributeText(node, "path"), GetAttributeText(node, "param"),
            GetAttributeText(node, "wait"), GetAttributeText(node, "key")};
        bool tab = false;
        for (const auto& f : fields) tab = tab || f.find(kRunFieldSeparator) != std::string::npos;
        if (tab) {
          log("Run element with a tab character in a value dropped: " + fields[0]);
        } else {
          updatefileinfo e;
          e.flags = kRunEntryFlags;
          for (int i = 0; i < 4; ++i) e.name += fields[i] + kRunFieldSeparator;
          e.name.pop_back();
          e.dstname = e.name;
          e.version = "999";
          AddRunEntry(std::move(e), entries);
        }
      } else if (element == "include") {
        if (remote) {
          std::string include = GetAttributeText(node, "url");
          if (include.empty()) include = GetNodeText(node);
          if (!include.empty()) {
            if (IncludeContained(include, folders)) {
              updateList.AddIncludeUrl(include);
            } else {
              log("Sub-list outside the application folders dropped: " + include);
            }
          }
        }
      } else if (element == "file") {
        updatefileinfo e;
        e.name = FirstAttribute(node, {"path", "Path", "File", "file", "Name", "name"});
        e.url = FirstAttribute(node, {"URL", "url", "Url"});
        e.dstname = FirstAttribute(node, {"DesName", "desname", "dstname", "DstName"});
        e.version = FirstAttribute(node, {"ver", "Ver", "md5", "MD5"});
        e.shortcut = FirstAttribute(node, {"shortcut", "ShortCut", "SHORTCUT"});
        e.shortcuticon = FirstAttribute(
            node, {"shortcuticon", "shorticon", "ShortCutIcon", "SHORTCUTICON", "SHORTICON"});
        e.iconindex = FirstAttribute(node, {"iconindex", "ICONINDEX", "IconIndex",
                                            "shortcuticonindex", "SHORTCUTICONINDEX"});
        e.flags = ParseActionFlags(
            FirstAttribute(node, {"oper", "Oper", "OPER", "do", "Do", "DO", "Action", "action",
                                  "ACTION", "Activity", "activity", "ACTIVITY"}));
        e.hash = MakeHashText(FirstAttribute(node, {"sha256", "SHA256"}),
                              FirstAttribute(node, {"md5", "MD5"}));
        const std::string lower = ToLowerAscii(e.name);
        if (StartsWith(lower, "http:") || StartsWith(lower, "https:")) {
          e.url = e.name;
          e.name.clear();
        }
        if (!e.url.empty() && e.name.empty()) e.name = LastUrlSegment(e.url);
        // Remote documents decide what gets written: their paths must stay inside. The local list
        // only serves the compare here.
        std::optional<std::string> dst = e.dstname, shortcut = e.shortcut;
        // The name is checked in the form it is stored and used in.
        e.name = NormalizeEntryName(e.name);
        if (remote) {
          // A blank name names no file (it would resolve to the application folder itself).
          const bool named = !e.name.empty();
          dst = named && ResolveListPath(e.name, folders)
                    ? ContainedItems(e.name, e.dstname, folders, log)
                    : std::nullopt;
          shortcut = dst ? ContainedItems(e.name, e.shortcut, folders, log) : std::nullopt;
        }
        if (!dst || !shortcut) {
          log("File entry outside the application folders dropped: " + e.name);
        } else {
          e.dstname = *dst;
          e.shortcut = *shortcut;
          // Names as the list model stores them, so duplicates compare as they will be used.
          const std::string key = ToLowerAscii(e.name);
          if (names.insert(key).second) AddDocumentEntry(std::move(e), entries);
        }
      }
    }
    // Next node in document order: first child, else next sibling of the nearest ancestor.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      if (node == openDescription) openDescription = pugi::xml_node();
      node = node.parent();
    }
    if (!node || node == root) break;
    if (node == openDescription) openDescription = pugi::xml_node();
    node = node.next_sibling();
  }
  return true;
}

bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options) {
  if (!FileExists(path)) return false;
  const auto bytes = ReadWholeFile(path, 256u << 20);
  if (!bytes) {
    if (options.prompter) {
      options.prompter->ShowMessage(
          CLanguage::Instance().Translate("MAIN", "The xml file format error!") + "\r\n" +
              ScrubUrlUserinfo(options.errorSubject),
          "Frelvane");
    }
    return false;
  }
  return LoadListXmlBytes(*bytes, entries, remote, updateList, options);
}

void RemoveSelfFromList(DownLoadList& list, const std::string& programPath) {
  const auto slash = programPath.find_last_of("/\\");
  const std::string self =
      ToLowerAscii(slash == std::string::npos ? programPath : programPath.substr(slash + 1));
  for (int i = list.GetCount(); i-- > 0;) {
    if (ToLowerAscii(list.GetAt(i).name) == self) list.RemoveAt(i);
  }
}

}  // namespace frelvane
