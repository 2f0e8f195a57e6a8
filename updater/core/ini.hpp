#pragma once
// The ini engine: a pure parser and editor of profile files with the usual profile semantics.
// Section and key names compare without regard to ASCII case; the first of duplicate sections and
// the first of duplicate keys win; blanks round "=" and one pair of enclosing quotes are removed
// from values; lines starting with ";" are comments; lines without "=" and lines before the first
// section are ignored on reading. Writing keeps every other line (comments included) as it was.
// Thread rule: a document is a value; no shared state. Failure: none, any bytes parse.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace frelvane {

class IniDocument final {
public:
  IniDocument() = default;
  // Parses UTF-8 text; a leading byte-order mark is removed (and written back by Text()).
  static IniDocument Parse(std::string_view text);

  // The value of section/key, or nullopt when the section or key is missing.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Sets section/key to value (nullptr removes the key). A missing section is appended at the end,
  // a missing key after the last non-blank line of its section, an existing key's line replaced.
  void Set(std::string_view section, std::string_view key, const std::string* value);

  // The whole file again, with the line ending the file used (CR LF for a new file).
  std::string Text() const;

private:
  struct SectionRange {
    std::string name;        // as written
    std::size_t header = 0;  // index of the header line
    std::size_t end = 0;     // one past its last line
  };

  void Reindex();
  const SectionRange* FindSection(std::string_view section) const;
  static bool SplitKeyLine(std::string_view line, std::string& key, std::string& value);

  std::vector<std::string> lines_;
  bool bom_ = false;
  bool finalNewline_ = true;
  std::string eol_ = "\r\n";
  std::vector<SectionRange> sections_;
  std::unordered_map<std::string, std::string> index_;  // lower(section) \x1f lower(key) -> value
};

}  // namespace frelvane
