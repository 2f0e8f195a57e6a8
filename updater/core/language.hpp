#pragma once
// The language table: the program's English text is the key; a section ([MAIN], [TRYICON]) maps
// keys to the chosen language's texts. Filled from ".lan" files (UTF-8, UTF-16 with BOM, or
// legacy GB18030 text) and two built-in tables (154 simplified, 153 traditional Chinese).
// Thread rule: filled on the main thread before workers start; afterwards only read (const
// members are safe from any thread; the log-once set has its own mutex).
// Failure: LoadFile/SaveFile return false; lines that do not fit are ignored; a damaged language
// archive adds nothing.

#include "updater/core/seams.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace frelvane {

inline constexpr int kLanguageSimplifiedChinese = 154;
inline constexpr int kLanguageTraditionalChinese = 153;

// An argument of a translated message, formatted by us (never by printf).
using FormatArg = std::variant<int64_t, std::string>;

class CLanguage final {
public:
  using Table = std::map<std::string, std::map<std::string, std::string>>;

  // The process-wide table, filled by the program at start-up. Core services never read it: they
  // are handed the table they use.
  static CLanguage& Instance();

  // The value of key in section when present and not empty, else the key.
  std::string Translate(const std::string& section, const std::string& key) const;

  // Translates a printf-style key and fills in the arguments. The translation is used only when
  // its conversion specifiers equal the key's, in order; else the key is used (logged once).
  // Integers are written in decimal, texts as they are, whatever the specifier says.
  std::string Format(const std::string& section, const std::string& key,
                     const std::vector<FormatArg>& args) const;

  // Parses a language file's bytes and merges them into the table.
  void Parse(std::string_view bytes);
  bool LoadFile(const std::string& path);
  bool LoadResource(int id);

  // The language archive (text-list count 0, sections with their pairs, end keys).
  std::string SaveBytes() const;
  bool SaveFile(const std::string& path, FileSystem& fs = FileSystem::Real()) const;
  // Reads a language archive and merges it; false (nothing changed) when damaged.
  bool LoadArchive(std::string_view bytes);

  void Clear();
  Table table() const { return table_; }
  // The locale a loaded built-in table is written in ("zh_CN", "zh_TW"; the last one loaded);
  // empty when none was loaded. A language file does not say its language.
  const std::string& builtinLocale() const { return builtinLocale_; }
  void SetLogHook(std::function<void(const std::string&)> log) { log_ = std::move(log); }

private:
  Table table_;
  std::string builtinLocale_;
  std::function<void(const std::string&)> log_;
  mutable std::mutex loggedMutex_;
  mutable std::set<std::string> logged_;
};

// Marks a text that is kept or passed on before it is looked up in the table (a page title, a
// state's text): the check that every key has its translation in the built-in tables finds the
// keys at their lookups and at this mark. The section is MAIN unless named.
constexpr const char* LanguageKey(const char* key) { return key; }
constexpr const char* LanguageKey(const char* /*section*/, const char* key) { return key; }

// An empty table that is never filled: every text is its English key. The services of the core
// use it when they were given no table.
const CLanguage& EnglishLanguage();

// Decodes a language file to UTF-8: a UTF-8 BOM is stripped, UTF-16 with a BOM is decoded, valid
// UTF-8 stays, anything else is converted from GB18030 line by line (a line that does not convert
// becomes empty).
std::string DecodeLanguageBytes(std::string_view bytes);

// The conversion specifiers of a printf-style text, in order ("%%" is none).
std::vector<std::string> FormatSpecifiers(std::string_view text);

// The built-in table bytes (UTF-8 language-file text); empty for an unknown id.
std::string_view BuiltinLanguageTable(int id);

// Loads the language the ini chose (the trimmed value of Langage or Language; the built-in names
// compare without case, a file name is opened as written), then
// "<appDir><baseName>.lan" over it.
void LoadConfiguredLanguage(CLanguage& language, const std::string& configured,
                            const std::string& appDir, const std::string& baseName);

}  // namespace frelvane
