// Every text the updater looks up in its language table has a translation in both built-in
// tables. The keys are read from the updater's sources as a translator's extraction tool reads
// them: the text argument of the lookups (Tr, Fmt, Translate, Format and the helpers that pass
// their argument on to one), the texts marked with LanguageKey, and the widget texts of the
// dialogs that TranslateDialog translates. A new text without its translation fails here, named
// with the table and the file that uses it.
#include "updater/core/language.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace frelvane {
namespace {

namespace fs = std::filesystem;

struct Token {
  enum Kind { Name, Text, Mark } kind;
  std::string text;
};

// C++ tokens as far as the keys need them: names, string literals (escapes resolved, adjacent
// literals joined) and single punctuation marks; comments, preprocessor lines, character
// literals and numbers are left out.
class Lexer final {
public:
  explicit Lexer(const std::string& source) : s_(source) {}

  std::vector<Token> Run() {
    bool lineStart = true;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') lineStart = true;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i_;
      } else if (lineStart && c == '#') {
        SkipPreprocessorLine();
      } else if (s_.compare(i_, 2, "//") == 0) {
        i_ = std::min(s_.find('\n', i_), s_.size());
      } else if (s_.compare(i_, 2, "/*") == 0) {
        i_ = std::min(s_.find("*/", i_ + 2), s_.size() - 2) + 2;
      } else if (s_.compare(i_, 2, "R\"") == 0) {
        ++i_;
        AddText(RawLiteral());
      } else if (c == '"') {
        AddText(Literal('"'));
      } else if (c == '\'') {
        Literal('\'');
      } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        const std::size_t from = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) ||
                                  s_[i_] == '_' || (std::isdigit(s_[from]) && s_[i_] == '\''))) {
          ++i_;
        }
        tokens_.push_back({Token::Name, s_.substr(from, i_ - from)});
      } else {
        tokens_.push_back({Token::Mark, std::string(1, c)});
        ++i_;
      }
      if (c != '\n' && !std::isspace(static_cast<unsigned char>(c))) lineStart = false;
    }
    return std::move(tokens_);
  }

private:
  void SkipPreprocessorLine() {
    while (i_ < s_.size() && s_[i_] != '\n') i_ += (s_[i_] == '\\' ? 2 : 1);
  }
  std::string Literal(char quote) {
    std::string out;
    for (++i_; i_ < s_.size() && s_[i_] != quote; ++i_) {
      if (s_[i_] != '\\' || i_ + 1 >= s_.size()) {
        out += s_[i_];
        continue;
      }
      const char e = s_[++i_];
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
    }
    ++i_;
    return out;
  }
  std::string RawLiteral() {
    const std::size_t open = s_.find('(', i_);
    const std::string close = ")" + s_.substr(i_ + 1, open - i_ - 1) + "\"";
    const std::size_t end = s_.find(close, open);
    std::string out = s_.substr(open + 1, end - open - 1);
    i_ = end + close.size();
    return out;
  }
  void AddText(std::string text) {
    if (!tokens_.empty() && tokens_.back().kind == Token::Text) {
      tokens_.back().text += text;
    } else {
      tokens_.push_back({Token::Text, std::move(text)});
    }
  }

  const std::string& s_;
  std::size_t i_ = 0;
  std::vector<Token> tokens_;
};

// A key, the sections in which a translation serves it (any one of them), and a file using it.
struct Key {
  std::set<std::string> sections;
  std::string text, file;
};

const std::set<std::string> kSections = {"MAIN", "TRYICON", "PATCH"};

// The lookups and the helpers that pass a key on, with the argument that holds the key. A first
// argument naming a section ("MAIN", "TRYICON", "PATCH") moves the key one argument on.
const std::map<std::string, int> kKeyArgument = {
    {"Tr", 0},   {"Fmt", 0},   {"Translate", 0}, {"Format", 0}, {"LanguageKey", 0},
    {"Text", 0}, {"label", 0}, {"add", 0},       {"Note", 0},   {"AppendNote", 1},
};
const std::set<std::string> kTranslatedWidgets = {"QLabel",    "QRadioButton", "QPushButton",
                                                  "QCheckBox", "QGroupBox",    "QToolButton"};

// The arguments of the call whose "(" is at open, each as its tokens.
std::vector<std::vector<Token>> Arguments(const std::vector<Token>& t, std::size_t open) {
  std::vector<std::vector<Token>> args(1);
  int depth = 0;
  for (std::size_t i = open + 1; i < t.size(); ++i) {
    const std::string& m = t[i].kind == Token::Mark ? t[i].text : std::string();
    if (m == ")" && depth == 0) break;
    if (m == "(" || m == "{" || m == "[") ++depth;
    if (m == ")" || m == "}" || m == "]") --depth;
    if (m == "," && depth == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(t[i]);
    }
  }
  return args;
}

bool IsText(const std::vector<Token>& arg) { return arg.size() == 1 && arg[0].kind == Token::Text; }

bool IsCall(const std::vector<Token>& t, std::size_t i) {
  return t[i].kind == Token::Name && i + 1 < t.size() && t[i + 1].kind == Token::Mark &&
         t[i + 1].text == "(";
}

// The sections a file's TranslateDialog calls name, given as texts or as a named list of texts.
std::set<std::string> DialogSections(const std::vector<Token>& t) {
  std::set<std::string> sections;
  auto addTexts = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < t.size(); ++k) {
      if (t[k].kind == Token::Text && kSections.count(t[k].text)) sections.insert(t[k].text);
    }
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!IsCall(t, i) || t[i].text != "TranslateDialog") continue;
    const auto args = Arguments(t, i + 1);
    if (args.size() < 3) continue;
    for (const Token& a : args[2]) {
      if (a.kind == Token::Text && kSections.count(a.text)) sections.insert(a.text);
      if (a.kind != Token::Name) continue;
      for (std::size_t k = 0; k + 2 < t.size(); ++k) {
        if (t[k].kind == Token::Name && t[k].text == a.text && t[k + 1].text == "=") {
          addTexts(k + 2, std::find_if(t.begin() + k, t.end(), [](const Token& x) {
                            return x.text == ";";
                          }) - t.begin());
        }
      }
    }
  }
  return sections;
}

bool HasLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
}

void CollectFromFile(const std::string& file, const std::string& source, std::vector<Key>& keys) {
  const std::vector<Token> t = Lexer(source).Run();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!IsCall(t, i)) continue;
    const auto args = Arguments(t, i + 1);
    if (const auto k = kKeyArgument.find(t[i].text); k != kKeyArgument.end()) {
      std::size_t at = k->second;
      std::string section = "MAIN";
      if (at + 1 < args.size() && IsText(args[at]) && kSections.count(args[at][0].text)) {
        section = args[at][0].text;
        ++at;
      }
      if (at < args.size() && IsText(args[at])) keys.push_back({{section}, args[at][0].text, file});
    }
  }
  const std::set<std::string> dialog = DialogSections(t);
  if (dialog.empty()) return;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!IsCall(t, i)) continue;
    const bool widget = i > 0 && t[i - 1].text == "new" && kTranslatedWidgets.count(t[i].text);
    if (!widget && t[i].text != "setWindowTitle") continue;
    const auto args = Arguments(t, i + 1);
    if (IsText(args[0]) && HasLetter(args[0][0].text)) {
      keys.push_back({dialog, args[0][0].text, file});
    }
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The keys of every source file of the updater.
std::vector<Key> CollectKeys() {
  const fs::path root = fs::path(TRX_TEST_DATA_DIR).parent_path().parent_path();
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root / "updater")) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<Key> keys;
  for (const auto& f : files) {
    CollectFromFile(fs::relative(f, root).string(), ReadFile(f), keys);
  }
  return keys;
}

std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + out + "\"";
}

std::string SectionList(const std::set<std::string>& sections) {
  std::string out;
  for (const auto& s : sections) out += (out.empty() ? "[" : " or [") + s + "]";
  return out;
}

// The collector sees the keys of every kind of lookup: a collector that overlooks one kind would
// pass tables that lack its keys.
TEST(LanguageSources, CollectorFindsTheKeysOfEveryKindOfLookup) {
  const std::vector<Key> keys = CollectKeys();
  auto found = [&](const std::string& section, const std::string& text) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const Key& k) { return k.text == text && k.sections.count(section); });
  };
  const std::pair<const char*, const char*> known[] = {
      {"MAIN", "Update not completed"},              // Tr
      {"MAIN", "Copying files[%d/%d]..."},           // Fmt
      {"MAIN", "Found %d files need to update..."},  // Format over several lines
      {"TRYICON", "Update after %d seconds."},       // Tr with a section
      {"MAIN", "Can't create file\n"},               // an escape
      {"MAIN",
       "The update package %s was made by an older version of Frelvane and cannot be "
       "installed; make it again."},                               // joined literals
      {"PATCH", "you can't make package before download files."},  // LanguageKey with a section
      {"MAIN", "Step4:Copy files and finish"},                     // LanguageKey
      {"MAIN", "Nothing was installed."},                          // LanguageKey in a constant
      {"PATCH", "Make update package with all file"},  // a widget of a translated dialog
      {"MAIN", "out file:"},                           // its other section
      {"MAIN", "Path:"},                               // a widget of a wizard page
      {"MAIN", "unzip ok[%s]"},                        // a helper's second argument
      {"MAIN", "The target file:"},                    // helpers passing their key on
      {"MAIN", "&File info"},
      {"MAIN", "NET Framework 2.0 download is complete,\nPlease install it."},
      {"MAIN", "Downloading error files..."},
      {"MAIN", "Can't run as administrator."},
      {"MAIN", "Failed to create temporary files"},
      {"MAIN", "Find some wrong in this update package!"},
      {"MAIN", "The proxy set error!"},
  };
  for (const auto& [section, text] : known) {
    EXPECT_TRUE(found(section, text)) << "[" << section << "] " << Shown(text);
  }
  for (const Key& k : keys) {
    EXPECT_EQ(kSections.count(k.text), 0u) << "a section taken for a key in " << k.file;
    EXPECT_FALSE(k.text.empty()) << "an empty key in " << k.file;
  }
}

TEST(LanguageSources, EveryKeyOfTheSourcesIsInBothBuiltInTables) {
  const std::vector<Key> keys = CollectKeys();
  ASSERT_FALSE(keys.empty());
  const std::pair<int, const char*> tables[] = {
      {kLanguageSimplifiedChinese, "resources/updater/frelvanecn.lan"},
      {kLanguageTraditionalChinese, "resources/updater/frelvanebig.lan"},
  };
  for (const auto& [id, name] : tables) {
    CLanguage language;
    ASSERT_TRUE(language.LoadResource(id)) << name;
    const CLanguage::Table table = language.table();
    std::map<std::string, std::set<std::string>> missing;  // the key and its files
    std::set<std::string> mismatched;
    for (const Key& k : keys) {
      bool present = false;
      for (const auto& section : k.sections) {
        const auto s = table.find(section);
        if (s == table.end()) continue;
        const auto v = s->second.find(k.text);
        if (v == s->second.end() || v->second.empty()) continue;
        present = true;
        if (FormatSpecifiers(v->second) != FormatSpecifiers(k.text)) {
          mismatched.insert("[" + section + "] " + Shown(k.text) + " (" + k.file + ")");
        }
      }
      if (!present) missing[SectionList(k.sections) + " " + Shown(k.text)].insert(k.file);
    }
    std::string report;
    for (const auto& [key, files] : missing) {
      report += "\n  " + key + " (";
      for (const auto& f : files) report += (f == *files.begin() ? "" : ", ") + f;
      report += ")";
    }
    EXPECT_TRUE(missing.empty()) << name << " lacks " << missing.size() << " keys:" << report;
    report.clear();
    for (const auto& m : mismatched) report += "\n  " + m;
    EXPECT_TRUE(mismatched.empty()) << name << " translates with other placeholders:" << report;
  }
}

}  // namespace
}  // namespace frelvane
