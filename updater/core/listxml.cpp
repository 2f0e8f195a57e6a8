// Update-list XML documents into list entries.
#include "updater/core/listxml.hpp"

#include "updater/core/filehash.hpp"
#include "updater/core/language.hpp"
#include "updater/core/paths.hpp"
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
                                          const MacroFolders& folders, const LogFunction& log,
                                          ListPathCache& cache) {
  std::vector<std::string> items;
  SplitString(ReplaceAll(ReplaceAll(list, ",", ";"), "|", ";"), ';', items);
  std::string kept;
  bool any = false;
  for (const auto& item : items) {
    if (item.empty()) continue;
    any = true;
    std::vector<std::string> out;
    if (ParseTargetList(name, item, folders, out, {}, &cache) == 0) {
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

bool IncludeContained(const std::string& include, const MacroFolders& folders,
                      ListPathCache& cache) {
  return ResolveListPath(include, folders, &cache).has_value();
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

namespace {

// The bytes in UTF-8 (or in a form pugixml reads itself); converted holds a converted copy.
Status ConvertDeclaredEncoding(std::string_view& bytes, pugi::xml_encoding& encoding,
                               std::string& converted, const std::string& subject) {
  encoding = pugi::encoding_auto;
  const std::string declared = DeclaredEncoding(bytes);
  if (declared.empty() || declared == "utf-8" || declared == "utf8" || declared == "utf-16" ||
      declared == "utf16" || declared == "iso-8859-1" || declared == "latin1" ||
      declared == "us-ascii" || declared == "ascii")
    return Status::Ok();
  auto utf8 = ConvertToUtf8(bytes, declared);
  if (!utf8) {
    return Status::Error(
        StatusCode::Damaged, subject,
        "List " + subject + ": cannot convert from the declared encoding " + declared);
  }
  converted = std::move(*utf8);
  bytes = converted;
  encoding = pugi::encoding_utf8;
  return Status::Ok();
}

ListItem ReadRunElement(const pugi::xml_node& node) {
  ListItem item;
  const std::string fields[] = {GetAttributeText(node, "path"), GetAttributeText(node, "param"),
                                GetAttributeText(node, "wait"), GetAttributeText(node, "key")};
  bool tab = false;
  for (const auto& f : fields) tab = tab || f.find(kRunFieldSeparator) != std::string::npos;
  if (tab) {
    item.notes.push_back("Run element with a tab character in a value dropped: " + fields[0]);
    return item;
  }
  item.kind = ListItem::Kind::Run;
  updatefileinfo& e = item.entry;
  e.flags = kRunEntryFlags;
  for (int i = 0; i < 4; ++i) e.name += fields[i] + kRunFieldSeparator;
  e.name.pop_back();
  e.dstname = e.name;
  e.version = "999";
  return item;
}

ListItem ReadFileElement(const pugi::xml_node& node) {
  ListItem item;
  item.kind = ListItem::Kind::File;
  updatefileinfo& e = item.entry;
  e.name = FirstAttribute(node, {"path", "Path", "File", "file", "Name", "name"});
  e.url = FirstAttribute(node, {"URL", "url", "Url"});
  e.dstname = FirstAttribute(node, {"DesName", "desname", "dstname", "DstName"});
  e.version = FirstAttribute(node, {"ver", "Ver", "md5", "MD5"});
  e.shortcut = FirstAttribute(node, {"shortcut", "ShortCut", "SHORTCUT"});
  e.shortcuticon = FirstAttribute(
      node, {"shortcuticon", "shorticon", "ShortCutIcon", "SHORTCUTICON", "SHORTICON"});
  e.iconindex = FirstAttribute(
      node, {"iconindex", "ICONINDEX", "IconIndex", "shortcuticonindex", "SHORTCUTICONINDEX"});
  e.flags = ParseActionFlags(
      FirstAttribute(node, {"oper", "Oper", "OPER", "do", "Do", "DO", "Action", "action", "ACTION",
                            "Activity", "activity", "ACTIVITY"}));
  e.hash = MakeHashText(FirstAttribute(node, {"sha256", "SHA256"}),
                        FirstAttribute(node, {"md5", "MD5"}));
  const std::string lower = ToLowerAscii(e.name);
  if (StartsWith(lower, "http:") || StartsWith(lower, "https:")) {
    e.url = e.name;
    e.name.clear();
  }
  if (!e.url.empty() && e.name.empty()) e.name = LastUrlSegment(e.url);
  // The name is checked and compared in the form it is stored and used in.
  e.name = NormalizeEntryName(e.name);
  return item;
}

// Reads the element node (not inside a description) into document.
void ReadListElement(const pugi::xml_node& node, ListDocument& document) {
  const std::string_view element = node.name();
  if (element == "description") {
    ListItem item;
    item.kind = ListItem::Kind::Description;
    item.entry.flags = kDescriptionEntryFlags;
    item.entry.name = GetNodeText(node);
    item.entry.dstname = item.entry.name;
    item.entry.version = "999";
    document.items.push_back(std::move(item));
  } else if (element == "run") {
    document.items.push_back(ReadRunElement(node));
  } else if (element == "include") {
    std::string include = GetAttributeText(node, "url");
    if (include.empty()) include = GetNodeText(node);
    if (include.empty()) return;
    ListItem item;
    if (include.size() > kMaxIncludeBytes) {
      item.notes.push_back(
          "Sub-list name longer than a path can be dropped: " + include.substr(0, 64) + "...");
      document.items.push_back(std::move(item));
      return;
    }
    item.kind = ListItem::Kind::Include;
    item.include = std::move(include);
    document.items.push_back(std::move(item));
  } else if (element == "file") {
    document.items.push_back(ReadFileElement(node));
  }
}

// The element a nested element of the same kind lies in: its text already holds the text of
// every element of that kind inside it, so those are not collected again (which would cost the
// square of the nesting depth in time and memory).
struct OpenElements {
  pugi::xml_node description;
  pugi::xml_node include;

  // False for a description inside a description or an include inside an include.
  bool Enter(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    pugi::xml_node* open = name == "description" ? &description
                           : name == "include"   ? &include
                                                 : nullptr;
    if (!open) return true;
    if (*open) return false;
    *open = node;
    return true;
  }
  void Leave(const pugi::xml_node& node) {
    if (node == description) description = pugi::xml_node();
    if (node == include) include = pugi::xml_node();
  }
};

// Every node below root in document order, an element before its children.
void WalkListElements(const pugi::xml_node& root, ListDocument& document) {
  pugi::xml_node node = root.first_child();
  OpenElements open;
  while (node) {
    if (node.type() == pugi::node_element && open.Enter(node)) ReadListElement(node, document);
    // Next node in document order: first child, else next sibling of the nearest ancestor.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) {
      open.Leave(node);
      node = node.parent();
    }
    if (!node || node == root) break;
    open.Leave(node);
    node = node.next_sibling();
  }
}

// Keeps the contained items of a file entry's destination and shortcut lists; false when the
// entry itself is to be dropped.
bool KeepContainedFile(ListItem& item, const MacroFolders& folders, ListPathCache& cache) {
  updatefileinfo& e = item.entry;
  auto note = [&item](const std::string& line) { item.notes.push_back(line); };
  // A blank name names no file (it would resolve to the application folder itself).
  const bool named = !e.name.empty();
  const std::optional<std::string> target =
      named ? ResolveListPath(e.name, folders, &cache) : std::nullopt;
  // A name that resolves to an existing folder names no file either.
  const std::optional<std::string> dst =
      target && !IsDirectory(*target) ? ContainedItems(e.name, e.dstname, folders, note, cache)
                                      : std::nullopt;
  const std::optional<std::string> shortcut =
      dst ? ContainedItems(e.name, e.shortcut, folders, note, cache) : std::nullopt;
  if (!dst || !shortcut) {
    note("File entry outside the application folders dropped: " + e.name);
    return false;
  }
  e.dstname = *dst;
  e.shortcut = *shortcut;
  return true;
}

// The key under which two file entries are one file: the name as the path it is written to
// ("\\" as "/", "." and doubled slashes dropped, ".." resolved), in lower case, so "./a.bin",
// "A.bin" and "x//../a.bin" all name "a.bin".
std::string DuplicateKey(const std::string& name) {
  const std::string slashed = ReplaceAll(name, "\\", "/");
  const auto lexical = LexicalPath("/" + slashed);
  return ToLowerAscii(lexical ? *lexical : slashed);
}

// Moves the document's entries into entries (file names not yet taken), its includes and
// file-address pattern into updateList (remote documents), and logs every note in order.
void MergeListDocument(ListDocument& document, DownLoadList& entries, bool remote,
                       DownLoadList& updateList, const ListXmlOptions& options,
                       const LogFunction& log) {
  if (remote) {
    if (options.defaultFileUrl) updateList.set_fileUrlPattern(kDefaultFileUrlPattern);
    if (document.fileUrl) updateList.set_fileUrlPattern(*document.fileUrl);
  }
  std::set<std::string> ownNames;
  std::set<std::string>& names = options.takenNames ? *options.takenNames : ownNames;
  for (ListItem& item : document.items) {
    for (const auto& line : item.notes) log(line);
    switch (item.kind) {
      case ListItem::Kind::Description:
        AddDocumentEntry(std::move(item.entry), entries);
        break;
      case ListItem::Kind::Run:
        AddRunEntry(std::move(item.entry), entries);
        break;
      case ListItem::Kind::Include:
        if (remote) updateList.AddIncludeUrl(item.include);
        break;
      case ListItem::Kind::File:
        // Names as the paths they will be written to, so two spellings of one file are one entry.
        if (names.insert(DuplicateKey(item.entry.name)).second)
          AddDocumentEntry(std::move(item.entry), entries);
        break;
      case ListItem::Kind::Dropped:
        break;
    }
  }
}

// The one error the user sees: a list that could not be read for want of memory or I/O.
void ShowFormatError(const ListXmlOptions& options) {
  if (!options.prompter) return;
  const CLanguage& language = options.language ? *options.language : EnglishLanguage();
  options.prompter->ShowMessage(language.Translate("MAIN", "The xml file format error!") + "\r\n" +
                                    ScrubUrlUserinfo(options.errorSubject),
                                "Frelvane", MessageKind::Error);
}

}  // namespace

Status ParseListXml(std::string_view bytes, const std::string& subject, ListDocument& document) {
  pugi::xml_encoding encoding = pugi::encoding_auto;
  std::string converted;
  if (Status st = ConvertDeclaredEncoding(bytes, encoding, converted, subject); !st) return st;
  pugi::xml_document doc;
  const unsigned parseOptions = pugi::parse_default & ~pugi::parse_doctype;
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes.data(), bytes.size(), parseOptions, encoding);
  if (result.status == pugi::status_out_of_memory || result.status == pugi::status_io_error ||
      result.status == pugi::status_internal_error) {
    return Status::Error(StatusCode::Io, subject,
                         "List " + subject + " could not be read: " + result.description());
  }
  if (!result) {
    return Status::Error(StatusCode::Damaged, subject,
                         "List " + subject + " is not well formed: " + result.description() +
                             " at offset " + std::to_string(result.offset))
        .WithRange(result.offset, result.offset);
  }
  pugi::xml_node root;
  for (const char* name : {"update", "updates", "frelvane"}) {
    root = doc.child(name);
    if (root) break;
  }
  if (!root)
    return Status::Error(StatusCode::NotFound, subject, "List " + subject + " has no known root");
  if (const pugi::xml_node fileurl = root.child("fileurl")) document.fileUrl = GetNodeText(fileurl);
  WalkListElements(root, document);
  return Status::Ok();
}

void FilterContainedItems(ListDocument& document, const MacroFolders& folders) {
  // One cache for the document: its files lie in few folders.
  ListPathCache cache;
  for (ListItem& item : document.items) {
    if (item.kind == ListItem::Kind::Include && !IncludeContained(item.include, folders, cache)) {
      item.kind = ListItem::Kind::Dropped;
      item.notes.push_back("Sub-list outside the application folders dropped: " + item.include);
    } else if (item.kind == ListItem::Kind::File && !KeepContainedFile(item, folders, cache)) {
      item.kind = ListItem::Kind::Dropped;
    }
  }
}

bool LoadListXmlBytes(std::string_view bytes, DownLoadList& entries, bool remote,
                      DownLoadList& updateList, const ListXmlOptions& options) {
  const LogFunction log = [&](const std::string& line) {
    if (options.log) options.log(ScrubUrlUserinfo(line));
  };
  ListDocument document;
  const Status parsed = ParseListXml(bytes, options.errorSubject, document);
  if (parsed.code == StatusCode::Io) {
    ShowFormatError(options);
    return false;
  }
  if (parsed.code == StatusCode::Damaged) log(parsed.message);
  if (!parsed) return false;
  // Remote documents decide what gets written: their paths must stay inside. The local list only
  // serves the compare.
  static const MacroFolders noFolders;
  if (remote) FilterContainedItems(document, options.folders ? *options.folders : noFolders);
  MergeListDocument(document, entries, remote, updateList, options, log);
  return true;
}

bool LoadListXml(const std::string& path, DownLoadList& entries, bool remote,
                 DownLoadList& updateList, const ListXmlOptions& options) {
  if (!FileExists(path)) return false;
  const auto bytes = ReadWholeFile(path, 256u << 20);
  if (!bytes) {
    ShowFormatError(options);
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
