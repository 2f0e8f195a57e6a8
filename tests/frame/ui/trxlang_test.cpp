// Language texts and the language menu, with language libraries made by the test PE writer.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "frame/ui/trxlang.hpp"
#include "kit/dialog.hpp"
#include "kit/image.hpp"
#include "kit/mainwindow.hpp"
#include "kit/registry.hpp"
#include "resources/main/strings/strings.hpp"
#include "resources/main/commands/command_ids.hpp"
#include "tests/frame/ui/frame_ui_env.hpp"
#include "tests/frame/pe_writer.hpp"

namespace {

using trx::T_I18N;
namespace cmd = trx::cmd;

// Command k (counting from 0) takes menu text id k+1 and prompt id 301+k. main_window(),
// full_library() and the checks all rely on this order, so inserting or moving an entry shifts
// every text after it.
constexpr std::array<int, 39> commands = {cmd::menu_file,
                                          cmd::transfer,
                                          cmd::open_data,
                                          cmd::save_as,
                                          cmd::exit,
                                          cmd::menu_data_sheet,
                                          cmd::save_sheet_change,
                                          cmd::menu_remove,
                                          cmd::remove_selected,
                                          cmd::condition_deletion,
                                          cmd::moving_average,
                                          cmd::menu_sort,
                                          cmd::sort_by_position,
                                          cmd::sort_by_field,
                                          cmd::sort_by_gradient,
                                          cmd::sort_by_time,
                                          cmd::average_same_points,
                                          cmd::menu_plot,
                                          cmd::plot_polyline,
                                          cmd::plot_spline,
                                          cmd::plot_save_image,
                                          cmd::plot_copy,
                                          cmd::menu_tools,
                                          cmd::diurnal_correction,
                                          cmd::menu_help,
                                          cmd::about,
                                          cmd::import_ascii,
                                          cmd::susceptibility,
                                          cmd::import_fpc,
                                          cmd::check_update,
                                          cmd::import_tarn,
                                          cmd::convert_single,
                                          cmd::select_columns,
                                          cmd::import_tarn_cs,
                                          cmd::statistics,
                                          cmd::spike_remove,
                                          cmd::fill_range,
                                          cmd::decimate,
                                          cmd::interpolate_selected};

// builtin_text() gives the compiled-in English text. An unknown id becomes "", so the comparisons
// still run instead of failing on an empty optional.
std::string english(int id) { return std::string(trx::builtin_text(id).value_or("")); }

// A main window whose menu holds every command the language texts touch, with English texts.
kit::MainWindowDecl main_window() {
  kit::MainWindowDecl d;
  d.title = "TRX-Flux";
  // All commands sit in one submenu, so each menu text and prompt can be looked up by its id.
  kit::MenuItemDecl all{.id = 50000, .text = "All"};
  for (std::size_t k = 0; k < commands.size(); ++k) {
    all.children.push_back({.id = commands[k],
                            .text = english(static_cast<int>(k) + 1),
                            .prompt = english(301 + static_cast<int>(k))});
  }
  // The plot commands get placeholder texts. The library's ids such as 1611 and 4207 are what
  // replace them, as PresentLibraryReplacesMainTexts checks for plot_field and plot_diurnal.
  for (int id :
       {cmd::plot_field, cmd::plot_gradient, cmd::plot_diurnal, cmd::plot_error, cmd::plot_gps_z})
    all.children.push_back({.id = id, .text = "plot " + std::to_string(id)});
  // The Language submenu starts with only the English item. The tests find the items for libraries
  // at ids from 49901 once build_language_menu() has run.
  d.menu.items = {all,
                  {.id = cmd::menu_language,
                   .text = "&Language",
                   .children = {{.id = cmd::english, .text = "English", .prompt = "English"}}}};
  // Toolbar tips are checked for delete_line, which has no menu item and takes id 399, and for
  // open_data, which takes its menu prompt 303.
  d.toolbar.commands = {cmd::import_tarn,
                        cmd::open_data,
                        cmd::import_ascii,
                        cmd::import_fpc,
                        cmd::save_as,
                        0,
                        cmd::delete_line,
                        0,
                        cmd::diurnal_correction,
                        cmd::susceptibility,
                        0,
                        cmd::about};
  return d;
}

// A full library: every id the main window uses, as "<lang> <id>".
pe_test::Library full_library(const std::string& lang) {
  pe_test::Library lib;
  // String 0 is the language's own name. The language menu shows it before the file name and uses
  // it as the item's prompt.
  lib.strings[0] = pe_test::u16(lang);
  for (int k = 1; k <= 39; ++k) lib.strings[k] = pe_test::u16(lang + " menu " + std::to_string(k));
  for (int k = 301; k <= 339; ++k)
    lib.strings[k] = pe_test::u16(lang + " prompt " + std::to_string(k));
  // Further ids read by the window and dialog 106. For example, 9001 is appended to the title,
  // 9002 goes to status pane 1, and 6002 goes to dialog control 1048.
  for (int id :
       {399, 1610, 1611, 1612, 1613, 4207, 3001, 3002, 6001, 6002, 6003, 9001, 9002, 9008}) {
    lib.strings[id] = pe_test::u16(lang + " " + std::to_string(id));
  }
  // Two small bitmaps under ids 201 and 202, well within the size accepted for menu marks.
  lib.bitmaps[201] = pe_test::solid_dib(2, 2, 0xFF0000);
  lib.bitmaps[202] = pe_test::solid_dib(2, 2, 0x00FF00);
  return lib;
}

// Every test gets the main window above, a split window and dialog 106 loaded, so the language
// code has texts to replace everywhere. TearDown undoes these steps in reverse order.
class Language : public frame_test::FolderTest {
protected:
  void SetUp() override {
    FolderTest::SetUp();
    kit::open_main_window(main_window());
    kit::window_split(kit::main_window_id, kit::split_side_by_side, 105);
    ASSERT_TRUE(kit::dialog_load(106));
  }
  void TearDown() override {
    kit::dialog_unload(106);
    kit::close_main_window();
    FolderTest::TearDown();
  }
  void put_library(const std::string& file, const pe_test::Library& lib) {
    // Libraries are written into the program folder, which is where init_language() and the menu
    // look for them.
    pe_test::save(program() + file, pe_test::write_library(lib));
  }
  static void choose(const std::string& value) {
    // The choice is stored as the HKCU value LangDLL, as a name without ".dll".
    ASSERT_TRUE(kit::registry_put_text("HKCU", "LangDLL", value));
  }
  static std::string chosen() {
    std::string v;
    kit::registry_get_text("HKCU", "LangDLL", v);
    return v;
  }
};

TEST_F(Language, UnacceptableOrMissingChoicesMeanEnglish) {
  put_library("TRX_Lang_de.dll", full_library("de"));
  // A valid library also exists in the sibling folder x. Relative and absolute paths to it
  // therefore resolve, and refusing them tests the name rule rather than a missing file.
  std::filesystem::create_directories(root_ / "x");
  pe_test::save((root_ / "x" / "TRX_Lang_de.dll").string(),
                pe_test::write_library(full_library("de")));
  struct Case {
    const char* value;  // nullptr: no value
    bool title_set;     // names of 9 characters or more still set title and status pane
  };
  const std::string absolute = (root_ / "x" / "TRX_Lang_de").string();
  // "abc" is shorter than 9 characters and leaves the title alone. The longer names change the
  // title but load nothing, because of a path separator, a wildcard, or no such file.
  const Case cases[] = {{nullptr, false},         {"abc", false},       {"../x/TRX_Lang_de", true},
                        {absolute.c_str(), true}, {"TRX_Lang_*", true}, {"TRX_Lang_missing", true}};
  for (const Case& c : cases) {
    // The title is reset for each case, so a title left by the previous case cannot make this one
    // pass.
    kit::set_main_window_title("as opened");
    if (c.value != nullptr) choose(c.value);
    T_I18N lang;
    // A new T_I18N for each case reads whatever choice is stored at that moment.
    lang.init_language();
    EXPECT_FALSE(lang.has_language_dll()) << (c.value ? c.value : "none");
    EXPECT_EQ(kit::menu_text(cmd::exit), english(5));
    EXPECT_EQ(lang.text_by_id(9008), english(9008));
    if (c.title_set) {
      EXPECT_EQ(kit::status_text(1), english(9002));
      EXPECT_EQ(kit::main_window_title(), "TRX-Flux v1.0 " + english(9001));
    } else {
      EXPECT_EQ(kit::main_window_title(), "as opened");
    }
  }
  // A slash inside the name is refused, while the case of the prefix does not matter.
  EXPECT_FALSE(T_I18N::acceptable_library_name("TRX_Lang_a/b"));
  EXPECT_TRUE(T_I18N::acceptable_library_name("trx_lang_DE"));
}

TEST_F(Language, PresentLibraryReplacesMainTexts) {
  put_library("trx_lang_DE.dll", full_library("de"));  // found regardless of case
  choose("TRX_Lang_de");
  T_I18N lang;
  lang.init_language();
  ASSERT_TRUE(lang.has_language_dll());
  // Command k shows "de menu k+1" and the prompt "de prompt 301+k", following the order of the
  // commands array.
  for (std::size_t k = 0; k < commands.size(); ++k) {
    EXPECT_EQ(kit::menu_text(commands[k]), "de menu " + std::to_string(k + 1)) << commands[k];
    EXPECT_EQ(kit::menu_prompt(commands[k]), "de prompt " + std::to_string(301 + k)) << commands[k];
  }
  EXPECT_EQ(kit::menu_text(cmd::plot_field), "de 1611");
  EXPECT_EQ(kit::menu_text(cmd::plot_diurnal), "de 4207");
  EXPECT_EQ(kit::toolbar_tip(cmd::delete_line), "de 399");
  EXPECT_EQ(kit::toolbar_tip(cmd::open_data), "de prompt 303");
  EXPECT_EQ(kit::status_text(1), "de 9002");
  EXPECT_EQ(kit::main_window_title(), "TRX-Flux v1.0 de 9001");
  // Dialog 106 is made current so that get_text() reads its control 1048.
  kit::dialog_select(106);
  EXPECT_EQ(kit::get_text(1048), "de 6002");
  EXPECT_EQ(lang.text_by_id(9001), "de 9001");
  EXPECT_EQ(lang.text_by_id(9003), english(9003));  // lacking in the library
  // An id known neither to the library nor to English gives an empty text.
  EXPECT_EQ(lang.text_by_id(123456), "");

  // Of two names that differ only in case, the chosen one loads.
  put_library("TRX_Lang_xy.dll", full_library("lower"));
  put_library("TRX_Lang_XY.dll", full_library("upper"));
  for (const char* name : {"TRX_Lang_xy", "TRX_Lang_XY"}) {
    choose(name);
    T_I18N chosen;
    chosen.init_language();
    ASSERT_TRUE(chosen.has_language_dll()) << name;
    EXPECT_EQ(chosen.text_by_id(9001),
              std::string(name).ends_with("xy") ? "lower 9001" : "upper 9001")
        << name;
  }
}

TEST_F(Language, MissingIdsFallBackToEnglishAlsoWhenSwitching) {
  put_library("TRX_Lang_de.dll", full_library("de"));
  auto partial = full_library("fr");
  // The French library lacks the exit text (5) and 9008, so English must fill those gaps.
  partial.strings.erase(5);
  partial.strings.erase(9008);
  put_library("TRX_Lang_fr.dll", partial);
  choose("TRX_Lang_de");
  T_I18N lang;
  lang.init_language();
  lang.build_language_menu();
  EXPECT_EQ(kit::menu_text(cmd::exit), "de menu 5");
  // The libraries are listed in name order, so de is 49901 and fr is 49902.
  EXPECT_EQ(lang.checked_item(), 49901);
  lang.switch_language(49902);
  EXPECT_EQ(chosen(), "TRX_Lang_fr");
  // Had the switch laid French over the German texts, exit would still read "de menu 5". English
  // here shows that every text was reset before the new library was applied.
  EXPECT_EQ(kit::menu_text(cmd::exit), english(5));  // not the previous language's text
  EXPECT_EQ(kit::menu_text(cmd::open_data), "fr menu 3");
  EXPECT_EQ(lang.text_by_id(9008), english(9008));
  EXPECT_EQ(kit::menu_get_state(49902, kit::menu_ticked), 1);
  EXPECT_EQ(kit::menu_get_state(49901, kit::menu_ticked), 0);

  // A library damaged after the menu was built: English, not the language left behind.
  pe_test::save(program() + "TRX_Lang_de.dll", {'M', 'Z'});
  lang.switch_language(49901);
  EXPECT_FALSE(lang.has_language_dll());
  EXPECT_EQ(chosen(), "TRX_Lang_de");
  EXPECT_EQ(kit::menu_text(cmd::open_data), english(3));
  EXPECT_EQ(kit::main_window_title(), "TRX-Flux v1.0 " + english(9001));
}

TEST_F(Language, MenuListsReadableLibrariesAndKeepsLongNamesWhole) {
  put_library("TRX_Lang_Chinese_Simpl.dll", full_library("zh"));
  put_library("TRX_Lang_de.dll", full_library("de"));
  // A broken file and a library without string 0 are both present. Only the broken one is left out
  // of the menu.
  pe_test::save(program() + "TRX_Lang_bad.dll", {'M', 'Z', 0, 1, 2, 3});
  auto unnamed = full_library("");
  unnamed.strings.erase(0);
  put_library("TRX_Lang_x.dll", unnamed);
  T_I18N lang;
  lang.init_language();
  lang.build_language_menu();
  // Three readable libraries fill 49901 to 49903, so 49904 has no item and its text is empty.
  ASSERT_EQ(lang.library_names().size(), 3u);
  EXPECT_EQ(kit::menu_text(49901), "zh - TRX_Lang_Chinese_Simpl.dll");
  EXPECT_EQ(kit::menu_prompt(49901), "zh");
  EXPECT_EQ(kit::menu_text(49902), "de - TRX_Lang_de.dll");
  // A library with no language name still gets an item, with an empty name before " - ".
  EXPECT_EQ(kit::menu_text(49903), " - TRX_Lang_x.dll");
  EXPECT_EQ(kit::menu_text(49904), "");
  EXPECT_EQ(kit::menu_get_state(cmd::english, kit::menu_ticked), 1);

  // Choosing a library item stores its file name without ".dll" and applies its texts at once.
  lang.switch_language(49901);
  EXPECT_EQ(chosen(), "TRX_Lang_Chinese_Simpl");
  EXPECT_TRUE(lang.has_language_dll());
  EXPECT_EQ(kit::menu_text(cmd::open_data), "zh menu 3");

  // A new instance stands for the next start: it loads the stored choice.
  T_I18N next_start;
  next_start.init_language();
  EXPECT_TRUE(next_start.has_language_dll());
  EXPECT_EQ(next_start.text_by_id(9001), "zh 9001");
}

TEST_F(Language, EnglishStoresItsNameAndChangesNoText) {
  put_library("TRX_Lang_de.dll", full_library("de"));
  choose("TRX_Lang_de");
  T_I18N lang;
  lang.init_language();
  lang.build_language_menu();
  // Choosing the item that is already ticked leaves the stored choice and the texts as they are.
  lang.switch_language(49901);  // the checked item: nothing happens
  EXPECT_EQ(lang.checked_item(), 49901);
  // English stores the name TRX_Lang_en and moves the tick, but the German texts stay until the
  // next start, when that name loads no library.
  lang.switch_language(T_I18N::english_command);
  EXPECT_EQ(chosen(), "TRX_Lang_en");
  EXPECT_EQ(lang.checked_item(), T_I18N::english_command);
  EXPECT_EQ(kit::menu_get_state(cmd::english, kit::menu_ticked), 1);
  EXPECT_EQ(kit::menu_get_state(49901, kit::menu_ticked), 0);
  EXPECT_EQ(kit::menu_text(cmd::open_data), "de menu 3");  // until the next start
  choose("unchanged");
  // English while English is already ticked changes nothing, not even a value that was stored in
  // the meantime.
  lang.switch_language(T_I18N::english_command);
  EXPECT_EQ(chosen(), "unchanged");

  choose("TRX_Lang_en");
  T_I18N next_start;
  next_start.init_language();
  EXPECT_FALSE(next_start.has_language_dll());
}

TEST_F(Language, DialogHelpersUseLibraryThenEnglish) {
  auto lib = full_library("de");
  // Ids 4000 and 4001 are in the library; 4002 is not, so it must come from English.
  lib.strings[4000] = u"Titel";
  lib.strings[4001] = u"Erster";
  put_library("TRX_Lang_de.dll", lib);
  choose("TRX_Lang_de");
  T_I18N lang;
  lang.init_language();
  ASSERT_TRUE(kit::dialog_load(frame_test::picker_dialog));
  int id = 4000;
  const int fields[] = {1, 2};
  // The title takes id 4000 and fields 1 and 2 take 4001 and 4002. The id is left one past the
  // last id used, 4003.
  lang.apply_dialog_texts(frame_test::picker_dialog, id, fields);
  EXPECT_EQ(id, 4003);
  EXPECT_EQ(kit::get_text(1), "Erster");
  EXPECT_EQ(kit::get_text(2), english(4002));
  kit::dialog_unload(frame_test::picker_dialog);

  ASSERT_TRUE(kit::dialog_load(frame_test::no_picker_dialog));
  // Three items from ids 4000 to 4002 are shown at positions 1 to 3, and the first item is
  // selected.
  lang.fill_option_list(frame_test::option_list, 4000, 3);
  ASSERT_EQ(kit::list_count(frame_test::option_list), 3);
  EXPECT_EQ(kit::list_item_text(frame_test::option_list, 1), "Titel");
  EXPECT_EQ(kit::list_item_text(frame_test::option_list, 3), english(4002));
  EXPECT_EQ(kit::list_index(frame_test::option_list), 1);
  id = 4000;
  // Two grid columns use ids 4000 and 4001, leaving the id at 4002, and the given dialog stays
  // current afterwards.
  lang.label_grid_columns(frame_test::no_picker_dialog, frame_test::grid, 2, id);
  EXPECT_EQ(id, 4002);
  EXPECT_EQ(kit::current_dialog(), frame_test::no_picker_dialog);
  kit::dialog_unload(frame_test::no_picker_dialog);
}

TEST(LanguageBitmaps, LibraryBitmapDecodesToAPixmap) {
  const auto dib = pe_test::solid_dib(2, 3, 0x112233);
  // bmp_file_from_dib() adds the file header that the image decoder needs in front of the raw DIB.
  const auto bmp = trx::bmp_file_from_dib(dib);
  const kit::Pixmap p = kit::pixmap_from_image_data(bmp);
  ASSERT_EQ(p.width, 2);
  ASSERT_EQ(p.height, 3);
  // Only the colour bits are compared, since the top byte of argb is alpha.
  EXPECT_EQ(p.argb[0] & 0xFFFFFFu, 0x112233u);
  EXPECT_EQ(kit::pixmap_from_image_data(dib).width, 0);  // without the file header it is no picture
}

// Marks larger than a menu's check mark, or whose pixels cannot fill their declared size, are
// refused before anything is decoded; a library without marks has empty ones.
TEST(LanguageBitmaps, MenuMarksAreRefusedWhenTooLargeOrShort) {
  // Writes a new width and height into the header of a 2 x 2 DIB at byte offsets 4 and 8. The
  // header then claims far more pixels than the data holds.
  const auto declared = [](int w, int h) {
    auto d = pe_test::solid_dib(2, 2, 0x112233);
    pe_test::put32(d, 4, static_cast<std::uint32_t>(w));
    pe_test::put32(d, 8, static_cast<std::uint32_t>(h));
    return d;
  };
  auto short_pixels = pe_test::solid_dib(16, 16, 0x112233);
  // Removing 48 bytes takes off one row: 16 pixels at 3 bytes each.
  short_pixels.resize(short_pixels.size() - 48);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> dib;
    int width;  // -1: refused
  } const cases[] = {
      {"16 x 16", pe_test::solid_dib(16, 16, 0x112233), 16},
      {"64 x 64", pe_test::solid_dib(64, 64, 0x112233), 64},
      {"65 x 1", pe_test::solid_dib(65, 1, 0x112233), -1},
      {"5600 x 5600 declared in 52 bytes", declared(5600, 5600), -1},
      {"16 x 16 missing its last row", short_pixels, -1},
  };
  for (const Case& c : cases) {
    pe_test::Library lib;
    lib.strings[0] = pe_test::u16("xx");
    // Only the unchecked mark is set, so the checked mark is missing from this library.
    lib.bitmaps[trx::unchecked_mark_bitmap] = c.dib;
    const auto bytes = pe_test::write_library(lib);
    trx::PeResources r;
    ASSERT_TRUE(trx::PeResources::parse(bytes, r)) << c.what;
    const auto mark = trx::language_menu_mark(r, trx::unchecked_mark_bitmap);
    if (c.width < 0) {
      EXPECT_FALSE(mark) << c.what;
    } else {
      ASSERT_TRUE(mark) << c.what;
      EXPECT_EQ(mark->width, c.width) << c.what;
    }
    // A missing mark gives an empty picture of width 0 rather than a refusal.
    const auto none = trx::language_menu_mark(r, trx::checked_mark_bitmap);
    ASSERT_TRUE(none) << c.what;
    EXPECT_EQ(none->width, 0) << c.what;
  }
}

// A refused mark does not drop the library: it is still listed and can still be chosen.
TEST_F(Language, ALibraryWithHugeMarksIsListedWithoutThem) {
  auto lib = full_library("xx");
  lib.bitmaps[201] = pe_test::solid_dib(2, 2, 0xFF0000);
  pe_test::put32(lib.bitmaps[201], 4, 5600);
  pe_test::put32(lib.bitmaps[201], 8, 5600);
  put_library("TRX_Lang_xx.dll", lib);
  T_I18N lang;
  lang.init_language();
  lang.build_language_menu();
  ASSERT_EQ(lang.library_names().size(), 1u);
  EXPECT_EQ(kit::menu_text(49901), "xx - TRX_Lang_xx.dll");
}

}  // namespace
