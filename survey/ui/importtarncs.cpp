// The stream-file import dialog over the stream reader of survey/tarncsreader.hpp.
#include "survey/ui/importtarncs.hpp"

#include <algorithm>
#include <utility>

#include "frame/ui/trxlang.hpp"
#include "frame/util.hpp"
#include "kit/dialog.hpp"
#include "kit/prompter.hpp"
#include "resources/main/dialogs/dialog118.hpp"
#include "survey/tarncsreader.hpp"

namespace trx {
namespace {

namespace id = tarn_import_ids;

constexpr int text_title = 1515;
constexpr int text_filter = 9041;
constexpr int text_button = 1514;
constexpr int text_files_left_out = 1516;
constexpr int text_samples_skipped = 1518;
constexpr int text_files_cut_short = 1519;
constexpr int text_error_title = 9021;
// Written to the field by set_tarn_texts, so each opening starts at 8 hours until the user edits
// it.
constexpr int default_time_zone = 8;

}  // namespace

// The stream's own marks give the times, so the GPS/System radios are hidden and only the zone
// field stays editable.
void T_IMPORTTARNCS::set_tarn_texts() {
  title_id = text_title;
  filter_id = text_filter;
  button_id = text_button;
  time_zone_ = default_time_zone;
  kit::set_state(id::gps_radio, kit::state_hidden);
  kit::set_state(id::system_radio, kit::state_hidden);
  kit::set_state(id::time_zone, kit::state_enabled);
  kit::put_int(id::time_zone, time_zone_);
}

Status T_IMPORTTARNCS::add_tarn_file(const std::string& path) {
  std::string why;
  const std::int64_t count = count_stream_records(path, &why);
  // A file with no records and no reason from the reader still gets one ("no record"); either way
  // it is left out of the list.
  if (count < 1) return Status::failure(why.empty() ? "no record" : why, path);
  list_file(path, count);
  return Status::success();
}

// Reads batches until 9999 readings are shown; the rest of the file is not read.
Status T_IMPORTTARNCS::fill_grid_from_file(const ListedInstrumentFile& file) {
  // The zone is taken from the field at each preview, so an edit applies to the next preview
  // without reopening.
  time_zone_ = kit::get_int(id::time_zone);
  T_TARNCSREADER reader;
  if (!reader.open_stream(file.path)) return Status::failure(reader.failure(), file.path);
  const std::int64_t count = reader.read_stream_header(true);
  // The import reads each file with its listed count, so a file whose header now gives another
  // count is refused rather than previewed.
  if (count != file.count) {
    return Status::failure(count < 1 ? reader.failure() : "the record count changed", file.path);
  }
  std::vector<ST_TRX_RECORD> shown;
  std::vector<ST_TRX_RECORD> batch;
  std::int64_t got = 0;
  // The loop stops at 9999 shown rows, at the end (0) or at a failure (negative). With batches of
  // 4000 the third batch adds only 1999 rows, and nothing more is read.
  while (shown.size() < STREAM_PREVIEW_ROWS &&
         (got = reader.read_stream_records(batch, time_zone_)) > 0) {
    const std::size_t room = STREAM_PREVIEW_ROWS - shown.size();
    shown.insert(shown.end(), batch.begin(),
                 batch.begin() + static_cast<std::ptrdiff_t>(std::min(room, batch.size())));
  }
  // Rows read before a failure are still shown; they are what the import keeps of that file.
  show_readings(std::move(shown));
  if (got < 0) return Status::failure(reader.failure(), file.path);
  return Status::success();
}

namespace {

// The report of an import in its parts: files left out, files read up to a damaged record,
// samples skipped; empty when there is nothing to say.
std::string report_text(const StreamImportReport& report, const Status& imported) {
  std::vector<std::string> parts;
  std::vector<std::string> left_out = report.left_out;
  // A failed import is placed first among the left-out lines, so one box carries it with the rest
  // of the report.
  if (!imported.ok()) left_out.insert(left_out.begin(), imported.message());
  if (!left_out.empty()) {
    std::string part = i18n().text_by_id(text_files_left_out);
    for (const std::string& line : left_out) part += "\n" + line;
    parts.push_back(part);
  }
  if (!report.cut_short.empty()) {
    std::string part = i18n().text_by_id(text_files_cut_short);
    for (const auto& c : report.cut_short)
      part += "\n" + read_up_to_text(c.name, c.readings, c.why);
    parts.push_back(part);
  }
  if (report.skipped_samples > 0) {
    parts.push_back(replace_first(i18n().text_by_id(text_samples_skipped), "%s",
                                  std::to_string(report.skipped_samples)));
  }
  std::string text;
  // Parts are separated by one blank line, with none before the first.
  for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
  return text;
}

}  // namespace

WorkerJob::Work T_IMPORTTARNCS::import_work(std::vector<ST_TRX_RECORD>& readings, Status& read) {
  if (reading_total() < 1) return {};
  time_zone_ = kit::get_int(id::time_zone);
  std::vector<StreamFile> files;
  for (const ListedInstrumentFile& f : listed_files()) files.push_back({f.path, f.count});
  // The zone is captured by value, so field edits during the run do not change it; the worker
  // writes report_ through `this`.
  return [this, files = std::move(files), zone = time_zone_, projection = projection(), &readings,
          &read](WorkerJob::Control& c) {
    read = read_stream_files(files, zone, projection, readings, report_,
                             [&c] { return !c.stop_asked(); });
  };
}

bool T_IMPORTTARNCS::import_ended(const Status& imported) {
  // std::exchange leaves report_ empty, so the next import starts with a fresh report.
  const std::string text = report_text(std::exchange(report_, {}), imported);
  if (!text.empty()) {
    // Something imported: the rest is information under the dialog's title, not an error.
    const bool ok = imported.ok();
    kit::message_box(kit::buttons_ok, ok ? kit::icon_information : kit::icon_error, 1, text,
                     i18n().text_by_id(ok ? text_title : text_error_title));
  }
  // True closes the dialog; after a failure it stays open.
  return imported.ok();
}

}  // namespace trx
