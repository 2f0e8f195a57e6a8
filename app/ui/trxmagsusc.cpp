// The magnetic susceptibility dialog.
#include "app/ui/trxmagsusc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/rockcalc.hpp"
#include "app/rockcsv.hpp"
#include "frame/format.hpp"
#include "frame/freeform.hpp"
#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/mainwindow.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog111.hpp"
#include "resources/main/dialogs/dialogs.hpp"

namespace trx {

namespace ids = magsusc_ids;

namespace {

constexpr int kRed = 255;
constexpr int kEmptyRows = 20;
constexpr std::string_view kRockFilter = "tRock (*.tRock)|*.tRock|";
constexpr std::string_view kLinePrefix = "Line:";

// The controls of the import panel, shown and hidden together.
constexpr std::array kImportPanel{
    ids::import_box,  ids::line_label,  ids::line_list,      ids::points_label,  ids::points_field,
    ids::from_label,  ids::every_label, ids::from_spinner,   ids::every_spinner, ids::split_label,
    ids::split_field, ids::import_ok,   ids::gradient_check, ids::sensor1_radio, ids::sensor2_radio,
    ids::plus_radio,  ids::minus_radio};
constexpr std::array kGradientRadios{ids::sensor1_radio, ids::sensor2_radio, ids::plus_radio,
                                     ids::minus_radio};

// Finds the first and last non-blank characters and returns what lies between them; a string of
// only blanks gives an empty result. For example, "  12.5 " gives start 2 and last 5, so the
// length is 5 - 2 + 1 = 4 and the result is "12.5".
std::string trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// A number with a format, leading and trailing blanks removed; empty for NaN.
template <typename T>
std::string cell_text(std::string_view format, T value) {
  // NaN marks a value that is not set, so it is drawn as an empty cell rather than as formatted
  // text.
  if (std::isnan(value)) return {};
  return trimmed(compiled_format(format).format({value}));
}

// Gives the text of rock grid column 1 to 7 for a rock: the name, R, V, the four results, and an
// empty string for any other column. The cell comparisons in cell_value rebuild the drawn text
// through this same function, so each column's format must stay the same in both places.
std::string rock_cell(const ST_ROCK& r, int col) {
  switch (col) {
    case 1:
      return r.RockName;
    case 2:
      return cell_text("(f7.1)", r.R);
    case 3:
      return cell_text("(f9.2)", r.V);
    case 4:
      return cell_text("(es13.6)", r.MagSusc);
    case 5:
      return cell_text("(es13.6)", r.RemtMagntz);
    case 6:
      return cell_text("(g0)", r.Direction);
    case 7:
      return cell_text("(g0)", r.Incidence);
    default:
      return {};
  }
}

std::string without_trailing_blanks(std::string s) {
  // When the string is all blanks, find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // erase(0) empties the whole string.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// NaN never compares equal to itself, so two unset values are treated as equal here; otherwise an
// empty cell would always count as a change.
bool same_value(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// What cell (col, row) of the grid says of a rock's `stored` value, which the grid draws as
// `shown` (rounded to the column's format): the stored value itself while the cell still shows
// what was drawn, else the number typed; nothing when the typed text is no number.
std::optional<float> cell_value(int grid, int col, int row, float stored,
                                const std::string& shown) {
  // Comparing the text first keeps the unrounded stored value. Reading back the rounded text would
  // give the rounded number, which would look like an edit.
  if (kit::grid_get_cell(grid, col, row) == shown) return stored;
  double typed = 0.0;
  if (!kit::grid_get_cell_real(grid, col, row, typed)) return std::nullopt;
  return static_cast<float>(typed);
}

// True when the cell holds another value than `stored`: a typed number that differs from it, or
// a text that is no number. The value typed again in another spelling ("10" for "10.0") is no
// change.
bool cell_changed(int grid, int col, int row, float stored, const std::string& shown) {
  const std::optional<float> now = cell_value(grid, col, row, stored, shown);
  return !now || !same_value(*now, stored);
}

void show_controls(std::span<const int> controls, bool shown) {
  // Hiding, not disabling, is the "off" state, so a control switched on here is always enabled;
  // callers that need read-only state set it afterwards.
  for (int id : controls) kit::set_state(id, shown ? kit::state_enabled : kit::state_hidden);
}

// The box after a save: "OK", or the reason the file could not be written.
void report_save(const Status& st, const std::string& path) {
  // On failure, the first %s of text 9047 is replaced by the path and the next %s by the reason.
  if (!st.ok()) {
    const std::string text =
        replace_first(replace_first(i18n().text_by_id(9047), "%s", path), "%s", st.reason);
    (void)kit::message_box(kit::buttons_ok, kit::icon_error, 1, text, i18n().text_by_id(9021));
    return;
  }
  const std::string ok = i18n().text_by_id(9012);
  (void)kit::message_box(kit::buttons_ok, kit::icon_information, 1, ok, ok);
}

}  // namespace

// The data model and the WMM dialog are held by reference and are not copied.
T_MAGSUSCDLG::T_MAGSUSCDLG(const T_TRXDATA& data, T_WMMDLG& wmm) : data_(data), wmm_(wmm) {
  dialog_id = ids::dialog;
}

void T_MAGSUSCDLG::show() {
  // Both ids are set again on every opening, before the modal loop starts.
  dialog_id = ids::dialog;
  parent_dialog_id = 0;
  kit::MenuDecl menu = magsusc_export_menu();
  // The export menu is rebuilt with the ticks taken from the kept export_t0 and export_readings
  // flags, so they survive from one opening to the next.
  for (auto& item : menu.items) {
    if (item.id == ids::export_t0) item.ticked = export_t0;
    if (item.id == ids::export_readings) item.ticked = export_readings;
  }
  kit::define_popup_menu(menu);
  // This must be on for on_field_changed to run at all, which keeps the split count and result
  // blanking live.
  kit::enable_message_type(kit::msg_field_changed, true);
  (void)show_modal();
}

void T_MAGSUSCDLG::init() {
  if (i18n().has_language_dll()) {
    static constexpr std::array fields{ids::total_label,
                                       ids::import_ok,
                                       ids::new_rock,
                                       ids::save_readings,
                                       ids::hide,
                                       ids::calc_box,
                                       ids::t0_label,
                                       ids::inclination_label,
                                       ids::wmm,
                                       ids::unit_box,
                                       ids::demag_check,
                                       ids::coefficient_label,
                                       ids::angle_unit_label,
                                       ids::calc,
                                       ids::export_csv,
                                       ids::cancel,
                                       ids::line_label,
                                       ids::points_label,
                                       ids::from_label,
                                       ids::every_label,
                                       ids::split_label,
                                       ids::gradient_check,
                                       ids::sensor1_radio,
                                       ids::sensor2_radio,
                                       ids::plus_radio,
                                       ids::minus_radio,
                                       ids::import_file,
                                       ids::save_file};
    // Only when language texts are loaded are the field, grid column and unit texts replaced. The
    // rock grid's seven column texts start at 5301, the same ids the CSV export uses for its
    // column labels.
    int first = 5201;
    i18n().apply_dialog_texts(ids::dialog, first, fields);
    first = 5301;
    i18n().label_grid_columns(ids::dialog, ids::rock_grid, 7, first);
    first = 5351;
    i18n().label_grid_columns(ids::dialog, ids::reading_grid, 1, first);
    i18n().put_field_text(5304, ids::susc_unit_label);
    i18n().put_field_text(5305, ids::rem_unit_label);
  }
  kit::set_dialog_title(i18n().text_by_id(5201));
  kit::set_dialog_width(ids::narrow_width);
  // The marker is reset before show_rocks, so no row is drawn with ">>>".
  current_rock = 0;
  show_rocks();
  empty_reading_grid();
  // Calculate and export stay off until a rock is complete or a calculation has run.
  kit::set_state(ids::calc, kit::state_disabled);
  kit::set_state(ids::export_csv, kit::state_disabled);
  kit::list_clear(ids::line_list);
  for (const auto& line : data_.survey_lines()) {
    // Only lines with at least rock_reading_count records are offered, since a shorter line cannot
    // fill one rock.
    if (line->record_count() >= rock_reading_count) {
      kit::list_append(ids::line_list,
                       std::string(kLinePrefix) + std::to_string(line->line_number));
    }
  }
  // The list is 1-based, and index 0 means nothing is selected, which refresh_line_fields treats
  // as "no usable line".
  kit::list_select(ids::line_list, 1);
  refresh_line_fields();
  panel_shown_ = false;
  toggle_import_panel(false);
}

// ---- the rock grid ----

void T_MAGSUSCDLG::show_rocks() {
  // With no rocks, 20 empty rows are still drawn so the user has cells to type into.
  const int rows = rocks.empty() ? kEmptyRows : rock_count();
  kit::grid_set_provider(ids::rock_grid, rows, [this](int row, int col) {
    const auto i = static_cast<std::size_t>(row - 1);
    // The provider gives empty text for rows beyond the rock list, such as the padding rows.
    return i < rocks.size() ? rock_cell(rocks[i], col) : std::string();
  });
  for (int row = 1; row <= rows; ++row) {
    // Column 1 of a rock that has no saved readings is coloured red; padding rows and complete
    // rocks are reset.
    const bool red = row <= rock_count() && !rocks[static_cast<std::size_t>(row - 1)].complete;
    kit::grid_cell_colours(ids::rock_grid, 1, row, -1, red ? kRed : -1);
    kit::grid_set_row_label(ids::rock_grid, row, row == current_rock ? ">>>" : std::to_string(row));
  }
  kit::put_int(ids::total_field, rock_count());
}

// Takes the names, R and V of the rock grid into the rocks. A cell that still shows what was drawn
// keeps the rock's value exactly; a cell that holds no number keeps it too. A rock whose R or V
// changed loses its results.
void T_MAGSUSCDLG::copy_grid_to_rocks() {
  // Only rows that have a rock are read; text typed into the padding rows is ignored.
  for (int row = 1; row <= rock_count(); ++row) {
    ST_ROCK& rock = rocks[static_cast<std::size_t>(row - 1)];
    const std::string name = kit::grid_get_cell(ids::rock_grid, 1, row);
    // An unchanged name is left exactly as stored. A changed one loses its trailing blanks and is
    // cut by cut_utf8 to rock_name_bytes.
    if (name != rock.RockName)
      rock.RockName = cut_utf8(without_trailing_blanks(name), rock_name_bytes);
    const float r = cell_value(ids::rock_grid, 2, row, rock.R, rock_cell(rock, 2)).value_or(rock.R);
    const float v = cell_value(ids::rock_grid, 3, row, rock.V, rock_cell(rock, 3)).value_or(rock.V);
    // The comparison must come before the assignment because it checks against the old R and V.
    if (!same_value(r, rock.R) || !same_value(v, rock.V)) rock.clear_results();
    rock.R = r;
    rock.V = v;
  }
}

void T_MAGSUSCDLG::set_current_rock(int row) {
  // The old marker row gets its number back first, otherwise two rows would show ">>>".
  if (current_rock >= 1) {
    kit::grid_set_row_label(ids::rock_grid, current_rock, std::to_string(current_rock));
  }
  current_rock = row;
  if (row >= 1) kit::grid_set_row_label(ids::rock_grid, row, ">>>");
}

void T_MAGSUSCDLG::empty_reading_grid() {
  // 0 tells grid_readings and blank_edited_results that the readings grid belongs to no rock.
  readings_rock_ = 0;
  kit::grid_set_provider(ids::reading_grid, rock_reading_count,
                         [](int, int) { return std::string(); });
  for (int k = 1; k <= rock_reading_count; ++k) {
    kit::grid_set_row_label(ids::reading_grid, k,
                            rock_reading_labels[static_cast<std::size_t>(k - 1)]);
    kit::grid_cell_colours(ids::reading_grid, 1, k, -1, -1);
  }
}

void T_MAGSUSCDLG::add_rock(const ST_ROCK* image) {
  // A null image appends a default-constructed rock.
  add_rocks({image != nullptr ? *image : ST_ROCK{}});
}

void T_MAGSUSCDLG::add_rocks(std::vector<ST_ROCK> added) {
  if (added.empty()) return;
  const bool any_complete =
      std::any_of(added.begin(), added.end(), [](const ST_ROCK& r) { return r.complete; });
  // Edits typed into the existing rows are taken into the rocks first, because show_rocks redraws
  // every row from the rocks and would otherwise drop them.
  copy_grid_to_rocks();
  for (ST_ROCK& rock : added) rocks.push_back(std::move(rock));
  // Set to 0 so that set_current_rock does not relabel a stale row. The new last rock then becomes
  // the current rock, while the readings grid is emptied and tied to no rock.
  current_rock = 0;
  show_rocks();
  set_current_rock(rock_count());
  kit::grid_select_row(ids::rock_grid, rock_count());
  empty_reading_grid();
  kit::set_dialog_width(ids::full_width);
  // Calculate is only switched on when something added is complete; it is never switched off here.
  if (any_complete) kit::set_state(ids::calc, kit::state_enabled);
}

void T_MAGSUSCDLG::row_selected(int row) {
  if (rocks.empty()) return;
  // Row 0 means the caller has no row, so the grid's current row is tried, then its first selected
  // row.
  if (row == 0) row = kit::grid_info(ids::rock_grid, kit::grid_current_row);
  if (row == 0) row = kit::grid_info(ids::rock_grid, kit::grid_first_sel_row);
  if (row < 1 || row > rock_count()) return;
  // The lambda below captures this local array, so the provider does not refer into the rocks
  // vector.
  const auto readings = rocks[static_cast<std::size_t>(row - 1)].readings;
  kit::grid_set_provider(ids::reading_grid, rock_reading_count, [readings](int r, int) {
    return cell_text("(f10.2)", readings[static_cast<std::size_t>(r - 1)]);
  });
  int first_low = 0;
  for (int k = rock_reading_count; k >= 1; --k) {
    // Written as !(x >= min) so that NaN readings also count as low.
    const bool low = !(readings[static_cast<std::size_t>(k - 1)] >= rock_min_reading);
    kit::grid_cell_colours(ids::reading_grid, 1, k, -1, low ? kRed : -1);
    // The loop runs from the last row down, so first_low ends on the lowest low row. For example,
    // with rows 3 and 7 low, it is set to 7 and then to 3.
    if (low) first_low = k;
  }
  if (first_low > 0) kit::grid_set_current(ids::reading_grid, 1, first_low);
  set_current_rock(row);
  readings_rock_ = row;
}

// A rock whose R, V or readings the user edits keeps no results computed from the old values:
// its result cells are blanked at once, not at the next button that reads the grids.
void T_MAGSUSCDLG::blank_edited_results(int grid) {
  // For the rock grid, every rock row whose R or V cell differs from the stored value loses its
  // results.
  if (grid == ids::rock_grid) {
    for (int row = 1; row <= rock_count(); ++row) {
      const ST_ROCK& rock = rocks[static_cast<std::size_t>(row - 1)];
      if (cell_changed(grid, 2, row, rock.R, rock_cell(rock, 2)) ||
          cell_changed(grid, 3, row, rock.V, rock_cell(rock, 3)))
        blank_results(row);
    }
    return;
  }
  // Reading edits only matter while the grid is tied to a rock; after empty_reading_grid there is
  // no rock to blank.
  if (readings_rock_ < 1 || readings_rock_ > rock_count()) return;
  const auto& readings = rocks[static_cast<std::size_t>(readings_rock_ - 1)].readings;
  for (int k = 1; k <= rock_reading_count; ++k) {
    const float reading = readings[static_cast<std::size_t>(k - 1)];
    if (cell_changed(grid, 1, k, reading, cell_text("(f10.2)", reading))) {
      blank_results(readings_rock_);
      // One changed reading is enough, so the check stops at the first one.
      return;
    }
  }
}

void T_MAGSUSCDLG::blank_results(int row) {
  ST_ROCK& rock = rocks[static_cast<std::size_t>(row - 1)];
  // Nothing to do when all four results are already unset, so cells are not rewritten needlessly.
  if (std::isnan(rock.MagSusc) && std::isnan(rock.RemtMagntz) && std::isnan(rock.Direction) &&
      std::isnan(rock.Incidence))
    return;
  rock.clear_results();
  // Only the result cells 4 to 7 are cleared, instead of redrawing the whole grid, so unsaved text
  // typed in the other cells stays.
  for (int col = 4; col <= 7; ++col) kit::grid_put_cell(ids::rock_grid, col, row, "");
}

// The readings grid's values for the current rock: a cell that still shows what was drawn for the
// rock's reading gives that reading exactly, a typed number as typed, anything else 0.
std::array<float, rock_reading_count> T_MAGSUSCDLG::grid_readings() const {
  std::array<float, rock_reading_count> values{};
  // When the grid shows the current rock, drawn cells give the stored readings exactly. Otherwise,
  // for example after add_rocks, only typed numbers are read, and blank cells stay 0.
  const bool shows_rock = readings_rock_ == current_rock;
  for (int k = 1; k <= rock_reading_count; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    double typed = 0.0;
    if (shows_rock) {
      const float stored = rocks[static_cast<std::size_t>(current_rock - 1)].readings[i];
      values[i] =
          cell_value(ids::reading_grid, 1, k, stored, cell_text("(f10.2)", stored)).value_or(0.0f);
    } else if (kit::grid_get_cell_real(ids::reading_grid, 1, k, typed)) {
      values[i] = static_cast<float>(typed);
    }
  }
  return values;
}

void T_MAGSUSCDLG::save_readings() {
  if (current_rock < 1 || current_rock > rock_count()) return;
  const std::array<float, rock_reading_count> values = grid_readings();
  int first_low = 0;
  // Same low-reading check as in row_selected, run on the values about to be saved. Any low
  // reading blocks the save and moves the cursor to the first low row.
  for (int k = rock_reading_count; k >= 1; --k) {
    const bool low = !(values[static_cast<std::size_t>(k - 1)] >= rock_min_reading);
    kit::grid_cell_colours(ids::reading_grid, 1, k, -1, low ? kRed : -1);
    if (low) first_low = k;
  }
  if (first_low > 0) {
    kit::grid_set_current(ids::reading_grid, 1, first_low);
    return;
  }
  // The rock grid is read first so that name, R and V edits are saved together with the readings.
  // The reference below is taken after this call.
  copy_grid_to_rocks();
  ST_ROCK& rock = rocks[static_cast<std::size_t>(current_rock - 1)];
  // Results computed from other readings are dropped only when the readings really differ.
  if (rock.readings != values) rock.clear_results();
  rock.readings = values;
  rock.complete = true;
  // The grid now belongs to the current rock, so later reading edits blank its results.
  readings_rock_ = current_rock;
  show_rocks();
  kit::set_state(ids::calc, kit::state_enabled);
}

// ---- the import panel ----

void T_MAGSUSCDLG::toggle_import_panel(bool show) {
  // The import panel takes the place of the rock grid and the file import button.
  kit::set_state(ids::import_file, show ? kit::state_hidden : kit::state_enabled);
  kit::set_state(ids::rock_grid, show ? kit::state_hidden : kit::state_enabled);
  show_controls(kImportPanel, show);
  if (show) {
    // These are set after show_controls, which enables every panel control; the two fields only
    // display computed counts.
    kit::set_state(ids::points_field, kit::state_read_only);
    kit::set_state(ids::split_field, kit::state_read_only);
    // An empty line list leaves nothing to import, so the list and OK are greyed.
    if (kit::list_index(ids::line_list) == 0) {
      kit::set_state(ids::line_list, kit::state_disabled);
      kit::set_state(ids::import_ok, kit::state_disabled);
    }
    kit::put_text(ids::import_line_toggle, i18n().text_by_id(9026));
    refresh_line_fields();
  } else {
    kit::put_text(ids::import_line_toggle, i18n().text_by_id(9025));
  }
}

void T_MAGSUSCDLG::refresh_line_fields() {
  const int item = kit::list_index(ids::line_list);
  if (item == 0) {
    line_usable_ = false;
    kit::set_state(ids::import_ok, kit::state_disabled);
    return;
  }
  const std::string text = kit::list_item_text(ids::line_list, item);
  std::int32_t number = 0;
  // The number is parsed after the "Line:" prefix that init put in front of each item.
  const bool numbered =
      read_free(std::string_view(text).substr(kLinePrefix.size()), {&number}).ok();
  import_line = nullptr;
  // The loop stops at the line with that number. If none matches or the text held no number,
  // import_line is left on the last survey line, and stays null when there are none.
  for (const auto& line : data_.survey_lines()) {
    import_line = line.get();
    if (numbered && line->line_number == number) break;
  }
  const std::int32_t n = import_line != nullptr ? import_line->record_count() : 0;
  line_usable_ = n >= rock_reading_count;
  kit::set_state(ids::import_ok, line_usable_ ? kit::state_enabled : kit::state_disabled);
  if (!line_usable_) return;
  kit::put_int(ids::points_field, n);
  // "From" may go only as high as leaves room for a full set of readings. For example, with n =
  // rock_reading_count + 10, the range is 1 to 11.
  kit::set_range(ids::from_spinner, 1, n - (rock_reading_count - 1));
  kit::put_int(ids::from_spinner, 1);
  // "Every" is at least one rock's worth of readings and at most the whole line.
  kit::set_range(ids::every_spinner, rock_reading_count, n);
  kit::put_int(ids::every_spinner, rock_reading_count);
  kit::put_int(ids::split_field, rock_group_count(n, 1, rock_reading_count));
  const bool gradient = line_in_gradient_mode(*import_line);
  kit::put_check(ids::gradient_check, gradient ? 1 : 0);
  // The gradient box can only be ticked for a line in gradient mode; its four radios are shown
  // together with it.
  kit::set_state(ids::gradient_check, gradient ? kit::state_enabled : kit::state_disabled);
  show_controls(kGradientRadios, gradient);
}

// The count follows "From" and "Every" while both hold numbers of their ranges; a text that is
// none stays as typed for the import's check to refuse.
void T_MAGSUSCDLG::refresh_split_count() {
  if (!line_usable_ || import_line == nullptr) return;
  // A spinner holding no number is left as typed, for the import's own check to refuse.
  if (!kit::holds_number(ids::from_spinner) || !kit::holds_number(ids::every_spinner)) return;
  kit::put_int(ids::split_field,
               rock_group_count(import_line->record_count(), kit::get_int(ids::from_spinner),
                                kit::get_int(ids::every_spinner)));
}

void T_MAGSUSCDLG::import_from_line() {
  if (import_line == nullptr || import_line->record_count() < rock_reading_count) return;
  // Brings the split count up to date with the current spinners before they are read.
  refresh_split_count();
  LineSplit split{.from = kit::get_int(ids::from_spinner),
                  .every = kit::get_int(ids::every_spinner)};
  if (line_has_corrected_field(*import_line)) {
    // The corrected field is used only when the answer to the question is 1.
    split.use_corrd = kit::message_box(kit::buttons_yes_no, kit::icon_question, 1,
                                       i18n().text_by_id(9023), i18n().text_by_id(9004)) == 1;
  }
  split.gradient = line_in_gradient_mode(*import_line) && kit::get_check(ids::gradient_check) != 0;
  // The sensor is 1 only when sensor1_radio reads 1, and 2 otherwise. The sign is -1 only when
  // plus_radio reads 2.
  split.diurnal_sensor = kit::get_radio(ids::sensor1_radio) == 1 ? 1 : 2;
  split.sign = kit::get_radio(ids::plus_radio) == 2 ? -1 : 1;
  // Existing grid edits are taken in before the new rocks are appended and everything is redrawn.
  copy_grid_to_rocks();
  for (ST_ROCK& rock : build_rocks_from_line(*import_line, split, rock_count())) {
    rocks.push_back(std::move(rock));
  }
  show_rocks();
  // OK is greyed after one import. on_button then hides the panel, and refresh_line_fields enables
  // OK again the next time the panel is shown.
  kit::set_state(ids::import_ok, kit::state_disabled);
  kit::set_state(ids::calc, kit::state_enabled);
}

// ---- calculation ----

void T_MAGSUSCDLG::show_t0(float value) {
  // Keeps the drawn text and the exact value, so read_t0 can return the unrounded value while the
  // field still shows this text.
  t0_drawn_ = trimmed(compiled_format("(f9.2)").format({value}));
  t0_drawn_value_ = value;
  kit::put_text(ids::t0_combo, t0_drawn_);
}

bool T_MAGSUSCDLG::read_t0(double& value) const {
  const std::string text = kit::get_text(ids::t0_combo);
  // An empty t0_drawn_ means show_t0 has not run, so the text is always parsed.
  if (!t0_drawn_.empty() && text == t0_drawn_) {
    value = t0_drawn_value_;
    return true;
  }
  return read_t0_text(text, value);
}

void T_MAGSUSCDLG::calculate_susceptibility() {
  t0 = 0.0;
  // A T0 that cannot be read means T0 is taken from each rock's table, not an error.
  t0_from_table = !read_t0(t0);
  RockCalcSettings s;
  s.demagnetisation = kit::get_check(ids::demag_check) != 0;
  s.coefficient = static_cast<float>(kit::get_real(ids::coefficient_field));
  s.units = {kit::list_index(ids::susc_unit_list), kit::list_index(ids::rem_unit_list),
             kit::list_index(ids::angle_unit_list)};
  // A typed T0 must be at least 1000, and NaN also fails this test. The calculation is then
  // refused and focus returns to the field, but t0 and t0_from_table have already been updated.
  if (!t0_from_table && !(t0 >= 1000.0)) {
    kit::set_focus(ids::t0_combo);
    return;
  }
  s.inclination = static_cast<float>(kit::get_real(ids::inclination_field));
  s.t0_from_table = t0_from_table;
  s.t0 = t0;
  (void)calculate_rocks(rocks, s);
  show_rocks();
}

void T_MAGSUSCDLG::take_wmm_values() {
  // The WMM values are taken only when that dialog ends with ok.
  if (!wmm_.show(std::nullopt, ids::dialog).ok) return;
  show_t0(wmm_.wmm_total_field);
  kit::put_real(ids::inclination_field, wmm_.wmm_inclination);
}

// ---- messages ----

bool T_MAGSUSCDLG::confirm_close() {
  // The question is asked only when there are rocks to lose; any answer other than 1 keeps the
  // dialog and the list.
  if (!rocks.empty() && kit::message_box(kit::buttons_yes_no, kit::icon_question, 2,
                                         i18n().text_by_id(9024), i18n().text_by_id(9004)) != 1) {
    return false;
  }
  set_current_rock(0);
  // Cancel is the only path in this file that empties the rock list.
  rocks.clear();
  return true;
}

bool T_MAGSUSCDLG::handler(kit::Message m) {
  if (m.type == kit::msg_field_changed) {
    on_field_changed(m.value(1));
    return false;
  }
  if (m.type == kit::msg_command) {
    const int id = m.value(1);
    // The flags copy the tick state the menu reports after the click.
    if (id == ids::export_t0) export_t0 = kit::menu_get_state(id, kit::menu_ticked) != 0;
    if (id == ids::export_readings)
      export_readings = kit::menu_get_state(id, kit::menu_ticked) != 0;
    if (id == ids::export_ok) export_rocks_csv();
    return false;
  }
  if (m.type != kit::msg_push_button) return false;
  return on_button(m.value(1));
}

bool T_MAGSUSCDLG::on_button(int id) {
  switch (id) {
    case ids::new_rock:
      add_rock();
      return false;
    case ids::import_line_toggle:
      // The button flips the panel each time; panel_shown_ remembers which side is showing.
      panel_shown_ = !panel_shown_;
      toggle_import_panel(panel_shown_);
      return false;
    case ids::import_ok:
      import_from_line();
      // After an import the panel, which was showing, is hidden again so the rock grid with the
      // new rows is visible.
      panel_shown_ = !panel_shown_;
      toggle_import_panel(panel_shown_);
      return false;
    case ids::wmm:
      take_wmm_values();
      return false;
    case ids::calc:
      // Grid edits are read in first so that typed R and V take part in the calculation. Export is
      // enabled even when the calculation was refused for its T0.
      copy_grid_to_rocks();
      calculate_susceptibility();
      kit::set_state(ids::export_csv, kit::state_enabled);
      return false;
    case ids::export_csv:
      kit::popup_menu_below(ids::export_menu, ids::export_csv);
      return false;
    case ids::save_readings:
      save_readings();
      return false;
    case ids::hide:
      kit::set_dialog_width(ids::narrow_width);
      return false;
    case ids::import_file:
      import_rock_file();
      return false;
    case ids::save_file:
      // Typed names, R and V are saved only after being copied into the rocks.
      copy_grid_to_rocks();
      export_rock_file();
      return false;
    case ids::cancel:
      return confirm_close();
    default:
      return false;
  }
}

void T_MAGSUSCDLG::on_field_changed(int id) {
  switch (id) {
    case ids::from_spinner:
    case ids::every_spinner:
      refresh_split_count();
      break;
    case ids::line_list:
      refresh_line_fields();
      break;
    case ids::demag_check: {
      const bool on = kit::get_check(ids::demag_check) != 0;
      show_controls(std::array{ids::coefficient_field, ids::coefficient_label}, on);
      break;
    }
    case ids::gradient_check:
      show_controls(kGradientRadios, kit::get_check(ids::gradient_check) != 0);
      break;
    case ids::reading_grid:
      blank_edited_results(id);
      break;
    case ids::rock_grid:
      blank_edited_results(id);
      // Selecting a whole row (columns 1 to 7) widens the dialog and shows that rock's readings;
      // row_selected() falls back to the grid's current row.
      if (kit::grid_info(ids::rock_grid, kit::grid_first_sel_col) == 1 &&
          kit::grid_info(ids::rock_grid, kit::grid_last_sel_col) == 7) {
        kit::set_dialog_width(ids::full_width);
        row_selected();
      }
      break;
    default:
      break;
  }
}

// ---- rock files and the CSV table ----

RockFileSettings T_MAGSUSCDLG::file_settings() const {
  RockFileSettings s;
  // T0 as stored in a rock file: the number, or "from each rock's reading 1".
  double value = 0.0;
  // T0 is stored unset when the field does not read as a number, for example the in-table entry,
  // or reads as an infinite value.
  s.t0 = read_t0(value) && std::isfinite(value) ? static_cast<float>(value) : rock_file_unset;
  s.inclination = static_cast<float>(kit::get_real(ids::inclination_field));
  // The coefficient is stored only while demagnetisation is ticked; otherwise it is stored unset.
  s.coefficient = kit::get_check(ids::demag_check) != 0
                      ? static_cast<float>(kit::get_real(ids::coefficient_field))
                      : rock_file_unset;
  s.units = {kit::list_index(ids::susc_unit_list), kit::list_index(ids::rem_unit_list),
             kit::list_index(ids::angle_unit_list)};
  return s;
}

void T_MAGSUSCDLG::apply_file_settings(const RockFileSettings& s) {
  if (rock_file_value_unset(s.t0)) {
    // An unset T0 selects the first combo entry instead of drawing a number.
    kit::list_select(ids::t0_combo, 1);
  } else {
    show_t0(s.t0);
  }
  kit::put_real(ids::inclination_field, s.inclination);
  const bool demag = !rock_file_value_unset(s.coefficient);
  if (demag) kit::put_real(ids::coefficient_field, s.coefficient);
  kit::put_check(ids::demag_check, demag ? 1 : 0);
  show_controls(std::array{ids::coefficient_field, ids::coefficient_label}, demag);
  const std::array lists{ids::susc_unit_list, ids::rem_unit_list, ids::angle_unit_list};
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // A unit index of 0 leaves that list's current choice unchanged.
    if (s.units[i] > 0) kit::list_select(lists[i], s.units[i]);
  }
}

void T_MAGSUSCDLG::import_rock_file() {
  std::string path = last_folder();
  if (!kit::choose_file(kit::file_open_one, kRockFilter, path)) return;
  RockFile file;
  // When the status box reports a failure, the function returns before touching the rocks or the
  // settings.
  if (!show_status_box(read_rock_file(path, file), i18n().text_by_id(9021))) return;
  // Rocks are added first and the file's settings applied afterwards, so a file's rocks are always
  // appended to the list, never replacing it.
  add_rocks(std::move(file.rocks));
  apply_file_settings(file.settings);
}

void T_MAGSUSCDLG::export_rock_file() {
  if (rocks.empty()) return;
  const RockFileSettings settings = file_settings();
  std::string path = rock_file_name.empty() ? last_folder() : rock_file_name;
  if (!kit::choose_file(kit::file_save, kRockFilter, path)) return;
  // The path is remembered before writing, so it is offered again even if the write fails.
  rock_file_name = path;
  report_save(write_rock_file(path, settings, rocks), path);
}

void T_MAGSUSCDLG::export_rocks_csv() {
  std::vector<std::string> names;
  for (int row = 1; row <= rock_count(); ++row) {
    // Names are taken as raw grid text, before copy_grid_to_rocks trims and cuts them, and these
    // are the names that go into the CSV.
    names.push_back(kit::grid_get_cell(ids::rock_grid, 1, row));
  }
  // The grid is copied into the rocks even when the file dialog is then cancelled.
  copy_grid_to_rocks();
  std::string path = last_folder();
  if (!kit::choose_file(kit::file_save, i18n().text_by_id(9027), path)) return;
  RockCsvOptions o;
  for (std::size_t c = 0; c < o.column_labels.size(); ++c) {
    // Column labels use the same text ids, from 5301 on, as the rock grid's column titles.
    o.column_labels[c] = i18n().text_by_id(5301 + static_cast<int>(c));
  }
  o.unit_texts = {kit::get_text(ids::susc_unit_list), kit::get_text(ids::rem_unit_list),
                  kit::get_text(ids::angle_unit_list)};
  for (std::size_t k = 0; k < o.reading_labels.size(); ++k) {
    // Reading labels are taken from the readings grid's row labels, in grid order.
    o.reading_labels[k] = kit::grid_row_label(ids::reading_grid, static_cast<int>(k + 1));
  }
  o.with_t0 = export_t0;
  o.with_readings = export_readings;
  o.t0_from_table = t0_from_table;
  o.t0 = t0;
  report_save(write_rocks_csv(path, rocks, names, o), path);
}

}  // namespace trx
