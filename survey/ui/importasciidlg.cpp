// The text import dialog over AsciiImport.
#include "survey/ui/importasciidlg.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "frame/ui/kp_setting.hpp"
#include "frame/ui/statusbox.hpp"
#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/grid.hpp"
#include "kit/message.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog115.hpp"

namespace trx {
namespace {

namespace id = ascii_import_ids;

// String ids of the dialog's texts and messages.
constexpr int text_title = 3200;          // title, then the texts of the fields below
constexpr int text_channel_names = 3301;  // the eleven channel names
constexpr int text_open_filter = 9032;
constexpr int text_bad_header = 9033;
constexpr int text_bad_setting = 9034;
constexpr int text_line_error = 9035;
constexpr int text_summary = 9036;
constexpr int text_format_filter = 9037;
constexpr int text_error_title = 9021;

constexpr std::array<int, 13> translated_fields = {
    id::hint,         id::skip_label,   id::rows_label,     id::channel_box,
    id::column_radio, id::format_label, id::constant_radio, id::set_button,
    id::load_button,  id::save_button,  id::header_hint,    id::ok,
    id::cancel};

constexpr int colour_blue = 16711680;  // text colour of the columns a channel reads
constexpr int colour_red = 255;
constexpr int colour_default = -1;
constexpr std::size_t cell_display_length = 50;
// Bytes of a skipped line the list shows: a list item of megabytes takes the list minutes to
// measure and draw.
constexpr std::size_t skipped_display_length = 1000;
// Lines that did not import are listed one by one up to this many, then counted in one line: a
// list box of a million lines takes seconds to fill, which would hold the dialog long after the
// import ended.
constexpr std::size_t listed_line_errors = 10000;

std::string text_of(int text_id) { return i18n().text_by_id(text_id); }

// The start of a skipped line as the list shows it, cut before a UTF-8 sequence, "..." after
// the cut.
std::string shown_part(const std::string& line) {
  if (line.size() <= skipped_display_length) return line;
  std::size_t end = skipped_display_length;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end) + "...";
}

// The message text with each "%s" replaced in order.
std::string fill(int text_id, std::initializer_list<std::string_view> values) {
  std::string text = text_of(text_id);
  for (const std::string_view v : values) text = replace_first(text, "%s", v);
  return text;
}

// Shows a failed read or save the user started: the file and why.
void show_failure(const Status& status) { show_status_box(status, text_of(text_error_title)); }

// Items of a comma-separated choice list.
std::vector<std::string> split_choices(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    items.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return items;
}

void fill_list(int list, const std::vector<std::string>& items) {
  kit::list_clear(list);
  for (const std::string& item : items) kit::list_append(list, item);
  if (!items.empty()) kit::list_select(list, 1);
}

}  // namespace

T_IMPORTASCIIDLG::T_IMPORTASCIIDLG()
    : run_(id::dialog, id::ok, id::progress,
           {id::set_button, id::enter_button, id::load_button, id::save_button}),
      job_(run_.notify()) {
  dialog_id = id::dialog;
}

void T_IMPORTASCIIDLG::show(T_TRXDATA& data) {
  std::string path = last_folder();
  if (!kit::choose_file(kit::file_open_one, text_of(text_open_filter), path)) return;
  kp_setting().put_folder_value(ST_KPSETTING::last_path, path);
  const Status opened = AsciiImport::open(path, import_);
  if (!opened.ok()) {
    show_failure(opened);
    return;
  }
  if (import_.line_count() < 1) return;
  data_ = &data;
  const bool field_changes = kit::message_type_enabled(kit::msg_field_changed);
  kit::enable_message_type(kit::msg_field_changed, true);
  show_modal();
  if (run_.cancel(job_)) drop_import();  // it closes only while no import runs; to be sure
  kit::enable_message_type(kit::msg_field_changed, field_changes);
  import_ = AsciiImport();
  preview_ = {};
  data_ = nullptr;
}

void T_IMPORTASCIIDLG::init() {
  if (i18n().has_language_dll()) {
    int first = text_title;
    i18n().apply_dialog_texts(id::dialog, first, translated_fields);
    i18n().fill_option_list(id::channel_list, text_channel_names, ASCII_CHANNEL_COUNT);
  }
  kit::set_range(id::progress, 1, import_.line_count());
  kit::put_progress(id::progress, 0);
  kit::list_clear(id::skip_list);
  for (int k = 0; k <= import_.max_skip(); ++k) kit::list_append(id::skip_list, int_to_text(k));
  kit::list_select(id::skip_list, 1);
  kit::list_select(id::channel_list, current_channel_);
  header_list_ = true;
  fill_preview(0);
  show_channel_settings();
}

// Lists the skipped rows, takes the column count from the first data line, and shows up to
// 20 data lines in the grid.
void T_IMPORTASCIIDLG::fill_preview(int skip) {
  skip = std::clamp(skip, 0, std::max(import_.max_skip(), 0));
  format_.skip_rows = skip;
  preview_ = import_.preview(skip);
  if (header_list_) {
    kit::list_clear(id::report_list);
    header_list_ = false;
    skipped_listed_ = 0;
  } else {
    for (int i = kit::list_count(id::report_list); i > skip; --i) {
      kit::list_delete_item(id::report_list, i);
    }
    skipped_listed_ = std::min(skipped_listed_, skip);
  }
  for (int i = skipped_listed_; i < skip; ++i) {
    kit::list_append(id::report_list, shown_part(preview_.skipped[static_cast<std::size_t>(i)]));
  }
  skipped_listed_ = skip;

  if (!preview_.status.ok()) show_failure(preview_.status);
  column_count_ = preview_.column_count;
  if (static_cast<int>(labels_.size()) != column_count_) {
    labels_ = default_column_labels(column_count_);
  }
  std::vector<kit::GridColumnDecl> columns(static_cast<std::size_t>(column_count_));
  for (kit::GridColumnDecl& c : columns) {
    c.width = 50;
    c.state = kit::state_read_only;
  }
  kit::grid_set_columns(id::preview_grid, columns);
  put_labels();
  colour_columns();
  kit::grid_set_provider(id::preview_grid, static_cast<int>(preview_.rows.size()),
                         [this](int row, int col) -> std::string {
                           const auto r = static_cast<std::size_t>(row - 1);
                           const auto c = static_cast<std::size_t>(col - 1);
                           if (r >= preview_.rows.size() || c >= preview_.rows[r].size()) return {};
                           return preview_.rows[r][c].substr(0, cell_display_length);
                         });
  if (preview_.more && !job_.running()) kit::set_state(id::ok, kit::state_enabled);
  if (skip > 0) kit::list_select(id::report_list, skip);
}

// Column headings and the column box from the labels.
void T_IMPORTASCIIDLG::put_labels() {
  kit::list_clear(id::column_box);
  for (int c = 1; c <= column_count_; ++c) {
    const std::string& label = labels_[static_cast<std::size_t>(c - 1)];
    kit::grid_set_column_label(id::preview_grid, c, label.substr(0, cell_display_length));
    kit::list_append(id::column_box, label);
  }
  if (column_count_ > 0) kit::list_select(id::column_box, 1);
}

// Blue text for every column that some column channel reads.
void T_IMPORTASCIIDLG::colour_columns() {
  for (int c = 1; c <= column_count_; ++c) {
    const bool used = std::any_of(
        format_.entries.begin(), format_.entries.end(),
        [c](const ST_ASCIIENTRY& e) { return e.source == SOURCE_COLUMN && e.column == c; });
    kit::grid_set_column_colour(id::preview_grid, c, used ? colour_blue : colour_default);
  }
}

void T_IMPORTASCIIDLG::enable_panel(bool column) {
  const int on = column ? kit::state_enabled : kit::state_disabled;
  const int off = column ? kit::state_disabled : kit::state_enabled;
  kit::set_state(id::column_box, on);
  kit::set_state(id::format_box, on);
  kit::set_state(id::format_label, on);
  kit::set_state(id::constant_box, off);
}

std::string T_IMPORTASCIIDLG::channel_text(int k) const {
  std::string name = kit::list_item_text(id::channel_list, k);
  if (name.empty()) name = std::string(ascii_channel_name(k));
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

void T_IMPORTASCIIDLG::show_channel_settings() {
  current_channel_ = std::clamp(kit::list_index(id::channel_list), 1, ASCII_CHANNEL_COUNT);
  kit::put_text(id::channel_name, channel_text(current_channel_));
  ST_ASCIIENTRY& entry = format_.entry(current_channel_);
  if (current_channel_ == AC_FIELD) entry.source = SOURCE_COLUMN;
  kit::set_state(id::constant_radio,
                 current_channel_ == AC_FIELD ? kit::state_disabled : kit::state_enabled);
  fill_list(id::format_box, split_choices(ascii_format_choices(current_channel_)));
  fill_list(id::constant_box, split_choices(ascii_constant_choices(current_channel_)));
  const bool column = entry.source == SOURCE_COLUMN;
  kit::put_radio(id::column_radio, column ? 1 : 2);
  enable_panel(column);
  if (column) {
    if (entry.column >= 1 && entry.column <= column_count_) {
      kit::list_select(id::column_box, entry.column);
    }
    kit::put_text(id::format_box, entry.text);
  } else {
    kit::put_text(id::constant_box, entry.text);
  }
  kit::set_label_colour(id::channel_name, colour_default);
}

void T_IMPORTASCIIDLG::set_entry() {
  ST_ASCIIENTRY entry;
  const bool column = kit::get_radio(id::column_radio) == 1;
  entry.source = column ? SOURCE_COLUMN : SOURCE_CONSTANT;
  entry.column = kit::list_index(id::column_box);
  entry.text = entry_text(kit::get_text(column ? id::format_box : id::constant_box));
  const EntryFault fault = check_format_entry(current_channel_, entry, column_count_);
  if (fault != EntryFault::none) {
    kit::set_label_colour(id::channel_name, colour_red);
    kit::set_focus(static_cast<int>(fault));
    return;
  }
  format_.entry(current_channel_) = entry;
  kit::set_label_colour(id::channel_name, colour_default);
  colour_columns();
}

// Enter, or a double click in a list: the channel list shows the chosen channel; a skipped
// line names the columns. `source` is the list double-clicked or holding the focus; Enter
// elsewhere acts on the list whose selection changed last.
void T_IMPORTASCIIDLG::enter_pressed(int source) {
  const int list =
      source == id::channel_list || source == id::report_list ? source : last_changed_list_;
  if (list == id::channel_list) {
    show_channel_settings();
    return;
  }
  if (list != id::report_list || header_list_) return;
  const int chosen = kit::list_index(id::report_list);
  if (chosen < 1) return;
  // The line itself: the list may show only its start.
  const auto line = static_cast<std::size_t>(chosen - 1);
  if (line >= preview_.skipped.size() || !header_column_labels(preview_.skipped[line], labels_)) {
    kit::message_box(kit::buttons_ok, kit::icon_exclamation, 1, text_of(text_bad_header),
                     text_of(text_error_title));
    return;
  }
  put_labels();
}

void T_IMPORTASCIIDLG::load_format() {
  std::string path = trxfmt_load_folder();
  if (!kit::choose_file(kit::file_open_one, text_of(text_format_filter), path)) return;
  const Status loaded = load_trxfmt(path, format_);
  if (!loaded.ok()) {
    show_failure(loaded);
    return;
  }
  // The loaded rows to skip, the panel and the column colours show at once.
  const int skip = std::clamp(format_.skip_rows, 0, std::max(import_.max_skip(), 0));
  kit::list_select(id::skip_list, skip + 1);
  fill_preview(skip);
  show_channel_settings();
}

void T_IMPORTASCIIDLG::save_format() {
  std::string path = trxfmt_save_folder();
  if (!kit::choose_file(kit::file_save, text_of(text_format_filter), path)) return;
  const Status saved = save_trxfmt(path, format_);
  if (!saved.ok()) show_failure(saved);
}

// Starts the import on its worker with a copy of the format; the preview may change the
// dialog's own meanwhile.
void T_IMPORTASCIIDLG::import_file() {
  run_.start(job_, [this, format = format_, columns = column_count_](WorkerJob::Control& c) {
    const auto lines = static_cast<std::int64_t>(import_.line_count());
    result_ = import_.read(format, columns, readings_,
                           [&c, lines](std::int64_t done) { return c.report(done, lines); });
  });
}

// A cancelled import: nothing is added and the report list stays as it was.
void T_IMPORTASCIIDLG::drop_import() {
  readings_ = {};
  result_ = {};
}

// The run ended: its readings go to the data model in one call, then its report replaces the
// list.
void T_IMPORTASCIIDLG::import_ended() {
  AsciiImport::Result result = std::exchange(result_, {});
  import_.add(result, std::exchange(readings_, {}), *data_);
  kit::dialog_select(id::dialog);
  header_list_ = true;
  kit::list_clear(id::report_list);
  kit::set_state(id::ok, result.added ? kit::state_disabled : kit::state_enabled);
  for (const int k : result.bad_channels) {
    kit::list_append(id::report_list, fill(text_bad_setting, {channel_text(k)}));
  }
  if (!result.bad_channels.empty()) return;
  const std::size_t listed = std::min(result.errors.size(), listed_line_errors);
  for (const AsciiImport::LineError& e : std::span(result.errors).first(listed)) {
    kit::list_append(id::report_list,
                     fill(text_line_error, {std::to_string(e.line), channel_text(e.channel)}));
  }
  if (result.errors.size() > listed) {
    kit::list_append(id::report_list, "... and " + std::to_string(result.errors.size() - listed) +
                                          " more lines with a format error, not listed.");
  }
  if (!result.status.ok()) {
    kit::list_append(id::report_list, result.status.message());
    show_failure(result.status);
    return;
  }
  kit::list_append(
      id::report_list,
      fill(text_summary, {int_to_text(result.imported), int_to_text(result.data_lines),
                          int_to_text(static_cast<std::int32_t>(result.errors.size()))}));
}

bool T_IMPORTASCIIDLG::handler(kit::Message m) {
  if (run_.handle(
          m, job_, id::cancel, [this] { import_ended(); }, [this] { drop_import(); })) {
    return false;
  }
  if (m.type == kit::msg_push_button) {
    switch (m.value(1)) {
      case id::ok:
        import_file();
        break;
      case id::cancel:
        return true;
      case id::set_button:
        set_entry();
        break;
      case id::enter_button:
        enter_pressed(m.value(2));
        break;
      case id::load_button:
        load_format();
        break;
      case id::save_button:
        save_format();
        break;
      default:
        break;
    }
    return false;
  }
  if (m.type != kit::msg_field_changed) return false;
  const int field = m.value(1);
  if (field == id::skip_list && m.value(2) == id::skip_list) {
    fill_preview(kit::list_index(id::skip_list) - 1);
  } else if (field == id::column_radio || field == id::constant_radio) {
    kit::put_radio(id::column_radio, field == id::column_radio ? 1 : 2);
    enable_panel(field == id::column_radio);
  }
  if (field == m.value(2)) last_changed_list_ = field;
  return false;
}

}  // namespace trx
