// The data sheet over the kit's virtual grid, and the column dialog.
#include "app/ui/datasheet.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/ui/appenv.hpp"
#include "frame/ui/kp_setting.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/format.hpp"
#include "frame/freeform.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/mainwindow.hpp"
#include "resources/main/dialogs/dialog120.hpp"

namespace trx {
namespace {

// Widths are indexed by record column minus 1, in the same order as english_names and the CH_
// numbers.
constexpr std::array<int, ST_DATASHEET::column_count> column_widths = {
    20, 44, 44, 35, 35, 54, 54, 54, 54, 40, 40, 40, 25, 30, 30, 42, 50};
// The fallback name for each column when text 2001 gives none for it.
constexpr std::array<std::string_view, ST_DATASHEET::column_count> english_names = {
    "M",     "Date",  "Time",  "Line", "Pos", "Latitude", "Longitude", "GPS_X", "GPS_Y",
    "GPS_Z", "Field", "CorrD", "Err",  "A",   "D",        "Grad",      "Note"};
// The editable columns, in the order they are read back.
constexpr std::array<int, 5> editable_columns = {CH_FIELD, CH_GPS_X, CH_GPS_Y, CH_GPS_Z, CH_GRAD};
constexpr int marked_background = 65280;  // green

// Used both to set each grid column's state and to filter read-back, so these two never disagree.
bool editable(int column) {
  return std::find(editable_columns.begin(), editable_columns.end(), column) !=
         editable_columns.end();
}

// Returns nullptr for every column outside editable_columns. Callers must check editable() first,
// as read_sheet_edits does.
double* field_of(ST_TRX_RECORD& r, int column) {
  switch (column) {
    case CH_FIELD:
      return &r.Field;
    case CH_GPS_X:
      return &r.GPS_X;
    case CH_GPS_Y:
      return &r.GPS_Y;
    case CH_GPS_Z:
      return &r.GPS_Z;
    case CH_GRAD:
      return &r.Grad;
    default:
      return nullptr;
  }
}

// A 64-bit value written with its format, left-adjusted, trailing decimal zeros dropped unless
// the value is tiny (0 shows as 0.000).
std::string real_text(double v, std::string_view format) {
  std::string out;
  (void)compiled_format(format).write(out, {v});
  // Values above the threshold in magnitude get tidy_real_text. Smaller ones, including 0, keep
  // their decimals and only lose the leading padding, so 0 in f10.3 shows as 0.000.
  if (std::fabs(v) > 9.999999747378752e-6) {
    tidy_real_text(out);
  } else {
    const auto first = out.find_first_not_of(' ');
    // An all-blank result becomes empty.
    out.erase(0, first == std::string::npos ? out.size() : first);
  }
  drop_negative_zero(out);
  return out;
}

// A 32-bit value with a fixed-point format of its own (Err, D): left-adjusted as written.
std::string float_text(float v, std::string_view format) {
  std::string out;
  (void)compiled_format(format).write(out, {static_cast<double>(v)});
  const auto first = out.find_first_not_of(' ');
  out.erase(0, first == std::string::npos ? out.size() : first);
  drop_negative_zero(out);
  return out;
}

// Line, Pos and A are written with the g0 format and no padding to strip.
std::string int_text(std::int64_t v) {
  std::string out;
  (void)compiled_format("(g0)").write(out, {v});
  return out;
}

}  // namespace

std::string ST_DATASHEET::cell_text(const ST_TRX_RECORD& r, int column) {
  switch (column) {
    case CH_M:
      // M holds one character; 0 means no mark, shown as an empty cell.
      return r.M == 0 ? std::string() : std::string(1, r.M);
    case CH_DATE: {
      std::string out;
      (void)compiled_format("(i2.2,'.',i2.2,'.',i4.4)")
          .write(out, {r.Date.day(), r.Date.month(), r.Date.year()});
      return out;
    }
    case CH_TIME: {
      std::string out;
      // Milliseconds are written only when the record flags them as valid, e.g. 09:05:03.042;
      // otherwise 09:05:03.
      if (r.has_flag(FLAG_MSEC_VALID)) {
        (void)compiled_format("(i2.2,':',i2.2,':',i2.2,'.',i3.3)")
            .write(out, {r.Time.hour(), r.Time.minute(), r.Time.second(), r.mSec});
      } else {
        (void)compiled_format("(i2.2,':',i2.2,':',i2.2)")
            .write(out, {r.Time.hour(), r.Time.minute(), r.Time.second()});
      }
      return out;
    }
    case CH_LINE:
      return int_text(r.Line);
    case CH_POS:
      return int_text(r.Pos);
    case CH_LATITUDE:
      return real_text(r.Latitude, "(f12.7)");
    case CH_LONGITUDE:
      return real_text(r.Longitude, "(f12.7)");
    case CH_GPS_X:
      return real_text(r.GPS_X, "(f12.3)");
    case CH_GPS_Y:
      return real_text(r.GPS_Y, "(f12.3)");
    case CH_GPS_Z:
      return real_text(r.GPS_Z, "(f12.3)");
    case CH_FIELD:
      return real_text(r.Field, "(f10.3)");
    case CH_CORRD:
      return real_text(r.CorrD, "(f10.3)");
    case CH_ERR:
      return float_text(r.Err, "(F5.2)");
    case CH_A:
      return int_text(r.A);
    case CH_D:
      return float_text(r.D, "(F4.2)");
    case CH_GRAD:
      return real_text(r.Grad, "(f10.3)");
    case CH_NOTE:
      // Binary files may hold any index: only 1..40 name a code.
      if (r.Note == 0) return {};
      if (r.Note >= 1 && r.Note <= NOTE_COUNT) return std::string(note_code(r.Note));
      // An index outside 1..NOTE_COUNT is shown as its number, e.g. 57 shows "57".
      return int_text(r.Note);
    default:
      return {};
  }
}

void ST_DATASHEET::select_sheet() const {
  // The pane window is selected first when known, so that dialog_select acts in the sheet's pane.
  if (pane_window >= 0) kit::select_window(pane_window);
  kit::dialog_select(sheet_dialog_id);
}

void ST_DATASHEET::init_sheet(std::int32_t mask) {
  // Names from text 2001; missing ones keep the English names.
  const std::string names = app_text(2001);
  std::size_t pos = 0;
  for (int i = 0; i < column_count; ++i) {
    std::string name;
    if (pos <= names.size()) {
      const auto comma = names.find(',', pos);
      const auto end = comma == std::string::npos ? names.size() : comma;
      name = names.substr(pos, end - pos);
      // After the last comma, pos goes past the end, so the remaining columns parse nothing and
      // fall back to English.
      pos = comma == std::string::npos ? names.size() + 1 : comma + 1;
    }
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, 18);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    column_names[static_cast<std::size_t>(i)] =
        name.empty() ? std::string(english_names[static_cast<std::size_t>(i)]) : name;
  }
  column_mask = mask;
  marked_col = marked_row = -1;
  current_page = 1;
  page_count = 1;
  visible_columns = 0;
  for (int i = 0; i < column_count; ++i) {
    // Bit i (from 0) shows record column i+1. For example, mask 0x401 shows only M and Field.
    shown[static_cast<std::size_t>(i)] = ((static_cast<std::uint32_t>(mask) >> i) & 1U) != 0;
    if (shown[static_cast<std::size_t>(i)]) ++visible_columns;
  }
  select_sheet();
  // Field-changed messages must be on for page-list choices to reach sheet_message.
  kit::enable_message_type(kit::msg_field_changed, true);
  kit::grid_clear(sheet_grid_id);
  set_columns();
}

void ST_DATASHEET::set_columns() {
  select_sheet();
  std::vector<kit::GridColumnDecl> cols;
  // column_at_ maps grid column g to record column column_at_[g-1]. For example, with M, Date and
  // Field shown, grid column 3 is record column 11.
  column_at_.fill(0);
  for (int i = 1; i <= column_count; ++i) {
    if (!shown[static_cast<std::size_t>(i - 1)]) continue;
    column_at_[cols.size()] = i;
    kit::GridColumnDecl c;
    c.width = column_widths[static_cast<std::size_t>(i - 1)];
    c.kind = kit::CellKind::Text;
    // Line through Grad are flagged as numbers; M, Date, Time and Note are not.
    c.numbers = i >= CH_LINE && i <= CH_GRAD;
    c.label = column_names[static_cast<std::size_t>(i - 1)];
    cols.push_back(c);
  }
  kit::grid_set_columns(sheet_grid_id, cols);
  protect_columns();
  // Without bound records there is nothing to repopulate. Otherwise fill_sheet reinstalls the cell
  // provider with the new column map.
  if (records) fill_sheet();
}

void ST_DATASHEET::protect_columns() {
  for (int g = 1; g <= visible_columns; ++g) {
    const int column = column_at_[static_cast<std::size_t>(g - 1)];
    // Relies on column_at_ from set_columns. fill_sheet applies it again after repopulating.
    kit::grid_set_column_state(sheet_grid_id, g,
                               editable(column) ? kit::state_enabled : kit::state_read_only);
  }
}

int ST_DATASHEET::grid_column_of(int column) const {
  if (column < 1 || column > column_count || !shown[static_cast<std::size_t>(column - 1)]) return 0;
  int pos = 0;
  // Counts the shown columns up to and including `column`. For example, with 1, 2 and 11 shown,
  // grid_column_of(11) is 3.
  for (int i = 1; i <= column; ++i) {
    if (shown[static_cast<std::size_t>(i - 1)]) ++pos;
  }
  return pos;
}

void ST_DATASHEET::fill_sheet(std::optional<std::span<ST_TRX_RECORD>> bind) {
  if (bind) records = bind;
  const auto n = static_cast<std::int64_t>(records ? records->size() : 0);
  // Ceiling division: 250001 records give 3 pages, and 0 records give 0 pages with an empty page
  // list.
  page_count = static_cast<std::int32_t>((n + page_size - 1) / page_size);
  select_sheet();
  kit::put_int(sheet_total_field, static_cast<std::int32_t>(n));
  kit::list_clear(sheet_page_list);
  for (std::int32_t p = 1; p <= page_count; ++p)
    kit::list_append(sheet_page_list, "Page " + int_to_text(p));
  // The current page is kept across rebinding; show_page clamps it if the line is now shorter.
  show_page(current_page, true);
  protect_columns();
}

void ST_DATASHEET::show_top() {
  select_sheet();
  kit::grid_show_top(sheet_grid_id);
}

void ST_DATASHEET::show_page(std::int32_t page, bool select) {
  if (!records) return;
  const std::int32_t before = current_page;
  // With no pages (no records), the page is forced to 1.
  current_page = page_count < 1 ? 1 : clamp_int(page, 1, page_count);
  select_sheet();
  // The mark is kept by grid position, so it must be cleared before the rows change under it.
  unmark_cell();
  const auto n = static_cast<std::int64_t>(records->size());
  const std::int64_t offset = static_cast<std::int64_t>(current_page - 1) * page_size;
  // For 250001 records on page 3: offset 200000, rows = 50001.
  const auto rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(n - offset, 0, page_size));
  const std::span<ST_TRX_RECORD> recs = *records;
  // The provider captures copies of the span and the column map, so it keeps the layout it was
  // installed with. set_columns refreshes it through fill_sheet.
  const auto columns = column_at_;
  kit::grid_set_provider(sheet_grid_id, rows,
                         [recs, columns, offset](int row, int col) -> std::string {
                           // Grid rows count from 1; record indices in the span count from 0.
                           const std::int64_t index = offset + row - 1;
                           if (row < 1 || col < 1 || col > column_count ||
                               index >= static_cast<std::int64_t>(recs.size()))
                             return {};
                           return cell_text(recs[static_cast<std::size_t>(index)],
                                            columns[static_cast<std::size_t>(col - 1)]);
                         });
  if (rows > 0) kit::number_grid_rows(sheet_grid_id, rows, static_cast<int>(offset));
  // The header shows offset+1 to offset+rows, e.g. 200001 and 250001 on page 3. An empty line
  // shows 1 and 0.
  kit::put_int(sheet_first_field, static_cast<std::int32_t>(offset + 1));
  kit::put_int(sheet_last_field, static_cast<std::int32_t>(offset + rows));
  kit::set_state(sheet_prev_button, current_page > 1 ? kit::state_enabled : kit::state_disabled);
  kit::set_state(sheet_next_button,
                 current_page < page_count ? kit::state_enabled : kit::state_disabled);
  // select is false when the page list itself chose the page, since it already shows that choice.
  if (select && page_count > 0) kit::list_select(sheet_page_list, current_page);
  // Scrolls to the top only when the page actually changed.
  if (current_page != before) kit::grid_show_top(sheet_grid_id);
}

void ST_DATASHEET::clear_sheet() {
  records.reset();
  current_page = 1;
  page_count = 1;
  select_sheet();
  // The provider is removed before the grid is cleared, so no cell is asked for from the released
  // records.
  kit::grid_set_provider(sheet_grid_id, 0, {});
  unmark_cell();
  kit::grid_clear(sheet_grid_id);
  kit::list_clear(sheet_page_list);
  kit::put_int(sheet_first_field, 0);
  kit::put_int(sheet_last_field, 0);
  kit::put_int(sheet_total_field, 0);
  kit::set_state(sheet_prev_button, kit::state_disabled);
  kit::set_state(sheet_next_button, kit::state_disabled);
}

void ST_DATASHEET::read_sheet_edits() {
  if (!records) return;
  select_sheet();
  const std::int32_t rows = kit::grid_info(sheet_grid_id, kit::grid_row_count);
  // Edits are mapped through the current page's offset, so they must be read before the page
  // changes.
  const std::int64_t offset = static_cast<std::int64_t>(current_page - 1) * page_size;
  // Only cells the user changed: an untouched cell shows a rounded value that must not be
  // written back.
  for (const kit::CellEdit& e : kit::grid_user_edits(sheet_grid_id)) {
    // Skips edits outside the grid's current rows and shown columns.
    if (e.row < 1 || e.row > rows || e.col < 1 || e.col > visible_columns) continue;
    const int column = column_at_[static_cast<std::size_t>(e.col - 1)];
    const std::int64_t index = offset + e.row - 1;
    if (!editable(column) || index >= static_cast<std::int64_t>(records->size())) continue;
    // A text that yields no number ("/", ",") leaves the value as it was, like one that fails.
    double* field = field_of((*records)[static_cast<std::size_t>(index)], column);
    double value = *field;
    // value starts as the old number, and a failed read skips the write, so a bad text leaves the
    // record unchanged.
    if (!read_free(e.text, {&value}).ok()) continue;
    *field = value;
  }
}

void ST_DATASHEET::show_record_cell(int channel, std::int32_t index, const ST_TRX_RECORD* rewrite) {
  if (!records || index < 1 || static_cast<std::size_t>(index) > records->size()) return;
  select_sheet();
  // index counts from 1. Index 100001 gives page 2, row 1, and index 100000 gives page 1, row
  // 100000.
  const std::int32_t page = (index + page_size - 1) / page_size;
  if (page != current_page) show_page(page, true);
  const std::int32_t row = index - (current_page - 1) * page_size;
  const int col = grid_column_of(channel);
  if (col == 0) {
    // The channel's column is hidden: bring the row into view only.
    unmark_cell();
    // With no shown columns there is no cell to make current.
    if (visible_columns > 0) kit::grid_set_current(sheet_grid_id, 1, row);
    return;
  }
  kit::grid_set_current(sheet_grid_id, col, row);
  if (rewrite != nullptr) {
    // Rewriting puts in the text only. The mark is neither moved nor cleared.
    kit::grid_put_cell(sheet_grid_id, col, row, cell_text(*rewrite, channel));
    return;
  }
  unmark_cell();
  kit::grid_cell_colours(sheet_grid_id, col, row, -1, marked_background);
  marked_col = col;
  marked_row = row;
  kit::grid_select_cell(sheet_grid_id, col, row);
}

void ST_DATASHEET::unmark_cell() {
  // marked_col < 0 means no cell is marked.
  if (marked_col < 0) return;
  kit::grid_cell_colours(sheet_grid_id, marked_col, marked_row, -1, -1);
  marked_col = marked_row = -1;
}

void ST_DATASHEET::sheet_message(int type, const kit::Message& m) {
  if (type == kit::msg_push_button) {
    // show_page clamps, so Prev on page 1 and Next on the last page leave the page as it is.
    if (m.value(1) == sheet_prev_button) show_page(current_page - 1, true);
    if (m.value(1) == sheet_next_button) show_page(current_page + 1, true);
  } else if (type == kit::msg_field_changed && m.value(1) == sheet_page_list &&
             m.value(2) == sheet_page_list) {
    select_sheet();
    const int chosen = kit::list_index(sheet_page_list);
    // Passes false because the list already shows the chosen page.
    if (chosen >= 1 && chosen != current_page) show_page(chosen, false);
  }
}

T_SELECTCOLUMNDLG::T_SELECTCOLUMNDLG() { dialog_id = column_ids::dialog; }

std::int32_t T_SELECTCOLUMNDLG::show(int parent, const ST_DATASHEET& sheet) {
  changed = false;
  // mask starts as the sheet's mask, so Cancel or closing the dialog returns it unchanged.
  mask = sheet.column_mask;
  for (int i = 0; i < ST_DATASHEET::column_count; ++i) {
    selected[static_cast<std::size_t>(i)] =
        ((static_cast<std::uint32_t>(sheet.column_mask) >> i) & 1U) != 0;
  }
  // init reads the names through sheet_, so it is set only for the showing.
  sheet_ = &sheet;
  parent_dialog_id = parent;
  (void)show_modal();
  sheet_ = nullptr;
  return mask;
}

void T_SELECTCOLUMNDLG::init() {
  if (app_has_language_library()) {
    int first_text = 5400;
    const int fields[] = {column_ids::ok, column_ids::cancel};
    i18n().apply_dialog_texts(column_ids::dialog, first_text, fields);
  }
  kit::list_clear(column_ids::column_list);
  for (int i = 0; i < ST_DATASHEET::column_count; ++i) {
    kit::list_append(column_ids::column_list, sheet_->column_names[static_cast<std::size_t>(i)]);
    // List items count from 1; item i+1 is record column i+1.
    if (selected[static_cast<std::size_t>(i)])
      kit::list_select(column_ids::column_list, i + 1, true);
  }
}

bool T_SELECTCOLUMNDLG::handler(kit::Message m) {
  // Every push button is consumed; only OK changes the mask.
  if (m.type != kit::msg_push_button) return false;
  if (m.value(1) == column_ids::ok) {
    selected.fill(false);
    for (int item : kit::list_selection(column_ids::column_list)) {
      if (item >= 1 && item <= ST_DATASHEET::column_count)
        selected[static_cast<std::size_t>(item - 1)] = true;
    }
    // Starting from all ones keeps bits 17..31 set. Choosing only Date gives 0xFFFE0402 (Date's
    // bit plus the forced Field bit). init_sheet reads only the low 17 bits.
    std::uint32_t bits = 0xFFFFFFFFU;
    for (int i = 0; i < ST_DATASHEET::column_count; ++i) {
      if (!selected[static_cast<std::size_t>(i)]) bits &= ~(1U << i);
    }
    bits |= 0x400U;  // the Field column is always shown
    mask = static_cast<std::int32_t>(bits);
    // The new mask is stored in the settings before `changed` is set.
    app_put_int_setting(ST_KPSETTING::field_to_show, mask);
    changed = true;
  }
  return true;
}

}  // namespace trx
