// The settings file's text: values read and written in the settings library's notation, and a
// write that changes only the line of its value.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>
#include <QVariant>

#include "kit/detail/ini_lines.hpp"
#include "kit/registry.hpp"

namespace fs = std::filesystem;
using kit::detail::ini_value;
using kit::detail::ini_with_value;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// What the settings library reads as HKLM/<key> from a file, as bytes.
std::string library_reads(const fs::path& file, const char* key) {
  QSettings s(QString::fromStdString(file.string()), QSettings::IniFormat);
  const QVariant v = s.value(QStringLiteral("HKLM/") + QString::fromLatin1(key));
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray().toStdString();
  return v.toString().toUtf8().toStdString();
}

class RegistryFile : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kit_regfile_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("TRXFLUX_CONFIG_DIR", dir.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TRXFLUX_CONFIG_DIR");
    fs::remove_all(dir);
  }
  fs::path file() const { return dir / "TRX-Flux.ini"; }
  fs::path dir;
};

const std::vector<std::string>& awkward_values() {
  static const std::vector<std::string> values = {
      "1,\"WGS-84\",6,117,0,110,30",
      "",
      " lead and trail\t",
      "a;b=c",
      "@x",
      "@ByteArray(x)",
      "back\\slash\\",
      "tab\tnew\nline\x01"
      "1\x7f",
      std::string("/a\0b", 4),
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC",
      "/home/u/caf\xE9",
      "\x80\xFF\xC3 \"q\\,;",
  };
  return values;
}

}  // namespace

// What this store writes, the settings library reads back unchanged, and the other way round: the
// file stays readable by both.
TEST_F(RegistryFile, ValuesReadTheSameByThisStoreAndTheSettingsLibrary) {
  for (const std::string& v : awkward_values()) {
    fs::remove(file());
    ASSERT_TRUE(kit::registry_put_text("HKLM", "V", v));
    EXPECT_EQ(library_reads(file(), "V"), v) << slurp(file());
    {
      QSettings s(QString::fromStdString(file().string()), QSettings::IniFormat);
      const QByteArray bytes(v.data(), static_cast<qsizetype>(v.size()));
      const QString text = QString::fromUtf8(bytes);
      if (text.toUtf8() == bytes) {
        s.setValue(QStringLiteral("HKLM/W"), text);
      } else {
        s.setValue(QStringLiteral("HKLM/W"), bytes);
      }
    }
    std::string back;
    ASSERT_TRUE(kit::registry_get_text("HKLM", "W", back)) << slurp(file());
    EXPECT_EQ(back, v) << slurp(file());
  }
}

// Hand-written files: comments, quotes, escapes, continued lines, duplicate keys, and the key
// spelling the library uses for a key path.
TEST(IniLines, ReadsValuesAsTheSettingsLibraryDoes) {
  const std::string file =
      "; comment\r\n"
      "[HKLM]\r\n"
      "Note=a;b\r\n"
      "  Spaced  =  x y  ; trailing comment\r\n"
      "Q=\" kept \"\r\n"
      "E=\\x41\\x42c\\101\\t|\r\n"
      "Cont=a\\\r\n b\r\n"
      "Dup=first\r\n"
      "[hklm]\r\n"
      "Dup=other case\r\n"
      "[HKLM]\r\n"
      "Dup=last\r\n"
      "At=@@x\r\n"
      "Bytes=@ByteArray(\\xe9\\0)\r\n"
      "[HKEY_CURRENT_USER]\r\n"
      "Software\\Vel%20mor\\X\\LangDLL=TRX_Lang_de\r\n";
  const struct {
    const char* group;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"HKLM", "Note", "a"},
      {"HKLM", "Spaced", "x y"},
      {"HKLM", "Q", " kept "},
      {"HKLM", "E",
       "A\xD0\xAC"
       "A\t|"},  // \x reads every hex digit that follows
      {"HKLM", "Cont", "a b"},
      {"HKLM", "Dup", "last"},
      {"hklm", "Dup", "other case"},
      {"HKLM", "At", "@x"},
      {"HKLM", "Bytes", std::string("\xE9\0", 2)},
      {"HKEY_CURRENT_USER", "Software/Vel mor/X/LangDLL", "TRX_Lang_de"},
      {"HKLM", "Missing", std::nullopt},
      {"HKLM", "comment", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ini_value(file, c.group, c.key), c.value) << c.key;
}

// A change replaces only the value of its line; new keys go after the last key of their group,
// new groups at the end, both with the file's line ends.
TEST(IniLines, ChangesOnlyTheValueOfItsLine) {
  const std::string file =
      "; my settings\r\n"
      "\r\n"
      "[HKLM]\r\n"
      "Note=a;b\r\n"
      "ExtPar = \"1,\\\"WGS-84\\\",6,117,0,110,30\" ; projection\r\n"
      "\r\n"
      "; between\r\n"
      "[Other]\r\n"
      "K=v";
  const struct {
    const char* group;
    const char* key;
    const char* value;
    std::string expected;
  } cases[] = {
      {"HKLM", "ExtPar", "1,\"Krassovsky\",3,120,0,110,30",
       "; my settings\r\n\r\n[HKLM]\r\nNote=a;b\r\n"
       "ExtPar = \"1,\\\"Krassovsky\\\",3,120,0,110,30\" ; projection\r\n"
       "\r\n; between\r\n[Other]\r\nK=v"},
      {"HKLM", "FieldToShow", "-90113",
       "; my settings\r\n\r\n[HKLM]\r\nNote=a;b\r\n"
       "ExtPar = \"1,\\\"WGS-84\\\",6,117,0,110,30\" ; projection\r\nFieldToShow=-90113\r\n"
       "\r\n; between\r\n[Other]\r\nK=v"},
      {"Other", "New", "n",
       "; my settings\r\n\r\n[HKLM]\r\nNote=a;b\r\n"
       "ExtPar = \"1,\\\"WGS-84\\\",6,117,0,110,30\" ; projection\r\n"
       "\r\n; between\r\n[Other]\r\nK=v\r\nNew=n\r\n"},
      {"HKEY_CURRENT_USER", "Software/X/LangDLL", "de",
       "; my settings\r\n\r\n[HKLM]\r\nNote=a;b\r\n"
       "ExtPar = \"1,\\\"WGS-84\\\",6,117,0,110,30\" ; projection\r\n"
       "\r\n; between\r\n[Other]\r\nK=v\r\n\r\n[HKEY_CURRENT_USER]\r\n"
       "Software\\X\\LangDLL=de\r\n"},
  };
  for (const auto& c : cases) {
    const std::string changed = ini_with_value(file, c.group, c.key, c.value);
    EXPECT_EQ(changed, c.expected) << c.key;
    EXPECT_EQ(ini_value(changed, c.group, c.key), c.value) << c.key;
    EXPECT_EQ(ini_value(changed, "HKLM", "Note"), "a");
  }
  EXPECT_EQ(ini_with_value("", "HKLM", "A", "1"), "[HKLM]\nA=1\n");
  // A byte order mark at the start is kept, and the first group is still found.
  EXPECT_EQ(ini_with_value("\xEF\xBB\xBF[HKLM]\nA=1\n", "HKLM", "A", "2"),
            "\xEF\xBB\xBF[HKLM]\nA=2\n");
}

// A value that is already stored leaves the file untouched; another value changes its one line
// and the rest of the file stays byte for byte.
TEST_F(RegistryFile, WritesOnlyAChangedValueAndKeepsTheRestOfTheFile) {
  const std::string before =
      "; kept\r\n[HKLM]\r\nNote=a;b\r\nExtPar=\"1,\\\"WGS-84\\\",6,117,0,110,30\"\r\n"
      "FieldToShow=-90113\r\n";
  spill(file(), before);
  const auto inode = fs::status(file()).permissions();
  ASSERT_TRUE(kit::registry_put_int("HKLM", "FieldToShow", -90113));
  ASSERT_TRUE(kit::registry_put_text("HKLM", "ExtPar", "1,\"WGS-84\",6,117,0,110,30"));
  EXPECT_EQ(slurp(file()), before);
  ASSERT_TRUE(kit::registry_put_int("HKLM", "FieldToShow", 7));
  std::string expected = before;
  expected.replace(expected.find("-90113"), 6, "7");
  EXPECT_EQ(slurp(file()), expected);
  EXPECT_EQ(fs::status(file()).permissions(), inode);
  EXPECT_FALSE(fs::exists(dir / "TRX-Flux.ini.lock"));
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Programs writing their own values into one settings file at the same time lose none of them:
// each reads the file again under the lock every process of the file meets.
TEST_F(RegistryFile, ConcurrentWritersOfOtherValuesLoseNone) {
  constexpr int writers = 4;
  constexpr int rounds = 10;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int r = 1; r <= rounds; ++r)
        ok = kit::registry_put_int("HKLM", "Writer" + std::to_string(w), r) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  for (int w = 0; w < writers; ++w) {
    std::int32_t n = 0;
    EXPECT_TRUE(kit::registry_get_int("HKLM", "Writer" + std::to_string(w), n)) << slurp(file());
    EXPECT_EQ(n, rounds) << "Writer" << w << " in\n" << slurp(file());
  }
}
