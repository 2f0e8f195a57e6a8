// The language table.
#include "updater/core/language.hpp"

#include "updater/core/archive.hpp"
#include "updater/core/paths.hpp"
#include "updater/core/textutil.hpp"

#include <cerrno>
#include <iconv.h>

namespace frelvane {

namespace builtin {
// Byte arrays and their sizes that BuiltinLanguageTable returns for the two built-in ids.
extern const unsigned char kLan154[];
extern const std::size_t kLan154Size;
extern const unsigned char kLan153[];
extern const std::size_t kLan153Size;
}  // namespace builtin

namespace {

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the sequence length: 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4. A
    // continuation byte or a byte of 0xF8 or above as a lead gives 0 and fails.
    const int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    // 0x7F >> len keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    char32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below the 2-byte minimum 0x80), values past
    // U+10FFFF, and UTF-16 surrogates.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Converts GB18030 lines to UTF-8 with one conversion descriptor.
class Gb18030Converter final {
public:
  // iconv_open returns (iconv_t)-1 on failure. ok() tests for that value, and the destructor
  // closes only a real descriptor.
  Gb18030Converter() : cd_(iconv_open("UTF-8", "GB18030")) {}
  ~Gb18030Converter() {
    if (ok()) iconv_close(cd_);
  }
  Gb18030Converter(const Gb18030Converter&) = delete;
  Gb18030Converter& operator=(const Gb18030Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // One line; empty when it does not convert.
  std::string Line(std::string_view line) {
    if (!ok()) return {};
    // Resets the conversion state so that nothing from the previous line carries over.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // A GB18030 sequence never yields more UTF-8 bytes than it has input bytes times four, so a
    // single call fits the whole line.
    std::string out(line.size() * 4 + 4, '\0');
    // iconv takes a non-const char** for its input but only reads from it.
    char* in = const_cast<char*>(line.data());
    std::size_t inLeft = line.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    // An invalid or truncated sequence empties the whole line instead of keeping a partial
    // conversion.
    if (iconv(cd_, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) return {};
    // The flush call writes out any pending output before the size is taken.
    if (iconv(cd_, nullptr, nullptr, &o, &outLeft) == static_cast<std::size_t>(-1)) return {};
    out.resize(out.size() - outLeft);
    return out;
  }

private:
  iconv_t cd_;
};

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd trailing byte is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return Utf16ToUtf8(units);
}

bool IsConversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X' || c == 'c' ||
         c == 's' || c == 'p' || c == 'n' || c == 'f' || c == 'F' || c == 'e' || c == 'E' ||
         c == 'g' || c == 'G' || c == 'a' || c == 'A' || c == 'S' || c == 'C';
}

// Length of the specifier at text[i] == '%' (flags, width, precision, length, conversion), or 0.
std::size_t SpecLength(std::string_view text, std::size_t i) {
  // Scans flags, then width and precision (digits, "*", "."), then length letters, then one
  // conversion. "%-08.3lf" gives 8. "%5" at the end of the text, or "% y", gives 0.
  std::size_t j = i + 1;
  while (j < text.size() && std::string_view("-+ #0'").find(text[j]) != std::string_view::npos) ++j;
  while (j < text.size() &&
         ((text[j] >= '0' && text[j] <= '9') || text[j] == '*' || text[j] == '.'))
    ++j;
  while (j < text.size() && std::string_view("hlLqjzt").find(text[j]) != std::string_view::npos)
    ++j;
  if (j < text.size() && IsConversion(text[j])) return j - i + 1;
  return 0;
}

std::string ArgText(const FormatArg& arg) {
  // Integers are written in decimal whatever the specifier asks for; anything else is the string
  // alternative.
  if (const auto* n = std::get_if<int64_t>(&arg)) return std::to_string(*n);
  return std::get<std::string>(arg);
}

}  // namespace

CLanguage& CLanguage::Instance() {
  // Function-local static: built on first call, and C++11 makes that initialisation thread-safe.
  static CLanguage language;
  return language;
}

const CLanguage& EnglishLanguage() {
  static const CLanguage english;
  return english;
}

std::string CLanguage::Translate(const std::string& section, const std::string& key) const {
  const auto s = table_.find(section);
  if (s == table_.end()) return key;
  const auto k = s->second.find(key);
  // "key=" with nothing after it falls back to the key, so an empty translation never blanks a
  // text.
  if (k == s->second.end() || k->second.empty()) return key;
  return k->second;
}

std::vector<std::string> FormatSpecifiers(std::string_view text) {
  std::vector<std::string> specs;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // "%%" is a literal percent sign and is not a specifier. For "Got %d of %s%%" the result is
    // {"%d","%s"}.
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    const std::size_t n = SpecLength(text, i);
    // A lone "%" that starts no specifier is still a specifier for the comparison, so that a
    // translation cannot hide one from it.
    specs.emplace_back(text.substr(i, n ? n : 1));
    if (n) i += n - 1;
  }
  return specs;
}

std::string CLanguage::Format(const std::string& section, const std::string& key,
                              const std::vector<FormatArg>& args) const {
  std::string text = Translate(section, key);
  // Order counts: a translation "%s %d" for the key "%d %s" is rejected.
  if (text != key && FormatSpecifiers(text) != FormatSpecifiers(key)) {
    bool first = false;
    {
      std::lock_guard lock(loggedMutex_);
      // The section-plus-key entry in logged_ makes each mismatch log only once, even across
      // threads. The lock is released before the hook runs.
      first = logged_.insert(section + "\x1f" + key).second;
    }
    if (first && log_)
      log_("language: translation of [" + section + "] \"" + key +
           "\" has other placeholders; English used");
    text = key;
  }
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const std::size_t n = SpecLength(text, i);
    // A "%" that starts no specifier is copied as it is.
    if (n == 0) {
      out += '%';
      continue;
    }
    // "%n" takes an argument slot and writes nothing. A missing argument also writes nothing: "%d
    // files" with no args gives " files". Extra args are ignored.
    if (text[i + n - 1] != 'n' && next < args.size()) out += ArgText(args[next]);
    ++next;
    i += n - 1;
  }
  return out;
}

std::string DecodeLanguageBytes(std::string_view bytes) {
  // The byte-order marks are tested before the UTF-8 check, so UTF-16 text never reaches it.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (StartsWith(bytes, "\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  Gb18030Converter converter;
  LineReader reader(bytes);
  std::string line;
  // Each line converts on its own, so a bad line empties only itself. A "\n" is appended after
  // every line read.
  while (reader.ReadAnsiLine(line)) {
    out += converter.Line(line);
    out += '\n';
  }
  return out;
}

void CLanguage::Parse(std::string_view bytes) {
  const std::string text = DecodeLanguageBytes(bytes);
  LineReader reader(text);
  std::string raw;
  std::map<std::string, std::string>* section = nullptr;
  while (reader.ReadAnsiLine(raw)) {
    const std::string line = TrimRight(raw);
    if (line.empty()) continue;
    // Comment lines start with ";", "'", "//" or two backslashes.
    if (line[0] == ';' || line[0] == '\'' || StartsWith(line, "//") || StartsWith(line, "\\\\"))
      continue;
    // Lines of three code points or fewer are skipped, headers included: "[ab]" is read but "[a]"
    // is not.
    if (CountCodePoints(line) <= 3) continue;
    if (line.front() == '[' && line.back() == ']') {
      // Points into table_ and stays valid, since std::map insertions move no elements. A repeated
      // header merges into the same section.
      section = &table_[line.substr(1, line.size() - 2)];
      continue;
    }
    // Pairs before any header are ignored.
    if (!section) continue;
    const std::string pair = ReplaceAll(ReplaceAll(line, "\\t", "\t"), "\\n", "\n");
    // Escapes become tab and newline before the split at the first "=", so keys can hold them too.
    // A later pair with the same key overwrites an earlier one.
    const auto eq = pair.find('=');
    if (eq == std::string::npos) continue;
    (*section)[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
}

bool CLanguage::LoadFile(const std::string& path) {
  // The read is capped at 16 MiB (16u << 20). A failed read returns false and leaves the table as
  // it was.
  const auto bytes = ReadWholeFile(path, 16u << 20);
  if (!bytes) return false;
  Parse(*bytes);
  return true;
}

bool CLanguage::LoadResource(int id) {
  const std::string_view bytes = BuiltinLanguageTable(id);
  if (bytes.empty()) return false;
  Parse(bytes);
  // Only ids 154 and 153 have non-empty tables, so only they reach this line.
  builtinLocale_ = id == kLanguageSimplifiedChinese ? "zh_CN" : "zh_TW";
  return true;
}

std::string CLanguage::SaveBytes() const {
  ArchiveWriter w;
  w.U32(0);  // the text list, always empty
  for (const auto& [name, pairs] : table_) {
    // Empty names, and names equal to kArchiveEndKey, are left out, because such a name written
    // here could end the section list early on reading. Keys are filtered the same way.
    if (name.empty() || name == kArchiveEndKey) continue;
    w.Text(name);
    for (const auto& [key, value] : pairs) {
      if (key.empty() || key == kArchiveEndKey) continue;
      w.Text(key);
      w.Text(value);
    }
    w.Text(kArchiveEndKey);
  }
  w.Text(kArchiveEndKey);
  return w.bytes();
}

bool CLanguage::SaveFile(const std::string& path, FileSystem& fs) const {
  return fs.ReplaceFile(path, SaveBytes()) == 0;
}

bool CLanguage::LoadArchive(std::string_view bytes) {
  ArchiveReader r(bytes);
  uint32_t count = 0;
  if (!r.Count(count, 4)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    std::string ignored;
    if (!r.Text(ignored)) return false;
  }
  // Parsing goes into scratch, and table_ is touched only after the whole archive has read, so a
  // damaged archive adds nothing.
  Table scratch;
  while (true) {
    std::string name;
    if (!r.Text(name)) return false;
    if (name == kArchiveEndKey) break;
    auto& section = scratch[name];
    while (true) {
      std::string key;
      if (!r.Text(key)) return false;
      if (key == kArchiveEndKey) break;
      std::string value;
      if (!r.Text(value)) return false;
      section[key] = std::move(value);
    }
  }
  for (auto& [name, pairs] : scratch) {
    auto& section = table_[name];
    // Pairs from the archive overwrite existing pairs with the same key.
    for (auto& [k, v] : pairs) section[k] = std::move(v);
  }
  return true;
}

void CLanguage::Clear() {
  table_.clear();
  builtinLocale_.clear();
}

std::string_view BuiltinLanguageTable(int id) {
  if (id == kLanguageSimplifiedChinese) {
    return {reinterpret_cast<const char*>(builtin::kLan154), builtin::kLan154Size};
  }
  if (id == kLanguageTraditionalChinese) {
    return {reinterpret_cast<const char*>(builtin::kLan153), builtin::kLan153Size};
  }
  return {};
}

void LoadConfiguredLanguage(CLanguage& language, const std::string& configured,
                            const std::string& appDir, const std::string& baseName) {
  // Lower-cased only to compare with the built-in names: the file the ini names is opened as
  // written.
  const std::string file = Trim(configured);
  const std::string choice = ToLowerAscii(file);
  if (choice == "frelvanecn.lan") {
    // The return values are not checked: a language that fails to load leaves the table as it was.
    language.LoadResource(kLanguageSimplifiedChinese);
  } else if (choice == "frelvanebig.lan") {
    language.LoadResource(kLanguageTraditionalChinese);
  } else if (!choice.empty()) {
    language.LoadFile(MakeAbsolutePath(appDir, file));
  }
  // The "<baseName>.lan" file loads last, so its pairs override those of the chosen language.
  language.LoadFile(MakeAbsolutePath(appDir, baseName + ".lan"));
}

}  // namespace frelvane
