// Language texts from the built-in English table or a language library, and the language menu.
#include "frame/ui/trxlang.hpp"

#include <array>
#include <utility>

#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/image.hpp"
#include "kit/mainwindow.hpp"
#include "kit/registry.hpp"
#include "platform/program_dir.hpp"
#include "resources/main/dialogs/dialog105.hpp"
#include "resources/main/dialogs/dialog106.hpp"
#include "resources/main/strings/strings.hpp"

namespace trx {

namespace {

// The 39 menu commands whose texts are string ids 1..39 and whose prompts are 301..339.
constexpr std::array<int, 39> menu_commands = {cmd::menu_file,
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

// Plot menu items (command, text id).
constexpr std::array<std::pair<int, int>, 5> plot_items = {{{cmd::plot_field, 1611},
                                                            {cmd::plot_gradient, 1613},
                                                            {cmd::plot_diurnal, 4207},
                                                            {cmd::plot_error, 1612},
                                                            {cmd::plot_gps_z, 1610}}};

// Tool-bar tips (command, text id).
constexpr std::array<std::pair<int, int>, 9> tool_tips = {{{cmd::import_tarn, 331},
                                                           {cmd::open_data, 303},
                                                           {cmd::import_ascii, 327},
                                                           {cmd::import_fpc, 329},
                                                           {cmd::save_as, 304},
                                                           {cmd::delete_line, 399},
                                                           {cmd::diurnal_correction, 324},
                                                           {cmd::susceptibility, 328},
                                                           {cmd::about, 326}}};

constexpr int tree_dialog = tree_ids::dialog;
constexpr int tree_field = tree_ids::tree;
constexpr int degree_dialog = dms_ids::dialog;
constexpr std::string_view library_prefix = "TRX_Lang_";
constexpr std::string_view english_name = "TRX_Lang_en";

// Trims only spaces from a copy; it is applied to the stored "LangDLL" value before the name
// checks.
std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The case folding is ASCII only. "trx_lang_de" passes against "TRX_Lang_", but bytes outside A-Z
// must match exactly.
bool iequal_prefix(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(s[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// Language libraries hold menu texts with a backspace before the key name; the kit's menus
// take a tab there.
std::string menu_text_form(std::string text) {
  for (char& c : text) {
    if (c == '\b') c = '\t';
  }
  return text;
}

// The file of the program folder whose name is `file_name` regardless of case; a file of
// exactly that name wins, so that of two names differing only in case the chosen one loads.
std::string find_in_program_dir(std::string_view file_name) {
  std::string found;
  // for_each_file matches without regard to case and calls back in sorted order. The first match
  // is kept and an exact-case match overwrites it. Returning false on that exact match ends the
  // walk early.
  for_each_file(
      file_name,
      [&](std::string_view name, int) {
        if (found.empty() || name == file_name) found = std::string(name);
        return name != file_name;
      },
      program_dir());
  // Empty when nothing matches, which load_chosen_library takes as English.
  return found;
}

std::unique_ptr<PeResources> load_library(const std::string& file_name) {
  auto lib = std::make_unique<PeResources>();
  // program_dir() ends in "/", so the bare file name is appended directly. On a failed read the
  // partly filled object is dropped and null is returned.
  if (!PeResources::load(program_dir() + file_name, *lib)) return nullptr;
  return lib;
}

}  // namespace

std::optional<kit::Pixmap> language_menu_mark(const PeResources& lib, std::uint32_t id) {
  const auto dib = lib.bitmap(id);
  // A missing bitmap gives an empty pixmap, not nullopt, so the item still gets (empty) marks.
  // Only a refused bitmap returns nullopt and leaves the marks unset.
  if (!dib) return kit::Pixmap{};
  // Checked before anything is decoded: a few bytes may declare a picture of gigabytes.
  const auto size = dib_size(*dib);
  // dib_size gives nothing for a header it cannot read. A side above max_menu_mark_side refuses
  // the mark as well.
  if (!size || size->width > max_menu_mark_side || size->height > max_menu_mark_side)
    return std::nullopt;
  return kit::pixmap_from_image_data(bmp_file_from_dib(*dib));
}

// The checks run in order: prefix, path separators and wildcards, "..", then control bytes below
// 0x20, which include NUL. Any failure means the file is never opened.
bool T_I18N::acceptable_library_name(std::string_view base_name) {
  if (!iequal_prefix(base_name, library_prefix)) return false;
  if (base_name.find_first_of("/\\*?") != std::string_view::npos) return false;
  if (base_name.find("..") != std::string_view::npos) return false;
  for (char c : base_name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string T_I18N::text_by_id(int id) const {
  // Negative ids skip the library because its resource ids are unsigned; they still reach the
  // built-in table.
  if (library_ && id >= 0) {
    if (auto text = library_->string(static_cast<std::uint32_t>(id))) return std::move(*text);
  }
  // The fallback is made per id, so a partial library shows its own texts mixed with English ones.
  if (auto text = builtin_text(id)) return std::string(*text);
  return {};
}

void T_I18N::apply_dialog_texts(int dialog_id, int& first_text_id, std::span<const int> field_ids) {
  kit::dialog_select(dialog_id);
  // The counter is passed by reference so consecutive calls can share one running id. The title
  // takes id N, the fields N+1 onward, and the counter ends at N+1+field count.
  kit::set_dialog_title(text_by_id(first_text_id));
  ++first_text_id;
  for (int field : field_ids) put_field_text(first_text_id++, field);
}

void T_I18N::fill_option_list(int field_id, int first_text_id, int count) {
  kit::list_clear(field_id);
  for (int k = 0; k < count; ++k) kit::list_append(field_id, text_by_id(first_text_id + k));
  kit::list_select(field_id, 1);
}

void T_I18N::label_grid_columns(int dialog_id, int grid_id, int count, int& first_text_id) {
  kit::dialog_select(dialog_id);
  // Columns are numbered from 1. With count 3 and first_text_id 10, the labels are texts 10, 11
  // and 12, and first_text_id ends at 13.
  for (int col = 1; col <= count; ++col)
    kit::grid_set_column_label(grid_id, col, text_by_id(first_text_id++));
}

void T_I18N::put_field_text(int text_id, int field_id) {
  kit::put_text(field_id, text_by_id(text_id));
}

void T_I18N::apply_menu_texts(int first_text_id) {
  // Plot items are set even when the text is empty, because neither the library nor the built-in
  // table has the id.
  for (const auto& [command, id] : plot_items)
    kit::menu_set_text(command, menu_text_form(text_by_id(id)));
  for (std::size_t k = 0; k < menu_commands.size(); ++k) {
    const std::string text = text_by_id(first_text_id + static_cast<int>(k));
    // An empty text is skipped so the item keeps its current label. Prompts below are set even
    // when empty.
    if (!text.empty()) kit::menu_set_text(menu_commands[k], menu_text_form(text));
  }
  for (std::size_t k = 0; k < menu_commands.size(); ++k) {
    // Prompt ids stay 301 plus the position whatever first_text_id is. apply_menu_texts(1) pairs
    // menu_file with text 1 and prompt 301.
    kit::menu_set_prompt(menu_commands[k], text_by_id(301 + static_cast<int>(k)));
  }
}

void T_I18N::tree_item_texts(int first_text_id) {
  // Selects the tree dialog and leaves it current; apply_main_texts restores the earlier dialog
  // afterwards.
  kit::dialog_select(tree_dialog);
  kit::tree_set_label(tree_field, tree_root::single_data, text_by_id(first_text_id));
  kit::tree_set_label(tree_field, tree_root::auto_data, text_by_id(first_text_id + 1));
}

void T_I18N::apply_main_texts() {
  // Saved because the tree and degree dialog steps change the current dialog. It is restored only
  // when one was current (non-zero).
  const int keep = kit::current_dialog();
  apply_menu_texts(1);
  for (const auto& [command, id] : tool_tips) kit::toolbar_set_tip(command, text_by_id(id));
  tree_item_texts(3001);
  // The degree dialog's texts are set only when that dialog can be selected.
  if (kit::dialog_select(degree_dialog)) {
    kit::set_dialog_title(text_by_id(6001));
    kit::put_text(dms_ids::degrees_label, text_by_id(6002));
    kit::put_text(dms_ids::ok, text_by_id(6003));
  }
  if (keep != 0) kit::dialog_select(keep);
}

void T_I18N::load_chosen_library() {
  // Taken before the reset so that, when the newly chosen library cannot be read, the texts of the
  // previous one are overwritten with English.
  const bool had_library = has_language_dll();
  library_.reset();
  library_file_.clear();
  base_name_.clear();
  kit::select_window(kit::main_window_id);
  std::string value;
  if (kit::registry_get_text(registry_key, registry_name, value)) base_name_ = trim_right(value);
  // A value shorter than 9 characters cannot hold the "TRX_Lang_" prefix. Returning here also
  // skips the status pane and title updates below.
  if (base_name_.size() < 9) return;
  if (acceptable_library_name(base_name_)) {
    // ".dll" is appended and the match ignores case, so "TRX_Lang_de" finds "trx_lang_de.DLL".
    const std::string file = find_in_program_dir(base_name_ + ".dll");
    if (!file.empty()) {
      library_ = load_library(file);
      // Records the name as found on disk. build_language_menu compares it to spot the library it
      // already holds.
      if (library_) library_file_ = file;
    }
  }
  // Texts of a library that was in use give way to English when the new one cannot be read.
  if (has_language_dll() || had_library) apply_main_texts();
  // Reached whenever the name was long enough. The texts come from the loaded library, else
  // English.
  kit::status_set_text(1, text_by_id(9002));
  kit::set_main_window_title(std::string(title_prefix) + text_by_id(9001));
}

// Start-up is a plain load. It must come before build_language_menu, which uses library_file_ to
// mark the language in use.
void T_I18N::init_language() { load_chosen_library(); }

void T_I18N::build_language_menu() {
  std::vector<std::string> files;
  // Files arrive in for_each_file's case-insensitive sorted order, which fixes each library's
  // command id.
  for_each_file(
      "TRX_Lang_*.dll",
      [&](std::string_view name, int) {
        files.emplace_back(name);
        return true;
      },
      program_dir());
  names_.clear();
  // Each item is inserted after the one before it, starting after "English", so the menu keeps the
  // sorted order.
  int after = english_command;
  for (const std::string& file : files) {
    // The library in use is already held; others are read for their name and marks only.
    std::unique_ptr<PeResources> read;
    const PeResources* lib = nullptr;
    // The exact stored file name is compared, so the held library is reused rather than read a
    // second time.
    if (library_ && file == library_file_) {
      lib = library_.get();
    } else {
      read = load_library(file);
      lib = read.get();
    }
    if (lib == nullptr) continue;  // a damaged library is left out; the others are still listed
    names_.push_back(file);
    // Ids count only listed libraries. With files A, B (damaged) and C, A gets
    // first_language_command+1 and C gets +2, and names_[1] holds C, matching the index that
    // switch_language computes.
    const int id = first_language_command + static_cast<int>(names_.size());
    // String 0 serves as the display name. When it is missing the name is empty and the item reads
    // " - file".
    const std::string name = lib->string(0).value_or(std::string());
    kit::menu_insert_after(after, id, name + " - " + file, name);
    // A library whose marks are refused is listed without marks.
    const auto unchecked = language_menu_mark(*lib, unchecked_mark_bitmap);
    const auto checked = language_menu_mark(*lib, checked_mark_bitmap);
    if (unchecked && checked) kit::menu_set_bitmaps(id, *unchecked, *checked);
    // When the held library is listed, its item becomes the checked one; otherwise checked_item_
    // keeps its value (English from the start).
    if (lib == library_.get()) checked_item_ = id;
    after = id;
  }
  // The separator goes directly after English, which puts it above the first library item. It is
  // added only when at least one library was listed.
  if (!names_.empty()) kit::menu_insert_separator_after(english_command);
  kit::menu_set_state(checked_item_, kit::menu_ticked, 1);
}

void T_I18N::switch_language(int command_id) {
  // Choosing the checked item again leaves the tick and the stored value as they are.
  if (command_id == checked_item_) return;
  std::string name;
  if (command_id == english_command) {
    name = english_name;
  } else {
    // Reverses id = first_language_command + position + 1, so item first_language_command+1 maps
    // to names_[0]. Ids out of range return before the tick moves.
    const int index = command_id - first_language_command - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return;
    name = names_[static_cast<std::size_t>(index)];
    // Every name in names_ matched "TRX_Lang_*.dll", so it ends in four extension characters,
    // which are cut off to store the base name.
    name.resize(name.size() - 4);  // without ".dll"
  }
  kit::menu_set_state(checked_item_, kit::menu_ticked, 0);
  // Written before loading, because load_chosen_library reads the choice back from the registry
  // store; a library item therefore takes effect at once.
  kit::registry_put_text(registry_key, registry_name, name);
  if (command_id != english_command) load_chosen_library();
  checked_item_ = command_id;
  kit::menu_set_state(checked_item_, kit::menu_ticked, 1);
}

// Built on first use; every caller shares this one instance and its held library.
T_I18N& i18n() {
  static T_I18N instance;
  return instance;
}

}  // namespace trx
