// Language tables: file format, merging, built-in tables, safe formatting, encodings, archive.
#include "updater/core/language.hpp"

#include "fakes.hpp"
#include "language_keys.hpp"
#include "updater/core/archive.hpp"
#include "updater/core/paths.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace frelvane {
namespace {

TEST(LanguageParse, LineRules) {
  CLanguage lang;
  // One parse covers every line rule, and the lookups below show which lines were taken.
  lang.Parse(
      "Before=ignored\n"
      "[MAIN]\r\n"
      "Eq=a=b\r\n"
      "Next=One\n"
      "Next=Two\n"
      "[x]\n"  // 3 characters: ignored, still in [MAIN]
      "Lines=Line1\\nLine2\\tEnd\n"
      "Empty=\n"
      "//Skip=Weiter\n"
      "\\\\Skip=x\n"
      ";Skip=x\n"
      "'Skip=x\n"
      "  Lead=kept blanks  \n"
      "no equals sign\n"
      "\n"
      "[TRYICON]\n"
      "Next=Tray\n"
      "[ab]\n"
      "Key=in ab\n");
  // Each row is a Translate call and the text it must return. A key the table lacks comes back
  // unchanged, and the rows for Empty, Skip, Lead and Before show this. An empty value counts as
  // absent. Leading blanks stay part of the key, while blanks round the value are dropped.
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"MAIN", "Eq", "a=b"},
      {"MAIN", "Next", "Two"},
      {"TRYICON", "Next", "Tray"},
      {"MAIN", "Lines", "Line1\nLine2\tEnd"},
      {"MAIN", "Empty", "Empty"},
      {"MAIN", "Skip", "Skip"},
      {"MAIN", "  Lead", "kept blanks"},
      {"MAIN", "Lead", "Lead"},
      {"MAIN", "Before", "Before"},
      {"ab", "Key", "in ab"},
      {"main", "Next", "Next"},  // sections are case-sensitive
  };
  for (const auto& c : cases)
    EXPECT_EQ(lang.Translate(c.section, c.key), c.want) << c.section << "/" << c.key;
  // "[x]" has only three characters, so no section x is created, while the four-character "[ab]"
  // is.
  EXPECT_EQ(lang.table().count("x"), 0u);
}

TEST(LanguageParse, SameTableFromEveryEncoding) {
  const std::string dir = std::string(TRX_TEST_DATA_DIR) + "/updater/";
  CLanguage reference;
  ASSERT_TRUE(reference.LoadFile(dir + "lang_utf8.lan"));
  // The table read from the UTF-8 file is the reference that every other encoding must reproduce.
  EXPECT_EQ(reference.Translate("MAIN", "Next"), "\xE4\xB8\x8B\xE4\xB8\x80\xE6\xAD\xA5");
  for (const char* name : {"lang_utf16le_bom.lan", "lang_gb18030.lan"}) {
    CLanguage other;
    ASSERT_TRUE(other.LoadFile(dir + name)) << name;
    // The whole tables are compared, so the UTF-16LE file and the GB18030 file must give the same
    // sections, keys and values, not just one matching entry.
    EXPECT_EQ(other.table(), reference.table()) << name;
  }
  CLanguage missing;
  EXPECT_FALSE(missing.LoadFile(dir + "absent.lan"));
}

TEST(LanguageBuiltin, EveryKeyInBothTablesWithTheSamePlaceholders) {
  for (int id : {kLanguageSimplifiedChinese, kLanguageTraditionalChinese}) {
    CLanguage lang;
    ASSERT_TRUE(lang.LoadResource(id));
    const auto table = lang.table();
    // A key must be present and non-empty, must differ from the key itself, and must carry the
    // key's format specifiers. Only then do the arguments passed for the key fit the translation.
    auto check = [&](const char* section, const char* key) {
      const auto& s = table.at(section);
      const auto it = s.find(key);
      // ASSERT returns only from the lambda, so the remaining keys are still checked after one is
      // missing.
      ASSERT_NE(it, s.end()) << id << " lacks " << key;
      EXPECT_FALSE(it->second.empty()) << id << " " << key;
      EXPECT_NE(it->second, key) << id << " " << key;
      EXPECT_EQ(FormatSpecifiers(it->second), FormatSpecifiers(key)) << id << " " << key;
    };
    for (const char* key : test::kMainKeys) check("MAIN", key);
    for (const char* key : test::kTrayKeys) check("TRYICON", key);
    // Both ids expect the same file name for this key.
    EXPECT_EQ(lang.Translate("MAIN", "frelvane.lan"), "frelvanecn.lan");
  }
  // An id without a built-in table gives an empty table.
  EXPECT_TRUE(BuiltinLanguageTable(7).empty());
}

TEST(LanguageChoice, OwnFileOverridesBuiltinKeyByKey) {
  const std::string app = test::FreshFolder("lang");
  std::ofstream(app + "upd.lan") << "[MAIN]\nNext=Continue\n";
  CLanguage lang;
  // The configured name has surrounding blanks and different case, yet it still selects the
  // built-in table with locale zh_CN. Then upd.lan, named after "upd", overrides it key by key:
  // Next comes from the file, while Finish and the TRYICON key stay built-in.
  LoadConfiguredLanguage(lang, " FrelvaneCN.lan ", app, "upd");
  EXPECT_EQ(lang.Translate("MAIN", "Next"), "Continue");
  EXPECT_EQ(lang.Translate("MAIN", "Finish"), "\xE5\xAE\x8C\xE6\x88\x90");
  EXPECT_EQ(lang.Translate("TRYICON", "Cancel"), "\xE5\x8F\x96\xE6\xB6\x88");
  EXPECT_EQ(lang.builtinLocale(), "zh_CN");
  CLanguage traditional;
  LoadConfiguredLanguage(traditional, "frelvanebig.lan", app, "upd");
  EXPECT_EQ(traditional.builtinLocale(), "zh_TW");

  std::ofstream(app + "de.lan") << "[MAIN]\nFinish=Fertig\n";
  CLanguage file;
  LoadConfiguredLanguage(file, "de.lan", app, "upd");
  EXPECT_EQ(file.Translate("MAIN", "Finish"), "Fertig");
  // Next still comes from upd.lan, so the own file is laid over a named language file too.
  EXPECT_EQ(file.Translate("MAIN", "Next"), "Continue");
  EXPECT_EQ(file.builtinLocale(), "");  // a file does not say its language

  // The file the ini names loads, not a lower-case namesake beside it.
  std::ofstream(app + "Deutsch.lan") << "[MAIN]\nFinish=Fertig\n";
  // The lower-case namesake holds a different value, so the expectation shows which of the two
  // files was read.
  std::ofstream(app + "deutsch.lan") << "[MAIN]\nFinish=Wrong\n";
  CLanguage named;
  LoadConfiguredLanguage(named, "Deutsch.lan", app, "upd");
  EXPECT_EQ(named.Translate("MAIN", "Finish"), "Fertig");
}

TEST(LanguageFormat, TranslationsNeverReachPrintf) {
  CLanguage lang;
  std::vector<std::string> logged;
  // The hook collects the reports about rejected translations, and their number is checked at the
  // end.
  lang.SetLogHook([&](const std::string& l) { logged.push_back(l); });
  // The translations "%s%s%n" and "%d/%d %d" do not match their keys' specifiers. "100%%" is a
  // literal percent sign.
  lang.Parse(
      "[MAIN]\n"
      "Found %d files need to update...=%s%s%n\n"
      "Copying files[%d/%d]...=Kopiere [%d/%d] 100%%\n"
      "Download completed %d/%d.=%d/%d %d\n"
      "unzip ok[%s]=entpackt[%s]\n");
  // A translation whose placeholders differ from its key is passed over, and the key is formatted
  // instead. A "%n" inside an argument is copied as plain text. A missing argument, as for the %s
  // of the last row, prints as nothing.
  struct Case {
    const char* key;
    std::vector<FormatArg> args;
    const char* want;
  } cases[] = {
      {"Found %d files need to update...", {int64_t{3}}, "Found 3 files need to update..."},
      {"Copying files[%d/%d]...", {int64_t{1}, int64_t{2}}, "Kopiere [1/2] 100%"},
      {"Download completed %d/%d.", {int64_t{1}, int64_t{2}}, "Download completed 1/2."},
      {"unzip ok[%s]", {std::string("a%n.zip")}, "entpackt[a%n.zip]"},
      {"Untranslated %d %s", {int64_t{-5}}, "Untranslated -5 "},
  };
  for (const auto& c : cases) EXPECT_EQ(lang.Format("MAIN", c.key, c.args), c.want) << c.key;
  // Formatting an already rejected key again must not add another report.
  lang.Format("MAIN", "Found %d files need to update...", {int64_t{1}});
  // Two translations are rejected, and each is reported once despite the repeated call.
  EXPECT_EQ(logged.size(), 2u);  // each bad key once
}

TEST(LanguageArchive, GoldenBytesAndRoundTrip) {
  CLanguage lang;
  lang.Parse("[MAIN]\nab=c\n");
  ArchiveWriter w;
  // The expected bytes are built by hand: a 32-bit zero, the section, the key and the value as
  // texts, then kArchiveEndKey twice after the last pair.
  w.U32(0);
  w.Text("MAIN");
  w.Text("ab");
  w.Text("c");
  w.Text(kArchiveEndKey);
  w.Text(kArchiveEndKey);
  EXPECT_EQ(lang.SaveBytes(), w.bytes());

  // The end key as a section or key name is never written: it would cut the archive.
  lang.Parse("[!-end------]\nk=v\n[MAIN]\n!-end------=v\n");
  // The table now has a section and a key spelled like the end key, with the built-in table merged
  // on top, so the round trip also covers a large table.
  lang.LoadResource(kLanguageSimplifiedChinese);
  CLanguage back;
  ASSERT_TRUE(back.LoadArchive(lang.SaveBytes()));
  auto expected = lang.table();
  // The expected table is the loaded one with both end-key names removed.
  expected.erase(std::string(kArchiveEndKey));
  expected["MAIN"].erase(std::string(kArchiveEndKey));
  EXPECT_EQ(back.table(), expected);

  const std::string bytes = lang.SaveBytes();
  // Every seventh prefix of the archive, the empty one included, must be rejected. Each rejection
  // must leave the earlier one-section table in place.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    CLanguage damaged;
    damaged.Parse("[MAIN]\nNext=x\n");
    EXPECT_FALSE(damaged.LoadArchive(bytes.substr(0, n)));
    EXPECT_EQ(damaged.table().size(), 1u);
  }
}

}  // namespace
}  // namespace frelvane
