// The ini engine.
#include "updater/core/ini.hpp"

#include "updater/core/textutil.hpp"

#include <unordered_set>

namespace frelvane {

namespace {

// Builds the index_ key from the trimmed, lower-cased section and key joined by a \x1f byte, so
// section " Main " with key "PATH" and section "main" with key "path" give the same key. Reindex
// and Get both build keys here, which makes lookups case-insensitive.
std::string IndexKey(std::string_view section, std::string_view key) {
  std::string k = ToLowerAscii(Trim(section));
  k += '\x1f';
  k += ToLowerAscii(Trim(key));
  return k;
}

// "[name]" (after trimming) gives name; anything else nullopt.
std::optional<std::string> SectionName(std::string_view line) {
  const std::string t = Trim(line);
  // A header needs "[" plus at least one more character, and anything after the first "]" is
  // ignored: "[a] ; note" gives "a", "[]" gives an empty name, and "[abc" is no header.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const auto close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(std::string_view(t).substr(1, close - 1));
}

}  // namespace

bool IniDocument::SplitKeyLine(std::string_view line, std::string& key, std::string& value) {
  const std::string t = Trim(line);
  // A line that is blank or begins with ";" after trimming is never a key line. The split is at
  // the first "=", so "a=b=c" gives key "a" and value "b=c".
  if (t.empty() || t.front() == ';') return false;
  const auto eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(std::string_view(t).substr(0, eq));
  if (key.empty()) return false;
  value = Trim(std::string_view(t).substr(eq + 1));
  // Quotes are removed only when the same quote character opens and closes the value: "\"C:\\x\""
  // becomes C:\x, while a lone quote or mismatched quotes stay.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // The mark is remembered in bom_ so that Text writes it back.
  if (StartsWith(text, "\xEF\xBB\xBF")) {
    doc.bom_ = true;
    text.remove_prefix(3);
  }
  // CR LF is chosen when the text has no "\n" at all (empty or a single line) or holds any CR LF
  // pair. Only a file with "\n" and no CR LF anywhere keeps "\n".
  doc.eol_ =
      text.find('\n') == std::string_view::npos || text.find("\r\n") != std::string_view::npos
          ? "\r\n"
          : "\n";
  doc.finalNewline_ = text.empty() || text.back() == '\n';
  std::size_t pos = 0;
  // A trailing "\n" adds no empty last line, because the loop stops once pos reaches the end:
  // "a\n" gives ["a"], "a\n\n" gives ["a", ""]. Either way Text rebuilds the same bytes.
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    doc.lines_.emplace_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  doc.Reindex();
  return doc;
}

void IniDocument::Reindex() {
  sections_.clear();
  index_.clear();
  // Only the first section of a name counts, and in it the first key of a name. The names seen
  // are kept in a set, so the index is built in linear time however many sections there are.
  std::unordered_set<std::string> seen;
  bool firstOfName = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionName(lines_[i])) {
      // A new header ends the previous section; the last section keeps end == lines_.size().
      if (!sections_.empty()) sections_.back().end = i;
      // A repeated section name (compared without case) sets firstOfName false. The section is
      // still recorded in sections_, but its keys are not indexed.
      firstOfName = seen.insert(ToLowerAscii(Trim(*name))).second;
      sections_.push_back({*name, i, lines_.size()});
      continue;
    }
    // Lines before the first header, and lines in repeated sections, are skipped.
    if (sections_.empty() || !firstOfName) continue;
    std::string key;
    std::string value;
    if (!SplitKeyLine(lines_[i], key, value)) continue;
    // emplace does not overwrite, so the first of duplicate keys in a section wins.
    index_.emplace(IndexKey(sections_.back().name, key), std::move(value));
  }
}

// Returns the first section of the name, the same one Reindex indexes, so Set edits the lines that
// Get reads.
const IniDocument::SectionRange* IniDocument::FindSection(std::string_view section) const {
  const std::string want = Trim(section);
  for (const auto& s : sections_) {
    if (EqualsNoCase(s.name, want)) return &s;
  }
  return nullptr;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const auto it = index_.find(IndexKey(section, key));
  if (it == index_.end()) return std::nullopt;
  return it->second;
}

void IniDocument::Set(std::string_view section, std::string_view key, const std::string* value) {
  const SectionRange* s = FindSection(section);
  // The key is trimmed but the value is written as given. A value with outer blanks reads back
  // trimmed.
  const std::string newLine = value ? std::string(Trim(key)) + "=" + *value : std::string();
  if (!s) {
    if (!value) return;
    // A file whose last line lacked its line break gets one before the new section.
    finalNewline_ = true;
    std::string header = "[";  // built piecewise: GCC 12 at -O3 warns wrongly about "[" + text
    header += Trim(section);
    header += ']';
    lines_.push_back(std::move(header));
    lines_.push_back(newLine);
    Reindex();
    return;
  }
  // lastContent starts at the header, so in a section with no content the new key goes right after
  // the header.
  std::size_t lastContent = s->header;
  for (std::size_t i = s->header + 1; i < s->end; ++i) {
    std::string k;
    std::string v;
    if (SplitKeyLine(lines_[i], k, v) && EqualsNoCase(k, Trim(key))) {
      if (value) {
        lines_[i] = newLine;
      } else {
        // Only the first matching line is erased. After Reindex, a later duplicate of the key
        // becomes the one Get returns.
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      }
      Reindex();
      return;
    }
    // Trailing blank lines are not content. With lines "[s]","a=1","","[t]", a new key goes at
    // index 2, and the blank line before "[t]" is kept.
    if (!Trim(lines_[i]).empty()) lastContent = i;
  }
  if (!value) return;
  // When the insert becomes the file's last line, the line above it needs a line break after it.
  if (lastContent + 1 == lines_.size()) finalNewline_ = true;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), newLine);
  Reindex();
}

std::string IniDocument::Text() const {
  std::string out;
  if (bom_) out = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i];
    // The line ending follows every line except the last, which gets one only when finalNewline_
    // is set.
    if (i + 1 < lines_.size() || finalNewline_) out += eol_;
  }
  return out;
}

}  // namespace frelvane
