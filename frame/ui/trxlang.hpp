// Language texts: English from the program's own string table, or another language from a
// language library "TRX_Lang_*.dll" in the program folder (read as data, never run); texts by
// string id for the dialogs; the main window's menu texts, prompts, tool tips and titles; and
// the "&Language" menu that lists the libraries found.
//
// The choice is the text value "LangDLL" of group "HKCU" of the settings file. Only a plain
// file name beginning "TRX_Lang_" (no folder, no "..") is opened, in the program folder,
// matched without regard to case; anything else, a value shorter than 9 characters, or a
// library that cannot be read means English. Texts are UTF-8 strings without blank padding.
// Where the library lacks an id, the built-in English text of that id is used, so switching
// never leaves texts of the previous language behind.
//
// GUI thread only. Nothing is reported to the user; a damaged library counts as not loadable.
// The held library is owned by T_I18N and replaced on each switch.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/pe_resources.hpp"
#include "kit/decl.hpp"
#include "resources/main/commands/command_ids.hpp"

namespace trx {

class T_I18N final {
public:
  static constexpr int english_command = cmd::english;  // "English" in the language menu
  static constexpr int first_language_command = cmd::first_language;  // item i: this + i
  static constexpr std::string_view registry_key = "HKCU";
  static constexpr std::string_view registry_name = "LangDLL";
  static constexpr std::string_view title_prefix = "TRX-Flux v1.0 ";

  // True when a language library is loaded.
  [[nodiscard]] bool has_language_dll() const noexcept { return library_ != nullptr; }

  // Menu texts (apply_menu_texts(1)), the nine tool tips, the tree root items and the texts of
  // dialog 106.
  void apply_main_texts();

  // The text of a string id: the library's when it has it, else the built-in English text,
  // else an empty text.
  [[nodiscard]] std::string text_by_id(int id) const;

  // Makes the dialog current, sets its title to text `first_text_id`, then puts the next texts
  // into the fields in order; first_text_id ends one past the last id used.
  void apply_dialog_texts(int dialog_id, int& first_text_id, std::span<const int> field_ids);

  // Clears list or drop-down `field_id` of the current dialog, appends the texts of `count`
  // consecutive ids from first_text_id and selects item 1.
  void fill_option_list(int field_id, int first_text_id, int count);

  // Makes the dialog current and labels grid columns 1..count with consecutive texts;
  // first_text_id ends one past the last id used.
  void label_grid_columns(int dialog_id, int grid_id, int count, int& first_text_id);

  // Puts the text of an id into a field of the current dialog.
  void put_field_text(int text_id, int field_id);

  // Start-up: reads "LangDLL", loads that library when the name is acceptable and readable,
  // applies the main texts when one is loaded, then sets status pane 1 to text 9002 and the
  // main window's title to "TRX-Flux v1.0 " + text 9001.
  void init_language();

  // Lists the language libraries of the program folder in the language menu, after "English"
  // (cmd::english) and a separator: item 49900 + i reads "name - file" with the name as its prompt
  // and the library's bitmaps 201/202 as its marks. A library that cannot be read is left out
  // and the others are still listed, numbered by their place in the list. The library in use
  // gets the check mark ("English" when none). Call once, after init_language.
  void build_language_menu();

  // The language menu's command (cmd::english or cmd::first_language + i). The checked item again does nothing.
  // "English" stores "TRX_Lang_en" and changes no text until the next start; a library item
  // stores its file's whole base name and loads it at once.
  void switch_language(int command_id);

  // The 39 menu texts from ids first_text_id.., their prompts from ids 301.., and the five
  // plot menu items; each from the library when it has the id, else English.
  void apply_menu_texts(int first_text_id = 1);

  // The texts of the two tree root items tree_root::single_data and tree_root::auto_data (tree 1014 of dialog 105).
  void tree_item_texts(int first_text_id = 3001);

  // The menu command of the checked language item.
  [[nodiscard]] int checked_item() const noexcept { return checked_item_; }
  // "LangDLL" as last read (empty when missing).
  [[nodiscard]] const std::string& library_base_name() const noexcept { return base_name_; }
  // File names listed in the language menu, by position (index 0 is item 49901).
  [[nodiscard]] const std::vector<std::string>& library_names() const noexcept { return names_; }

  // Whether a "LangDLL" value may be opened: a plain name beginning "TRX_Lang_" (any case),
  // without a folder or "..". Exposed for tests.
  static bool acceptable_library_name(std::string_view base_name);

private:
  void load_chosen_library();
  std::unique_ptr<PeResources> library_;
  std::string library_file_;  // file name of the loaded library, empty for English
  int checked_item_ = english_command;
  std::string base_name_;
  std::vector<std::string> names_;
};

// The program's language texts.
T_I18N& i18n();

// The bitmaps of a language library that mark its menu item, and the largest side a mark may
// have (a menu check mark is far smaller).
inline constexpr std::uint32_t unchecked_mark_bitmap = 201;
inline constexpr std::uint32_t checked_mark_bitmap = 202;
inline constexpr int max_menu_mark_side = 64;

// Menu mark `id` of library `lib`: an empty pixmap when the library has no such bitmap; nothing
// when its bitmap is refused (damaged, larger than max_menu_mark_side on a side, or with too
// few pixel bytes for its size), so that the library is listed without marks. Decodes only
// marks that passed the checks.
std::optional<kit::Pixmap> language_menu_mark(const PeResources& lib, std::uint32_t id);

}  // namespace trx
