// The prompter's kit calls (filters, saved names, the overwrite question, results) and the
// registry store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QTimer>

#include "kit/kit.hpp"
#include "kit/prompter.hpp"
#include "kit/registry.hpp"
#include "kit/user_input.hpp"
#include "tests/kit/kit_test_util.hpp"

using namespace kit_test;
namespace fs = std::filesystem;

namespace {

// Each test gets a fresh ScriptedPrompter installed as the kit's prompter and an empty temporary
// folder named after the process id, and TearDown undoes both.
class PrompterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before any kit call, so message boxes and file and folder dialogs are answered from the
    // script and each request lands in its records.
    kit::set_prompter(&script);
    dir = fs::temp_directory_path() / ("kit_prompter_" + std::to_string(::getpid()));
    fs::remove_all(dir);  // a crashed run with the same process id may have left it
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The script is a fixture member that is destroyed after the test, so the kit is pointed away
    // from it; null hands the dialogs back to the kit's own, which
    // QtFileDialog.FilterTextsShowAsGiven relies on.
    kit::set_prompter(nullptr);
    fs::remove_all(dir);
  }
  // Builds an accepted answer in which filter is the 1-based index of the chosen filter, so in the
  // save cases 2 picks the second filter, *.pcx.
  kit::FileDialogAnswer answer(std::vector<std::string> paths, int filter = 1) {
    kit::FileDialogAnswer a;
    a.ok = true;
    a.paths = std::move(paths);
    a.filter_index = filter;
    return a;
  }
  ScriptedPrompter script;
  fs::path dir;
};

// Descriptions and pattern lists alternate between '|' signs, and a list splits on ';'. A
// description with no pattern list after it gives no entry: 'dangling' is dropped, so the sample
// gives 2 filters, and 'only a description|' gives none.
TEST(FileFilters, ParsedFromPairsOfDescriptionAndPatterns) {
  const auto f = kit::parse_file_filter(
      "Mag files(*.TRX,*.RHM)|*.TRX;*.RHM;*.TRXB|All file(*.*)|*.*|dangling");
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].description, "Mag files(*.TRX,*.RHM)");
  EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.TRX", "*.RHM", "*.TRXB"}));
  EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.*"}));
  EXPECT_TRUE(kit::parse_file_filter("").empty());
  EXPECT_TRUE(kit::parse_file_filter("only a description|").empty());
}

// box_answers are taken front first, so each message_box call returns the next answer, and
// kit_info(info_last_result) then reports that same value.
TEST_F(PrompterTest, MessageBoxAnswerIsTheLastResult) {
  script.box_answers = {1, 0};
  EXPECT_EQ(kit::message_box(kit::buttons_yes_no, kit::icon_question, 2, "Confirm Exit TRX-Flux?",
                             "Confirm"),
            1);
  EXPECT_EQ(kit::kit_info(kit::info_last_result), 1);
  EXPECT_EQ(kit::message_box(kit::buttons_yes_no, kit::icon_question, 2, "Confirm Exit TRX-Flux?",
                             "Confirm"),
            0);
  EXPECT_EQ(kit::kit_info(kit::info_last_result), 0);
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].default_button, 2);
  EXPECT_EQ(script.boxes[0].icon, kit::icon_question);
  EXPECT_EQ(script.boxes[0].title, "Confirm");
}

TEST_F(PrompterTest, SaveAddsTheChosenFiltersExtensionToABareName) {
  const char* filter = "Bitmap file(*.bmp)|*.bmp|PC Paintbrush(*.pcx)|*.pcx|All(*.*)|*.*|";
  struct Case {
    std::string typed;
    int filter;
    std::string saved;
  };
  // Traced: 'plot' with filter 2 gets .pcx. 'plot.PNG' keeps its own extension even though filter
  // 1 is *.bmp. 'plot' with filter 3 stays bare, because *.* gives no extension to add.
  const Case cases[] = {
      {"plot", 2, "plot.pcx"},      // bare name: the filter's extension
      {"plot.PNG", 1, "plot.PNG"},  // a name with an extension stays
      {"plot", 3, "plot"},          // "*.*" has no extension to add
  };
  for (const auto& c : cases) {
    script.file_answers.push_back(answer({(dir / c.typed).string()}, c.filter));
    // path goes in as the start folder and comes back holding the full saved path.
    std::string path = dir.string();
    ASSERT_TRUE(kit::choose_file(kit::file_save, filter, path, "Select image file")) << c.typed;
    EXPECT_EQ(path, (dir / c.saved).string());
    EXPECT_EQ(kit::kit_info(kit::info_last_result), 1);
  }
  EXPECT_TRUE(script.file_requests.back().save);
  EXPECT_EQ(script.file_requests.back().start_folder, dir.string());
  EXPECT_EQ(script.file_requests.back().filters.size(), 3u);
  EXPECT_TRUE(script.boxes.empty());  // no file existed: no question
}

TEST_F(PrompterTest, SavingOverAnExistingFileAsksFirst) {
  // The user types 'old', and the kit adds .trx from the only filter, finds the file and asks.
  // Answer 0 refuses, giving false and a last result of 0, and answer 1 accepts.
  std::ofstream(dir / "old.trx") << "x";
  for (int yes : {0, 1}) {
    script.file_answers.push_back(answer({(dir / "old").string()}));
    script.box_answers.push_back(yes);
    std::string path;
    EXPECT_EQ(kit::choose_file(kit::file_save, "Mag Text files(*.TRX)|*.trx|", path), yes == 1);
    EXPECT_EQ(kit::kit_info(kit::info_last_result), yes);
  }
  ASSERT_EQ(script.boxes.size(), 2u);
  // The question names the completed name, not the typed one.
  EXPECT_NE(script.boxes[0].text.find("old.trx"), std::string::npos);
}

TEST_F(PrompterTest, OpenOneOrSeveralAndCancel) {
  script.file_answers.push_back(answer({"/data/a.trx", "/data/b.trx"}));
  std::string path = dir.string();
  std::vector<std::string> files;
  ASSERT_TRUE(kit::choose_file(kit::file_open_several, "Mag files|*.TRX;*.RHM|", path, "", &files));
  EXPECT_EQ(files, (std::vector<std::string>{"/data/a.trx", "/data/b.trx"}));
  EXPECT_EQ(path, "/data/a.trx");
  EXPECT_TRUE(script.file_requests.back().several);
  // A default answer counts as cancelled, and it is also what the script gives once it runs out;
  // path is then left as it was.
  script.file_answers.push_back({});  // cancelled
  path = "unchanged";
  EXPECT_FALSE(kit::choose_file(kit::file_open_one, "x|*.x|", path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(kit::kit_info(kit::info_last_result), 0);
  EXPECT_FALSE(script.file_requests.back().several);
}

TEST_F(PrompterTest, FolderChoiceLeavesTheCurrentFolderAlone) {
  const auto before = fs::current_path();
  // An empty string is the script's cancel, so the second choose_folder fails and leaves folder as
  // the first call set it.
  script.folder_answers = {dir.string(), ""};
  std::string folder = "/";
  ASSERT_TRUE(kit::choose_folder(folder));
  EXPECT_EQ(folder, dir.string());
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_FALSE(kit::choose_folder(folder));
  EXPECT_EQ(folder, dir.string());
  EXPECT_EQ(kit::kit_info(kit::info_last_result), 0);
}

// Pointing TRXFLUX_CONFIG_DIR at a fresh folder puts the settings file there, as
// registry_file_path shows. The file does not exist yet, so the first read fails.
TEST(Registry, TextsAndNumbersByKeyAndNameInTheUsersFile) {
  const fs::path dir = fs::temp_directory_path() / ("kit_registry_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ::setenv("TRXFLUX_CONFIG_DIR", dir.c_str(), 1);
  EXPECT_EQ(kit::registry_file_path(), (dir / "TRX-Flux.ini").string());
  const char* user = "HKEY_CURRENT_USER\\Software\\Velmorande\\TRX-Flux";
  const char* machine = "HKEY_LOCAL_MACHINE\\Software\\Velmorande\\TRX-Flux";
  std::string text;
  std::int32_t n = 0;
  EXPECT_FALSE(kit::registry_get_text(user, "LangDLL", text));
  ASSERT_TRUE(kit::registry_put_text(user, "LangDLL", "TRX_Lang_de"));
  ASSERT_TRUE(kit::registry_put_int(user, "FieldToShow", -90113));
  ASSERT_TRUE(kit::registry_put_text(machine, "LangDLL", "machine"));
  ASSERT_TRUE(kit::registry_get_text(user, "LangDLL", text));
  EXPECT_EQ(text, "TRX_Lang_de");
  ASSERT_TRUE(kit::registry_get_int(user, "FieldToShow", n));
  EXPECT_EQ(n, -90113);
  ASSERT_TRUE(kit::registry_get_text(machine, "LangDLL", text));
  EXPECT_EQ(text, "machine");                               // the roots are separate groups
  EXPECT_FALSE(kit::registry_get_int(user, "LangDLL", n));  // a text is no number
  // A failed read leaves the output untouched, so n still holds -90113 from before.
  EXPECT_EQ(n, -90113);
  // A folder that cannot be made: the write reports failure.
  ::setenv("TRXFLUX_CONFIG_DIR", "/proc/no/such/folder", 1);
  // /proc does not allow new folders, so the store cannot make the file's folder and the put
  // returns false.
  EXPECT_FALSE(kit::registry_put_text(user, "LangDLL", "x"));
  ::unsetenv("TRXFLUX_CONFIG_DIR");
  fs::remove_all(dir);
}

// Folder names are bytes: one that is not UTF-8 comes back as it went in; UTF-8 texts stay
// readable in the file.
TEST(Registry, TextsThatAreNotUtf8AreKeptByteForByte) {
  // Each value is written and read back in turn under the same key, so each round checks only its
  // own value. The last value is built with a length of 4 and keeps its inner NUL.
  const fs::path dir = fs::temp_directory_path() / ("kit_registry8_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ::setenv("TRXFLUX_CONFIG_DIR", dir.c_str(), 1);
  const char* user = "HKEY_CURRENT_USER\\Software\\Velmorande\\TRX-Flux";
  const std::vector<std::string> values = {
      "/home/u/surveys",
      "/home/u/Gr\xC3\xBC\xC3\x9F"
      "e",                     // UTF-8
      "/home/u/caf\xE9",       // Latin-1
      "/home/u/\x80\xFF\xC3",  // stray bytes, a cut sequence at the end
      "@ByteArray(x)",         // looks like the file's own byte notation
      std::string("/a\0b", 4),
  };
  for (const std::string& v : values) {
    ASSERT_TRUE(kit::registry_put_text(user, "LastPath", v));
    std::string back;
    ASSERT_TRUE(kit::registry_get_text(user, "LastPath", back));
    EXPECT_EQ(back, v);
  }
  // The raw file is read afterwards to check that a UTF-8 value appears there as the same bytes,
  // not in an escaped form.
  ASSERT_TRUE(kit::registry_put_text(user, "LastPath",
                                     "/home/u/Gr\xC3\xBC\xC3\x9F"
                                     "e"));
  std::ifstream in(kit::registry_file_path());
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("Gr\xC3\xBC\xC3\x9F"
                      "e"),
            std::string::npos)
      << file;
  ::unsetenv("TRXFLUX_CONFIG_DIR");
  fs::remove_all(dir);
}

// The kit's own file dialog lists each filter's text as the program gave it; the patterns that
// match without regard to case stay out of sight.
TEST(QtFileDialog, FilterTextsShowAsGiven) {
  // Null makes the kit show its own file dialog. A 10 ms timer polls while choose_file waits, and
  // once the dialog reports its filter texts the poll records them and cancels, so choose_file
  // returns false.
  kit::set_prompter(nullptr);
  std::vector<std::string> shown;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    shown = kit::user::shown_file_filters();
    if (!shown.empty()) kit::user::cancel_file_dialog();
  });
  poll.start(10);
  std::string path = fs::temp_directory_path().string();
  EXPECT_FALSE(kit::choose_file(kit::file_save,
                                "Bitmap file(*.bmp)|*.bmp|PNG file(*.png)|*.png|All files|*.*|",
                                path, "Save image"));
  poll.stop();
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Bitmap file(*.bmp)", "PNG file(*.png)", "All files"}));
}

}  // namespace
